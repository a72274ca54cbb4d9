#pragma once

#include "documents/document_policy.h"

#include <QString>

#include <memory>

namespace stockdocs {

// Type 23, deposit, withdrawal and transfer between cash and bank accounts: a header-only
// document that moves its amount `je` from the paying account `xjyhbm` to the receiving
// account `ckbm2` (in DocumentHeader::extra, SecondWarehouse's column). A reversal carries
// the negated amount, so the same postings give both accounts their balances back.

inline const QString NoPayingAccountMessage = QStringLiteral("取款账户不能为空。  ");
inline const QString NoReceivingAccountMessage = QStringLiteral("存款账户不能为空。  ");
// Moving money from an account to itself would change nothing and only clutter the books.
// The codes are compared: two accounts that share a name are still two accounts.
inline const QString SameAccountMessage = QStringLiteral("账户不能一样。  ");
inline const QString TransferAmountMessage = QStringLiteral("账户金额不能小于等于0。  ");

std::shared_ptr<const documents::DocumentPolicy> cashTransferPolicy();

} // namespace stockdocs
