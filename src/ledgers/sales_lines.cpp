/*
 * Builds the statements that read the sales-side lines of a range of document ids, and turns each
 * result row back into a SalesLine. appendSalesLinePieces splits the range into pieces. Each piece
 * becomes one UNION ALL of a SELECT per type, and its bound values follow the same order.
 * salesLineOf reads the columns by position, so the SELECT's column order (type, id, amount,
 * product) and the reads must stay in step.
 */
#include "ledgers/sales_lines.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/row_stream.h"
#include "ledgers/document_filter.h"

#include <QStringList>

#include <algorithm>

namespace ledgers {

const std::vector<int> &salesLineTypes()
{
    // The UNION parts follow this order.
    static const std::vector<int> types{4, 5, 7, 8, 29};
    return types;
}

namespace {

const char *tableOf(int djlx)
{
    switch (djlx) {
    case 4: return "xsd";
    case 5: return "xsthd";
    case 7: return "lsd";
    case 8: return "lsthd";
    // Type 29 and any other type fall through to "wtjs".
    default: return "wtjs";
    }
}

} // namespace

void appendSalesLinePieces(const db::Connection &conn,
                           std::vector<db::ConcurrentReads::Statement> &statements,
                           const IdRange &ids, const QString &goods)
{
    // The pieces left after the caller's own statements: a connection reading 4 at once with 1
    // statement already queued gives 3. When 5 are already queued, max still gives 1.
    const int pieces =
        std::max(1, db::ConcurrentReads::pieces(conn) - int(statements.size()));
    for (const IdRange &piece : ids.split(pieces)) {
        QStringList parts;
        QVariantList values;
        for (const int djlx : salesLineTypes()) {
            SqlCondition c;
            // Each type's part gets a fresh condition, so every placeholder of the part is bound
            // again for that part.
            c.add(piece.condition(QStringLiteral("a.id")));
            if (!goods.isEmpty())
                c.add(DocumentFilter::codeCondition(QStringLiteral("a.spbm"), goods));
            // The amount as a double and the product of the two doubles the program would
            // multiply: the server sends eight bytes each and rounds nothing.
            parts << QStringLiteral("SELECT %1, a.id, CAST(%2 AS double precision), "
                                    "a.sl * a.cbjj FROM %3 a%4")
                         .arg(djlx)
                         .arg(djlx == 29 ? QStringLiteral("a.je") : QStringLiteral("a.zkje"),
                              QLatin1String(tableOf(djlx)), c.where());
            // The values are appended part by part, in the same order as the placeholders across
            // the joined statement.
            values << c.values();
        }
        statements.push_back({parts.join(QStringLiteral(" UNION ALL ")), values});
    }
}

SalesLine salesLineOf(const db::RowStream &rows)
{
    SalesLine l;
    l.djlx = int(rows.toInt64(0));
    l.id = rows.toInt64(1);
    l.amount = rows.toDouble(2);
    // The cost is rounded per line here, before any caller adds lines up.
    l.cost = core::roundTo(rows.toDouble(3), core::AmountDecimals);
    return l;
}

} // namespace ledgers
