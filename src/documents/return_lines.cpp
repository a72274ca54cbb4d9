/*
 * Copies each line of a source document into a return line, taking its cost as ReturnCost says,
 * pointing it back at the source header id and line, and recomputing it with recalcLine under the
 * given price format.
 */
#include "documents/return_lines.h"

#include "documents/line_arithmetic.h"

namespace documents {

QVector<DocumentLine> linesForReturn(const Document &source, const QString &sourceNumber,
                                     ReturnCost cost, const ColumnFlags &flags,
                                     const QString &priceFormat)
{
    QVector<DocumentLine> lines;
    for (const DocumentLine &from : source.lines) {
        DocumentLine line;
        line.spbm = from.spbm;
        line.sl = from.sl;
        line.dj = from.dj;
        line.ph = from.ph;
        line.scrq = from.scrq;
        line.cbjj = cost == ReturnCost::LineCost ? from.cbjj : from.zkdj;
        line.yyid = source.header.id;
        line.yyhh = from.hh;
        line.bz = sourceNumber;
        // A hidden discount column gives a discount of 1 and a hidden tax column a rate of 0, so
        // the return keeps neither from the source.
        line.zk = flags.discountShown ? from.zk : 1;
        line.sll = flags.taxShown ? from.sll : 0;
        recalcLine(line, priceFormat);
        lines << line;
    }
    return lines;
}

} // namespace documents
