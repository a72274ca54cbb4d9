/*
 * Builds one document policy per item-line document type (21, 22 and 24 to 27) from a single class
 * keyed by its type code. Each policy checks item lines and takes a line's total from its entered
 * amount. At posting it moves one balance by the header amount: a cash account for 21 and 22, and
 * a partner's payable or receivable for the others. Types 21 and 22 require an account and ask for
 * no partner; the other types require the partner, with the loan partner message.
 */
#include "stockdocs/item_policies.h"

#include "core/balance_postings.h"
#include "stockdocs/loan_policies.h"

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

class ItemPolicy : public documents::DocumentPolicy
{
public:
    explicit ItemPolicy(int djlx) : m_djlx(djlx) {}

    int djlx() const override { return m_djlx; }
    CheckRules checkRules() const override
    {
        CheckRules r;
        r.warehouseMessage.clear();
        r.itemLines = true;
        // Only the cash types 21 and 22 leave the partner unchecked; the other types move a
        // partner's balance, so they need one.
        if (!movesCash())
            r.partnerMessage = LoanPartnerMessage;
        return r;
    }
    double lineTotal(const DocumentLine &line) const override { return line.je; }
    // Money going out (an expense, a payable raised, a receivable written off) names an
    // expense item; money coming in an income item.
    QString itemCodeMaster() const override
    {
        return m_djlx == 21 || m_djlx == 24 || m_djlx == 27 ? QStringLiteral("fybm")
                                                             : QStringLiteral("sybm");
    }
    // An item line's amount is what was entered.
    void deriveLine(DocumentLine &, const documents::DocumentSettings &) const override {}

    bool requiresField(documents::Field field,
                       const documents::DocumentSettings &settings) const override
    {
        return (field == documents::Field::Account && movesCash())
            || DocumentPolicy::requiresField(field, settings);
    }

    std::optional<CheckFailure> checkHeaderFields(PolicyContext &,
                                                  const Document &doc) const override
    {
        // Only 21 and 22 check the account here; a blank or whitespace-only code fails, and -1
        // names no line.
        if (movesCash() && doc.header.xjyhbm.trimmed().isEmpty())
            return CheckFailure{NoAccountMessage, Field::Account, -1};
        return std::nullopt;
    }

    void postHeader(PolicyContext &ctx, const DocumentHeader &h, Direction) const override
    {
        // The default case only ever sees type 27, because itemPolicies builds no other type.
        // Example: a type 27 header of je 100 lowers the partner's receivable by 100, and its
        // reversal, carrying -100, raises it back by 100.
        switch (m_djlx) {
        case 21: core::AddCashBalance(ctx.conn, h.xjyhbm, -h.je); break;
        case 22: core::AddCashBalance(ctx.conn, h.xjyhbm, h.je); break;
        case 24: core::AddPartnerBalance(ctx.conn, h.dwbm, QStringLiteral("yf"), h.je); break;
        case 25: core::AddPartnerBalance(ctx.conn, h.dwbm, QStringLiteral("yf"), -h.je); break;
        case 26: core::AddPartnerBalance(ctx.conn, h.dwbm, QStringLiteral("ys"), h.je); break;
        default: core::AddPartnerBalance(ctx.conn, h.dwbm, QStringLiteral("ys"), -h.je); break;
        }
    }

private:
    bool movesCash() const { return m_djlx == 21 || m_djlx == 22; }

    int m_djlx;
};

} // namespace

std::vector<std::shared_ptr<const documents::DocumentPolicy>> itemPolicies()
{
    std::vector<std::shared_ptr<const documents::DocumentPolicy>> policies;
    // Type 23 is absent here; the cash transfer has a policy of its own.
    for (int t : {21, 22, 24, 25, 26, 27})
        policies.push_back(std::make_shared<ItemPolicy>(t));
    return policies;
}

} // namespace stockdocs
