#pragma once

#include "documents/document_policy.h"

#include <QString>

#include <memory>
#include <vector>

namespace stockdocs {

// The stock documents: goods move into or out of warehouses at cost, without a partner or
// money. Every line's amount is its quantity times its unit cost, rounded to two decimals,
// and the header total is the sum of the amounts (of an assembly: of the lines put into
// stock). A reversal posts the negated quantities through the same routines.
//
//  9 requisition, 12 loss        out of `ckbm` at the line's cost `dj`
// 10 return, 11 finished goods,
// 13 overage                     into `ckbm` at `dj`
// 14 transfer                    out of `ckbm` at `cbjj`, into `ckbm2` at `dj` (= `cbjj`)
// 15 cost adjustment             the same inside one warehouse (`ckbm2` := `ckbm`): out at
//                                the old cost `cbjj`, in at the new cost `dj`
// 16 assembly and dismantling    lines with `rkckbz` "0" out of `ckbm`, "1" into `ckbm2`,
//                                both at `dj`

// The column of DocumentHeader::extra that holds the second warehouse.
inline const QString SecondWarehouse = QStringLiteral("ckbm2");
// The column of DocumentLine::extra that tells an assembly line's direction.
inline const QString AssemblyDirection = QStringLiteral("rkckbz");
inline const QString AssemblyOut = QStringLiteral("0");
inline const QString AssemblyIn = QStringLiteral("1");

// Whether an internal stock document of type `djlx` (9 to 13) takes goods out of stock.
bool isOutgoingStockDocument(int djlx);
// Whether an assembly line goes into stock.
bool isAssemblyInLine(const documents::DocumentLine &line);

// The lines of an assembly as its print lists them: the lines with goods, those taken out
// before those put in (each direction in its stored order), numbered `hh` 1..n across both
// directions, so that a template can number every line and mark its direction by
// `rkckbz`. The stored numbers, per direction, are left alone.
QVector<documents::DocumentLine> assemblyPrintLines(const QVector<documents::DocumentLine> &lines);

inline const QString SameWarehouseMessage = QStringLiteral("发货、收货仓库不能一样。  ");
inline const QString NoOutLinesMessage = QStringLiteral("没有录入出库商品。  ");
inline const QString NoInLinesMessage = QStringLiteral("没有录入入库商品。  ");

// The policies of types 9 to 16.
std::vector<std::shared_ptr<const documents::DocumentPolicy>> stockPolicies();
// Registers them with the document layer, together with the loans (17 to 20,
// loan_policies.h), the consignments (28 to 31, consignment_policies.h) and the cash and
// bank transfer (23, money_policies.h), and the item documents (21, 22, 24 to 27,
// item_policies.h). Once; later calls do nothing.
void registerStockPolicies();

} // namespace stockdocs
