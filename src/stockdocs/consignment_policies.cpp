/*
 * Posts the four consignment document types through one policy class that is parameterised by its
 * type code and branches on it at each call. checkRules sets validation per type, and
 * checkDocument asks about a settlement's credit limit. postLine moves stock and the consignment
 * ledger line by line, and postHeader then books a settlement's receivable and cash. When a line
 * refuses, postLine records in a thread-local flag whether the ledger step failed after the stock
 * step succeeded, and refusalMessage reads that flag. consignmentLineCost and consignmentPolicies
 * are the functions other code calls.
 */
#include "stockdocs/consignment_policies.h"

#include "documents/line_arithmetic.h"
#include "core/balance_postings.h"
#include "core/document_types.h"
#include "core/numeric.h"
#include "core/message_boxes.h"
#include "db/connection.h"
#include "documents/sales_policies.h"
#include "stockdocs/loan_policies.h"

#include <QSqlQuery>

namespace stockdocs {

namespace {

using documents::CheckFailure;
using documents::CheckRules;
using documents::Direction;
using documents::Document;
using documents::DocumentHeader;
using documents::DocumentLine;
using documents::Field;
using documents::PolicyContext;
using documents::PriceRule;

using core::DocumentType;

// Which posting of a line refused, for the message that follows. The service asks for the
// message right after the postings, on the same thread.
thread_local bool lastRefusalWasLedger = false;

// Compares a stored type code with the code core::djlx gives for the enum value.
bool is(int djlx, DocumentType type)
{
    return djlx == core::djlx(type);
}

// One instance serves each type code, and every override branches on m_djlx rather than using
// subclasses.
class ConsignmentPolicy : public documents::DocumentPolicy
{
public:
    explicit ConsignmentPolicy(int djlx) : m_djlx(djlx) {}

    int djlx() const override { return m_djlx; }
    CheckRules checkRules() const override
    {
        CheckRules r;
        r.partnerMessage = LoanPartnerMessage;
        // Only dispatch and return move goods, so a settlement or price adjustment carries an
        // empty warehouse message.
        if (!movesStock())
            r.warehouseMessage.clear();
        r.checksPayment = true;
        // A price adjustment may lower the consignment price.
        r.priceRule = is(m_djlx, DocumentType::ConsignmentPriceAdjustment) ? PriceRule::Any
                                                                           : PriceRule::NotNegative;
        // Only a settlement marks the document's outstanding amount.
        r.setsOutstanding = isSettlement();
        return r;
    }
    // The total is the stored amount je as it stands; it is not recomputed from quantity and price
    // here.
    double lineTotal(const DocumentLine &line) const override { return line.je; }
    void deriveLine(DocumentLine &line, const documents::DocumentSettings &) const override
    {
        documents::recalcStockLine(line);
    }

    // A settlement that leaves more owed asks when the partner's receivable then exceeds
    // its credit limit.
    std::optional<CheckFailure> checkDocument(PolicyContext &ctx,
                                              const Document &doc) const override
    {
        const DocumentHeader &h = doc.header;
        // Only a settlement with a positive ye is checked, and a partner with no wldwbm row passes
        // unchecked.
        if (!isSettlement() || h.ye <= 0)
            return std::nullopt;
        db::Rows q = ctx.conn.exec(
            QStringLiteral("SELECT ysksx, qmys - qmyf FROM wldwbm WHERE dwbm = ?"), {h.dwbm});
        if (!q.next())
            return std::nullopt;
        const double limit = q.value(0).toDouble();
        // Example: limit 1000, balance qmys - qmyf of 900 and ye 150 give 1050 > 1000, so the user
        // is asked; answering no fails the document on the amount field with no text and row -1.
        const double accumulated = core::roundAmount(q.value(1).toDouble() + h.ye);
        // Releases the query before the modal question is shown.
        q.finish();
        if (accumulated > limit
            && !core::ConfirmDefaultNo(documents::creditLimitQuestion(accumulated)))
            return CheckFailure{QString(), Field::Amount, -1};
        return std::nullopt;
    }

    // A reversal line carries the negated quantity; the amounts follow it.
    bool postLine(PolicyContext &ctx, const DocumentHeader &h, const DocumentLine &line,
                  Direction) const override
    {
        // Reset first, so a refusal kind left over from an earlier line is never reported for this
        // one.
        lastRefusalWasLedger = false;
        // Example: sl 3, cbjj 2.5 and dj 4 give a cost of 7.5 and a value of 12; a reversal's sl
        // of -3 gives -7.5 and -12.
        const double cbje = core::roundAmount(line.sl * line.cbjj);
        const double dxje = core::roundAmount(line.sl * line.dj);
        bool stocked = true;
        bool posted = true;
        switch (static_cast<DocumentType>(m_djlx)) {
        case DocumentType::ConsignmentDispatch:
            stocked = core::StockOut(ctx.conn, line.spbm, h.ckbm, line.ph, line.scrq, line.cbjj,
                                     line.sl);
            // The ledger is posted only when the stock step succeeded; the && short-circuit skips
            // it otherwise.
            posted = stocked && core::ConsignLedgerIn(ctx.conn, line.spbm, h.dwbm, dxje, cbje,
                                                      line.sl);
            break;
        case DocumentType::ConsignmentReturn:
            stocked = core::StockIn(ctx.conn, line.spbm, h.ckbm, line.ph, line.scrq, line.cbjj,
                                    line.sl);
            posted = stocked && core::ConsignLedgerOut(ctx.conn, line.spbm, h.dwbm, dxje, cbje,
                                                       line.sl);
            break;
        case DocumentType::ConsignmentSettlement:
            // A settlement moves no goods and only takes quantity, cost and value out of the
            // partner's ledger.
            posted = core::ConsignLedgerOut(ctx.conn, line.spbm, h.dwbm, dxje, cbje, line.sl);
            break;
        default:  // price adjustment: the value only
            // A price adjustment adds only the value, with zero cost and zero quantity.
            posted = core::ConsignLedgerIn(ctx.conn, line.spbm, h.dwbm, dxje, 0, 0);
            break;
        }
        // True only when stock succeeded and the ledger refused; a stock refusal leaves it false
        // so the base message is used.
        lastRefusalWasLedger = stocked && !posted;
        return posted;
    }

    void postHeader(PolicyContext &ctx, const DocumentHeader &h, Direction) const override
    {
        if (!isSettlement())
            return;
        // Runs once per document after the lines: ye goes to the partner's ys balance, and sfje to
        // cash account xjyhbm when non-zero.
        core::AddPartnerBalance(ctx.conn, h.dwbm, QStringLiteral("ys"), h.ye);
        if (h.sfje != 0)
            core::AddCashBalance(ctx.conn, h.xjyhbm, h.sfje);
    }

    QString refusalMessage(const DocumentLine &line) const override
    {
        if (lastRefusalWasLedger)
            return line.spbm + ConsignLedgerRefusal;
        return DocumentPolicy::refusalMessage(line);
    }

private:
    bool isSettlement() const { return is(m_djlx, DocumentType::ConsignmentSettlement); }
    bool movesStock() const
    {
        return is(m_djlx, DocumentType::ConsignmentDispatch)
            || is(m_djlx, DocumentType::ConsignmentReturn);
    }

    int m_djlx;
};

} // namespace

// Returns 0 for dispatch and price adjustment, and for a blank goods or partner code without
// querying; otherwise the partner's ledger unit cost.
double consignmentLineCost(db::Connection &conn, int djlx, const QString &spbm,
                           const QString &dwbm)
{
    if (!is(djlx, DocumentType::ConsignmentSettlement)
        && !is(djlx, DocumentType::ConsignmentReturn))
        return 0;
    if (spbm.trimmed().isEmpty() || dwbm.trimmed().isEmpty())
        return 0;
    return core::ConsignLedgerCost(conn, spbm, dwbm).cbjj;
}

std::vector<std::shared_ptr<const documents::DocumentPolicy>> consignmentPolicies()
{
    std::vector<std::shared_ptr<const documents::DocumentPolicy>> policies;
    // One policy for each type code from 28 to 31 inclusive, four in all.
    for (int t = 28; t <= 31; ++t)
        policies.push_back(std::make_shared<ConsignmentPolicy>(t));
    return policies;
}

} // namespace stockdocs
