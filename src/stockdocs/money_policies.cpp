/*
 * Implements the type 23 policy: a header-only document with no line table, whose second code
 * field holds the receiving account and is looked up in the account master. The header check runs
 * in a fixed order (paying account, receiving account, distinct accounts, positive amount) and
 * stops at the first failure. Posting takes je off the paying account and adds the same je to the
 * receiving one. The reversal header copies the receiving account from the saved header, so the
 * reversal's postings reach both accounts of the saved document.
 */
#include "stockdocs/money_policies.h"

#include "documents/document_inputs.h"
#include "core/balance_postings.h"
#include "core/document_types.h"
#include "stockdocs/stock_policies.h"

namespace stockdocs {

namespace {

using documents::CheckFailure;
using documents::CheckRules;
using documents::Direction;
using documents::Document;
using documents::DocumentHeader;
using documents::DocumentSettings;
using documents::Field;
using documents::PolicyContext;

QString receivingAccount(const DocumentHeader &h)
{
    // Surrounding whitespace is dropped; a missing value reads as an empty code.
    return h.extra.value(SecondWarehouse).toString().trimmed();
}

class CashTransferPolicy : public documents::DocumentPolicy
{
public:
    int djlx() const override { return core::djlx(core::DocumentType::CashBankTransfer); }
    // An empty line table means the document stores no lines, which matches requiresLines being
    // false below.
    QString lineTable() const override { return QString(); }
    // Its second code is the receiving account.
    QString secondCodeMaster() const override { return QStringLiteral("xjyhbm"); }
    CheckRules checkRules() const override
    {
        CheckRules r;
        r.warehouseMessage.clear();
        r.requiresLines = false;
        return r;
    }

    bool requiresField(documents::Field field,
                       const documents::DocumentSettings &settings) const override
    {
        return field == documents::Field::Account || field == documents::Field::SecondWarehouse
            || DocumentPolicy::requiresField(field, settings);
    }

    std::optional<CheckFailure> checkHeaderFields(PolicyContext &,
                                                  const Document &doc) const override
    {
        const DocumentHeader &h = doc.header;
        const QString from = h.xjyhbm.trimmed();
        const QString to = receivingAccount(h);
        if (from.isEmpty())
            return CheckFailure{NoPayingAccountMessage, Field::Account, -1};
        if (to.isEmpty())
            return CheckFailure{NoReceivingAccountMessage, Field::SecondWarehouse, -1};
        // Codes are compared as the masters compare them.
        if (documents::sameCode(from, to))
            return CheckFailure{SameAccountMessage, Field::Account, -1};
        // Written as !(je > 0) so that zero, negatives and NaN all fail.
        if (!(h.je > 0))
            return CheckFailure{TransferAmountMessage, Field::Amount, -1};
        return std::nullopt;
    }

    void postHeader(PolicyContext &ctx, const DocumentHeader &h, Direction) const override
    {
        // Example: je 500 from A to B gives A -500 and B +500; the reversal, with je -500, gives A
        // +500 and B -500.
        core::AddCashBalance(ctx.conn, h.xjyhbm, -h.je);
        core::AddCashBalance(ctx.conn, receivingAccount(h), h.je);
    }

    DocumentHeader reversalHeader(const DocumentHeader &saved,
                                  const DocumentSettings &settings) const override
    {
        DocumentHeader r = DocumentPolicy::reversalHeader(saved, settings);
        // Copied explicitly so that the reversal's postHeader credits back the same receiving
        // account.
        r.extra.insert(SecondWarehouse, saved.extra.value(SecondWarehouse));
        return r;
    }
};

} // namespace

std::shared_ptr<const documents::DocumentPolicy> cashTransferPolicy()
{
    return std::make_shared<CashTransferPolicy>();
}

} // namespace stockdocs
