#pragma once

#include "documents/document_policy.h"

#include <QString>

#include <memory>
#include <vector>

namespace stockdocs {

// Goods placed with a consignee partner. The consignment ledger keeps per partner and goods
// the quantity there, its cost and its value at the consignment price. A line's cost amount
// is round(sl x cbjj, 2), its consignment amount round(sl x dj, 2):
//
// 28 dispatch          out of `ckbm` at `cbjj`; ledger up by quantity, cost and value
// 29 settlement        ledger down; after the lines the partner's receivable rises by `ye`
//                      (je - sfje) and the account `xjyhbm` by `sfje`
// 30 return            into `ckbm` at `cbjj`; ledger down
// 31 price adjustment  the ledger's value changes by the line amount (`dj` is the change of
//                      the unit price and may be negative); no quantity, no cost
//
// The consignment ledger never goes below zero: such a line refuses the whole document (or
// its reversal) with ConsignLedgerRefusal, and nothing of it is posted.

// Follows the goods code of the refused line.
inline const QString ConsignLedgerRefusal = QStringLiteral("委托代销台帐数量不能为负值。");

// The cost a line of consignment type `djlx` is posted at when its goods are entered: the
// partner's ledger cost for a settlement or a return (0 without a row), 0 for a price
// adjustment. A dispatch is costed by the goods' costing method instead (not here).
double consignmentLineCost(db::Connection &conn, int djlx, const QString &spbm,
                           const QString &dwbm);

// The policies of types 28 to 31.
std::vector<std::shared_ptr<const documents::DocumentPolicy>> consignmentPolicies();

} // namespace stockdocs
