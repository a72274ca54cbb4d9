#pragma once

#include "core/shared_state.h"
#include "documents/batch_picker.h"
#include "documents/document_model.h"

#include <optional>

namespace stockdocs {

// Which column of a line takes the cost: the unit price `dj` (requisitions, losses and the
// assembly's out lines) or the recorded cost `cbjj` (transfers and cost adjustments).
enum class CostColumn { Price, RecordedCost };

// The cost by costing method (the document layer's rule for goods leaving stock) of a
// line, put into `column`. Moving average: the goods' average cost, no batch. By batch: the
// chosen batch's cost, number and date; with no batch chosen (`batch` empty) cost 0 and no
// batch. Any other method changes nothing.
void applyCostByMethod(documents::DocumentLine &line, const core::GoodsRecord &goods,
                       const std::optional<documents::BatchChoice> &batch, CostColumn column);

// Whether the goods of a line taking goods out need the batch picker for their cost.
bool needsBatchChoice(const core::GoodsRecord &goods);

// The unit price a line of an internal stock document coming into stock gets when its goods
// are found: a material return (10) the average cost, an overage (13) and goods borrowed in
// (17) the latest purchase price or, when that is 0, the average cost. A finished-goods receipt (11) is priced by
// hand and keeps its price. The amount follows.
void applyIncomingPrice(documents::DocumentLine &line, const core::GoodsRecord &goods, int djlx);

} // namespace stockdocs
