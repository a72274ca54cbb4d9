// What the desk options allow on the bill on screen, and the header defaults they give.

#include "stockdocs/forms/retail_desk.h"

#include "core/data_module.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "documents/forms/line_grid_view.h"
#include "masterdata/forms/form_support.h"
#include "ui/date_box.h"

#include <QLineEdit>

#include <tuple>

namespace stockdocs::forms {

using documents::forms::HeaderSlot;

// What the options allow. A header box the options leave empty can always be chosen: a
// bill cannot be saved without it, and a clerk must not be stuck before a locked box.
void RetailDesk::applyPermissions()
{
    const RetailOptions &o = m_options;
    const auto open = [this](HeaderSlot slot) {
        return headerEdit(slot)->code().trimmed().isEmpty()
               || headerEdit(slot)->text().trimmed().isEmpty();
    };
    headerEdit(HeaderSlot::Partner)->setEditable(o.XGDW || open(HeaderSlot::Partner));
    headerEdit(HeaderSlot::Warehouse)->setEditable(o.XGCK || open(HeaderSlot::Warehouse));
    headerEdit(HeaderSlot::Account)->setEditable(o.XGZH || open(HeaderSlot::Account));
    dateBox()->setReadOnly(!o.XGRQ);
    m_discount->setEnabled(o.XGZK);
    lineModel()->setEditable(o.JRBBJ);
}

// The options as just saved under 设置 reach the bill on screen: its permissions, and the
// defaults in each header box that is empty or still shows the former default.
void RetailDesk::rereadOptions()
{
    RetailOptions fresh;
    try {
        fresh = m_deskDialogs.readOptions();
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        return;
    }
    readHeader();
    documents::DocumentHeader formerDefaults;
    fillDefaults(formerDefaults, m_options);
    m_options = fresh;
    documents::DocumentHeader defaults;
    fillDefaults(defaults, m_options);
    documents::DocumentHeader &h = document().header;
    const std::tuple<HeaderSlot, QString *, QString, QString> boxes[] = {
        {HeaderSlot::Partner, &h.dwbm, defaults.dwbm, formerDefaults.dwbm},
        {HeaderSlot::Warehouse, &h.ckbm, defaults.ckbm, formerDefaults.ckbm},
        {HeaderSlot::Account, &h.xjyhbm, defaults.xjyhbm, formerDefaults.xjyhbm}};
    for (const auto &[slot, code, now, former] : boxes) {
        if (now.isEmpty() || !(code->trimmed().isEmpty() || *code == former))
            continue;
        *code = now;
        headerEdit(slot)->setCode(now);
    }
    applyPermissions();
    if (m_options.JRBBJ)
        lineModel()->padBlankLines(1);
}

void RetailDesk::newHeaderDefaults(documents::DocumentHeader &h)
{
    fillDefaults(h, m_options);
}

void RetailDesk::fillDefaults(documents::DocumentHeader &h, const RetailOptions &o)
{
    h.dwbm = o.dwbm;
    h.ckbm = o.ckbm;
    h.xjyhbm = o.zhbm;
    core::DataModule dm(&connection());
    QString code;
    QString name;
    if (dm.GetFirstCashAccount(code, name))
        h.xjyhbm = code;
}

} // namespace stockdocs::forms
