/*
 * Sums measures per key from document tables, either by a database GROUP BY or by streaming the
 * rows and adding them into GroupedTotals, whose case-folded index merges keys that differ only in
 * case. readGroupedPieces and readGroupedTogether run several reads through db::ConcurrentReads
 * and merge their totals, rounding them to QuantityDecimals. IdRange and periodIdRange supply the
 * id ranges by which such reads are cut.
 */
#include "ledgers/grouped_read.h"

#include "core/numeric.h"
#include "db/concurrent_reads.h"
#include "db/connection.h"
#include "db/dialect_sql.h"
#include "db/row_stream.h"
#include "db/folded_key.h"

#include <QSqlQuery>

#include <algorithm>

namespace ledgers {

// Looks the key up folded, so "ABC" then "abc" both give row 0, and keys keeps "ABC"; a new key
// gets `measures` zero sums.
int GroupedTotals::slot(const QString &key, int measures)
{
    const QString folded = db::foldedKey(key);
    auto it = m_index.constFind(folded);
    if (it != m_index.constEnd())
        return it.value();
    const int row = int(keys.size());
    keys << key;
    sums.emplace_back(size_t(measures), 0.0);
    m_index.insert(folded, row);
    return row;
}

// Adds only as many values as both vectors hold; a key created earlier with fewer measures drops
// the extra ones.
void GroupedTotals::add(const QString &key, const std::vector<double> &values)
{
    std::vector<double> &s = sums[size_t(slot(key, int(values.size())))];
    for (size_t i = 0; i < values.size() && i < s.size(); ++i)
        s[i] += values[i];
}

// `measure` must be below the size of the key's row; it is not checked.
void GroupedTotals::add(const QString &key, int measure, double value, int measures)
{
    sums[size_t(slot(key, measures))][size_t(measure)] += value;
}

GroupStrategy preferredStrategy(const db::Connection &conn)
{
    return conn.backend() == db::Backend::Postgres ? GroupStrategy::Database
                                                   : GroupStrategy::Logic;
}

namespace {

// Adds every row of `rows` (the key, then `n` measures) times `sign` into `totals`: the
// key's bytes find their row in `byBytes` without making a text of them, and each new key is
// folded once.
void addRows(db::RowStream &rows, int n, double sign, GroupedTotals &totals,
             QHash<QByteArray, int> &byBytes)
{
    // fromRawData wraps the row's text without copying and is valid only until the next row, which
    // is why the key stored at insert is a deep copy.
    while (rows.next()) {
        const QByteArray bytes = QByteArray::fromRawData(rows.text(0), rows.textSize(0));
        auto it = byBytes.constFind(bytes);
        int slot;
        if (it == byBytes.constEnd()) {
            // New bytes go through slot, which folds the text, so two byte spellings of one folded
            // key share a row.
            slot = totals.slot(rows.toString(0), n);
            byBytes.insert(QByteArray(bytes.constData(), bytes.size()), slot);
        } else {
            slot = it.value();
        }
        std::vector<double> &s = totals.sums[size_t(slot)];
        // Measures start at column 1; a sign of -1.0 subtracts a read's rows, as
        // readGroupedTogether's signs do.
        for (int i = 0; i < n; ++i)
            s[size_t(i)] += sign * rows.toDouble(i + 1);
    }
}

// The statement of the Logic strategy: the key and the measures of every row.
QString rowsSql(const GroupedRead &read)
{
    // The key is column 0 and the measures columns 1 to n, as addRows reads them.
    return QStringLiteral("SELECT %1, %2 FROM %3%4")
        .arg(read.key, read.measures.join(QStringLiteral(", ")), read.from, read.where.where());
}

// The statement of the Database strategy (its values: read.where.values()).
QString groupedSql(const db::Dialect &dialect, const GroupedRead &read)
{
    const QString key = db::groupKey(dialect, read.key);
    QStringList sums;
    for (const QString &m : read.measures)
        sums << QStringLiteral("sum(%1)").arg(m);
    return QStringLiteral("SELECT %1, %2 FROM %3%4 GROUP BY %1")
        .arg(key, sums.join(QStringLiteral(", ")), read.from, read.where.where());
}

} // namespace

GroupedTotals readGrouped(db::Connection &conn, const GroupedRead &read, GroupStrategy strategy)
{
    const int n = int(read.measures.size());
    GroupedTotals totals;
    if (strategy == GroupStrategy::Database) {
        // The database groups by exact text, so keys that differ only in case come as separate
        // rows and merge here through add.
        db::Rows q = conn.exec(groupedSql(conn.dialect(), read), read.where.values());
        std::vector<double> values(size_t(n), 0.0);
        while (q.next()) {
            for (int i = 0; i < n; ++i)
                values[size_t(i)] = q.value(i + 1).toDouble();
            totals.add(q.value(0).toString(), values);
        }
        return totals;
    }
    // Every row, forward-only.
    db::RowStream rows(conn, rowsSql(read), read.where.values());
    QHash<QByteArray, int> byBytes;
    addRows(rows, n, 1.0, totals, byBytes);
    return totals;
}

GroupedTotals readGroupedTogether(db::Connection &conn, const std::vector<GroupedRead> &reads,
                                  const std::vector<double> &signs)
{
    std::vector<db::ConcurrentReads::Statement> statements;
    for (const GroupedRead &r : reads)
        statements.push_back({rowsSql(r), r.where.values()});
    struct Part
    {
        GroupedTotals totals;
        QHash<QByteArray, int> byBytes;
    };
    // One Part per concurrent reader, so each adds into its own totals and hash with nothing
    // shared; they are merged after all reads end.
    std::vector<Part> parts(size_t(db::ConcurrentReads::parts(conn)));
    const std::vector<bool> counts = db::ConcurrentReads::readInParts(
        conn, std::move(statements), [&](int part, int i, db::RowStream &rows) {
            Part &p = parts[size_t(part)];
            addRows(rows, int(reads[size_t(i)].measures.size()), signs[size_t(i)], p.totals,
                    p.byBytes);
        });
    GroupedTotals totals;
    for (size_t p = 0; p < parts.size(); ++p) {
        // Parts whose flag from readInParts is false are left out of the sum.
        if (!counts[p])
            continue;
        const GroupedTotals &t = parts[p].totals;
        for (int k = 0; k < t.size(); ++k)
            totals.add(t.keys.at(k), t.sums[size_t(k)]);
    }
    // Adding in another order can change the last bits, e.g. 0.1 + 0.2 gives 0.30000000000000004,
    // which rounds back to 0.3.
    for (std::vector<double> &s : totals.sums)
        for (double &v : s)
            v = core::roundTo(v, core::QuantityDecimals);
    return totals;
}

GroupedTotals readGroupedPieces(db::Connection &conn, const std::vector<GroupedRead> &reads)
{
    std::vector<db::ConcurrentReads::Statement> statements;
    for (const GroupedRead &r : reads)
        statements.push_back({groupedSql(conn.dialect(), r), r.where.values()});
    db::ConcurrentReads at(conn, std::move(statements), db::RowStream::Format::Binary);
    GroupedTotals totals;
    for (int p = 0; p < at.size(); ++p) {
        const int n = int(reads[size_t(p)].measures.size());
        db::RowStream rows = at.rows(p);
        while (rows.next()) {
            // The guard covers a key created by an earlier read with fewer measures.
            std::vector<double> &s = totals.sums[size_t(totals.slot(rows.toString(0), n))];
            for (int i = 0; i < n && i < int(s.size()); ++i)
                s[size_t(i)] += rows.toDouble(i + 1);
        }
    }
    // A single read is left as read; only sums of pieces are rounded.
    if (reads.size() > 1) {
        for (std::vector<double> &s : totals.sums)
            for (double &v : s)
                v = core::roundTo(v, core::QuantityDecimals);
    }
    return totals;
}

QString linesOf(const QString &table)
{
    return table + QStringLiteral(" a JOIN prindx b ON b.id = a.id");
}

SqlCondition IdRange::condition(const QString &column) const
{
    SqlCondition c;
    // Both ends are inclusive; the empty range (0, -1) keeps nothing, as no id is both at least 0
    // and at most -1.
    c.add(QStringLiteral("%1 >= ? AND %1 <= ?").arg(column), {low, high});
    return c;
}

std::vector<IdRange> IdRange::split(int n) const
{
    std::vector<IdRange> pieces;
    if (isEmpty())
        return pieces;
    const qint64 count = high - low + 1;
    // An n of 0 or less still gives one piece; an n above the id count gives one id per piece.
    const qint64 parts = std::max<qint64>(1, std::min<qint64>(n, count));
    for (qint64 k = 0; k < parts; ++k) {
        IdRange r;
        // E.g. ids 1 to 10 with n = 3: count 10 gives [1,3], [4,6], [7,10], with no gaps or
        // overlaps.
        r.low = low + count * k / parts;
        r.high = low + count * (k + 1) / parts - 1;
        pieces.push_back(r);
    }
    return pieces;
}

IdRange periodIdRange(db::Connection &conn, const Period &period)
{
    // "id + 0": both ends from one read of the period's entries in the index on (rq, id),
    // not a walk of the primary key from either end over every document dated outside it.
    const QVariantList row =
        conn.firstRow(QStringLiteral("SELECT min(id + 0), max(id + 0) FROM prindx WHERE ")
                          + period.within(QStringLiteral("rq")),
                      period.withinValues());
    IdRange r;
    // With no document in the period, min is NULL and the range stays empty.
    if (!row.isEmpty() && !row.at(0).isNull()) {
        r.low = row.at(0).toLongLong();
        r.high = row.at(1).toLongLong();
    }
    return r;
}

} // namespace ledgers
