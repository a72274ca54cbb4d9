#pragma once

#include "masterdata/forms/code_name_picker.h"
#include "masterdata/forms/tree_editor.h"
#include "masterdata/forms/tree_list_window.h"
#include "masterdata/forms/tree_picker.h"

// The windows of the tree-coded masters: regions (the partner categories), departments
// and goods categories, each the shared list, editor and picker configured with its
// family.
namespace masterdata::forms {

// Regions: by name, descending, code not shown.
class Tdqbm1 : public TreeEditor
{
    Q_OBJECT
public:
    explicit Tdqbm1(TreeListWindow *list)
        : TreeEditor(list)
    {}
};

class Tdqbm : public TreeListWindow
{
    Q_OBJECT
public:
    explicit Tdqbm(db::Connection &conn, QWidget *parent = nullptr)
        : TreeListWindow(conn, regionMaster(),
                         TreeListLayout{false, true, Qt::DescendingOrder}, parent)
    {}

protected:
    TreeEditor *createEditor() override { return new Tdqbm1(this); }
};

// Departments: code, name and note, by code.
class Tbmbm1 : public TreeEditor
{
    Q_OBJECT
public:
    explicit Tbmbm1(TreeListWindow *list)
        : TreeEditor(list)
    {}
};

class Tbmbm : public TreeListWindow
{
    Q_OBJECT
public:
    explicit Tbmbm(db::Connection &conn, QWidget *parent = nullptr)
        : TreeListWindow(conn, departmentMaster(),
                         TreeListLayout{true, false, Qt::AscendingOrder}, parent)
    {}

protected:
    TreeEditor *createEditor() override { return new Tbmbm1(this); }
};

// Goods categories: by code, code not shown.
class Tflbm1 : public TreeEditor
{
    Q_OBJECT
public:
    explicit Tflbm1(TreeListWindow *list)
        : TreeEditor(list)
    {}
};

class Tflbm : public TreeListWindow
{
    Q_OBJECT
public:
    explicit Tflbm(db::Connection &conn, QWidget *parent = nullptr)
        : TreeListWindow(conn, categoryMaster(),
                         TreeListLayout{false, false, Qt::AscendingOrder}, parent)
    {}

protected:
    TreeEditor *createEditor() override { return new Tflbm1(this); }
};

// Region picker: a tree of names, by name; 选中 only.
class Tdqbmcx : public TreePicker
{
    Q_OBJECT
public:
    explicit Tdqbmcx(db::Connection &conn, QWidget *parent = nullptr);
};

// Department picker: a grid of codes and names; 选中, double-click or Enter.
class Tbmbmcx : public CodeNamePicker
{
    Q_OBJECT
public:
    explicit Tbmbmcx(db::Connection &conn, QWidget *parent = nullptr);
};

// Goods-category picker: a tree of names, by code; 选中 only.
class Tflbmcx : public TreePicker
{
    Q_OBJECT
public:
    explicit Tflbmcx(db::Connection &conn, QWidget *parent = nullptr);
};

} // namespace masterdata::forms
