/*
 * Each message is an inline QString constant, so every file that includes the header shares one
 * object per name. GoodsStore::check returns the goods messages as Refusal texts, together with
 * the box to focus.
 */
#pragma once

#include <QString>

// The messages of the goods, partner and price windows, trailing blanks included.
namespace masterdata::texts {

// Goods.
inline const QString GoodsCodeMissing = QStringLiteral("请输入商品编码。   ");
inline const QString Price1Negative = QStringLiteral("预售价1不能小于0。   ");
inline const QString Price2Negative = QStringLiteral("预售价2不能小于0。   ");
inline const QString Price3Negative = QStringLiteral("预售价3不能小于0。   ");
inline const QString RetailPriceNegative = QStringLiteral("零售价不能小于0。   ");
inline const QString ShelfLifeNegative = QStringLiteral("保质期不能小于0。   ");
inline const QString UpperLimitNegative = QStringLiteral("库存上限不能小于0。   ");
inline const QString LowerLimitNegative = QStringLiteral("库存下限不能小于0。   ");
// Returned when a positive upper limit lies below the lower limit; the focus then goes to the
// lower limit.
inline const QString LimitsReversed = QStringLiteral("库存下限只能小于上限。   ");
// Returned when the code in its stored form is taken in the goods table.
inline const QString GoodsCodeTaken = QStringLiteral("商品编码重复,请重新输入。  ");
// Asked only for a barcode that is not blank.
inline const QString BarcodeTaken = QStringLiteral("商品条码重复,请重新输入。  ");
inline const QString GoodsNameMissing = QStringLiteral("请输入商品名称。   ");
// Adding goods or partners needs a category to put them in.
inline const QString AddCategoryFirst = QStringLiteral("请先增加分类");

// Partners.
inline const QString PartnerCodeMissing = QStringLiteral("请输入单位编码。   ");
inline const QString TermNegative = QStringLiteral("收款期限不能小于0。   ");
inline const QString CreditNegative = QStringLiteral("受信额度不能小于0。   ");
inline const QString PartnerCodeTaken = QStringLiteral("单位编码重复,请重新输入。  ");
inline const QString PartnerNameMissing = QStringLiteral("请输入单位名称。   ");

// Prices.
inline const QString FormulaAffectsAll =
    QStringLiteral("计算结果要影响检索到的所有商品，继续吗？");

} // namespace masterdata::texts
