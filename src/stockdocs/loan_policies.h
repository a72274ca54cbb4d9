#pragma once

#include "documents/document_policy.h"

#include <QString>

#include <memory>
#include <vector>

namespace stockdocs {

// Goods borrowed from or lent to a partner. Each line moves stock at its unit price `dj`
// (which is the cost: the price the goods came at, or the partner's ledger cost on a
// return) and the partner's loan ledger by the same quantity and cost:
//
// 17 borrow in                  into `ckbm`, borrowed-in ledger up
// 18 return what was borrowed   out of `ckbm`, borrowed-in ledger down
// 19 lend out                   out of `ckbm`, lent-out ledger up
// 20 take back what was lent    into `ckbm`, lent-out ledger down
//
// A loan ledger never goes below zero: a line that would take it there refuses the whole
// document (or its reversal) with LoanLedgerRefusal.

inline const QString LoanPartnerMessage = QStringLiteral("往来单位不能为空。  ");
// Follows the goods code of the refused line.
inline const QString LoanLedgerRefusal = QStringLiteral("商品借进借出台帐数量不能为负值。");

// The ledger kind of a loan document type: "jj" (17, 18) or "jc" (19, 20).
QString loanLedgerKind(int djlx);

// The unit price a return line (18, 20) takes: the partner's ledger cost of the goods, 0
// when the partner or the goods code is empty or the partner holds none of them.
double loanReturnPrice(db::Connection &conn, int djlx, const QString &spbm,
                       const QString &dwbm);

// The policies of types 17 to 20.
std::vector<std::shared_ptr<const documents::DocumentPolicy>> loanPolicies();

} // namespace stockdocs
