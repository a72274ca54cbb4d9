/*
 * Builds the statistics and lists of the performance, collection, receivable and daily money
 * reports. readPerformance fills a StatisticsTable with one row per active handler (plus the 其它
 * row) or per active partner: line totals give zkje and cbje, header totals give hkje, sr and fy,
 * and ml and lr are derived after finish. The lines are either grouped by the server or, by
 * default, read without a join through concurrent reads and summed here, matched to rows through
 * their headers' ids. The other readers each run one query under a read snapshot and either add
 * amounts into a table or list documents with signed amounts.
 */
#include "ledgers/performance.h"

#include "core/numeric.h"
#include "db/concurrent_reads.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/dialect_sql.h"
#include "db/row_stream.h"
#include "ledgers/read_snapshot.h"
#include "ledgers/sales_lines.h"

#include <QSqlQuery>

namespace ledgers {

namespace {

// "其它" stands for documents that record no handler: null or blank.
bool isOther(const QString &handler)
{
    // A blank or whitespace-only name, or the table's Other label, selects the documents that
    // record no handler.
    return handler.trimmed().isEmpty() || handler == StatisticsTable::Other;
}

SqlCondition handlerCondition(const QString &column, const QString &handler)
{
    SqlCondition c;
    // The other row matches NULL and blank columns alike; a named handler is bound trimmed, so "
    // A01 " and "A01" select the same rows.
    if (isOther(handler))
        c.add(QStringLiteral("(%1 IS NULL OR trim(%1) = '')").arg(column));
    else
        c.add(QStringLiteral("%1 = ?").arg(column), {handler.trimmed()});
    return c;
}

QString typeList(std::initializer_list<int> types)
{
    // The numbers come only from integer literals in this file, so they are written into the SQL
    // text rather than bound: {4, 5} gives "(4,5)".
    QStringList out;
    for (const int t : types)
        out << QString::number(t);
    return QStringLiteral("(") + out.join(QLatin1Char(',')) + QLatin1Char(')');
}

// One sales-side line table with its amount column and a sign: 1 for sales and settlements, -1 for
// the return tables xsthd and lsthd, whose totals subtract.
struct LineTable
{
    const char *table;
    const char *amount;
    int djlx;
    double sign;
};
const LineTable LineTables[] = {{"xsd", "a.zkje", 4, 1},   {"xsthd", "a.zkje", 5, -1},
                                {"lsd", "a.zkje", 7, 1},   {"lsthd", "a.zkje", 8, -1},
                                {"wtjs", "a.je", 29, 1}};

// Adds the sales, returns and settlements of the period into zkje and cbje (the cost of a
// line rounded to cents, then summed).
void addHeader(StatisticsTable &t, const PerformanceMeasures &m, int row, int djlx, double je,
               double sfje)
{
    // Money of types 4, 6, 7 and 29 adds sfje into hkje, and returns 5 and 8 subtract it; types
    // 26, 25 and 22 add je into sr, types 27, 24 and 21 into fy; any other type adds nothing.
    switch (djlx) {
    case 4: case 6: case 7: case 29:
        t.addToRow(row, m.hkje, sfje);
        break;
    case 5: case 8:
        t.addToRow(row, m.hkje, -sfje);
        break;
    case 26: case 25: case 22:
        t.addToRow(row, m.sr, je);
        break;
    case 27: case 24: case 21:
        t.addToRow(row, m.fy, je);
        break;
    default:
        break;
    }
}

// Adds the documents of the period: sales, returns and settlements from their lines into
// zkje and cbje (the cost of a line rounded to cents, then summed), the money and the
// adjustments of the headers (of `headerTypes`) into hkje, sr and fy.
void addDocuments(db::Connection &conn, StatisticsTable &t, const PerformanceMeasures &m,
                  const QString &key, const QString &headerTypes, const Period &period,
                  GroupStrategy strategy)
{
    // The id range of the period's documents bounds the line reads and the rowOfId array; with no
    // documents nothing is added.
    const IdRange ids = periodIdRange(conn, period);
    if (ids.isEmpty())
        return;
    if (strategy == GroupStrategy::Database) {
        // Rounding each line before summing matters: two lines of 0.333 count as 0.33 + 0.33 =
        // 0.66, where the rounded sum would be 0.67.
        const QString cost = conn.dialect().round(QStringLiteral("a.cbjj * a.sl"), 2);
        for (const LineTable &l : LineTables) {
            GroupedRead r;
            r.from = linesOf(QLatin1String(l.table));
            r.key = QStringLiteral("b.") + key;
            r.measures = {QLatin1String(l.amount), cost};
            r.where.add(period.within(QStringLiteral("b.rq")), period.withinValues())
                .add(ids.condition(QStringLiteral("a.id")));
            // The grouped amount and cost go into zkje and cbje multiplied by the table's sign, so
            // returns subtract.
            t.addTotals(readGrouped(conn, r, strategy), {m.zkje, m.cbje}, l.sign);
        }
        const QString k = db::groupKey(conn.dialect(), key);
        db::Rows q = conn.exec(QStringLiteral("SELECT djlx, %1, sum(je), sum(sfje) FROM prindx "
                                               "WHERE djlx IN %2 AND %3 GROUP BY djlx, %1")
                                    .arg(k, headerTypes, period.within(QStringLiteral("rq"))),
                                period.withinValues());
        // A key without a row in the table (rowForKey below 0) books nothing.
        while (q.next()) {
            const int row = t.rowForKey(q.value(1).toString());
            if (row >= 0)
                addHeader(t, m, row, q.value(0).toInt(), q.value(2).toDouble(),
                          q.value(3).toDouble());
        }
        return;
    }
    // In the logic: one read of the period's headers books their money and adjustments and
    // gives each document id its row; the sales-side lines of the id range are read without
    // a join, at the same time on a server, and summed here.
    std::vector<int> rowOfId(size_t(ids.high - ids.low + 1), -1);
    // Statement 0 reads the headers; appendSalesLinePieces adds the line statements after it,
    // which the loop from index 1 reads.
    std::vector<db::ConcurrentReads::Statement> statements{
        {QStringLiteral("SELECT id, djlx, %1, je, sfje FROM prindx WHERE djlx IN %2 AND %3")
             .arg(db::groupKey(conn.dialect(), key), headerTypes,
                  period.within(QStringLiteral("rq"))),
         period.withinValues()}};
    appendSalesLinePieces(conn, statements, ids);
    db::ConcurrentReads reads(conn, std::move(statements), db::RowStream::Format::Binary);
    {
        // rowForKey is looked up once per distinct key, results below 0 included, since many
        // headers share a key.
        QHash<QString, int> rowOfKey;
        db::RowStream headers = reads.rows(0);
        while (headers.next()) {
            const qint64 id = headers.toInt64(0);
            const int djlx = int(headers.toInt64(1));
            const QString k = headers.toString(2);
            auto it = rowOfKey.constFind(k);
            if (it == rowOfKey.constEnd())
                it = rowOfKey.insert(k, t.rowForKey(k));
            const int row = it.value();
            // A document whose key has no row books nothing, and its id stays -1 in rowOfId, so
            // its lines are dropped as well.
            if (row < 0)
                continue;
            addHeader(t, m, row, djlx, headers.toDouble(3), headers.toDouble(4));
            // Only ids within the range are mapped: with ids.low 1000 and ids.high 1999, rowOfId
            // has 1000 entries and id 1500 lands at index 500.
            if (id >= ids.low && id <= ids.high)
                rowOfId[size_t(id - ids.low)] = row;
        }
    }
    // The lines are read only after the header stream is exhausted, because rowOfId is filled by
    // that loop alone.
    for (int p = 1; p < reads.size(); ++p) {
        db::RowStream lines = reads.rows(p);
        addSalesLines(lines, [&](const SalesLine &l) {
            if (l.id < ids.low || l.id > ids.high)
                return;
            const int row = rowOfId[size_t(l.id - ids.low)];
            if (row < 0)
                return;
            // Returns (5 and 8) subtract both amount and cost, as their -1 sign does in the server
            // path.
            const double sign = l.djlx == 5 || l.djlx == 8 ? -1 : 1;
            t.addToRow(row, m.zkje, sign * l.amount);
            t.addToRow(row, m.cbje, sign * l.cost);
        });
    }
}

} // namespace

PerformanceTable readPerformance(db::Connection &conn, PerformanceBy by, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    // The cost of each line is rounded before it is summed, which the server can only do
    // through a text conversion per line: reading the lines without a join and adding them
    // here is the faster way on both backends (a year of 1,000,000 lines: PostgreSQL 0.5 s
    // against 1 s grouped by the server).
    return readPerformance(conn, by, period, GroupStrategy::Logic);
}

PerformanceTable readPerformance(db::Connection &conn, PerformanceBy by, const Period &period,
                                 GroupStrategy strategy)
{
    const ReadSnapshot snapshot(conn);
    PerformanceTable out;
    StatisticsTable &t = out.table;
    PerformanceMeasures &m = out.m;
    // Every measure keeps two decimals; ml and lr are set only after finish, from the finished
    // values.
    m.zkje = t.addMeasure(QStringLiteral("zkje"), 2);
    m.cbje = t.addMeasure(QStringLiteral("cbje"), 2);
    m.ml = t.addMeasure(QStringLiteral("ml"), 2);
    m.sr = t.addMeasure(QStringLiteral("sr"), 2);
    m.fy = t.addMeasure(QStringLiteral("fy"), 2);
    m.lr = t.addMeasure(QStringLiteral("lr"), 2);
    m.hkje = t.addMeasure(QStringLiteral("hkje"), 2);

    const bool handler = by == PerformanceBy::Handler;
    if (handler) {
        t.loadRows(conn, QStringLiteral("SELECT ygbm, ygmc FROM ygbm WHERE coalesce(zz, 0) = 0 "
                                        "ORDER BY ygbm"));
        // Only the handler table gets the 其它 row; by partner, documents of a partner without a row
        // are left out.
        t.addOtherRow();
    } else {
        t.loadRows(conn, QStringLiteral("SELECT dwbm, dwmc FROM wldwbm WHERE coalesce(zz, 0) = 0 "
                                        "ORDER BY dwbm"));
    }
    const QString key = handler ? QStringLiteral("jsr") : QStringLiteral("dwbm");

    // Expenses (21) and other income (22) are booked per handler only.
    const QString types = handler ? typeList({4, 5, 6, 7, 8, 29, 24, 25, 26, 27, 21, 22})
                                  : typeList({4, 5, 6, 7, 8, 29, 24, 25, 26, 27});
    addDocuments(conn, t, m, key, types, period, strategy);
    t.finish();
    // zkje 1000.00 and cbje 640.50 give ml 359.50; with sr 20.00 and fy 100.25, lr = 359.50 +
    // 20.00 - 100.25 = 279.25.
    for (int r = 0; r < t.rowCount(); ++r) {
        const double ml = core::roundTo(t.value(r, m.zkje) - t.value(r, m.cbje), 2);
        t.setValue(r, m.ml, ml);
        t.setValue(r, m.lr, core::roundTo(ml + t.value(r, m.sr) - t.value(r, m.fy), 2));
    }
    return out;
}

int collectionSign(int djlx)
{
    // Types 2, 5 and 8 count their money negative in the collection list, every other type
    // positive.
    return djlx == 2 || djlx == 5 || djlx == 8 ? -1 : 1;
}

std::vector<CollectionRow> readCollections(db::Connection &conn, CollectionPerson person,
                                           const QString &who, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    // Only documents that moved money (sfje not 0) within the period are listed.
    SqlCondition where;
    where.add(QStringLiteral("a.sfje <> 0"));
    where.add(period.within(QStringLiteral("a.rq")), period.withinValues());
    // Partners and handlers see types 4 to 8 and 29; operators see only their own kind: sales 4,
    // 5, 6 and 29, retail 7 and 8, purchase 1, 2 and 3.
    switch (person) {
    case CollectionPerson::Partner:
        where.add(QStringLiteral("a.djlx IN ") + typeList({4, 5, 6, 7, 8, 29}));
        where.add(QStringLiteral("a.dwbm = ?"), {who.trimmed()});
        break;
    case CollectionPerson::Handler:
        where.add(QStringLiteral("a.djlx IN ") + typeList({4, 5, 6, 7, 8, 29}));
        where.add(handlerCondition(QStringLiteral("a.jsr"), who));
        break;
    case CollectionPerson::SalesOperator:
        where.add(QStringLiteral("a.djlx IN ") + typeList({4, 5, 6, 29}));
        break;
    case CollectionPerson::RetailOperator:
        where.add(QStringLiteral("a.djlx IN ") + typeList({7, 8}));
        break;
    case CollectionPerson::PurchaseOperator:
        where.add(QStringLiteral("a.djlx IN ") + typeList({1, 2, 3}));
        break;
    }
    if (person != CollectionPerson::Partner && person != CollectionPerson::Handler) {
        // Operator names compare without regard to case (the column's collation).
        where.add(QStringLiteral("a.zdr = ?"), {who.trimmed()});
    }
    // The LEFT JOINs keep documents whose partner or account code has no name row; dwmc or mc is
    // then empty.
    db::Rows q = conn.exec(
        QStringLiteral("SELECT a.id, a.djlx, a.hcbz, a.rq, a.djbh, a.zy, a.je, a.sfje, w.dwmc, "
                       "c.mc FROM prindx a LEFT JOIN wldwbm w ON w.dwbm = a.dwbm "
                       "LEFT JOIN xjyhbm c ON c.bm = a.xjyhbm%1 ORDER BY a.id")
            .arg(where.where()),
        where.values());
    std::vector<CollectionRow> rows;
    while (q.next()) {
        CollectionRow r;
        r.id = q.value(0).toLongLong();
        r.djlx = q.value(1).toInt();
        r.hcbz = q.value(2).toInt() != 0;
        r.rq = q.value(3).toDate();
        r.djbh = q.value(4).toString();
        r.zy = q.value(5).toString();
        r.sfje = q.value(7).toDouble();
        // je holds the signed money rather than the header's je: a type 5 document with sfje 80
        // gives je -80.
        r.je = collectionSign(r.djlx) * r.sfje;
        r.dwmc = q.value(8).toString();
        r.mc = q.value(9).toString();
        rows.push_back(std::move(r));
    }
    return rows;
}

namespace {
// The document types of both receivable reports, written into their SQL text.
const char *const ReceivableTypes = "(1,2,3,4,5,6,24,25,26,27,29)";
}

ReceivableTable readReceivableCreated(db::Connection &conn, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    ReceivableTable out;
    StatisticsTable &t = out.table;
    out.je = t.addMeasure(QStringLiteral("je"), 2);
    // Rows are the active employees plus 其它, grouped by the handler column jsr.
    t.loadRows(conn, QStringLiteral("SELECT ygbm, ygmc FROM ygbm WHERE coalesce(zz, 0) = 0 "
                                    "ORDER BY ygbm"));
    t.addOtherRow();
    const QString k = db::groupKey(conn.dialect(), QStringLiteral("jsr"));
    db::Rows q = conn.exec(QStringLiteral("SELECT djlx, %1, sum(je), sum(sfje) FROM prindx "
                                           "WHERE djlx IN %2 AND %3 GROUP BY djlx, %1")
                                .arg(k, QLatin1String(ReceivableTypes),
                                     period.within(QStringLiteral("rq"))),
                            period.withinValues());
    while (q.next()) {
        const int row = t.rowForKey(q.value(1).toString());
        if (row < 0)
            continue;
        // sideAmounts reduces each group's je and sfje to a net on the receivable side, which is
        // added to the handler's row.
        t.addToRow(row, out.je,
                   sideAmounts(BalanceSide::Receivable, q.value(0).toInt(), q.value(2).toDouble(),
                               q.value(3).toDouble())
                       .net());
    }
    t.finish();
    return out;
}

std::vector<ReceivableRow> readReceivableDetail(db::Connection &conn, const QString &handler,
                                                const Period &period)
{
    const ReadSnapshot snapshot(conn);
    SqlCondition where;
    where.add(QStringLiteral("a.djlx IN ") + QLatin1String(ReceivableTypes));
    where.add(period.within(QStringLiteral("a.rq")), period.withinValues());
    where.add(handlerCondition(QStringLiteral("a.jsr"), handler));
    db::Rows q = conn.exec(
        QStringLiteral("SELECT a.id, a.djlx, a.hcbz, a.rq, a.djbh, a.zy, a.je, a.sfje, w.dwmc "
                       "FROM prindx a LEFT JOIN wldwbm w ON w.dwbm = a.dwbm%1 ORDER BY a.id")
            .arg(where.where()),
        where.values());
    std::vector<ReceivableRow> rows;
    while (q.next()) {
        ReceivableRow r;
        r.id = q.value(0).toLongLong();
        r.djlx = q.value(1).toInt();
        r.hcbz = q.value(2).toInt() != 0;
        r.rq = q.value(3).toDate();
        r.djbh = q.value(4).toString();
        r.zy = q.value(5).toString();
        r.je = q.value(6).toDouble();
        r.sfje = q.value(7).toDouble();
        r.dwmc = q.value(8).toString();
        // Documents for which settledWhenMade holds are left out of the detail list.
        if (settledWhenMade(r.djlx, r.je, r.sfje))
            continue;
        // zjje and jsje split the document into its increase and decrease of the receivable.
        const SideAmounts s = sideAmounts(BalanceSide::Receivable, r.djlx, r.je, r.sfje);
        r.zjje = s.increase;
        r.jsje = s.decrease;
        rows.push_back(std::move(r));
    }
    return rows;
}

DailyReport readDailyReport(db::Connection &conn, DailyReportKind kind, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    DailyReport out;
    StatisticsTable &t = out.table;
    // One money column per account of xjyhbm in code order, then the 合计 column hj.
    out.accounts.load(conn, QStringLiteral("SELECT bm, mc FROM xjyhbm ORDER BY bm"), t, 2);
    out.hj = t.addMeasure(QStringLiteral("hj"), 2);
    // Rows are the operators of czyxx in id order; the grouping uses zdr, so each row collects the
    // documents that operator made.
    t.loadRows(conn, QStringLiteral("SELECT name FROM czyxx ORDER BY id"));
    const db::Dialect &d = conn.dialect();
    const QString zdr = db::groupKey(d, QStringLiteral("zdr"));
    const QString account = db::groupKey(d, QStringLiteral("xjyhbm"));
    db::Rows q = conn.exec(QStringLiteral("SELECT djlx, %1, %2, sum(sfje) FROM prindx "
                                           "WHERE djlx IN (1,2,3,4,5,6,7,8,29) AND sfje <> 0 "
                                           "AND %3 GROUP BY djlx, %1, %2")
                                .arg(zdr, account, period.within(QStringLiteral("rq"))),
                            period.withinValues());
    // Stays -1 until the first amount without an account column, so the b_ column is added only
    // when such money exists.
    int blankAccount = -1;
    while (q.next()) {
        // dailyReportSign decides per report kind whether a type counts and with which sign; 0
        // leaves the type out.
        const int sign = dailyReportSign(kind, q.value(0).toInt());
        if (sign == 0)
            continue;
        // Operator names and account codes are trimmed before they are looked up.
        const int row = t.rowForKey(q.value(1).toString().trimmed());
        if (row < 0)
            continue;
        const QString code = q.value(2).toString().trimmed();
        // measureOrAdd gives the account's column, adding one when needed; below 0 means the
        // amount has no account column.
        int measure = out.accounts.measureOrAdd(code, t, 2);
        if (measure < 0) {
            // Money booked on no account still belongs in the total: it gets its own column.
            if (blankAccount < 0) {
                blankAccount = t.addMeasure(QStringLiteral("b_"), 2);
                out.blankAccount = blankAccount;
            }
            measure = blankAccount;
        }
        const double amount = sign * q.value(3).toDouble();
        t.addToRow(row, measure, amount);
    }
    t.finish();
    // 合计 is the sum of the shown (rounded) account columns, cent for cent.
    for (int r = 0; r < t.rowCount(); ++r) {
        double sum = 0;
        for (int m = 0; m < t.measureCount(); ++m) {
            // Every other measure is summed, the b_ column included: cash 100.10 and bank 50.05
            // give 150.15.
            if (m != out.hj)
                sum += t.value(r, m);
        }
        t.setValue(r, out.hj, core::roundTo(sum, 2));
    }
    return out;
}

} // namespace ledgers
