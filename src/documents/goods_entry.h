#pragma once

#include "core/shared_state.h"
#include "documents/batch_picker.h"
#include "documents/document_model.h"

#include <optional>

namespace documents {

// What a goods line takes from the goods found for it, by document type. The windows look
// the goods up (code, barcode or name) and show the pickers; these rules decide what the
// line holds afterwards.

// The describing columns of the goods, for the document's goods cache.
GoodsInfo goodsInfoOf(const core::GoodsRecord &goods);

// Goods found for a line of a new document: the line takes the goods code (a barcode or
// name typed becomes the code); a sale or sales return without a price takes the first
// preset price when prices come from the goods (retail bills: the retail price); then the
// discount and default tax rate of applyFoundGoodsDefaults and the arithmetic.
void takeGoods(DocumentLine &line, const core::GoodsRecord &goods, int djlx,
               const DocumentSettings &settings, const ColumnFlags &flags);

// Whether `goods` are costed by batch (each batch keeps its own cost).
bool isCostedByBatch(const core::GoodsRecord &goods);

// How a line's unit cost is found.
enum class CostRule {
    ByCostMethod,            // average cost, or the cost of a batch picked (goods leave)
    CostPriceElseLastCost,   // sales return: the average cost, or the last purchase price
    LastCostElseCostPrice,   // retail return: the last purchase price, or the average cost
};
CostRule costRuleFor(int djlx);

// What the window does next after takeCost.
enum class CostStep {
    Done,       // the line has its cost
    PickBatch,  // show the batch picker (warehouse, goods, "lrdj"), then applyBatchChoice
    Kept,       // a cost method the system does not know: the line keeps cost and batch
};

// Sets the line's unit cost by `rule`. Goods costed by average take their average cost
// and no batch; goods costed by batch ask for a batch.
CostStep takeCost(DocumentLine &line, const core::GoodsRecord &goods, CostRule rule);

// The batch picker's answer: a chosen batch gives the line its cost, number and production
// date; a cancelled picker (nothing) leaves cost 0 and no batch.
void applyBatchChoice(DocumentLine &line, const std::optional<BatchChoice> &choice);

} // namespace documents
