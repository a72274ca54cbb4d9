/*
 * Fills the cost or price of stock document lines from their goods record, using the document
 * layer's takeCost under the cost-method rule. needsBatchChoice runs that rule on a throwaway line
 * only to learn whether a batch must be picked, so the window can ask for one before
 * applyCostByMethod is called with the chosen batch.
 */
#include "stockdocs/stock_line_rules.h"

#include "core/document_types.h"
#include "documents/goods_entry.h"
#include "documents/line_arithmetic.h"

namespace stockdocs {

bool needsBatchChoice(const core::GoodsRecord &goods)
{
    documents::DocumentLine probe;
    return documents::takeCost(probe, goods, documents::CostRule::ByCostMethod)
        == documents::CostStep::PickBatch;
}

void applyCostByMethod(documents::DocumentLine &line, const core::GoodsRecord &goods,
                       const std::optional<documents::BatchChoice> &batch, CostColumn column)
{
    // The document layer's rule fills `cbjj`; a line costed into its price keeps its own.
    const double recorded = line.cbjj;
    const documents::CostStep step =
        documents::takeCost(line, goods, documents::CostRule::ByCostMethod);
    if (step == documents::CostStep::Kept)
        return;
    if (step == documents::CostStep::PickBatch)
        documents::applyBatchChoice(line, batch);
    // For the price column the rule's result is moved into dj, and cbjj gets back the value it
    // held before takeCost ran.
    if (column == CostColumn::Price) {
        line.dj = line.cbjj;
        line.cbjj = recorded;
    }
}

void applyIncomingPrice(documents::DocumentLine &line, const core::GoodsRecord &goods, int djlx)
{
    // Any other type, a finished-goods receipt included, returns before the recalculation, so its
    // price and amount stay as entered.
    if (djlx == core::djlx(core::DocumentType::MaterialReturn))
        line.dj = goods.GoodsCostPrice;
    else if (djlx == core::djlx(core::DocumentType::StockOverage)
             || djlx == core::djlx(core::DocumentType::BorrowIn))
        line.dj = goods.GoodsLastCost != 0 ? goods.GoodsLastCost : goods.GoodsCostPrice;
    else
        return;
    documents::recalcStockLine(line);
}

} // namespace stockdocs
