// Bills held on the sale desk while the cashier serves the next customer, and resumed.

#include "stockdocs/forms/retail_desk.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "documents/forms/line_grid_view.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/form_support.h"
#include "stockdocs/retail_held_bills.h"
#include "ui/date_box.h"

#include <QLineEdit>

#include <algorithm>

namespace stockdocs::forms {

using documents::DocumentLine;
using documents::forms::HeaderSlot;

// Stores the sale on screen as a held bill and clears the desk for the next customer. Nothing
// happens on a desk that is not a sale desk, or when every line is blank.
void RetailDesk::hold()
{
    if (!isSaleDesk())
        return;
    readHeader();
    // all_of is true for an empty list too, so a bill with no lines is not held.
    if (std::all_of(document().lines.cbegin(), document().lines.cend(),
                    [](const DocumentLine &l) { return l.isBlank(); }))
        return;
    const documents::DocumentHeader &h = document().header;
    // The codes are checked in this order. The first empty one shows its message, focuses its box
    // and ends the hold.
    const std::pair<QString, HeaderSlot> required[] = {
        {QStringLiteral("必须录入购货单位！   "), HeaderSlot::Partner},
        {QStringLiteral("必须录入收货仓库！   "), HeaderSlot::Warehouse},
        {QStringLiteral("必须录入收款账户！   "), HeaderSlot::Account}};
    for (const auto &[message, slot] : required) {
        // Partner tests dwbm, Warehouse tests ckbm, and the remaining slot (Account) tests xjyhbm.
        // A code of spaces only counts as empty.
        const QString &code = slot == HeaderSlot::Partner     ? h.dwbm
                              : slot == HeaderSlot::Warehouse ? h.ckbm
                                                              : h.xjyhbm;
        if (code.trimmed().isEmpty()) {
            core::ShowInfo(message);
            headerEdit(slot)->edit()->setFocus();
            return;
        }
    }
    if (!core::Confirm(HoldQuestion))
        return;
    // A copy is held, with je set to its lines' amount due. The bill on screen stays untouched
    // until newSale.
    documents::Document held = document();
    held.header.je = retailAmountDue(held.lines);
    try {
        // The id that resume() recorded for this sale goes along with the bill.
        holdRetailBill(connection(), held, resumedHeldId());
    } catch (const db::DbError &) {
        core::ShowInfo(HoldFailedMessage);
        return;
    }
    newSale();
    focusBarcode();
}

// The picker returns false on cancel. Its choice comes back in core::shared().OpenId, which is
// read only after it returns true.
void RetailDesk::resume()
{
    if (!isSaleDesk())
        return;
    if (!m_deskDialogs.heldBillPicker()) {
        focusBarcode();
        return;
    }
    const qint64 id = core::shared().OpenId;
    std::optional<documents::Document> held;
    try {
        held = loadHeldRetailBill(connection(), id);
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        return;
    }
    // An empty result means there is no held bill under that id.
    if (!held) {
        core::ShowInfo(HeldBillMissingMessage);
        focusBarcode();
        return;
    }
    // newSale comes first, then the held header fields are copied one by one; djbh is not copied.
    newSale();
    documents::DocumentHeader &h = document().header;
    const documents::DocumentHeader &k = held->header;
    h.rq = k.rq;
    h.dwbm = k.dwbm;
    h.zy = k.zy;
    h.jsr = k.jsr;
    h.bmbm = k.bmbm;
    h.je = k.je;
    h.zdr = k.zdr;
    h.djgs = k.djgs;
    h.xjyhbm = k.xjyhbm;
    h.sfje = k.sfje;
    h.ye = k.ye;
    h.ckbm = k.ckbm;
    h.extra.insert(QStringLiteral("kh"), k.extra.value(QStringLiteral("kh")));
    for (const DocumentLine &from : std::as_const(held->lines)) {
        // Each held line fills a new blank line at the end, so row is the last index.
        lineModel()->appendBlankLines(1);
        const int row = int(document().lines.size()) - 1;
        DocumentLine &line = document().lines[row];
        line.spbm = from.spbm;
        line.sl = from.sl;
        line.dj = from.dj;
        line.cbjj = from.cbjj;
        line.zk = from.zk;
        line.sll = from.sll;
        line.bz = from.bz;
        // The goods as they are now, and the cost of now (a batch is chosen again).
        if (findGoods(row, QStringLiteral("bm"))) {
            documents::recalcLine(line, settings().priceFormat);
            takeCost(row);
        }
    }
    // Blank lines are dropped, both unmatched ones and any blank line left by newSale. reload then
    // shows the pruned list.
    document().lines.erase(std::remove_if(document().lines.begin(), document().lines.end(),
                                          [](const DocumentLine &l) { return l.isBlank(); }),
                           document().lines.end());
    lineModel()->reload();
    // A later hold passes this id, and a save refused with HeldBillGoneMessage resets it to 0.
    setResumedHeldId(id);
    // The boxes show the restored header; the number stays the new provisional one.
    headerEdit(HeaderSlot::Partner)->setCode(h.dwbm);
    headerEdit(HeaderSlot::Warehouse)->setCode(h.ckbm);
    headerEdit(HeaderSlot::Account)->setCode(h.xjyhbm);
    dateBox()->setValue(h.rq);
    summaryEdit()->setText(h.zy);
    // refreshTotals also sets the tendered box to the amount due and the change to 0.
    refreshTotals();
    refreshCard();
    focusBarcode();
}

} // namespace stockdocs::forms
