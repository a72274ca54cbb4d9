/*
 * Two CodeNamePicker subclasses, one over the expense item master and one over the income item
 * master. Each is built from its master's picker caption, statement and column widths, turns on
 * filtering by typed text, and has 新增 open that master's list window. Both are registered to open
 * modally.
 */
#include "masterdata/forms/item_pickers.h"

#include "core/window_registry.h"
#include "masterdata/forms/flat_master_windows.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/master_defs.h"

namespace masterdata::forms {

Tfybmcx::Tfybmcx(db::Connection &conn, QWidget *parent)
    : CodeNamePicker(conn, expenseItemMaster().pickerCaption, expenseItemMaster().pickerSql,
                     expenseItemMaster().pickerCodeWidth, expenseItemMaster().pickerNameWidth,
                     parent)
{
    setTypedTextFilters(true);
    setAddOpener(listOpener<Tfybm>(conn, this));
}

Tsybmcx::Tsybmcx(db::Connection &conn, QWidget *parent)
    : CodeNamePicker(conn, incomeItemMaster().pickerCaption, incomeItemMaster().pickerSql,
                     incomeItemMaster().pickerCodeWidth, incomeItemMaster().pickerNameWidth,
                     parent)
{
    setTypedTextFilters(true);
    setAddOpener(listOpener<Tsybm>(conn, this));
}

JXC_REGISTER_WINDOW(Tfybmcx, showModal<Tfybmcx>)
JXC_REGISTER_WINDOW(Tsybmcx, showModal<Tsybmcx>)

} // namespace masterdata::forms
