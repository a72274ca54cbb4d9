/*
 * Implements the four loan document policies (17 to 20) and the helpers that name a type's ledger
 * kind and price a return line. Two predicates split the types: 17 and 20 take goods into the
 * warehouse, and 17 and 19 raise the partner's loan ledger. Each line posts stock first and then
 * the ledger, both at its unit price and quantity. When the ledger refuses, a thread-local flag
 * records it, so that refusalMessage, asked right afterwards on the same thread, names the ledger
 * rather than the stock.
 */
#include "stockdocs/loan_policies.h"

#include "documents/line_arithmetic.h"
#include "core/balance_postings.h"
#include "core/document_types.h"

namespace stockdocs {

namespace {

using documents::CheckRules;
using documents::Direction;
using documents::DocumentHeader;
using documents::DocumentLine;
using documents::PolicyContext;
using documents::PriceRule;

// Which of a line's two postings refused, for the message that follows. The service asks
// for the message right after the postings, on the same thread.
thread_local bool lastRefusalWasLedger = false;

bool takesIntoStock(int djlx)
{
    return djlx == core::djlx(core::DocumentType::BorrowIn)
        || djlx == core::djlx(core::DocumentType::LendReturn);
}

bool raisesLedger(int djlx)
{
    return djlx == core::djlx(core::DocumentType::BorrowIn)
        || djlx == core::djlx(core::DocumentType::LendOut);
}

class LoanPolicy : public documents::DocumentPolicy
{
public:
    explicit LoanPolicy(int djlx) : m_djlx(djlx) {}

    int djlx() const override { return m_djlx; }
    CheckRules checkRules() const override
    {
        CheckRules r;
        r.partnerMessage = LoanPartnerMessage;
        r.priceRule = PriceRule::NotNegative;
        return r;
    }
    double lineTotal(const DocumentLine &line) const override { return line.je; }
    void deriveLine(DocumentLine &line, const documents::DocumentSettings &) const override
    {
        documents::recalcStockLine(line);
    }

    // The stock posting, then the ledger posting, both at `dj`. A reversal line carries the
    // negated quantity: the same routines undo the save.
    bool postLine(PolicyContext &ctx, const DocumentHeader &h, const DocumentLine &line,
                  Direction) const override
    {
        // The flag is reset first, so a stock refusal, or a flag left over from an earlier line,
        // falls back to the base message.
        lastRefusalWasLedger = false;
        const bool stocked =
            takesIntoStock(m_djlx)
                ? core::StockIn(ctx.conn, line.spbm, h.ckbm, line.ph, line.scrq, line.dj, line.sl)
                : core::StockOut(ctx.conn, line.spbm, h.ckbm, line.ph, line.scrq, line.dj,
                                 line.sl);
        // A stock refusal skips the ledger posting entirely, which leaves the flag false.
        if (!stocked)
            return false;
        const QString kind = loanLedgerKind(m_djlx);
        const bool posted =
            raisesLedger(m_djlx)
                ? core::LoanLedgerIn(ctx.conn, line.spbm, h.dwbm, kind, line.dj, line.sl)
                : core::LoanLedgerOut(ctx.conn, line.spbm, h.dwbm, kind, line.dj, line.sl);
        lastRefusalWasLedger = !posted;
        return posted;
    }

    QString refusalMessage(const DocumentLine &line) const override
    {
        if (lastRefusalWasLedger)
            return line.spbm + LoanLedgerRefusal;
        return DocumentPolicy::refusalMessage(line);
    }

private:
    int m_djlx;
};

} // namespace

QString loanLedgerKind(int djlx)
{
    // Example: 17 and 18 give "jj", while 19 and 20 give "jc".
    return djlx == core::djlx(core::DocumentType::BorrowIn)
                   || djlx == core::djlx(core::DocumentType::BorrowReturn)
               ? QStringLiteral("jj")
               : QStringLiteral("jc");
}

double loanReturnPrice(db::Connection &conn, int djlx, const QString &spbm,
                       const QString &dwbm)
{
    // Whitespace-only codes count as empty and give 0 without querying the ledger.
    if (spbm.trimmed().isEmpty() || dwbm.trimmed().isEmpty())
        return 0;
    return core::LoanLedgerCost(conn, spbm, dwbm, loanLedgerKind(djlx));
}

std::vector<std::shared_ptr<const documents::DocumentPolicy>> loanPolicies()
{
    std::vector<std::shared_ptr<const documents::DocumentPolicy>> policies;
    // One policy for each of the consecutive types 17, 18, 19 and 20.
    for (int t = 17; t <= 20; ++t)
        policies.push_back(std::make_shared<LoanPolicy>(t));
    return policies;
}

} // namespace stockdocs
