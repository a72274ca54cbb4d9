/*
 * Pairs each flat master with an editor subclass and a list subclass. The editor's constructor
 * passes the master's definition to FlatEditor, and the list's createEditor override returns that
 * editor, so the shared list opens the right form. Warehouses, accounts, expense items and income
 * items need nothing more. The employee list adds two buttons and defines its createEditor out of
 * line. The three pickers only hand their master's caption, SQL and column widths to
 * CodeNamePicker.
 */
#pragma once

#include "masterdata/forms/code_name_picker.h"
#include "masterdata/forms/flat_editor.h"
#include "masterdata/forms/flat_list_window.h"

// The windows of the flat-coded masters: each is the shared list, editor or picker
// configured with its master.
namespace masterdata::forms {

// Warehouses.
class Tckbm1 : public FlatEditor
{
    Q_OBJECT
public:
    // `code` is the row to edit; the editor does not use it when OpenMode asks for a new row.
    Tckbm1(db::Connection &conn, const QString &code, QWidget *parent = nullptr)
        : FlatEditor(conn, warehouseMaster(), code, parent)
    {}
};

class Tckbm : public FlatListWindow
{
    Q_OBJECT
public:
    explicit Tckbm(db::Connection &conn, QWidget *parent = nullptr)
        : FlatListWindow(conn, warehouseMaster(), parent)
    {}

protected:
    // Called by the base list after OpenMode is set; the list deletes the editor once exec
    // returns.
    FlatEditor *createEditor(const QString &code) override
    {
        return new Tckbm1(m_conn, code, this);
    }
};

// Cash and bank accounts.
class Txjyh1 : public FlatEditor
{
    Q_OBJECT
public:
    Txjyh1(db::Connection &conn, const QString &code, QWidget *parent = nullptr)
        : FlatEditor(conn, accountMaster(), code, parent)
    {}
};

class Txjyh : public FlatListWindow
{
    Q_OBJECT
public:
    explicit Txjyh(db::Connection &conn, QWidget *parent = nullptr)
        : FlatListWindow(conn, accountMaster(), parent)
    {}

protected:
    FlatEditor *createEditor(const QString &code) override
    {
        return new Txjyh1(m_conn, code, this);
    }
};

// Expense items.
class Tfybm1 : public FlatEditor
{
    Q_OBJECT
public:
    Tfybm1(db::Connection &conn, const QString &code, QWidget *parent = nullptr)
        : FlatEditor(conn, expenseItemMaster(), code, parent)
    {}
};

class Tfybm : public FlatListWindow
{
    Q_OBJECT
public:
    explicit Tfybm(db::Connection &conn, QWidget *parent = nullptr)
        : FlatListWindow(conn, expenseItemMaster(), parent)
    {}

protected:
    FlatEditor *createEditor(const QString &code) override
    {
        return new Tfybm1(m_conn, code, this);
    }
};

// Income items.
class Tsybm1 : public FlatEditor
{
    Q_OBJECT
public:
    Tsybm1(db::Connection &conn, const QString &code, QWidget *parent = nullptr)
        : FlatEditor(conn, incomeItemMaster(), code, parent)
    {}
};

class Tsybm : public FlatListWindow
{
    Q_OBJECT
public:
    explicit Tsybm(db::Connection &conn, QWidget *parent = nullptr)
        : FlatListWindow(conn, incomeItemMaster(), parent)
    {}

protected:
    FlatEditor *createEditor(const QString &code) override
    {
        return new Tsybm1(m_conn, code, this);
    }
};

// Employees; the list adds 查询 and 打印预览.
class Tygbm1 : public FlatEditor
{
    Q_OBJECT
public:
    Tygbm1(db::Connection &conn, const QString &code, QWidget *parent = nullptr)
        : FlatEditor(conn, employeeMaster(), code, parent)
    {}
};

class Tygbm : public FlatListWindow
{
    Q_OBJECT

public:
    explicit Tygbm(db::Connection &conn, QWidget *parent = nullptr);

    QPushButton *queryButton() const { return m_query; }
    QPushButton *printButton() const { return m_print; }

public Q_SLOTS:
    // Replaces the list's statement with the one from the query dialog when that dialog is
    // accepted.
    void query();
    // Previews the rows the grid shows; does nothing when none are shown.
    void printPreview();

protected:
    // Returns a Tygbm1 for the employee master.
    FlatEditor *createEditor(const QString &code) override;

private:
    // Declared before m_print, so it is initialized first and 查询 is inserted before 打印预览; the base
    // list is built before either one.
    QPushButton *m_query;
    QPushButton *m_print;
};

// The pickers: the typed text in Param1; Result1 code, Result2 name, DialogResult 2.
// 新增 shows the master's list.
class Tckbmcx : public CodeNamePicker
{
    Q_OBJECT
public:
    // The constructor wires 新增 to the warehouse list through listOpener.
    explicit Tckbmcx(db::Connection &conn, QWidget *parent = nullptr);
};

class Tygbmcx : public CodeNamePicker
{
    Q_OBJECT
public:
    explicit Tygbmcx(db::Connection &conn, QWidget *parent = nullptr);
};

class Txjyhbmcx : public CodeNamePicker
{
    Q_OBJECT
public:
    explicit Txjyhbmcx(db::Connection &conn, QWidget *parent = nullptr);
};

} // namespace masterdata::forms
