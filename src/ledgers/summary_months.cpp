#include "ledgers/summary_months.h"

#include "db/connection.h"
#include "db/dialect_sql.h"
#include "db/month_end_balances.h"
#include "db/movement_summary.h"
#include "db/row_stream.h"
#include "ledgers/sql_condition.h"
#include "ledgers/stock_movements.h"

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace ledgers {

QDate wholeMonthsFrom(const QDate &d)
{
    if (!d.isValid() || d.day() == 1)
        return d;
    return QDate(d.year(), d.month(), 1).addMonths(1);
}

namespace {

// Appends `text` (UTF-8) to `out` case-folded as the databases compare codes: ASCII letters
// in lower case, every other byte as it is.
void appendCaseFolded(QByteArray &out, QByteArrayView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *to = out.data() + at;
    for (const char ch : text)
        *to++ = ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}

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
        // Each in its own subquery: SQLite answers a lone min() or max() from one end of
        // the index on ny, both in one select from a pass over all of it.
        const QVariantList range = conn.firstRow(QStringLiteral(
            "SELECT (SELECT min(ny) FROM kcydhz), (SELECT max(ny) FROM kcydhz)"));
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
    // The rows of both months in one plain read by the index on ny, paired here by goods
    // and warehouse. Joined to itself by the database, the table cost several times the
    // read: the server hashed both sides on their case-insensitive keys (lowering every
    // code), SQLite probed its key once per goods and warehouse.
    const db::Dialect &d = conn.dialect();
    SqlCondition c;
    c.add(QStringLiteral("(ny = ? OR ny = ?)"), {before, db::AfterAllMonths});
    if (!warehouse.isEmpty())
        c.add(QStringLiteral("ckbm = ?"), {warehouse});
    struct Pair
    {
        QByteArray spbm;  // as the row of all months spells it
        double sl = 0, je = 0;  // all months less the month before
        bool all = false, month = false;
    };
    QHash<QByteArray, int> index;
    std::vector<Pair> pairs;
    QByteArray key;
    db::RowStream rows(conn,
                       QStringLiteral("SELECT %1, %2, ny, sl, je FROM kcymjc%3")
                           .arg(db::groupKey(d, QStringLiteral("spbm")),
                                db::groupKey(d, QStringLiteral("ckbm")), c.where()),
                       c.values(), db::RowStream::Format::Binary);
    while (rows.next()) {
        const QByteArrayView spbm(rows.text(0), rows.textSize(0));
        key.clear();
        appendCaseFolded(key, spbm);
        key.append('\0');
        appendCaseFolded(key, QByteArrayView(rows.text(1), rows.textSize(1)));
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            it = index.insert(key, int(pairs.size()));
            pairs.emplace_back();
        }
        Pair &p = pairs[size_t(it.value())];
        const bool all = rows.toInt64(2) == db::AfterAllMonths;
        const double sign = all ? 1 : -1;
        p.sl += sign * rows.toDouble(3);
        p.je += sign * rows.toDouble(4);
        if (all) {
            p.all = true;
            p.spbm = spbm.toByteArray();
        } else {
            p.month = true;
        }
    }
    // Whether the month before comes before the first month held: only asked when no goods
    // and warehouse read holds a row of it (one that does shows it does not).
    const bool anyMonth =
        std::any_of(pairs.begin(), pairs.end(), [](const Pair &p) { return p.month; });
    const bool beforeAllHeld =
        !anyMonth && !pairs.empty()
        && [&] {
               const QVariant first =
                   conn.firstRow(QStringLiteral("SELECT min(ny) FROM kcymjc")).value(0);
               return !first.isNull() && before < first.toInt();
           }();
    for (const Pair &p : pairs) {
        if (p.all && (p.month || beforeAllHeld))
            visit(QByteArrayView(p.spbm), p.sl, p.je);
    }
}

} // namespace ledgers
