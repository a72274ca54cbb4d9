#pragma once

#include "documents/document_policy.h"

#include <QString>

#include <memory>
#include <vector>

namespace stockdocs {

// Documents of item lines (an expense or income item code `bm` in DocumentLine::extra, an
// amount `je` above 0, a note): the header total moves one balance.
//
// 21 expense paid       account `xjyhbm` down by je
// 22 other income       account `xjyhbm` up by je
// 24 payable increase   partner's payable up      25 payable decrease    payable down
// 26 receivable increase receivable up            27 receivable decrease receivable down
//
// A reversal carries the negated amount, so the same posting undoes the save.

inline const QString ItemCode = QStringLiteral("bm");
inline const QString NoAccountMessage = QStringLiteral("账户不能为空。  ");

std::vector<std::shared_ptr<const documents::DocumentPolicy>> itemPolicies();

} // namespace stockdocs
