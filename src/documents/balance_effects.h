#pragma once

#include "core/document_types.h"

#include <QString>

#include <vector>

namespace documents {

// The partner balance a document type moves.
enum class PartnerSide : char {
    None = 0,
    Receivable = 's',  // wldwbm.qmys
    Payable = 'f',     // wldwbm.qmyf
};

// What one saved document does to its partner's receivable or payable and to its cash or
// bank account, as multiples of the header's total `je` and of the amount paid or received
// `sfje`. A reversal carries negated amounts, so the same factors undo the original. This
// one table is what the postings do; the invariant checker proves the balances by it and
// the ledgers derive their increases and decreases from it.
struct BalanceEffect
{
    core::DocumentType type;
    PartnerSide side;
    double partnerJe;
    double partnerSfje;
    double cashJe;     // on the header's account xjyhbm
    double cashSfje;
    // The cash and bank transfer: -je on xjyhbm and +je on the receiving account ckbm2.
    bool transfer = false;
};

// Every type that moves a partner balance or an account, in type order. Types 9 to 20, 28,
// 30 and 31 move goods or the loan and consignment ledgers only and are not listed.
const std::vector<BalanceEffect> &balanceEffects();
// The effect of `djlx`; nullptr for a type that moves no partner or account balance.
const BalanceEffect *balanceEffectOf(int djlx);

// What the document does to the partner's qmys - qmyf (receivable less payable). Retail
// documents move no partner balance and give 0.
double netReceivableMovement(int djlx, double je, double sfje);

// Money moved by one document through the account `account`, as its in and out columns:
// an amount whose factor in the table is positive is money in, a negative one money out.
// A reversal keeps its original's columns with negated amounts. A transfer whose
// receiving account is `account` counts as money in (whatever its paying account),
// otherwise as money out of its paying account. Codes compare without regard to case.
struct MoneyMovement
{
    double in = 0;
    double out = 0;
    double net() const { return in - out; }
};
MoneyMovement moneyMovement(int djlx, double je, double sfje, const QString &xjyhbm,
                            const QString &ckbm2, const QString &account);

// Whether a document of `djlx` can move money at all (trade documents 1 to 8 and the
// consignment settlement through sfje; expenses, other income and transfers through je).
bool movesMoney(int djlx);

} // namespace documents
