/*
 * Reads the other-income or expense statistics from the line tables that itemSources names for a
 * kind, joined to their headers as a and b. Each report function opens a ReadSnapshot that lives
 * until it returns and narrows the lines with periodCondition. It then walks the kind's three
 * sources in itemSources order, adding each source's sums into one table, so an item used in
 * several sources ends with one combined figure. Rows come from itemListSql, or from the employee
 * and department lists, before any amount is read. Each table is finished only after the last
 * source. The cross tables grow their item columns while the amounts arrive.
 */
#include "statistics/income_expense.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/dialect_sql.h"
#include "ledgers/document_filter.h"
#include "ledgers/grouped_read.h"
#include "ledgers/read_snapshot.h"

#include <QSqlQuery>

#include <algorithm>

namespace statistics {

namespace {

// The period's condition on the header b and the lines a.
ledgers::SqlCondition periodCondition(db::Connection &conn, const ledgers::Period &period)
{
    // A line counts only when both parts hold: its document id lies in the period's id range and
    // its header date lies in the period.
    ledgers::SqlCondition c;
    c.add(ledgers::periodIdRange(conn, period).condition(QStringLiteral("a.id")));
    c.add(period.within(QStringLiteral("b.rq")), period.withinValues());
    return c;
}

// Callers put the same text in both SELECT and GROUP BY, so the grouped column and its key match
// for the dialect.
QString groupKey(db::Connection &conn, const QString &expr)
{
    return db::groupKey(conn.dialect(), expr);
}

} // namespace

IncomeExpense incomeExpenseFromMode(int mode)
{
    // Only mode 2 means expenses; any other value, such as 0, 1 or 3, falls back to income.
    return mode == 2 ? IncomeExpense::Expense : IncomeExpense::Income;
}

IncomeExpense incomeExpenseFromKind(const QString &kind)
{
    // The word is trimmed and compared without case, so " FY " gives expenses, while any other
    // word, the empty one included, gives income.
    return kind.trimmed().compare(QStringLiteral("fy"), Qt::CaseInsensitive) == 0
               ? IncomeExpense::Expense
               : IncomeExpense::Income;
}

QString kindWord(IncomeExpense kind)
{
    // Inverse of incomeExpenseFromKind for the two kinds: applied to its result, it gives "fy" for
    // any spelling of fy and "sr" otherwise.
    return kind == IncomeExpense::Expense ? QStringLiteral("fy") : QStringLiteral("sr");
}

QStringList itemSources(IncomeExpense kind)
{
    if (kind == IncomeExpense::Expense)
        return {QStringLiteral("fyzc"), QStringLiteral("yfkzj"), QStringLiteral("yskjs")};
    return {QStringLiteral("qtsy"), QStringLiteral("yskzj"), QStringLiteral("yfkjs")};
}

QString itemListSql(IncomeExpense kind)
{
    return kind == IncomeExpense::Expense
               ? QStringLiteral("SELECT fybm, fymc FROM fybm ORDER BY fybm")
               : QStringLiteral("SELECT sybm, symc FROM sybm ORDER BY sybm");
}

QString itemName(db::Connection &conn, IncomeExpense kind, const QString &code)
{
    // An empty code returns an empty name without running a query.
    if (code.isEmpty())
        return {};
    return conn
        .scalar(kind == IncomeExpense::Expense
                    ? QStringLiteral("SELECT fymc FROM fybm WHERE fybm = ?")
                    : QStringLiteral("SELECT symc FROM sybm WHERE sybm = ?"),
                {code})
        .toString();
}

ledgers::StatisticsTable itemTotals(db::Connection &conn, IncomeExpense kind,
                                    const ledgers::Period &period)
{
    const ledgers::ReadSnapshot snapshot(conn);
    ledgers::StatisticsTable t({QStringLiteral("bm"), QStringLiteral("mc")});
    const int je = t.addMeasure(QStringLiteral("je"), 2);
    // Rows come from the item list before any amount is read; the sums below are matched to these
    // rows by code.
    t.loadRows(conn, itemListSql(kind));
    for (const QString &source : itemSources(kind)) {
        ledgers::GroupedRead r;
        r.from = ledgers::linesOf(source);
        r.key = QStringLiteral("a.bm");
        r.measures = {QStringLiteral("a.je")};
        r.where = periodCondition(conn, period);
        // Each source's sums of a.je per a.bm are added to measure je, so three sources with 100,
        // 20 and 5 for one item leave 125 on its row.
        t.addTotals(ledgers::readGrouped(conn, r, ledgers::preferredStrategy(conn)), {je});
    }
    // finish runs once, after all three sources have been added.
    t.finish();
    return t;
}

ledgers::StatisticsTable monthTotals(db::Connection &conn, IncomeExpense kind, int year,
                                     const QString &handler, const QString &department)
{
    const ledgers::ReadSnapshot snapshot(conn);
    ledgers::StatisticsTable t({QStringLiteral("bm"), QStringLiteral("mc")});
    // These thirteen measures are the table's only ones, so measure index m − 1 holds month m and
    // index 12 holds the year.
    for (int m = 1; m <= 13; ++m)
        t.addMeasure(QStringLiteral("je%1").arg(m), 2);
    t.loadRows(conn, itemListSql(kind));
    // The period is the calendar year, 1 January to 31 December.
    const ledgers::Period period(QDate(year, 1, 1), QDate(year, 12, 31));
    ledgers::SqlCondition where = periodCondition(conn, period);
    ledgers::DocumentFilter filter;
    filter.handler = handler;
    filter.department = department;
    where.add(filter.render(QStringLiteral("b"), {}));
    // The item key, the month expression and the condition are built once and reused for every
    // source.
    const QString key = groupKey(conn, QStringLiteral("a.bm"));
    const QString month = db::monthOf(conn.dialect(), QStringLiteral("b.rq"));
    for (const QString &source : itemSources(kind)) {
        db::Rows q = conn.exec(QStringLiteral("SELECT %1, %2, sum(a.je) FROM %3 %4 GROUP BY %1, %2")
                                    .arg(key, month, ledgers::linesOf(source), where.where()),
                                where.values());
        while (q.next()) {
            // Codes are trimmed before the lookup; a code with no loaded row, or a month outside
            // 1..12, is skipped.
            const int row = t.find(q.value(0).toString().trimmed());
            const int m = q.value(1).toInt();
            if (row < 0 || m < 1 || m > 12)
                continue;
            // Each amount is booked twice, to its month and to the year: 40.00 dated in March adds
            // 40.00 to index 2 (je3) and to index 12 (je13).
            t.addToRow(row, m - 1, q.value(2).toDouble());
            t.addToRow(row, 12, q.value(2).toDouble());
        }
    }
    t.finish();
    return t;
}

namespace {

// Sums of (item, row key) of the kind's sources over the period.
template <typename Book>
void readCross(db::Connection &conn, IncomeExpense kind, const QString &column,
               const ledgers::Period &period, Book book)
{
    // The condition and both grouping keys are built once and reused for every source.
    const ledgers::SqlCondition where = periodCondition(conn, period);
    const QString item = groupKey(conn, QStringLiteral("a.bm"));
    const QString key = groupKey(conn, column);
    for (const QString &source : itemSources(kind)) {
        db::Rows q = conn.exec(QStringLiteral("SELECT %1, %2, sum(a.je) FROM %3 %4 GROUP BY %1, %2")
                                    .arg(item, key, ledgers::linesOf(source), where.where()),
                                where.values());
        while (q.next())
            book(q.value(0).toString(), q.value(1).toString().trimmed(), q.value(2).toDouble());
    }
}

void loadItemColumns(db::Connection &conn, IncomeExpense kind, CrossTable &cross)
{
    // Columns for the kind's listed items are made with 2 decimals before any other measure, so
    // they precede hj and any column added later for a code missing from the list.
    cross.columns.load(conn, itemListSql(kind), cross.table, 2);
}

} // namespace

CrossTable crossTable(db::Connection &conn, IncomeExpense kind, IncomeExpenseGrouping grouping,
                      const ledgers::Period &period)
{
    const ledgers::ReadSnapshot snapshot(conn);
    CrossTable cross;
    loadItemColumns(conn, kind, cross);
    // cross.total keeps hj's measure index for the lambdas below.
    cross.total = cross.table.addMeasure(QStringLiteral("hj"), 2);
    const bool byEmployee = grouping == IncomeExpenseGrouping::Employee;
    // Only employees with ZZ = 0 get rows in the employee grouping; every department in bmbm gets
    // a row.
    cross.table.loadRows(conn, byEmployee
                                   ? QStringLiteral("SELECT YGBM, YGMC FROM ygbm WHERE ZZ = 0 "
                                                    "ORDER BY YGBM")
                                   : QStringLiteral("SELECT bmbm, bmmc FROM bmbm ORDER BY bmbm"));
    // The other row is added after the loaded rows, so it comes last.
    cross.table.addOtherRow();
    readCross(conn, kind, byEmployee ? QStringLiteral("b.jsr") : QStringLiteral("b.bmbm"), period,
              [&](const QString &item, const QString &key, double je) {
                  // Blank books on 其它; a code without a row (an employee who left) is not
                  // listed and loses the amount.
                  const int row = cross.table.rowForKey(key);
                  if (row < 0)
                      return;
                  // A column is found or made for the item; a negative index drops the amount.
                  const int measure = cross.columns.measureOrAdd(item, cross.table, 2);
                  if (measure < 0)
                      return;
                  cross.table.addToRow(row, measure, je);
                  // Each amount also goes to hj, so hj is the row's sum across its item columns.
                  cross.table.addToRow(row, cross.total, je);
              });
    cross.table.finish();
    return cross;
}

CrossTable departmentTree(db::Connection &conn, IncomeExpense kind, const ledgers::Period &period)
{
    const ledgers::ReadSnapshot snapshot(conn);
    CrossTable cross;
    loadItemColumns(conn, kind, cross);
    cross.total = cross.table.addMeasure(QStringLiteral("hj"), 2);
    cross.table.loadRows(conn, QStringLiteral("SELECT bmbm, bmmc FROM bmbm ORDER BY bmbm"));
    cross.table.addOtherRow();
    cross.table.addTotalRow();
    // With this set, keys without a row land on 其它 instead of being dropped as in crossTable.
    cross.table.setUnknownToOther(true);
    readCross(conn, kind, QStringLiteral("b.bmbm"), period,
              [&](const QString &item, const QString &key, double je) {
                  const int measure = cross.columns.measureOrAdd(item, cross.table, 2);
                  if (measure < 0)
                      return;
                  // The amount goes to the department's row and to each ancestor's row, both in
                  // the item's column and in hj.
                  cross.table.addWithAncestors(key, {{measure, je}, {cross.total, je}});
              });
    cross.table.finish();
    return cross;
}

std::vector<ItemDocumentRow> itemDocuments(db::Connection &conn, IncomeExpense kind,
                                           const ledgers::Period &period, const QString &item,
                                           const QString &handler, const QString &department)
{
    const ledgers::ReadSnapshot snapshot(conn);
    std::vector<ItemDocumentRow> rows;
    ledgers::SqlCondition where = periodCondition(conn, period);
    // An empty item adds no condition, so the lines of every item count.
    if (!item.isEmpty())
        where.add(QStringLiteral("a.bm = ?"), {item});
    ledgers::DocumentFilter filter;
    filter.handler = handler;
    filter.department = department;
    where.add(filter.render(QStringLiteral("b"), {}));
    for (const QString &source : itemSources(kind)) {
        // Lines are summed per document id inside each source before the header join, so one row
        // comes back per document and source.
        db::Rows q = conn.exec(
            QStringLiteral("SELECT s.id, h.djlx, h.hcbz, h.rq, h.djbh, h.zy, s.je "
                           "FROM (SELECT a.id AS id, sum(a.je) AS je FROM %1 %2 GROUP BY a.id) s "
                           "JOIN prindx h ON h.id = s.id")
                .arg(ledgers::linesOf(source), where.where()),
            where.values());
        while (q.next()) {
            ItemDocumentRow r;
            r.id = q.value(0).toLongLong();
            r.djlx = q.value(1).toInt();
            r.hcbz = q.value(2).toInt() != 0;
            r.rq = q.value(3).toDate();
            r.djbh = q.value(4).toString();
            r.zy = q.value(5).toString();
            // The amount is rounded to cents only after the lines are summed.
            r.je = core::roundTo(q.value(6).toDouble(), 2);
            rows.push_back(std::move(r));
        }
    }
    // The sort is stable, so rows sharing an id but coming from different sources keep their
    // source order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ItemDocumentRow &a, const ItemDocumentRow &b) { return a.id < b.id; });
    return rows;
}

} // namespace statistics
