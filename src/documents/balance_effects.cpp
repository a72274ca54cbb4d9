/*
 * Maps each document type to its effect on a partner balance and a cash or bank account through
 * one static table. It then derives from that table the partner movement, the money in and out of
 * one account, and whether a type moves money at all. Every function finds its row by a linear
 * search of balanceEffects by djlx; a type not in the table moves nothing.
 */
#include "documents/balance_effects.h"

namespace documents {

namespace {

using core::DocumentType;

// Codes match only when the first is not blank after trimming. Both ends are trimmed and letters
// compare without case, so an empty account matches no document.
bool sameCode(const QString &a, const QString &b)
{
    return !a.trimmed().isEmpty()
        && a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

const std::vector<BalanceEffect> &balanceEffects()
{
    using S = PartnerSide;
    // Built once on first use; balanceEffectOf returns pointers into it, and those stay valid for
    // the rest of the program.
    static const std::vector<BalanceEffect> effects{
        {DocumentType::PurchaseReceipt, S::Payable, 1, -1, 0, -1},
        {DocumentType::PurchaseReturn, S::Payable, -1, 1, 0, 1},
        {DocumentType::SupplierPayment, S::Payable, 0, -1, 0, -1},
        {DocumentType::Sale, S::Receivable, 1, -1, 0, 1},
        {DocumentType::SalesReturn, S::Receivable, -1, 1, 0, -1},
        {DocumentType::CustomerReceipt, S::Receivable, 0, -1, 0, 1},
        {DocumentType::RetailSale, S::None, 0, 0, 0, 1},
        {DocumentType::RetailReturn, S::None, 0, 0, 0, -1},
        {DocumentType::ExpensePayment, S::None, 0, 0, -1, 0},
        {DocumentType::OtherIncome, S::None, 0, 0, 1, 0},
        {DocumentType::CashBankTransfer, S::None, 0, 0, -1, 0, true},
        {DocumentType::PayableIncrease, S::Payable, 1, 0, 0, 0},
        {DocumentType::PayableDecrease, S::Payable, -1, 0, 0, 0},
        {DocumentType::ReceivableIncrease, S::Receivable, 1, 0, 0, 0},
        {DocumentType::ReceivableDecrease, S::Receivable, -1, 0, 0, 0},
        // The open balance ye of a settlement falls as receipts settle it, so its posting
        // is derived from je and sfje, which never change.
        {DocumentType::ConsignmentSettlement, S::Receivable, 1, -1, 0, 1},
    };
    return effects;
}

const BalanceEffect *balanceEffectOf(int djlx)
{
    for (const BalanceEffect &e : balanceEffects()) {
        if (core::djlx(e.type) == djlx)
            return &e;
    }
    return nullptr;
}

double netReceivableMovement(int djlx, double je, double sfje)
{
    const BalanceEffect *e = balanceEffectOf(djlx);
    if (!e || e->side == PartnerSide::None)
        return 0;
    // A sale with je 100 and sfje 30 gives 1*100 + -1*30 = 70 more receivable. A payable row is
    // negated: a supplier payment with sfje 50 gives moved -50 and so +50.
    const double moved = e->partnerJe * je + e->partnerSfje * sfje;
    return e->side == PartnerSide::Receivable ? moved : -moved;
}

MoneyMovement moneyMovement(int djlx, double je, double sfje, const QString &xjyhbm,
                            const QString &ckbm2, const QString &account)
{
    MoneyMovement m;
    const BalanceEffect *e = balanceEffectOf(djlx);
    if (!e)
        return m;
    if (e->transfer) {
        // ckbm2 is tested first, so a transfer whose paying and receiving codes are the same
        // counts as money in.
        if (sameCode(ckbm2, account))
            m.in = je;
        else if (sameCode(xjyhbm, account))
            m.out = je;
        return m;
    }
    if (!sameCode(xjyhbm, account))
        return m;
    // A sale with sfje 30 puts 30 in. A supplier payment (cashSfje -1) with sfje 50 gives out 50.
    // Its reversal, with sfje -50, gives out -50, so it stays in the out column.
    for (const auto &[factor, amount] : {std::pair{e->cashJe, je}, std::pair{e->cashSfje, sfje}}) {
        if (factor > 0)
            m.in += factor * amount;
        else if (factor < 0)
            m.out -= factor * amount;
    }
    return m;
}

bool movesMoney(int djlx)
{
    const BalanceEffect *e = balanceEffectOf(djlx);
    return e && (e->transfer || e->cashJe != 0 || e->cashSfje != 0);
}

} // namespace documents
