/*
 * Fills a document line from a found goods record. takeGoods sets the code and, for a line without
 * a price, a price chosen by document type. Unit cost takes two steps: costRuleFor picks a rule
 * from the document type, then takeCost applies it. When takeCost returns PickBatch, the caller
 * gets a batch and passes the answer to applyBatchChoice.
 */
#include "documents/goods_entry.h"

#include "documents/line_arithmetic.h"

namespace documents {

namespace {

const QString AverageMethod = QStringLiteral("加权平均法");
const QString BatchMethod = QStringLiteral("指定批次法");

} // namespace

GoodsInfo goodsInfoOf(const core::GoodsRecord &goods)
{
    return GoodsInfo{goods.GoodsCode, goods.GoodsName,   goods.GoodsSpec,   goods.GoodsModel,
                     goods.GoodsOrigin, goods.GoodsUnit, goods.GoodsMinPrice};
}

void takeGoods(DocumentLine &line, const core::GoodsRecord &goods, int djlx,
               const DocumentSettings &settings, const ColumnFlags &flags)
{
    line.spbm = goods.GoodsCode;
    // A price already on the line is kept; only a zero price is replaced.
    if (line.dj == 0) {
        if ((djlx == 4 || djlx == 5) && settings.salesPriceFromGoods)
            line.dj = goods.GoodsPresetPrices[0];
        else if (djlx == 7 || djlx == 8)
            line.dj = goods.GoodsRetailPrice;
    }
    applyFoundGoodsDefaults(line, flags, settings.defaultTaxRate, settings.priceFormat);
}

bool isCostedByBatch(const core::GoodsRecord &goods)
{
    return goods.GoodsCostMethod.trimmed() == BatchMethod;
}

CostRule costRuleFor(int djlx)
{
    switch (djlx) {
    case 5: return CostRule::CostPriceElseLastCost;
    case 8: return CostRule::LastCostElseCostPrice;
    default: return CostRule::ByCostMethod;
    }
}

CostStep takeCost(DocumentLine &line, const core::GoodsRecord &goods, CostRule rule)
{
    switch (rule) {
    case CostRule::CostPriceElseLastCost:
        // A zero cost price falls back to the last cost; if both are zero the cost is 0.
        line.cbjj = goods.GoodsCostPrice != 0 ? goods.GoodsCostPrice : goods.GoodsLastCost;
        return CostStep::Done;
    case CostRule::LastCostElseCostPrice:
        line.cbjj = goods.GoodsLastCost != 0 ? goods.GoodsLastCost : goods.GoodsCostPrice;
        return CostStep::Done;
    case CostRule::ByCostMethod:
        break;
    }
    // Trimmed, so a padded method name still matches.
    const QString method = goods.GoodsCostMethod.trimmed();
    if (method == AverageMethod) {
        line.cbjj = goods.GoodsCostPrice;
        line.ph.clear();
        line.scrq = QDate();
        return CostStep::Done;
    }
    if (method == BatchMethod)
        return CostStep::PickBatch;
    // Unknown method: cost, batch and date stay as they were.
    return CostStep::Kept;
}

void applyBatchChoice(DocumentLine &line, const std::optional<BatchChoice> &choice)
{
    if (!choice) {
        line.cbjj = 0;
        line.ph.clear();
        line.scrq = QDate();
        return;
    }
    line.cbjj = choice->jj;
    line.ph = choice->ph;
    // An empty date text gives a null date, whatever scrq holds.
    line.scrq = choice->scrqText.isEmpty() ? QDate() : choice->scrq;
}

} // namespace documents
