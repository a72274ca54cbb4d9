#pragma once

#include "masterdata/sql_text.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
}

namespace masterdata::forms {

class MasterTreeView;

// Twldwbm2 "查询条件": partner code and name, each "contains". 确定 makes the partner
// list's statement the partners so described, inactive ones first. The boxes start
// empty at every opening.
class Twldwbm2 : public QDialog
{
    Q_OBJECT

public:
    explicit Twldwbm2(QWidget *parent = nullptr);

    BoundStatement statement() const;
    QLineEdit *codeBox() const { return m_code; }
    QLineEdit *nameBox() const { return m_name; }
    QPushButton *okButton() const { return m_ok; }

public Q_SLOTS:
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_code;
    QLineEdit *m_name;
    QPushButton *m_ok;
};

// Twldwbm "往来单位资料": the partners of the list's statement beside the region tree; a
// node filters the rows to its region and every region below it. The statement (at first
// the partners with an existing region, later the query dialog's) lasts for the run.
class Twldwbm : public QDialog
{
    Q_OBJECT

public:
    explicit Twldwbm(db::Connection &conn, QWidget *parent = nullptr);

    static void setStatement(const BoundStatement &statement);
    // Back to the first statement (another account set).
    static void forgetKeptStatement();

    ui::DataGrid *grid() const { return m_grid; }
    MasterTreeView *tree() const { return m_tree; }
    QPushButton *button(const QString &text) const;
    QString currentCode() const;
    QString currentName() const;
    void reload(const QString &code = {});
    void filterByCategory(const QString &code);

public Q_SLOTS:
    void addPartner();
    void editPartner();
    void deletePartner();
    void query();
    void printPreview();
    void editCategories();
    void showExpenses();
    void showAll();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runEditor();

    db::Connection &m_conn;
    ui::DataGrid *m_grid;
    MasterTreeView *m_tree;
    QList<QPushButton *> m_buttons;
};

} // namespace masterdata::forms
