#pragma once

#include "core/shared_state.h"
#include "documents/document_model.h"

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace db {
class Connection;
}

namespace stockdocs {

// The set count typed under the list of bills of materials: a whole number of at least 1
// (surrounding blanks allowed). Nothing for an empty text, 0, a negative or fractional
// number or any other text.
std::optional<int> parseSetCount(const QString &text);

// One line of a bill of materials multiplied out for a document.
struct PulledLine
{
    core::GoodsRecord goods;  // the goods as they stand now
    double sl = 0;            // quantity per set x set count
    bool out = true;          // a component taken out of stock ("出库")
};

struct PullIn
{
    QVector<PulledLine> lines;  // in the list's line order, one per list line
    QString refusal;            // not empty: nothing may be pulled in; the message to show
};

// The lines of list `id` for `sets` sets, each with its goods record. A list line whose
// goods no longer exist refuses the whole pull-in with a message naming the code, so that
// no line without name and cost reaches a document.
PullIn pullInBom(db::Connection &conn, int id, int sets);

// The unit cost of the single product of an assembly: when exactly one line goes into
// stock and its quantity is not 0, the components' total amount divided by that quantity
// to six decimals; otherwise nothing (the user types the costs).
std::optional<double> rolledUpUnitCost(double outTotal, const QVector<double> &inQuantities);

// The document lines of a pull-in, out lines first. `costOut` gives each out line its cost,
// batch and date (the cost by costing method; the windows ask for a batch there); the
// amount follows. A requisition (`withInLines` false) leaves the list's in lines out; an
// assembly takes them at cost 0 with the direction in `rkckbz`, and when exactly one in
// line results its cost is rolled up from the out lines.
using OutLineCost = std::function<void(documents::DocumentLine &, const core::GoodsRecord &)>;
QVector<documents::DocumentLine> pulledDocumentLines(const PullIn &pull, bool withInLines,
                                                     const OutLineCost &costOut);

} // namespace stockdocs
