#include "ledgers/stock_movements.h"

#include "db/concurrent_reads.h"
#include "db/row_stream.h"

#include "documents/received_documents.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/movement_summary.h"
#include "ledgers/generic_plan.h"
#include "ledgers/read_snapshot.h"
#include "ledgers/summary_months.h"

#include <QSqlQuery>

#include <algorithm>

namespace ledgers {

namespace {

using core::DocumentType;
using A = LineAmount;

const QString Ckbm = QStringLiteral("ckbm");
const QString Ckbm2 = QStringLiteral("ckbm2");

StockMovementKind kind(const char *key, const char *caption, const char *table, DocumentType type,
                       Direction direction, const QString &warehouse, const char *price,
                       LineAmount ledger, LineAmount statistics, const char *rkckbz = "")
{
    return {QString::fromLatin1(key), QString::fromUtf8(caption), QString::fromLatin1(table),
            type, direction, warehouse, QString::fromLatin1(rkckbz), QString::fromLatin1(price),
            ledger, statistics};
}

// The columns a kind's amounts need beside sl and the price: je, zkje, cbjj. A line table
// without one of them reads 0 in its place.
bool hasZkje(const QString &table)
{
    return db::linesHaveDiscount(table);
}

bool hasCbjj(const QString &table)
{
    static const QStringList tables{
        QStringLiteral("jhd"), QStringLiteral("jhthd"), QStringLiteral("xsd"),
        QStringLiteral("xsthd"), QStringLiteral("lsd"), QStringLiteral("lsthd"),
        QStringLiteral("chyk"), QStringLiteral("chtj"), QStringLiteral("wtfh"),
        QStringLiteral("wtth")};
    return tables.contains(table);
}

// The lines of one batch: its cost as a bound number, matched within half a unit of the
// sixth decimal (the cost a batch is kept at), its number and its production date.
SqlCondition batchCondition(const StockMovementKind &k, const MovementBatch &batch)
{
    constexpr double HalfUnit = 0.0000005;
    const QString price = QStringLiteral("a.") + k.priceColumn;
    SqlCondition c;
    c.add(price + QStringLiteral(" > ?"), {batch.cost - HalfUnit});
    c.add(price + QStringLiteral(" < ?"), {batch.cost + HalfUnit});
    // A batch without a number is kept under the empty one.
    c.add(QStringLiteral("coalesce(a.ph, '') = ?"), {batch.ph.isNull() ? QStringLiteral("") : batch.ph});
    if (batch.scrq.isValid())
        c.add(QStringLiteral("a.scrq = ?"), {batch.scrq});
    else
        c.add(QStringLiteral("a.scrq IS NULL"));
    return c;
}

// The SQL of a kind's ledger amount (LineAmount) over the columns of its line table.
QString amountSql(const db::Dialect &dialect, const StockMovementKind &k)
{
    switch (k.ledgerAmount) {
    case LineAmount::Je:
        return QStringLiteral("a.je");
    case LineAmount::Zkje:
        return hasZkje(k.lineTable) ? QStringLiteral("a.zkje") : QStringLiteral("0");
    case LineAmount::QuantityTimesPrice:
        return dialect.round(QStringLiteral("a.sl * a.") + k.priceColumn, core::AmountDecimals);
    case LineAmount::QuantityTimesCost:
        return hasCbjj(k.lineTable)
            ? dialect.round(QStringLiteral("a.sl * a.cbjj"), core::AmountDecimals)
            : QStringLiteral("0");
    }
    return QStringLiteral("0");
}

} // namespace

const std::vector<StockMovementKind> &stockMovementKinds()
{
    using D = Direction;
    using T = DocumentType;
    // Every movement counts at what it posted: its quantity times the unit cost the stock
    // moved at (the kind's price column), as the summary of the months keeps it, so that
    // the ledgers and the statistics roll back alike.
    constexpr LineAmount P = A::QuantityTimesPrice;
    static const std::vector<StockMovementKind> kinds{
        kind("jhd", "进货", "jhd", T::PurchaseReceipt, D::In, Ckbm, "zkdj", P, P),
        kind("jhthd", "进货退货", "jhthd", T::PurchaseReturn, D::Out, Ckbm, "cbjj", P, P),
        kind("xsd", "销售", "xsd", T::Sale, D::Out, Ckbm, "cbjj", P, P),
        kind("xsthd", "销售退货", "xsthd", T::SalesReturn, D::In, Ckbm, "cbjj", P, P),
        kind("lsd", "零售", "lsd", T::RetailSale, D::Out, Ckbm, "cbjj", P, P),
        kind("lsthd", "零售退货", "lsthd", T::RetailReturn, D::In, Ckbm, "cbjj", P, P),
        kind("lld", "领料", "lld", T::MaterialRequisition, D::Out, Ckbm, "dj", P, P),
        kind("tld", "退料", "tld", T::MaterialReturn, D::In, Ckbm, "dj", P, P),
        kind("ccprk", "产品入库", "ccprk", T::FinishedGoodsReceipt, D::In, Ckbm, "dj", P, P),
        kind("bsd", "报损", "bsd", T::LossWriteOff, D::Out, Ckbm, "dj", P, P),
        kind("byd", "报溢", "byd", T::StockOverage, D::In, Ckbm, "dj", P, P),
        // The transfer takes the goods out at the cost it records (cbjj) and in at dj: a
        // transfer priced off its cost shows the revaluation it posted, in the ledgers and
        // the statistics alike.
        kind("chyk1", "移库出库", "chyk", T::StockTransfer, D::Out, Ckbm, "cbjj", P, P),
        kind("chyk2", "移库入库", "chyk", T::StockTransfer, D::In, Ckbm2, "dj", P, P),
        kind("chtj1", "调价出库", "chtj", T::CostAdjustment, D::Out, Ckbm, "cbjj", P, P),
        kind("chtj2", "调价入库", "chtj", T::CostAdjustment, D::In, Ckbm, "dj", P, P),
        kind("zzcx1", "拆卸出库", "zzcx", T::AssemblyDisassembly, D::Out, Ckbm, "dj", P, P, "0"),
        kind("zzcx2", "组装入库", "zzcx", T::AssemblyDisassembly, D::In, Ckbm2, "dj", P, P, "1"),
        kind("jjd", "借进", "jjd", T::BorrowIn, D::In, Ckbm, "dj", P, P),
        kind("jjhcd", "借进还出", "jjhcd", T::BorrowReturn, D::Out, Ckbm, "dj", P, P),
        kind("jcd", "借出", "jcd", T::LendOut, D::Out, Ckbm, "dj", P, P),
        kind("jchrd", "借出还入", "jchrd", T::LendReturn, D::In, Ckbm, "dj", P, P),
        kind("wtfh", "委托发货", "wtfh", T::ConsignmentDispatch, D::Out, Ckbm, "cbjj", P, P),
        kind("wtth", "委托退货", "wtth", T::ConsignmentReturn, D::In, Ckbm, "cbjj", P, P),
    };
    return kinds;
}

int stockMovementKindIndex(const QString &key)
{
    const auto &kinds = stockMovementKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].key == key)
            return int(i);
    }
    return -1;
}

double MovementLine::signedQuantity() const
{
    return movementKind().sign() * sl;
}

double lineAmount(LineAmount how, double sl, double price, double je, double zkje, double cbjj)
{
    switch (how) {
    case LineAmount::Je:
        return je;
    case LineAmount::Zkje:
        return zkje;
    case LineAmount::QuantityTimesPrice:
        return core::roundTo(sl * price, core::AmountDecimals);
    case LineAmount::QuantityTimesCost:
        return core::roundTo(sl * cbjj, core::AmountDecimals);
    }
    return 0;
}

namespace {

std::vector<int> chosenKinds(const MovementScope &scope)
{
    std::vector<int> chosen = scope.kinds;
    if (chosen.empty()) {
        for (size_t i = 0; i < stockMovementKinds().size(); ++i)
            chosen.push_back(int(i));
    }
    return chosen;
}

// The conditions on a kind's own lines (alias a): goods, id range, assembly direction, batch.
SqlCondition lineConditions(const MovementScope &scope, const StockMovementKind &k)
{
    SqlCondition c;
    if (!scope.goods.isEmpty())
        c.add(QStringLiteral("a.spbm = ?"), {scope.goods});
    if (scope.ids)
        c.add(scope.ids->condition(QStringLiteral("a.id")));
    if (!k.rkckbz.isEmpty())
        c.add(QStringLiteral("a.rkckbz = ?"), {k.rkckbz});
    if (scope.batch)
        c.add(batchCondition(k, *scope.batch));
    return c;
}

// The conditions on the headers (alias b): dates, and the warehouse as `warehouse` (a
// condition with one placeholder) tests it.
SqlCondition headerConditions(const MovementScope &scope, const QString &warehouse)
{
    SqlCondition c;
    if (!scope.warehouse.isEmpty())
        c.add(warehouse, QVariantList(warehouse.count(QLatin1Char('?')), scope.warehouse));
    if (scope.from.isValid())
        c.add(QStringLiteral("b.rq >= ?"), {scope.from});
    // Written so that a generic plan does not take the two bounds for a narrow range of
    // prindx by rq and read every header of the period: the headers are reached from the
    // goods' line index by id. A plan made for the values folds the test away.
    if (scope.before.isValid())
        c.add(QStringLiteral("(b.rq < ? OR CAST(? AS date) IS NULL)"), {scope.before, scope.before});
    return c;
}

// The period's lines of every kind first, then their headers in one join, and the imported
// documents as one set the database builds once for the read (bounded by the id range when
// known) instead of a probe of djly per line: on the server the busiest goods' statement
// took half the time this way.
MovementQuery linesJoinedOnce(const MovementScope &scope)
{
    const auto &kinds = stockMovementKinds();
    MovementQuery q;
    QStringList parts;
    for (const int i : chosenKinds(scope)) {
        const StockMovementKind &k = kinds.at(size_t(i));
        const SqlCondition c = lineConditions(scope, k);
        // Table and column names come from the kinds' own table.
        const QString zkje = hasZkje(k.lineTable) ? QStringLiteral("a.zkje") : QStringLiteral("0");
        const QString cbjj = hasCbjj(k.lineTable) ? QStringLiteral("a.cbjj") : QStringLiteral("0");
        const int secondWarehouse = k.warehouseColumn == Ckbm2 ? 1 : 0;
        parts << QStringLiteral("SELECT %1 AS k, %2 AS w, a.id, a.hh, a.spbm, a.sl, "
                                "a.%3 AS price, a.je, %4 AS zkje, %5 AS cbjj FROM %6 a%7")
                     .arg(i)
                     .arg(secondWarehouse)
                     .arg(k.priceColumn, zkje, cbjj, k.lineTable, c.where());
        q.values << c.values();
    }
    // The columns themselves are compared, not a CASE of them, which would lose their
    // case-insensitive comparison.
    SqlCondition h = headerConditions(
        scope, QStringLiteral("(l.w = 0 AND b.ckbm = ? OR l.w = 1 AND b.ckbm2 = ?)"));
    QString imported = documents::importedIds();
    QVariantList importedValues;
    if (scope.ids) {
        const SqlCondition range = scope.ids->condition(QStringLiteral("o.id"));
        imported += QStringLiteral(" AND ") + range.text();
        importedValues = range.values();
    }
    h.add(QStringLiteral("b.id NOT IN (%1)").arg(imported), importedValues);
    q.sql = QStringLiteral("SELECT l.k, l.id, l.hh, l.spbm, "
                           "CASE WHEN l.w = 1 THEN b.ckbm2 ELSE b.ckbm END, "
                           "l.sl, l.price, l.je, l.zkje, l.cbjj, b.rq, b.djlx, b.hcbz, b.hcd, "
                           "b.djbh, b.zy FROM (%1) l JOIN prindx b ON b.id = l.id%2")
                .arg(parts.join(QStringLiteral(" UNION ALL ")), h.where());
    q.values << h.values();
    return q;
}

} // namespace

MovementQuery movementQuery(const MovementScope &scope, MovementColumns columns)
{
    const bool lines = columns == MovementColumns::Lines;
    const auto &kinds = stockMovementKinds();
    MovementQuery q;
    QStringList parts;
    for (const int i : chosenKinds(scope)) {
        const StockMovementKind &k = kinds.at(size_t(i));
        SqlCondition c = lineConditions(scope, k);
        c.add(headerConditions(scope, QStringLiteral("b.%1 = ?").arg(k.warehouseColumn)));
        c.add(documents::postedHere(QStringLiteral("b.id")));
        // Table and column names come from the kinds' own table.
        const QString zkje = hasZkje(k.lineTable) ? QStringLiteral("a.zkje") : QStringLiteral("0");
        const QString cbjj = hasCbjj(k.lineTable) ? QStringLiteral("a.cbjj") : QStringLiteral("0");
        if (lines)
            parts << QStringLiteral("SELECT %1, a.id, a.hh, a.spbm, b.%2, a.sl, a.%3, a.je, %4, "
                                    "%5, b.rq, b.djlx, b.hcbz, b.hcd, b.djbh, b.zy "
                                    "FROM %6 a JOIN prindx b ON b.id = a.id%7")
                         .arg(i)
                         .arg(k.warehouseColumn, k.priceColumn, zkje, cbjj, k.lineTable,
                              c.where());
        else
            parts << QStringLiteral("SELECT %1, a.spbm, a.sl, a.%2, a.je, %3, %4, b.rq "
                                    "FROM %5 a JOIN prindx b ON b.id = a.id%6")
                         .arg(i)
                         .arg(k.priceColumn, zkje, cbjj, k.lineTable, c.where());
        q.values << c.values();
    }
    q.sql = parts.join(QStringLiteral(" UNION ALL "));
    return q;
}

MovementQuery movementLinesQuery(const db::Connection &conn, const MovementScope &scope)
{
    // SQLite runs the lines joined once a tenth slower than a join in each branch.
    return conn.backend() == db::Backend::Postgres ? linesJoinedOnce(scope)
                                                   : movementQuery(scope, MovementColumns::Lines);
}

int countMovementLines(db::Connection &conn, const QString &goods, int most)
{
    if (most <= 0)
        return 0;
    QStringList tables;
    for (const StockMovementKind &k : stockMovementKinds()) {
        if (!tables.contains(k.lineTable))
            tables << k.lineTable;
    }
    QStringList parts;
    QVariantList values;
    for (const QString &table : tables) {
        // Table names come from the kinds' own table.
        parts << QStringLiteral("SELECT 1 AS n FROM %1 WHERE spbm = ?").arg(table);
        values << goods;
    }
    values << most;
    return int(conn.scalar(QStringLiteral("SELECT count(*) FROM (%1 LIMIT ?) t")
                               .arg(parts.join(QStringLiteral(" UNION ALL "))),
                           values)
                   .toLongLong());
}

namespace {

// A movement line from a row of the lines query, through `Row`'s integer, number, text and
// date getters.
template <typename Row>
MovementLine movementLineOf(const Row &q)
{
    const auto &kinds = stockMovementKinds();
    MovementLine l;
    l.kind = int(q.integer(0));
    l.id = q.integer(1);
    l.hh = int(q.integer(2));
    l.spbm = q.text(3);
    l.ckbm = q.text(4);
    l.sl = q.number(5);
    l.price = q.number(6);
    const double je = q.number(7);
    const double zkje = q.number(8);
    const double cbjj = q.number(9);
    const StockMovementKind &k = kinds.at(size_t(l.kind));
    l.cbjj = cbjj;
    l.ledgerAmount = lineAmount(k.ledgerAmount, l.sl, l.price, je, zkje, cbjj);
    l.statisticsAmount = lineAmount(k.statisticsAmount, l.sl, l.price, je, zkje, cbjj);
    l.rq = q.date(10);
    l.djlx = int(q.integer(11));
    l.hcbz = q.integer(12) != 0;
    l.hcd = q.integer(13) != 0;
    l.djbh = q.text(14);
    l.zy = q.text(15);
    return l;
}

struct KeptRow
{
    const db::KeptRows &q;
    qint64 integer(int c) const { return q.value(c).toLongLong(); }
    double number(int c) const { return q.value(c).toDouble(); }
    QString text(int c) const { return q.value(c).toString(); }
    QDate date(int c) const { return db::toDate(q.value(c)); }
};

struct StreamRow
{
    const db::RowStream &q;
    qint64 integer(int c) const { return q.toInt64(c); }
    double number(int c) const { return q.toDouble(c); }
    QString text(int c) const { return q.toString(c); }
    QDate date(int c) const { return q.toDate(c); }
};

} // namespace

std::vector<MovementLine> readMovementLines(db::Connection &conn, const MovementScope &scope)
{
    const ReadSnapshot snapshot(conn);
    // A kept statement on its generic plan: the plan the server makes for the values of a
    // busy goods (bitmap scans, or a hash join over the period's headers) and a cursor's
    // batches in binary form both took longer on the busiest goods.
    const GenericPlan generic(conn);
    std::vector<MovementLine> lines;
    const int pieces = scope.ids ? db::ConcurrentReads::pieces(conn) : 1;
    if (pieces > 1) {
        // On a server the period's ids are cut into pieces that the server reads at once,
        // each on the same generic plan.
        std::vector<db::ConcurrentReads::Statement> statements;
        for (const IdRange &piece : scope.ids->split(pieces)) {
            MovementScope one = scope;
            one.ids = piece;
            MovementQuery mq = movementLinesQuery(conn, one);
            statements.push_back({std::move(mq.sql), std::move(mq.values)});
        }
        db::ConcurrentReads reads(conn, std::move(statements));
        for (int p = 0; p < reads.size(); ++p) {
            db::RowStream q = reads.rows(p);
            while (q.next())
                lines.push_back(movementLineOf(StreamRow{q}));
        }
    } else {
        // A period without an id range: the server's generic plan for the lines joined
        // once reads every header of the period into a hash (135 ms for a goods item of 82
        // lines), where a join in each branch reaches the few headers of its lines by id.
        const bool periodWithoutIds = !scope.ids && scope.before.isValid();
        const MovementQuery mq = periodWithoutIds ? movementQuery(scope, MovementColumns::Lines)
                                                  : movementLinesQuery(conn, scope);
        if (conn.backend() == db::Backend::Sqlite) {
            // Read straight from SQLite's own rows: through the kept query every text of the
            // busiest goods' lines was turned into UTF-16 and a QVariant first, a fifth of
            // its ledger.
            db::RowStream q(conn, mq.sql, mq.values);
            while (q.next())
                lines.push_back(movementLineOf(StreamRow{q}));
        } else {
            db::KeptRows q = conn.rows(mq.sql, mq.values);
            while (q.next())
                lines.push_back(movementLineOf(KeptRow{q}));
        }
    }
    // Sorted here rather than by the database: an ORDER BY over the union makes it collect
    // and sort every text column of the lines before the first row comes back, which took
    // a sixth to a half of the busiest goods' statement.
    std::sort(lines.begin(), lines.end(), [](const MovementLine &a, const MovementLine &b) {
        if (a.id != b.id)
            return a.id < b.id;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.hh < b.hh;
    });
    return lines;
}

std::vector<KindSums> readMovementSums(db::Connection &conn, const MovementScope &scope)
{
    const ReadSnapshot snapshot(conn);
    const auto &kinds = stockMovementKinds();
    std::vector<KindSums> sums(kinds.size());
    // Open-ended reads of whole goods (not of one batch, which the summary does not keep)
    // take the whole months from the summary and only the partial month from the lines.
    MovementScope lineScope = scope;
    QDate summaryFrom;
    if (!scope.batch && scope.from.isValid() && !scope.before.isValid()) {
        summaryFrom = wholeMonthsFrom(scope.from);
        lineScope.before = summaryFrom;
    }
    const std::vector<int> chosen = chosenKinds(scope);
    if (!summaryFrom.isValid() || lineScope.from < summaryFrom) {
        QStringList parts;
        QVariantList values;
        for (const int i : chosen) {
            MovementScope one = lineScope;
            one.kinds = {i};
            const MovementQuery lines = movementQuery(one, MovementColumns::Totals);
            // The kind's lines as the Totals read finds them, summed by the database.
            const int from = lines.sql.indexOf(QStringLiteral(" FROM "));
            parts << QStringLiteral("SELECT %1, sum(a.sl), sum(%2)").arg(i).arg(
                         amountSql(conn.dialect(), kinds.at(size_t(i))))
                    + lines.sql.mid(from);
            values << lines.values;
        }
        const GenericPlan generic(conn);
        db::KeptRows q = conn.rows(parts.join(QStringLiteral(" UNION ALL ")), values);
        while (q.next()) {
            const int kind = q.value(0).toInt();
            if (kind < 0 || kind >= int(sums.size()))
                continue;
            sums[size_t(kind)].sl += q.value(1).toDouble();
            sums[size_t(kind)].ledgerAmount += q.value(2).toDouble();
        }
    }
    if (summaryFrom.isValid()) {
        std::vector<bool> wanted(kinds.size(), false);
        for (const int i : chosen)
            wanted[size_t(i)] = true;
        readSummarySince(conn, summaryFrom, scope.goods, scope.warehouse,
                         [&](const QString &, int kind, double sl, double amount) {
                             if (!wanted[size_t(kind)])
                                 return;
                             sums[size_t(kind)].sl += sl;
                             sums[size_t(kind)].ledgerAmount += amount;
                         });
    }
    for (KindSums &k : sums) {
        k.sl = core::roundTo(k.sl, core::QuantityDecimals);
        k.ledgerAmount = core::roundTo(k.ledgerAmount, core::AmountDecimals);
    }
    return sums;
}

} // namespace ledgers
