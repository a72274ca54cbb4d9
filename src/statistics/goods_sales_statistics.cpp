/*
 * Reads per-goods sales tables: sales with discount over a period, and net quantity and amount per
 * month of a calendar year. Both start from loadGoodsSalesRows, one row per goods item with zz =
 * 0, then add measures into those rows; goods without sales keep zero. The discount read hands a
 * TradeScope to readTradeMeasures. The monthly read either groups by goods and month in SQL spread
 * over concurrent reads, or streams every sales line and adds into per-part arrays merged
 * afterwards. Each read holds a ledgers::ReadSnapshot while it reads.
 */
#include "statistics/goods_sales_statistics.h"

#include "db/concurrent_reads.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect_sql.h"
#include "db/row_stream.h"
#include "ledgers/grouped_read.h"
#include "statistics/trade_measures.h"
#include "ledgers/read_snapshot.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace statistics {

using ledgers::StatisticsTable;

const QStringList &goodsSalesTextFields()
{
    // Built once on first call and returned by reference; its order matches the SELECT in
    // loadGoodsSalesRows.
    static const QStringList fields{QStringLiteral("spbm"), QStringLiteral("spmc"),
                                    QStringLiteral("spgg"), QStringLiteral("spxh"),
                                    QStringLiteral("spcd"), QStringLiteral("sptm"),
                                    QStringLiteral("fl")};
    return fields;
}

void loadGoodsSalesRows(db::Connection &conn, StatisticsTable &table)
{
    // Only goods with zz = 0 are loaded, in code order; sales of any other code find no row and
    // are dropped.
    table.loadRows(conn, QStringLiteral("SELECT spbm, spmc, spgg, spxh, spcd, sptm, fl "
                                        "FROM spbm WHERE zz = 0 ORDER BY spbm"));
}

SalesDiscountStatistics SalesDiscountStatistics::read(db::Connection &conn,
                                                      const ledgers::Period &period,
                                                      const ledgers::DocumentFilter &filter)
{
    const ledgers::ReadSnapshot snapshot(conn);
    SalesDiscountStatistics s;
    StatisticsTable &t = s.table;
    // Each addMeasure returns the measure's index, kept in the struct for callers. The second
    // argument is 6 for the quantity and 2 for the money measures.
    s.quantity = t.addMeasure(QStringLiteral("sl"), 6);
    s.amount = t.addMeasure(QStringLiteral("je"), 2);
    s.discount = t.addMeasure(QStringLiteral("zke"), 2);
    s.discounted = t.addMeasure(QStringLiteral("zkje"), 2);
    s.tax = t.addMeasure(QStringLiteral("se"), 2);
    s.inclusive = t.addMeasure(QStringLiteral("hsje"), 2);
    s.cost = t.addMeasure(QStringLiteral("cbje"), 2);
    s.profit = t.addMeasure(QStringLiteral("lr"), 2);
    loadGoodsSalesRows(conn, t);
    // An invalid period returns the goods rows with no sales added.
    if (!period.isValid())
        return s;

    TradeScope scope;
    scope.kind = TradeKind::Sales;
    scope.key = keyExpression(Dimension::Goods);
    scope.period = period;
    scope.filter = filter;
    preferFastestRead(conn, scope);
    // The trade measures come in the order Quantity … Profit, the columns' order.
    t.addTotals(readTradeMeasures(conn, scope),
                {s.quantity, s.amount, s.discount, s.discounted, s.tax, s.inclusive, s.cost,
                 s.profit});
    t.finish();
    return s;
}

QStringList MonthlySalesStatistics::measureFields()
{
    // Gives 26 fields, sl1, zkje1 … sl13, zkje13, so field 2*(m-1) is month m's quantity and
    // 2*(m-1)+1 its amount, as quantityMeasure and amountMeasure compute.
    QStringList fields;
    for (int m = 1; m <= 13; ++m)
        fields << QStringLiteral("sl%1").arg(m) << QStringLiteral("zkje%1").arg(m);
    return fields;
}

namespace {

// The month of a date as SQLite keeps it ("yyyy-MM-dd…"); 0 when it reads as none.
int monthOfDateText(const char *text, int size)
{
    // The fast path checks only the dash and two digits: "2024-03-15 10:00" gives 3 without
    // parsing. A text like "2024-19" gives 19, which every caller rejects as outside 1 … 12;
    // anything else falls to an ISO parse of its first ten characters.
    if (size >= 7 && text[4] == '-' && text[5] >= '0' && text[5] <= '1' && text[6] >= '0'
        && text[6] <= '9')
        return (text[5] - '0') * 10 + (text[6] - '0');
    const QDate d = QDate::fromString(QString::fromUtf8(text, std::min(size, 10)), Qt::ISODate);
    return d.isValid() ? d.month() : 0;
}

} // namespace

MonthlySalesStatistics MonthlySalesStatistics::read(db::Connection &conn, int year,
                                                    const ledgers::DocumentFilter &filter)
{
    // Added up in the logic on SQLite; a server groups the year's lines by goods and month
    // in pieces at once, which costs less than shipping them.
    const ledgers::ReadSnapshot snapshot(conn);
    return read(conn, year, filter,
                db::ConcurrentReads::pieces(conn) > 1 ? ledgers::GroupStrategy::Database
                                                      : ledgers::GroupStrategy::Logic);
}

MonthlySalesStatistics MonthlySalesStatistics::read(db::Connection &conn, int year,
                                                    const ledgers::DocumentFilter &filter,
                                                    ledgers::GroupStrategy strategy)
{
    const ledgers::ReadSnapshot snapshot(conn);
    MonthlySalesStatistics s;
    s.year = year;
    StatisticsTable &t = s.table;
    for (const QString &field : measureFields())
        t.addMeasure(field, field.startsWith(QLatin1String("sl")) ? 6 : 2);
    loadGoodsSalesRows(conn, t);
    const QDate first(year, 1, 1);
    // A year QDate cannot represent returns the goods rows with no sums.
    if (!first.isValid())
        return s;

    const ledgers::Period period(first, QDate(year, 12, 31));
    // This period-and-filter condition is used by the database branch; the logic branch builds one
    // per piece.
    ledgers::SqlCondition where;
    where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
    where.add(filter.render());
    const auto add = [&](int row, int month, double sl, double je) {
        // Drops lines whose code has no row (find gives a negative row) and months outside 1 … 12.
        if (row < 0 || month < 1 || month > 12)
            return;
        t.addToRow(row, quantityMeasure(month), sl);
        t.addToRow(row, amountMeasure(month), je);
    };
    if (strategy == ledgers::GroupStrategy::Database) {
        // Every sales table in one statement, grouped by goods and month in the database: a
        // year gives at most twelve rows per goods item. A server reads the period's ids in
        // pieces at once.
        const ledgers::IdRange ids = ledgers::periodIdRange(conn, period);
        const QString key = db::groupKey(conn.dialect(), QStringLiteral("a.spbm"));
        const QString month = db::monthOf(conn.dialect(), QStringLiteral("b.rq"));
        std::vector<db::ConcurrentReads::Statement> statements;
        for (const ledgers::IdRange &piece : ids.split(db::ConcurrentReads::pieces(conn))) {
            const TradeLinesUnion lines =
                tradeLinesUnion(TradeKind::Sales, &piece, [](const TradeLineTable &table) {
                    return QStringList{QStringLiteral("l.sl"),
                                       table.consignment ? QStringLiteral("l.je")
                                                         : QStringLiteral("l.zkje")};
                });
            ledgers::SqlCondition all = lines.where;
            all.add(where);
            // Each result row is code, month, summed quantity, summed amount, e.g. one row for
            // goods A in month 3 however many lines it had.
            statements.push_back({QStringLiteral("SELECT %1, %2, sum(%3), sum(%4) FROM %5%6 "
                                                 "GROUP BY %1, %2")
                                      .arg(key, month, lines.measures.at(0),
                                           lines.measures.at(1), lines.from, all.where()),
                                  all.values()});
        }
        db::ConcurrentReads reads(conn, std::move(statements));
        // Shared across all pieces, so each code is looked up in the table once; unknown codes map
        // to a negative row that add drops.
        QHash<QString, int> rowOf;
        for (int p = 0; p < reads.size(); ++p) {
            db::RowStream q = reads.rows(p);
            while (q.next()) {
                const QString code = q.toString(0);
                auto it = rowOf.constFind(code);
                if (it == rowOf.constEnd())
                    it = rowOf.insert(code, t.find(code));
                add(it.value(), int(q.toDouble(1)), q.toDouble(2), q.toDouble(3));
            }
        }
    } else {
        // Every line forward-only, its goods found through the bytes of the code (each new
        // code looked up once) and its month read from the date. On an SQLite file each table
        // is read in pieces of the year at once, each part adding into sums of its own.
        const int parts = db::ConcurrentReads::parts(conn);
        const std::vector<ledgers::Period> pieces =
            parts > 1 ? period.split(2 * parts) : std::vector<ledgers::Period>{period};
        std::vector<db::ConcurrentReads::Statement> statements;
        std::vector<double> signs;
        for (const TradeLineTable &table : tradeLineTables(TradeKind::Sales)) {
            const QString amount = table.consignment ? QStringLiteral("a.je")
                                                     : QStringLiteral("a.zkje");
            for (const ledgers::Period &piece : pieces) {
                ledgers::SqlCondition within;
                within.add(piece.within(QStringLiteral("b.rq")), piece.withinValues());
                within.add(filter.render());
                statements.push_back({QStringLiteral("SELECT a.spbm, b.rq, a.sl, %1 FROM %2%3")
                                          .arg(amount, ledgers::linesOf(table.table),
                                               within.where()),
                                      within.values()});
                // signs runs parallel to statements, so statement i adds with its table's sign.
                signs.push_back(table.sign);
            }
        }
        // Per part: quantity and amount of each row and month, and the rows of the codes seen.
        struct Part
        {
            std::vector<double> sums;
            QHash<QByteArray, int> rowOf;
        };
        // 24 doubles per row, a quantity then an amount for each month: row 3, month 5 sits at
        // 3*24 + 4*2 = 80 and 81.
        const size_t cells = size_t(t.rowCount()) * 24;
        std::vector<Part> sums(static_cast<size_t>(parts));
        const std::vector<bool> counts = db::ConcurrentReads::readInParts(
            conn, std::move(statements), [&](int part, int i, db::RowStream &rows) {
                Part &p = sums[size_t(part)];
                // Allocated on a part's first statement, so a part that reads nothing allocates
                // nothing.
                if (p.sums.empty())
                    p.sums.assign(cells, 0.0);
                const double sign = signs[size_t(i)];
                while (rows.next()) {
                    // fromRawData only wraps the row's bytes for the lookup; on a miss a copy that
                    // owns its bytes becomes the hash key, since the wrapper does not own them.
                    const QByteArray code =
                        QByteArray::fromRawData(rows.text(0), rows.textSize(0));
                    auto it = p.rowOf.constFind(code);
                    if (it == p.rowOf.constEnd())
                        it = p.rowOf.insert(QByteArray(code.constData(), code.size()),
                                            t.find(rows.toString(0)));
                    const int month = monthOfDateText(rows.text(1), rows.textSize(1));
                    // Unknown codes and unreadable or out-of-range dates are skipped here rather
                    // than in add, before indexing the array.
                    if (it.value() < 0 || month < 1 || month > 12)
                        continue;
                    const size_t at = size_t(it.value()) * 24 + size_t(month - 1) * 2;
                    p.sums[at] += sign * rows.toDouble(2);
                    p.sums[at + 1] += sign * rows.toDouble(3);
                }
            });
        for (size_t p = 0; p < sums.size(); ++p) {
            // A part whose flag in counts is false, or that never allocated sums, adds nothing.
            if (!counts[p] || sums[p].sums.empty())
                continue;
            for (int row = 0; row < t.rowCount(); ++row) {
                for (int month = 1; month <= 12; ++month) {
                    const size_t at = size_t(row) * 24 + size_t(month - 1) * 2;
                    // Each part's cells go through add into the table, so the parts' sums add up
                    // there.
                    add(row, month, sums[p].sums[at], sums[p].sums[at + 1]);
                }
            }
        }
    }
    // finish runs before the year totals, which are then read back from the finished month values.
    t.finish();
    // The year is the sum of the months as shown, so that it always agrees with them.
    for (int r = 0; r < t.rowCount(); ++r) {
        double sl = 0;
        double je = 0;
        for (int m = 1; m <= 12; ++m) {
            sl += t.value(r, quantityMeasure(m));
            je += t.value(r, amountMeasure(m));
        }
        // Rounded to 6 and 2 places, the same precisions the month measures were given.
        t.setValue(r, quantityMeasure(13), core::roundTo(sl, 6));
        t.setValue(r, amountMeasure(13), core::roundTo(je, 2));
    }
    return s;
}

} // namespace statistics
