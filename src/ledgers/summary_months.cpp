#include "ledgers/summary_months.h"

#include "db/connection.h"
#include "db/dialect_sql.h"
#include "db/movement_summary.h"
#include "db/row_stream.h"
#include "ledgers/sql_condition.h"
#include "ledgers/stock_movements.h"

#include <QHash>
#include <QSqlQuery>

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
                       const QDate &later, const QString &warehouse, SummaryRead how,
                       const SummaryMonthsVisit &visit)
{
    const int fromMonth = db::summaryMonth(from);
    const int laterMonth = db::summaryMonth(later);
    // On SQLite the month index pays a lookup per row: past a quarter of the months kept,
    // one pass over the table costs less (4x measured over every month of a 1M-line shop).
    QString ny = QStringLiteral("ny");
    if (conn.backend() == db::Backend::Sqlite) {
        const QVariantList range =
            conn.firstRow(QStringLiteral("SELECT min(ny), max(ny) FROM kcydhz"));
        const auto months = [](int yyyymm) { return yyyymm / 100 * 12 + yyyymm % 100; };
        const int first = months(range.value(0).toInt()), last = months(range.value(1).toInt());
        if (last >= first && 4 * (last - months(fromMonth)) > last - first)
            ny = QStringLiteral("+ny");
    }
    SqlCondition c;
    c.add(ny + QStringLiteral(" >= ?"), {fromMonth});
    if (to < later)
        c.add(QStringLiteral("(%1 < ? OR %1 >= ?)").arg(ny), {db::summaryMonth(to), laterMonth});
    if (!warehouse.isEmpty())
        c.add(QStringLiteral("ckbm = ?"), {warehouse});
    const QHash<QByteArray, int> &kinds = kindNumbersByBytes();
    if (how == SummaryRead::Grouped) {
        // A plain statement, which the server may run with parallel workers, grouped on the
        // keys' text (a case-blind key compares slower); rows of one goods in two spellings
        // are added up by the visitor.
        const db::Dialect &d = conn.dialect();
        const QString spbm = db::groupKey(d, QStringLiteral("spbm"));
        const QString lx = db::groupKey(d, QStringLiteral("lx"));
        QVariantList values{laterMonth};
        values << c.values();
        QSqlQuery q = conn.exec(
            QStringLiteral("SELECT %1, %2, CASE WHEN ny >= ? THEN 1 ELSE 0 END AS later, "
                           "sum(sl), sum(je), sum(zkje) FROM kcydhz%3 GROUP BY %1, %2, later")
                .arg(spbm, lx, c.where()),
            values);
        while (q.next()) {
            const int kind = kinds.value(q.value(1).toString().toUtf8(), -1);
            if (kind >= 0)
                visit(q.value(0).toString().toUtf8(), kind, q.value(2).toInt() != 0,
                      q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble());
        }
        return;
    }
    db::RowStream rows(conn, QStringLiteral("SELECT spbm, lx, ny, sl, je, zkje FROM kcydhz")
                                 + c.where(),
                       c.values());
    while (rows.next()) {
        const int kind = kinds.value(QByteArray::fromRawData(rows.text(1), rows.textSize(1)), -1);
        if (kind >= 0)
            visit(QByteArrayView(rows.text(0), rows.textSize(0)), kind,
                  rows.toInt64(2) >= laterMonth, rows.toDouble(3), rows.toDouble(4),
                  rows.toDouble(5));
    }
}

} // namespace ledgers
