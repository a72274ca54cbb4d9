#pragma once

#include "ledgers/period.h"
#include "ledgers/sql_condition.h"
#include "db/folded_key.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// Sums of measures per key, read from document lines or headers. Grouping happens before
// any name is joined: the names come from the master rows the sums are added into.
//
//   GroupedRead r;
//   r.from = linesOf("xsd");                       // xsd a JOIN prindx b ON b.id = a.id
//   r.key = "a.spbm";
//   r.measures = {"a.sl", "a.zkje", "a.sj", "a.hsje"};
//   r.where.add(period.within("b.rq"), period.withinValues()).add(filter.render());
//   GroupedTotals t = readGrouped(conn, r, GroupStrategy::Database);
//
// Two ways of reading give the same totals: the database groups (GROUP BY the key, as text
// on PostgreSQL), or the logic reads the rows forward-only through the database's own
// library (db::RowStream) and adds them into a hash by the case-folded key. Measured on a
// year of sales: the logic is about twice as fast on SQLite; on PostgreSQL the server's
// grouping is faster than shipping the rows, and faster still cut by id into pieces that
// the server groups at once (readGroupedPieces). preferredStrategy() picks by backend.
struct GroupedRead
{
    QString from;           // table expression with its aliases
    QString key;            // the key expression
    QStringList measures;   // row expressions, each summed
    SqlCondition where;
};

enum class GroupStrategy { Database, Logic };
// The faster strategy on the connection's backend.
GroupStrategy preferredStrategy(const db::Connection &conn);

// The totals by key. Keys that differ only in case are one key (the first spelling seen);
// a null key reads as an empty text.
struct GroupedTotals
{
    QStringList keys;
    std::vector<std::vector<double>> sums;  // per key, per measure

    int size() const { return int(keys.size()); }
    // The row of `key` (case-insensitive); -1 when none.
    int find(const QString &key) const { return m_index.value(db::foldedKey(key), -1); }
    // Adds `values` to `key`'s sums, creating it.
    void add(const QString &key, const std::vector<double> &values);
    void add(const QString &key, int measure, double value, int measures);
    // The row of `key`, created with `measures` zero sums when new.
    int slot(const QString &key, int measures);

private:
    QHash<QString, int> m_index;
};

GroupedTotals readGrouped(db::Connection &conn, const GroupedRead &read, GroupStrategy strategy);

// The Database strategy over reads that differ only in the ids of the documents they
// narrow to (IdRange::split): the database groups them all at once (db::ConcurrentReads,
// in one snapshot) and their totals are added up. The measures must be stored values (at
// most six decimals) or sums of them: the sums of the pieces are rounded back to six
// places, so that they equal what one read over all the ids gives.
GroupedTotals readGroupedPieces(db::Connection &conn, const std::vector<GroupedRead> &reads);

// The Logic strategy over reads of one key and as many measures each (the line tables of a
// kind, each cut into pieces of the period), every read's rows added with its sign from
// `signs`. On an SQLite file the reads run at once (db::ConcurrentReads::readInParts), each
// part adding its rows into totals of its own, added up at the end. The measures must be
// stored values (at most six decimals) or sums of them: the totals are rounded back to six
// places, so that however the reads are cut and shared out they are those of one read.
GroupedTotals readGroupedTogether(db::Connection &conn, const std::vector<GroupedRead> &reads,
                                  const std::vector<double> &signs);

// "<table> a JOIN prindx b ON b.id = a.id": the lines of a table with their headers.
QString linesOf(const QString &table);

// The lowest and highest id of the documents dated in a period. A read may narrow the
// line tables to it (their keys begin with id), always together with the date condition,
// since ids do not follow dates (documents are back-dated and post-dated).
struct IdRange
{
    qint64 low = 0;
    qint64 high = -1;
    bool isEmpty() const { return high < low; }
    // "col >= ? AND col <= ?" with the two ids; a condition that keeps nothing when empty.
    SqlCondition condition(const QString &column) const;
    // The range cut into at most `n` consecutive ranges of about as many ids (none when
    // empty).
    std::vector<IdRange> split(int n) const;
};
IdRange periodIdRange(db::Connection &conn, const Period &period);

} // namespace ledgers
