#pragma once

#include "statistics/batch_adjustment.h"

#include <optional>

namespace statistics {

inline const QString SplitPartNotPositiveMessage = QStringLiteral("拆分的数量不能小于等于0。");
inline const QString SplitSumMismatchMessage =
    QStringLiteral("拆分的数量加起来与原数量不符。");

// Why two parts cannot split a line of `quantity`: a value that is no number first ("请输入
// 数字。"), then a part at or below 0 once rounded to the six decimals it is stored with
// (0.0000004 is 0), then parts that do not add up to the quantity (compared at six
// decimals, so 0.1 + 0.2 splits 0.3).
std::optional<QString> splitPartsRefusal(double quantity, double first, double second);

struct SplitResult
{
    bool done = false;
    QString message;  // why nothing changed
    int newHh = 0;    // the new line's number
};

// Splits the shown line into `first` and `second` in one write transaction that takes the
// document id lock first: the line must still be as shown (quantity, batch, cost) and its
// document unreversed. The line keeps `first` and the remainders of its amounts; a new line
// numbered one above the document's highest gets `second`, the goods, batch, cost and prices
// of the line and its amounts from the line's unit values (je = q2 x dj, zkje = q2 x zkdj,
// sj = sll / 100 x zkje, hsje = q2 x hsdj, each to the cent). The comment and the invoiced
// amount stay with the old line. Stock does not move.
SplitResult splitLine(db::Connection &conn, const ShownLine &line, double first, double second);

} // namespace statistics
