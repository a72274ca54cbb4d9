/*
 * Builds the nineteen column descriptions that LineGridModel shows for a goods line. The four
 * number patterns are fetched once and shared between cells and footer sums. Only the batch and
 * production-date columns depend on the look. Quantity, price, discount, tax rate and note are
 * marked editable; the derived prices and amounts are not.
 */
#include "documents/forms/goods_line_columns.h"

namespace documents::forms {

QVector<LineColumn> goodsLineColumns(const GoodsLineLook &look)
{
    const QString quantity = quantityFormat();
    const QString price = priceFormat();
    const QString amount = amountFormat();
    const QString ratio = discountFormat();
    // Only columns with a footer pattern get a sum. Quantity and the four amount columns total
    // their own field, while the price and ratio columns show nothing at the foot.
    return {
        // The amount the document posts (after discount and tax), whatever columns show.
        {QStringLiteral("spbm"), QStringLiteral("商品编码"), true, {}, amount, 110,
         QStringLiteral("合计："), QStringLiteral("hsje")},
        {QStringLiteral("spmc"), QStringLiteral("商品名称"), false, {}, {}, 130},
        {QStringLiteral("spgg"), QStringLiteral("规格"), false, {}, {}, 70},
        {QStringLiteral("spxh"), QStringLiteral("型号"), false, {}, {}, 70},
        {QStringLiteral("spcd"), QStringLiteral("产地"), false, {}, {}, 60},
        {QStringLiteral("jbdw"), QStringLiteral("单位"), false, {}, {}, 45},
        {QStringLiteral("ph"), QStringLiteral("批号"), look.batchTyped, {}, {}, 80},
        {QStringLiteral("scrq"), QStringLiteral("生产日期"), look.batchTyped, {}, {}, 85},
        {QStringLiteral("sl"), QStringLiteral("数量"), true, quantity, quantity, 70},
        {QStringLiteral("dj"), QStringLiteral("单价"), true, price, {}, 70},
        {QStringLiteral("je"), QStringLiteral("金额"), false, amount, amount, 80},
        {QStringLiteral("zk"), QStringLiteral("折扣"), true, ratio, {}, 60},
        {QStringLiteral("zkdj"), QStringLiteral("折扣单价"), false, price, {}, 70},
        {QStringLiteral("zkje"), QStringLiteral("折扣金额"), false, amount, amount, 80},
        {QStringLiteral("sll"), QStringLiteral("税率"), true, ratio, {}, 55},
        {QStringLiteral("sj"), QStringLiteral("税金"), false, amount, amount, 70},
        {QStringLiteral("hsdj"), QStringLiteral("含税单价"), false, price, {}, 70},
        {QStringLiteral("hsje"), QStringLiteral("含税金额"), false, amount, amount, 80},
        {QStringLiteral("bz"), QStringLiteral("备注"), true, {}, {}, 120},
    };
}

} // namespace documents::forms
