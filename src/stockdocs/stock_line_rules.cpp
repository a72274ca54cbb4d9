#include "stockdocs/stock_line_rules.h"

#include "core/document_types.h"
#include "documents/line_arithmetic.h"

namespace stockdocs {

CostMethod costMethodOf(const QString &cbsf)
{
    const QString m = cbsf.trimmed();
    if (m == QStringLiteral("加权平均法"))
        return CostMethod::WeightedAverage;
    if (m == QStringLiteral("指定批次法"))
        return CostMethod::SpecifiedBatch;
    return CostMethod::Other;
}

bool needsBatchChoice(const core::GoodsRecord &goods)
{
    return costMethodOf(goods.GoodsCostMethod) == CostMethod::SpecifiedBatch;
}

void applyCostByMethod(documents::DocumentLine &line, const core::GoodsRecord &goods,
                       const std::optional<documents::BatchChoice> &batch, CostColumn column)
{
    double cost = 0;
    switch (costMethodOf(goods.GoodsCostMethod)) {
    case CostMethod::WeightedAverage:
        cost = goods.GoodsCostPrice;
        line.ph.clear();
        line.scrq = QDate();
        break;
    case CostMethod::SpecifiedBatch:
        cost = batch ? batch->jj : 0.0;
        line.ph = batch ? batch->ph : QString();
        line.scrq = batch && !batch->scrqText.isEmpty() ? batch->scrq : QDate();
        break;
    case CostMethod::Other:
        return;
    }
    (column == CostColumn::Price ? line.dj : line.cbjj) = cost;
}

void applyIncomingPrice(documents::DocumentLine &line, const core::GoodsRecord &goods, int djlx)
{
    if (djlx == core::djlx(core::DocumentType::MaterialReturn))
        line.dj = goods.GoodsCostPrice;
    else if (djlx == core::djlx(core::DocumentType::StockOverage))
        line.dj = goods.GoodsLastCost != 0 ? goods.GoodsLastCost : goods.GoodsCostPrice;
    else
        return;
    documents::recalcStockLine(line);
}

} // namespace stockdocs
