#pragma once

#include <QDate>
#include <QString>

namespace db {

class Connection;
class Dialect;

// The month-end balances (table kcymjc): per goods and warehouse, what the lines of the
// posted documents leave in stock at the end of a month, in quantity and posted amount:
// the movement summary's ins less its outs of that month and every month before it.
//
// A goods and warehouse has a row for every month from the first month any row holds up to
// the last month it moved in, and the row of month AfterAllMonths holds what all its lines
// leave. So what moved after the end of month m is the AfterAllMonths row less the row of
// m; a goods and warehouse without a row of m moved no more after it (m is after its last
// month) or, when m comes before the first month held, moved all of it after. Rolling
// today's stock back to a month's end thus reads two rows per goods and warehouse, however
// many months follow.
//
// Kept beside the summary by the same writers in the same transaction
// (addDocumentToSummary), each of which holds the document id lock: no two of them add rows
// for a goods and warehouse at once. Imported documents posted nothing and are not in them.
constexpr int AfterAllMonths = 999999;

// Adds the lines of document `id` (kept in `lineTable`, dated `rq`) times `sign` to the
// balances: the month of `rq` and every later month held, and AfterAllMonths; a goods and
// warehouse new to a month gets the rows it lacks first. Deferred with the save's writes.
void addDocumentToMonthEndBalances(Connection &conn, const QString &lineTable, qint64 id,
                                   const QDate &rq, int sign);

// Empties the balances and fills them from the movement summary (which must be whole).
void rebuildMonthEndBalances(Connection &conn);

// The SQL expression of the month after month `ny` (yyyymm).
QString nextMonthSql(const QString &ny);

} // namespace db
