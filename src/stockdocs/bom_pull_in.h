#pragma once

#include "core/shared_state.h"

#include <QString>
#include <QVector>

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

} // namespace stockdocs
