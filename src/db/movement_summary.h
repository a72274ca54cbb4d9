#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <vector>

namespace db {

class Connection;
class Dialect;

// The stock movement summary (table kcydhz): per goods, warehouse, month and movement kind
// the sum of the lines' quantities, of the amounts they posted (round(sl x the kind's
// price, 2), the price being the unit cost the stock moved at) and of their discounted
// amounts (zkje; 0 for kinds whose lines have none). Whatever is dated in a whole month is
// read from it instead of from the lines, so that rolling today's stock back and summing a
// period of whole months cost months x goods, not lines.
//
// The document layer keeps it in the saving transaction of every document and reversal
// (addDocument); a writer that changes saved lines takes the document out before and puts
// it back after (addDocument with -1 and +1). Documents stored by a data-file import or an
// upload posted nothing and are not in it.

// One movement kind as far as the summary needs it; the ledgers' list of the 23 kinds
// (ledgers/stock_movements.h) agrees with this one key by key.
struct SummaryKind
{
    QString key;              // "jhd", "chyk1", ...
    QString lineTable;
    QString warehouseColumn;  // of the header: ckbm or ckbm2
    QString rkckbz;           // assembly direction of the lines; empty: any
    QString priceColumn;      // the unit cost the line moved the stock at
    int sign = 1;             // +1 into stock, -1 out of it
};
const std::vector<SummaryKind> &summaryKinds();

// The month number of a date in the summary: yyyymm.
inline int summaryMonth(const QDate &d)
{
    return d.year() * 100 + d.month();
}

// Whether the lines of `lineTable` carry a discounted amount (zkje): purchases, sales,
// retail and their returns.
bool linesHaveDiscount(const QString &lineTable);

// A condition on a header `b` that is true for the documents a data-file import or an
// upload stored without posting.
QString importedDocumentCondition(const QString &header);

// Adds the lines of document `id` (kept in `lineTable`, dated `rq`) times `sign` to the
// summary: one grouped upsert per kind of the table, deferred with the save's statements;
// and to the month-end balances kept beside it (db/month_end_balances.h). Nothing for a
// table of no stock kind.
void addDocumentToSummary(Connection &conn, const QString &lineTable, qint64 id,
                          const QDate &rq, int sign);

// The summary as the lines give it, one row per key: spbm, ckbm, ny, lx, sl, je, zkje (sums
// rounded). What the table must hold; the upgrade fills it from this.
QString summaryFromLinesSql(const Dialect &dialect);

// The lines of one document (its id the one bound value) of kind `k` per goods and
// warehouse: columns spbm, ckbm, sl and je, the quantity and posted amount as they change
// the stock (out negated), times `sign`.
QString documentNetSql(const Dialect &dialect, const SummaryKind &k, int sign);

// The stock change of a summary row of kind `lx`: 1 for the kinds into stock, -1 for the
// others, as SQL over the column `lx`.
QString summarySignSql(const QString &lx);

// Empties the summary and the month-end balances and fills them from the lines of every
// posted document.
void rebuildMovementSummary(Connection &conn);

// The summary alone (for the upgrade steps of the sets made before the balances existed).
void rebuildSummaryRows(Connection &conn);

} // namespace db
