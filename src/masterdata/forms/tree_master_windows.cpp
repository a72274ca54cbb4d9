/*
 * Builds the pickers for regions, departments and goods categories from their master definitions,
 * and registers all six windows with the window registry as modal dialogs. Each picker's add
 * opener opens the list window of the same master.
 */
#include "masterdata/forms/tree_master_windows.h"

#include "core/window_registry.h"
#include "masterdata/forms/form_support.h"

namespace masterdata::forms {

// The region picker passes true to the TreePicker flag for which the goods-category picker passes
// false.
Tdqbmcx::Tdqbmcx(db::Connection &conn, QWidget *parent)
    : TreePicker(conn, regionMaster().pickerCaption, regionMaster().table,
                 regionMaster().nameColumn, regionMaster().nameLabel, true, parent)
{
    setAddOpener(listOpener<Tdqbm>(conn, this));
}

// The department picker reads codes and names straight from bmbm in code order.
Tbmbmcx::Tbmbmcx(db::Connection &conn, QWidget *parent)
    : CodeNamePicker(conn, departmentMaster().pickerCaption,
                     QStringLiteral("select bmbm,bmmc from bmbm order by bmbm"), 10, 60, parent)
{
    setAddOpener(listOpener<Tbmbm>(conn, this));
}

Tflbmcx::Tflbmcx(db::Connection &conn, QWidget *parent)
    : TreePicker(conn, categoryMaster().pickerCaption, categoryMaster().table,
                 categoryMaster().nameColumn, categoryMaster().nameLabel, false, parent)
{
    setAddOpener(listOpener<Tflbm>(conn, this));
}

// Each registration pairs a window class with showModal of that same class.
JXC_REGISTER_WINDOW(Tdqbm, showModal<Tdqbm>)
JXC_REGISTER_WINDOW(Tbmbm, showModal<Tbmbm>)
JXC_REGISTER_WINDOW(Tflbm, showModal<Tflbm>)
JXC_REGISTER_WINDOW(Tdqbmcx, showModal<Tdqbmcx>)
JXC_REGISTER_WINDOW(Tbmbmcx, showModal<Tbmbmcx>)
JXC_REGISTER_WINDOW(Tflbmcx, showModal<Tflbmcx>)

} // namespace masterdata::forms
