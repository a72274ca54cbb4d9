#include "ledgers/summary_months.h"

#include "db/connection.h"
#include "db/dialect_sql.h"
#include "db/month_end_balances.h"
#include "db/movement_summary.h"
#include "db/row_stream.h"
#include "ledgers/sql_condition.h"
#include "ledgers/stock_movements.h"

#include <QHash>

namespace ledgers {

QDate wholeMonthsFrom(const QDate &d)
{
    if (!d.isValid() || d.day() == 1)
        return d;
    return QDate(d.year(), d.month(), 1).addMonths(1);
}

namespace {

// The kind number (in stockMovementKinds()) of each summary key.
const QHash<QString, int> &kindNumbers()
{
    static const QHash<QString, int> numbers = [] {
        QHash<QString, int> n;
        const auto &all = stockMovementKinds();
        for (int k = 0; k < int(all.size()); ++k)
            n.insert(all[size_t(k)].key, k);
        return n;
    }();
    return numbers;
}

// The same by the key's UTF-8 bytes.
const QHash<QByteArray, int> &kindNumbersByBytes()
{
    static const QHash<QByteArray, int> numbers = [] {
        QHash<QByteArray, int> n;
        for (auto it = kindNumbers().cbegin(); it != kindNumbers().cend(); ++it)
            n.insert(it.key().toUtf8(), it.value());
        return n;
    }();
    return numbers;
}

} // namespace

void readSummarySince(db::Connection &conn, const QDate &from, const QString &goods,
                      const QString &warehouse, const SummaryVisit &visit)
{
    SqlCondition c;
    c.add(QStringLiteral("ny >= ?"), {db::summaryMonth(from)});
    if (!goods.isEmpty())
        c.add(QStringLiteral("spbm = ?"), {goods});
    if (!warehouse.isEmpty())
        c.add(QStringLiteral("ckbm = ?"), {warehouse});
    const QHash<QString, int> &kinds = kindNumbers();
    // Read forward and added up by the visitor: the rows are few next to the lines, and a
    // grouping by the database would sort them first.
    db::RowStream rows(conn, QStringLiteral("SELECT spbm, lx, sl, je FROM kcydhz") + c.where(),
                       c.values());
    while (rows.next()) {
        const int kind = kinds.value(rows.toString(1), -1);
        if (kind >= 0)
            visit(rows.toString(0), kind, rows.toDouble(2), rows.toDouble(3));
    }
}

void readSummaryMonths(db::Connection &conn, const QDate &from, const QDate &to,
                       const QString &warehouse, const SummaryMonthsVisit &visit)
{
    if (!(from < to))
        return;
    const int fromMonth = db::summaryMonth(from);
    const int toMonth = db::summaryMonth(to);
    const auto months = [](int yyyymm) { return yyyymm / 100 * 12 + yyyymm % 100; };
    // On SQLite the month index pays a lookup per row: past a quarter of the months kept,
    // one pass over the table costs less (4x measured over every month of a 1M-line shop).
    QString ny = QStringLiteral("ny");
    if (conn.backend() == db::Backend::Sqlite) {
        const QVariantList range =
            conn.firstRow(QStringLiteral("SELECT min(ny), max(ny) FROM kcydhz"));
        const int first = months(range.value(0).toInt()), last = months(range.value(1).toInt());
        if (last >= first && 4 * (months(toMonth) - months(fromMonth)) > last - first)
            ny = QStringLiteral("+ny");
    }
    SqlCondition c;
    c.add(ny + QStringLiteral(" >= ? AND ") + ny + QStringLiteral(" < ?"), {fromMonth, toMonth});
    if (!warehouse.isEmpty())
        c.add(QStringLiteral("ckbm = ?"), {warehouse});
    const QHash<QByteArray, int> &kinds = kindNumbersByBytes();
    // Forward, added up by the visitor. A grouping by the server (per goods, kind and side)
    // sends fewer rows but measured 2-4x slower on the 1M-line shop: it hashes every row
    // on its text keys and sums numerics, where the program adds doubles. In binary on the
    // server: its keys as text (the binary read knows no citext).
    const db::Dialect &d = conn.dialect();
    db::RowStream rows(conn,
                       QStringLiteral("SELECT %1, %2, sl, je, zkje FROM kcydhz%3")
                           .arg(db::groupKey(d, QStringLiteral("spbm")),
                                db::groupKey(d, QStringLiteral("lx")), c.where()),
                       c.values(), db::RowStream::Format::Binary);
    while (rows.next()) {
        const int kind = kinds.value(QByteArray::fromRawData(rows.text(1), rows.textSize(1)), -1);
        if (kind >= 0)
            visit(QByteArrayView(rows.text(0), rows.textSize(0)), kind, rows.toDouble(2),
                  rows.toDouble(3), rows.toDouble(4));
    }
}

void readMovementsSince(db::Connection &conn, const QDate &from, const QString &warehouse,
                        const LaterVisit &visit)
{
    // What moved after the end of the month before `from`: all months less that month's
    // row. A goods and warehouse without that row moved no more since, unless the month
    // comes before the first month held, when all it moved is later.
    const int before = db::summaryMonth(QDate(from.year(), from.month(), 1).addMonths(-1));
    const db::Dialect &d = conn.dialect();
    QString sql = QStringLiteral(
                      "SELECT %1, a.sl - coalesce(m.sl, 0), a.je - coalesce(m.je, 0) "
                      "FROM kcymjc a LEFT JOIN kcymjc m ON m.spbm = a.spbm "
                      "AND m.ckbm = a.ckbm AND m.ny = ? WHERE a.ny = ? "
                      "AND (m.ny IS NOT NULL OR ? < (SELECT min(f.ny) FROM kcymjc f))")
                      .arg(db::groupKey(d, QStringLiteral("a.spbm")));
    QVariantList values{before, db::AfterAllMonths, before};
    if (!warehouse.isEmpty()) {
        sql += QStringLiteral(" AND a.ckbm = ?");
        values << warehouse;
    }
    db::RowStream rows(conn, sql, values, db::RowStream::Format::Binary);
    while (rows.next())
        visit(QByteArrayView(rows.text(0), rows.textSize(0)), rows.toDouble(1),
              rows.toDouble(2));
}

} // namespace ledgers
