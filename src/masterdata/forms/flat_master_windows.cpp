/*
 * Defines the out-of-line members of the employee list and the three pickers, and registers each
 * window class with the window registry, each opened by showModal on the account set's connection.
 * The employee list adds a query, which replaces the list's statement, and a print preview of the
 * rows shown. Each picker's 新增 opens its master's list window.
 */
#include "masterdata/forms/flat_master_windows.h"

#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/employee_query_dialog.h"
#include "masterdata/forms/form_support.h"
#include "ui/data_grid.h"
#include "ui/print_form.h"

#include <QPushButton>

namespace masterdata::forms {

Tygbm::Tygbm(db::Connection &conn, QWidget *parent)
    : FlatListWindow(conn, employeeMaster(), parent)
    , m_query(addExtraButton(QStringLiteral("查询")))
    , m_print(addExtraButton(QStringLiteral("打印预览")))
{
    connect(m_query, &QPushButton::clicked, this, &Tygbm::query);
    connect(m_print, &QPushButton::clicked, this, &Tygbm::printPreview);
}

FlatEditor *Tygbm::createEditor(const QString &code)
{
    return new Tygbm1(m_conn, code, this);
}

void Tygbm::query()
{
    Tygbm2 dialog(this);
    // A cancelled query leaves the current statement as it is.
    if (dialog.exec() == QDialog::Accepted)
        setStatement(dialog.statement());
}

void Tygbm::printPreview()
{
    // Nothing is previewed for an empty list.
    if (grid()->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    // The key and variable count are set in shared state before the print form is created.
    s.PrintFormKey = QStringLiteral("ygbm");
    s.PrintVarCount = 0;
    ui::Tprintform print(m_conn, this);
    // The preview gets the grid's shown model, so a query's narrowing carries over to the print.
    print.setDataSet(grid()->shownModel());
    print.exec();
}

Tckbmcx::Tckbmcx(db::Connection &conn, QWidget *parent)
    : CodeNamePicker(conn, warehouseMaster().pickerCaption, warehouseMaster().pickerSql,
                     warehouseMaster().pickerCodeWidth, warehouseMaster().pickerNameWidth, parent)
{
    // The picker's 新增 opens the warehouse list modally, with this picker as parent.
    setAddOpener(listOpener<Tckbm>(conn, this));
}

Tygbmcx::Tygbmcx(db::Connection &conn, QWidget *parent)
    : CodeNamePicker(conn, employeeMaster().pickerCaption, employeeMaster().pickerSql,
                     employeeMaster().pickerCodeWidth, employeeMaster().pickerNameWidth, parent)
{
    setAddOpener(listOpener<Tygbm>(conn, this));
}

Txjyhbmcx::Txjyhbmcx(db::Connection &conn, QWidget *parent)
    : CodeNamePicker(conn, accountMaster().pickerCaption, accountMaster().pickerSql,
                     accountMaster().pickerCodeWidth, accountMaster().pickerNameWidth, parent)
{
    setAddOpener(listOpener<Txjyh>(conn, this));
}

// Each class is registered under its own name; the opener builds the window on accountConnection()
// and runs it modally.
JXC_REGISTER_WINDOW(Tckbm, showModal<Tckbm>)
JXC_REGISTER_WINDOW(Tygbm, showModal<Tygbm>)
JXC_REGISTER_WINDOW(Txjyh, showModal<Txjyh>)
JXC_REGISTER_WINDOW(Tfybm, showModal<Tfybm>)
JXC_REGISTER_WINDOW(Tsybm, showModal<Tsybm>)
JXC_REGISTER_WINDOW(Tckbmcx, showModal<Tckbmcx>)
JXC_REGISTER_WINDOW(Tygbmcx, showModal<Tygbmcx>)
JXC_REGISTER_WINDOW(Txjyhbmcx, showModal<Txjyhbmcx>)

} // namespace masterdata::forms
