/*
 * Extends the sales policy for type 7 retail sales and for the other retail type, which takes the
 * return messages. The header check requires the amount tendered to cover the amount due, and
 * requires an account whenever anything is due. Completing the header replaces the amount tendered
 * with the rounded document amount and zeroes the balance. Saving a document resumed from a held
 * bill deletes that bill during the same posting.
 */
#include "stockdocs/retail_policy.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "stockdocs/retail_held_bills.h"

namespace stockdocs {

RetailPolicy::RetailPolicy(int djlx, qint64 resumedHeldId)
    : SalesPolicy(djlx)
    , m_heldId(resumedHeldId)
{}

std::optional<documents::CheckFailure> RetailPolicy::checkHeaderFields(
    documents::PolicyContext &, const documents::Document &doc) const
{
    const bool sale = djlx() == 7;
    const documents::DocumentHeader &h = doc.header;
    const double due = retailAmountDue(doc.lines);
    // A negative amount is the general payment check's; a short one would book money that
    // never came in (or went out).
    if (h.sfje >= 0 && core::roundAmount(h.sfje) < due)
        return documents::CheckFailure{sale ? SaleTenderedShortMessage
                                            : ReturnTenderedShortMessage,
                                       documents::Field::Amount, -1};
    if (due > 0 && h.xjyhbm.trimmed().isEmpty())
        return documents::CheckFailure{sale ? SaleNoAccountMessage : ReturnNoAccountMessage,
                                       documents::Field::Account, -1};
    return std::nullopt;
}

void RetailPolicy::completeHeader(documents::DocumentHeader &header) const
{
    // The payment checks have seen the amount tendered; the bill keeps the amount due.
    header.sfje = core::roundAmount(header.je);
    header.ye = 0;
}

std::optional<QString> RetailPolicy::postOtherLines(documents::PolicyContext &ctx,
                                                    const documents::DocumentHeader &,
                                                    const QVector<documents::DocumentLine> &,
                                                    documents::Direction direction) const
{
    // Only a save deletes a held bill; a reversal, or a document not resumed from one (id 0),
    // posts nothing here.
    if (direction != documents::Direction::Save || m_heldId <= 0)
        return std::nullopt;
    // A held bill that is already gone refuses the save with HeldBillGoneMessage.
    if (!deleteHeldBillRows(ctx.conn, m_heldId))
        return HeldBillGoneMessage;
    return std::nullopt;
}

double retailAmountDue(const QVector<documents::DocumentLine> &lines)
{
    double total = 0;
    for (const documents::DocumentLine &line : lines) {
        // Blank lines are skipped, and the sum is rounded once, after every line has been added.
        if (!line.isBlank())
            total += line.hsje;
    }
    return core::roundAmount(total);
}

double retailChange(double tendered, double due)
{
    // Example: 100 tendered on 87.5 due gives 12.5 in change; tendering too little gives a
    // negative result.
    return core::roundAmount(tendered - due);
}

} // namespace stockdocs
