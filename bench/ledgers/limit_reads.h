#pragma once

// The raw limits the ledger and statistics benches print beside the windows: the same rows
// read forward-only through the database's own C library (db::RowStream) and added up in a
// hash map in C++, with nothing of the program's logic around them. A window within twice
// its limit spends most of its time in the read itself. Each bench registers them as
// "limit/<shape>/<set>":
//  - salesLines: the period's lines of the five sales tables with their headers' dates,
//    summed per goods item (the statistics of sales);
//  - movements: every stock movement line of the set, summed per goods item and warehouse
//    (the stock statistics, which roll today's stock back over them);
//  - periodMovements: what a stock statistic of a period reads besides the goods and
//    today's stock, read raw and summed per goods item: the lines of its partial months
//    (each line table once, readMovementLines),
//    the movement summary of its whole months and the month-end balances of the month
//    before the first whole month after it (with those after all months);
//  - later/summary and later/balances: what moved after a period, as a roll-back reads it
//    from the movement summary (every whole month after it) and from the month-end
//    balances (two rows per goods and warehouse), summed per goods item;
//  - stockLedger: one goods item's movement lines from the period's start on, those after
//    the period summed, the rest sorted by document and balanced (the goods ledger);
//  - partnerDocuments: the partner documents dated from the period's start on, their
//    amounts summed per partner, type and side of the period's end, the documents received
//    from other sets apart after it (the dealings analysis). On SQLite the rows of one pass
//    over the header table (through the date index every row costs a seek, and the
//    database's grouping sorts every row); on PostgreSQL the server's grouping, which is
//    faster than shipping the rows.
#include "core/document_types.h"
#include "db/connection.h"
#include "db/row_stream.h"
#include "documents/balance_effects.h"
#include "documents/received_documents.h"
#include "ledgers/period.h"
#include "ledgers/stock_movements.h"

#include <QByteArray>
#include <QHash>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

namespace bench {

// The sums of the key in column `column`: found by the row's own bytes, and a key copied
// out of the row only when it is new.
template<typename Sums>
typename Sums::mapped_type &slot(Sums &sums, const db::RowStream &rows, int column)
{
    const QByteArray key = QByteArray::fromRawData(rows.text(column), rows.textSize(column));
    auto it = sums.find(key);
    if (it == sums.end())
        it = sums.insert(QByteArray(key.constData(), key.size()), {});
    return it.value();
}

inline size_t limitSalesLines(db::Connection &conn, const ledgers::Period &period)
{
    QStringList parts;
    QVariantList values;
    for (const char *table : {"xsd", "xsthd", "lsd", "lsthd", "wtjs"}) {
        const bool consignment = qstrcmp(table, "wtjs") == 0;
        parts << QStringLiteral("SELECT a.spbm, a.sl, %1, %2 FROM %3 a JOIN prindx b "
                                "ON b.id = a.id WHERE b.rq >= ? AND b.rq <= ?")
                     .arg(consignment ? QStringLiteral("a.je") : QStringLiteral("a.zkje"),
                          consignment ? QStringLiteral("0") : QStringLiteral("a.cbjj"),
                          QString::fromLatin1(table));
        values << period.start() << period.end();
    }
    QHash<QByteArray, std::array<double, 3>> sums;
    db::RowStream rows(conn, parts.join(QStringLiteral(" UNION ALL ")), values);
    while (rows.next()) {
        std::array<double, 3> &s = slot(sums, rows, 0);
        for (int i = 0; i < 3; ++i)
            s[size_t(i)] += rows.toDouble(i + 1);
    }
    return size_t(sums.size());
}

inline size_t limitMovements(db::Connection &conn)
{
    const ledgers::MovementQuery q =
        ledgers::movementQuery({}, ledgers::MovementColumns::Totals);
    // The Totals columns: kind, spbm, sl, price, je, zkje, cbjj, rq; the warehouse is the
    // goods' here, enough for the shape of the read.
    QHash<QByteArray, std::array<double, 2>> sums;
    db::RowStream rows(conn, q.sql, q.values);
    while (rows.next()) {
        std::array<double, 2> &s = slot(sums, rows, 1);
        s[0] += rows.toDouble(2);
        s[1] += rows.toDouble(4);
    }
    return size_t(sums.size());
}

// The stock movement lines dated in [from, before), each line table read once joined to
// its headers of the table's own document types (the headers' index on type and date finds
// them), posted here: visit(rows) with the goods, sl, je and the header's date.
template<typename Visit>
void readMovementLines(db::Connection &conn, const QDate &from, const QDate &before, Visit visit)
{
    QStringList tables;
    for (const ledgers::StockMovementKind &k : ledgers::stockMovementKinds()) {
        if (!tables.contains(k.lineTable))
            tables << k.lineTable;
    }
    for (const QString &table : tables) {
        QStringList marks;
        QVariantList values{from, before};
        for (const core::DocumentTypeInfo &t : core::documentTypes()) {
            if (t.lineTable == table) {
                marks << QStringLiteral("?");
                values << core::djlx(t.type);
            }
        }
        db::RowStream rows(conn,
                           QStringLiteral("SELECT a.spbm, a.sl, a.je, b.rq FROM %1 a JOIN prindx b "
                                          "ON b.id = a.id WHERE b.rq >= ? AND b.rq < ? AND "
                                          "b.djlx IN (%2) AND %3")
                               .arg(table, marks.join(QLatin1Char(',')),
                                    documents::postedHere(QStringLiteral("b.id"))),
                           values);
        while (rows.next())
            visit(rows);
    }
}

inline size_t limitPeriodMovements(db::Connection &conn, const ledgers::Period &period)
{
    const auto firstOfMonth = [](const QDate &d) { return QDate(d.year(), d.month(), 1); };
    const auto wholeFrom = [&](const QDate &d) {
        return d.day() == 1 ? d : firstOfMonth(d).addMonths(1);
    };
    const QDate after = period.end().addDays(1);
    const QDate later = wholeFrom(after);
    QDate from = wholeFrom(period.start());
    QDate to = firstOfMonth(after);
    if (from >= to)
        from = to = later;
    const auto monthOf = [](const QDate &d) { return d.year() * 100 + d.month(); };
    QHash<QByteArray, std::array<double, 2>> sums;
    const auto read = [&](const QString &sql, const QVariantList &values, int key, int first) {
        db::RowStream rows(conn, sql, values);
        while (rows.next()) {
            std::array<double, 2> &s = slot(sums, rows, key);
            s[0] += rows.toDouble(first);
            s[1] += rows.toDouble(first + 1);
        }
    };
    for (const auto &[lineFrom, lineTo] :
         {std::make_pair(period.start(), from), std::make_pair(to, later)}) {
        if (!(lineFrom < lineTo))
            continue;
        readMovementLines(conn, lineFrom, lineTo, [&](const db::RowStream &rows) {
            std::array<double, 2> &s = slot(sums, rows, 0);
            s[0] += rows.toDouble(1);
            s[1] += rows.toDouble(2);
        });
    }
    if (from < to)
        read(QStringLiteral("SELECT spbm, sl, je FROM kcydhz WHERE ny >= ? AND ny < ?"),
             {monthOf(from), monthOf(to)}, 0, 1);
    read(QStringLiteral("SELECT spbm, sl, je FROM kcymjc WHERE ny = ? OR ny = 999999"),
         {monthOf(later.addMonths(-1))}, 0, 1);
    return size_t(sums.size());
}

// The first whole month after `period`, as yyyymm.
inline int monthAfter(const ledgers::Period &period)
{
    const QDate after = period.end().addDays(1);
    const QDate later = after.day() == 1 ? after
                                         : QDate(after.year(), after.month(), 1).addMonths(1);
    return later.year() * 100 + later.month();
}

inline size_t limitLaterFromSummary(db::Connection &conn, const ledgers::Period &period)
{
    QHash<QByteArray, std::array<double, 2>> sums;
    db::RowStream rows(conn, QStringLiteral("SELECT spbm, sl, je FROM kcydhz WHERE ny >= ?"),
                       {monthAfter(period)});
    while (rows.next()) {
        std::array<double, 2> &s = slot(sums, rows, 0);
        s[0] += rows.toDouble(1);
        s[1] += rows.toDouble(2);
    }
    return size_t(sums.size());
}

inline size_t limitLaterFromBalances(db::Connection &conn, const ledgers::Period &period)
{
    const int month = monthAfter(period);
    const int before = month % 100 == 1 ? month - 89 : month - 1;
    QHash<QByteArray, std::array<double, 2>> sums;
    db::RowStream rows(conn,
                       QStringLiteral("SELECT spbm, ny, sl, je FROM kcymjc "
                                      "WHERE ny = ? OR ny = 999999"),
                       {before});
    while (rows.next()) {
        std::array<double, 2> &s = slot(sums, rows, 0);
        const double sign = rows.toInt64(1) == before ? -1 : 1;
        s[0] += sign * rows.toDouble(2);
        s[1] += sign * rows.toDouble(3);
    }
    return size_t(sums.size());
}

inline size_t limitStockLedger(db::Connection &conn, const QString &goods,
                               const ledgers::Period &period)
{
    ledgers::MovementScope scope;
    scope.goods = goods;
    scope.from = period.start();
    const ledgers::MovementQuery q = ledgers::movementLinesQuery(conn, scope);
    struct Line
    {
        qint64 id;
        int kind;
        int hh;
        double sl;
    };
    std::vector<Line> lines;
    double later = 0;
    const QByteArray end = period.end().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    const auto &kinds = ledgers::stockMovementKinds();
    db::RowStream rows(conn, q.sql, q.values);
    while (rows.next()) {
        const int kind = int(rows.toInt64(0));
        const double sl = kinds[size_t(kind)].sign() * rows.toDouble(5);
        if (qstrncmp(rows.text(10), end.constData(), 10) > 0)
            later += sl;
        else
            lines.push_back({rows.toInt64(1), kind, int(rows.toInt64(2)), sl});
    }
    std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        return a.id != b.id ? a.id < b.id : a.kind != b.kind ? a.kind < b.kind : a.hh < b.hh;
    });
    double balance = -later;
    for (const Line &l : lines)
        balance += l.sl;
    benchmark::DoNotOptimize(balance);
    return lines.size();
}

// The goods ledger as two plain statements on one connection, each planned for its values
// and read whole: the period's lines of every kind joined to their headers, and what the
// summary holds of the goods after the period.
inline size_t limitStockLedgerPeriod(db::Connection &conn, const QString &goods,
                                     const ledgers::Period &period)
{
    ledgers::MovementScope scope;
    scope.goods = goods;
    scope.from = period.start();
    scope.before = period.endExclusive();
    const ledgers::MovementQuery q =
        ledgers::movementQuery(scope, ledgers::MovementColumns::Lines);
    struct Line
    {
        qint64 id;
        int kind;
        int hh;
        double sl;
    };
    std::vector<Line> lines;
    const auto &kinds = ledgers::stockMovementKinds();
    {
        db::Rows rows = conn.exec(q.sql, q.values);
        while (rows.next()) {
            const int kind = rows.value(0).toInt();
            lines.push_back({rows.value(1).toLongLong(), kind, rows.value(2).toInt(),
                             kinds[size_t(kind)].sign() * rows.value(5).toDouble()});
        }
    }
    std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        return a.id != b.id ? a.id < b.id : a.kind != b.kind ? a.kind < b.kind : a.hh < b.hh;
    });
    double later = 0;
    {
        const QDate after = period.endExclusive();
        db::Rows sums = conn.exec(QStringLiteral("SELECT lx, sum(sl) FROM kcydhz WHERE spbm = ? "
                                                  "AND ny >= ? GROUP BY lx"),
                                   {goods, after.year() * 100 + after.month()});
        while (sums.next()) {
            const int kind = ledgers::stockMovementKindIndex(sums.value(0).toString());
            if (kind >= 0)
                later += kinds[size_t(kind)].sign() * sums.value(1).toDouble();
        }
    }
    double balance = -later;
    for (const Line &l : lines)
        balance += l.sl;
    benchmark::DoNotOptimize(balance);
    return lines.size();
}

inline size_t limitAccountLedger(db::Connection &conn, const QString &account,
                                 const ledgers::Period &period)
{
    const QString sql =
        QStringLiteral("SELECT id, djlx, hcbz, rq, djbh, zy, je, sfje, xjyhbm, ckbm2 "
                       "FROM prindx WHERE ((djlx >= 1 AND djlx <= 8 AND sfje <> 0) "
                       "OR (djlx >= 21 AND djlx <= 23) OR (djlx = 29 AND sfje <> 0)) "
                       "AND (xjyhbm = ? OR ckbm2 = ?) AND ")
        + documents::postedHere(QStringLiteral("prindx.id")) + QStringLiteral(" AND ")
        + period.fromStart(QStringLiteral("rq")) + QStringLiteral(" ORDER BY id");
    const QByteArray end = period.end().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    std::vector<double> moves;
    double later = 0;
    db::RowStream rows(conn, sql, QVariantList{account, account} + period.fromStartValues());
    while (rows.next()) {
        const documents::MoneyMovement m = documents::moneyMovement(
            int(rows.toInt64(1)), rows.toDouble(6), rows.toDouble(7), rows.toString(8),
            rows.toString(9), account);
        if (qstrncmp(rows.text(3), end.constData(), 10) > 0)
            later += m.net();
        else
            moves.push_back(m.net());
    }
    double balance = -later;
    for (const double m : moves)
        balance += m;
    benchmark::DoNotOptimize(balance);
    return moves.size();
}

inline size_t limitPartnerDocuments(db::Connection &conn, const ledgers::Period &period)
{
    const QString side =
        QStringLiteral("CASE WHEN rq < ? THEN 0 WHEN id IN (%1) THEN 2 ELSE 1 END")
            .arg(documents::importedIds());
    const QString types = QStringLiteral("djlx IN (1,2,3,4,5,6,7,8,24,25,26,27,29) AND ");
    const QVariantList values{period.endExclusive(), period.start()};
    if (conn.backend() == db::Backend::Postgres) {
        db::RowStream rows(conn,
                           QStringLiteral("SELECT CAST(dwbm AS text), djlx, %1, sum(je), "
                                          "sum(sfje) FROM prindx WHERE ")
                                   .arg(side)
                               + types + period.fromStart(QStringLiteral("rq"))
                               + QStringLiteral(" GROUP BY 1, 2, 3"),
                           values, db::RowStream::Format::Binary);
        size_t n = 0;
        double total = 0;
        while (rows.next()) {
            total += rows.toDouble(3) + rows.toDouble(4);
            total += double(rows.toInt64(1) + rows.toInt64(2) + rows.textSize(0));
            ++n;
        }
        benchmark::DoNotOptimize(total);
        return n;
    }
    // Per partner: je and sfje per side (in the period, after it, received after it) and type.
    QHash<QByteArray, std::array<double, 3 * 30 * 2>> sums;
    db::RowStream rows(conn,
                       QStringLiteral("SELECT dwbm, djlx, %1, je, sfje FROM prindx NOT INDEXED "
                                      "WHERE ")
                               .arg(side)
                           + types + period.fromStart(QStringLiteral("rq")),
                       values);
    while (rows.next()) {
        std::array<double, 3 * 30 * 2> &s = slot(sums, rows, 0);
        const size_t at = size_t((rows.toInt64(2) * 30 + rows.toInt64(1)) * 2);
        s[at] += rows.toDouble(3);
        s[at + 1] += rows.toDouble(4);
    }
    return size_t(sums.size());
}

// Runs a limit read as a bench, its size as the counter "rows".
template<typename Read>
void runLimit(benchmark::State &state, Read read)
{
    size_t n = 0;
    for (auto _ : state)
        n = read();
    state.counters["rows"] = double(n);
}

} // namespace bench
