/*
 * Fixed texts that the opening-balance checks show or ask, kept together so each check uses the
 * same wording.
 */
#pragma once

#include <QString>

// Messages and questions of the opening-balance windows, as the operator reads them.
namespace masterdata::openingtext {

inline const QString NegativeValues = QStringLiteral("数量、单价、金额不能为负值。");
// Unlike NegativeValues, this names no amount, since a batch entry takes only a quantity and a
// cost price.
inline const QString NegativeBatchValues = QStringLiteral("数量、单价不能为负值。");
inline const QString ZeroBatchQuantity = QStringLiteral("数量不能为零。");
inline const QString ZeroCostQuestion = QStringLiteral("期初成本单价为零，是否继续？");
inline const QString NegativeStockQuestion = QStringLiteral("库存数量出现负值，是否继续？");
inline const QString DuplicateBatch = QStringLiteral("错误信息，同样的批次已经存在。");
inline const QString BatchInUse = QStringLiteral("批次已使用不能删除。");
inline const QString ZeroConsignPriceQuestion = QStringLiteral("代销单价为零，是否继续？");
inline const QString NegativeConsignQuestion = QStringLiteral("代销商品数量为负值，是否继续？");
inline const QString NegativeLentQuestion = QStringLiteral("借出商品数量为负值，是否继续？");
inline const QString NegativeBorrowedQuestion = QStringLiteral("借入商品数量为负值，是否继续？");
// The leading space here and the trailing spaces in NotBatchGoods are part of the text as shown;
// trimming them changes what the operator reads.
inline const QString ChooseWarehouse = QStringLiteral(" 请选择具体仓库，汇总数不能修改！");
inline const QString ChoosePartner = QStringLiteral(" 请选择具体往来单位，汇总数不能修改！");
inline const QString NotBatchGoods = QStringLiteral("非指定批次核算商品。  ");

} // namespace masterdata::openingtext
