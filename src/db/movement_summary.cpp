/*
 * Builds the SQL that keeps the stock movement summary (kcydhz) and feeds the month-end balances.
 * The summaryKinds list drives everything: groupedLines turns one kind into a grouped SELECT of
 * its lines, which per-document upserts, the full rebuild and summaryFromLinesSql reuse, while
 * documentNetSql gives month_end_balances a signed per-document change. addDocumentToSummary
 * caches its statement texts per backend, table and sign, defers them with the month and id, and
 * then updates the balances. A rebuild must fill kcydhz before the balances, because the balances
 * are summed from it.
 */
#include "db/movement_summary.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "db/month_end_balances.h"
#include "db/remembered_sql.h"

#include <QStringList>

namespace db {

namespace {

constexpr int QuantityDecimals = 6;
constexpr int AmountDecimals = 2;

constexpr int In = 1;
constexpr int Out = -1;

// The parameters take the price before rkckbz, but the braced list follows the struct's field
// order (key, lineTable, warehouseColumn, rkckbz, priceColumn, sign), so the two orders must not
// be confused.
SummaryKind kind(const char *key, const char *table, int sign, const char *warehouse,
                 const char *price, const char *rkckbz = "")
{
    return {QString::fromLatin1(key),    QString::fromLatin1(table),
            QString::fromLatin1(warehouse), QString::fromLatin1(rkckbz),
            QString::fromLatin1(price),  sign};
}

// A text key as grouped: never null, and without case on both databases (a citext stays
// one on the server; SQLite would group the result of coalesce by its bytes).
QString groupedText(const Dialect &dialect, const QString &column)
{
    const QString text = QStringLiteral("coalesce(%1, '')").arg(column);
    return dialect.backend() == Backend::Sqlite ? text + QStringLiteral(" COLLATE NOCASE") : text;
}

// The month of the header date b.rq as yyyymm.
QString monthOf(const Dialect &dialect)
{
    // Takes characters 1–4 and 6–7 of the stored text, so '2024-03-15' becomes 202403.
    if (dialect.backend() == Backend::Sqlite)
        return QStringLiteral("CAST(substr(b.rq, 1, 4) || substr(b.rq, 6, 2) AS INTEGER)");
    return QStringLiteral("CAST(to_char(b.rq, 'YYYYMM') AS INTEGER)");
}

// Each line's amount is rounded before the sums take it, so je is the sum of rounded line amounts
// rather than a rounded total.
QString postedAmount(const Dialect &dialect, const SummaryKind &k)
{
    return dialect.round(QStringLiteral("a.sl * a.") + k.priceColumn, AmountDecimals);
}

// The lines of kind `k` under `where` grouped per key, their sums times `sign`. `month` is
// the SQL of their month: a bound value or monthOf(), which is grouped by too.
QString groupedLines(const Dialect &dialect, const SummaryKind &k, const QString &month,
                     const QString &where, int sign = 1)
{
    const QString spbm = groupedText(dialect, QStringLiteral("a.spbm"));
    const QString ckbm = groupedText(dialect, QStringLiteral("b.") + k.warehouseColumn);
    QString condition = where;
    // The rkckbz filter is what splits zzcx lines between its two kinds: '0' moves out of ckbm,
    // '1' into ckbm2.
    if (!k.rkckbz.isEmpty())
        condition += QStringLiteral(" AND a.rkckbz = '%1'").arg(k.rkckbz);
    // Only the caller's sign is applied here, not the kind's: the summary keeps raw sums per kind
    // and summarySignSql supplies the direction when reading.
    const QString times = sign < 0 ? QStringLiteral("-") : QString();
    const QString sl = dialect.round(times + QStringLiteral("sum(a.sl)"), QuantityDecimals);
    const QString je = dialect.round(
        times + QStringLiteral("sum(%1)").arg(postedAmount(dialect, k)), AmountDecimals);
    const QString zkje = linesHaveDiscount(k.lineTable)
        ? dialect.round(times + QStringLiteral("sum(a.zkje)"), AmountDecimals)
        : QStringLiteral("0");
    // With a bound month the SELECT binds it before the WHERE binds the id, which is why
    // addDocumentToSummary passes {month, id} in that order; it is also left out of GROUP BY.
    const bool bound = month == QLatin1String("?");
    return QStringLiteral("SELECT %1, %2, %3, '%4', %5, %6, %7 FROM %8 a "
                          "JOIN prindx b ON b.id = a.id WHERE %9 GROUP BY %1, %2%10")
        .arg(spbm, ckbm, bound ? QStringLiteral("CAST(? AS INTEGER)") : month, k.key, sl, je,
             zkje, k.lineTable, condition, bound ? QString() : QStringLiteral(", ") + month);
}

QString upsertTail(const Dialect &dialect)
{
    // Needs a unique key on (spbm, ckbm, ny, lx). A removal (sign -1) adds negated sums, so the
    // row stays with zeros instead of being deleted.
    return QStringLiteral(" ON CONFLICT (spbm, ckbm, ny, lx) DO UPDATE SET sl = %1, je = %2, "
                          "zkje = %3")
        .arg(dialect.round(QStringLiteral("kcydhz.sl + excluded.sl"), QuantityDecimals),
             dialect.round(QStringLiteral("kcydhz.je + excluded.je"), AmountDecimals),
             dialect.round(QStringLiteral("kcydhz.zkje + excluded.zkje"), AmountDecimals));
}

} // namespace

const std::vector<SummaryKind> &summaryKinds()
{
    // chyk, chtj and zzcx each appear as two kinds sharing one line table, so one document of
    // those tables yields two statements and two nets.
    static const std::vector<SummaryKind> kinds{
        kind("jhd", "jhd", In, "ckbm", "zkdj"),
        kind("jhthd", "jhthd", Out, "ckbm", "cbjj"),
        kind("xsd", "xsd", Out, "ckbm", "cbjj"),
        kind("xsthd", "xsthd", In, "ckbm", "cbjj"),
        kind("lsd", "lsd", Out, "ckbm", "cbjj"),
        kind("lsthd", "lsthd", In, "ckbm", "cbjj"),
        kind("lld", "lld", Out, "ckbm", "dj"),
        kind("tld", "tld", In, "ckbm", "dj"),
        kind("ccprk", "ccprk", In, "ckbm", "dj"),
        kind("bsd", "bsd", Out, "ckbm", "dj"),
        kind("byd", "byd", In, "ckbm", "dj"),
        kind("chyk1", "chyk", Out, "ckbm", "cbjj"),
        kind("chyk2", "chyk", In, "ckbm2", "dj"),
        kind("chtj1", "chtj", Out, "ckbm", "cbjj"),
        kind("chtj2", "chtj", In, "ckbm", "dj"),
        kind("zzcx1", "zzcx", Out, "ckbm", "dj", "0"),
        kind("zzcx2", "zzcx", In, "ckbm2", "dj", "1"),
        kind("jjd", "jjd", In, "ckbm", "dj"),
        kind("jjhcd", "jjhcd", Out, "ckbm", "dj"),
        kind("jcd", "jcd", Out, "ckbm", "dj"),
        kind("jchrd", "jchrd", In, "ckbm", "dj"),
        kind("wtfh", "wtfh", Out, "ckbm", "cbjj"),
        kind("wtth", "wtth", In, "ckbm", "cbjj"),
    };
    return kinds;
}

bool linesHaveDiscount(const QString &lineTable)
{
    static const QStringList tables{QStringLiteral("jhd"), QStringLiteral("jhthd"),
                                    QStringLiteral("xsd"), QStringLiteral("xsthd"),
                                    QStringLiteral("lsd"), QStringLiteral("lsthd")};
    return tables.contains(lineTable, Qt::CaseInsensitive);
}

QString importedDocumentCondition(const QString &header)
{
    // An imported document keeps the id it had at its site (never 0); the row of site ''
    // and id 0 only bounds the documents kept before origins were recorded.
    return QStringLiteral("EXISTS (SELECT 1 FROM djly o WHERE o.id = %1.id AND o.yid <> 0)")
        .arg(header);
}

void addDocumentToSummary(Connection &conn, const QString &lineTable, qint64 id,
                          const QDate &rq, int sign)
{
    // The cache key is the lowercased table plus the sign, per backend, so 'XSD' with +1 and 'xsd'
    // with +1 share one text while -1 gets its own.
    static RememberedSql<QStringList> made;
    const Dialect &d = conn.dialect();
    const QStringList statements =
        made.get(d.backend(), lineTable.toLower() + QString::number(sign), [&] {
            QStringList texts;
            for (const SummaryKind &k : summaryKinds()) {
                if (k.lineTable.compare(lineTable, Qt::CaseInsensitive) != 0)
                    continue;
                texts << QStringLiteral("INSERT INTO kcydhz (spbm, ckbm, ny, lx, sl, je, zkje) ")
                        + groupedLines(d, k, QStringLiteral("?"), QStringLiteral("a.id = ?"),
                                       sign)
                        + upsertTail(d);
            }
            return texts;
        });
    // A table of no kind gives an empty list, so nothing is deferred here, and the balance update
    // returns early for the same reason.
    for (const QString &sql : statements)
        conn.defer(sql, {summaryMonth(rq), id});
    // Deferred after the summary's upserts, so both run in the same order within the save.
    addDocumentToMonthEndBalances(conn, lineTable, id, rq, sign);
}

QString documentNetSql(const Dialect &dialect, const SummaryKind &k, int sign)
{
    const QString spbm = groupedText(dialect, QStringLiteral("a.spbm"));
    const QString ckbm = groupedText(dialect, QStringLiteral("b.") + k.warehouseColumn);
    QString condition = QStringLiteral("a.id = ?");
    if (!k.rkckbz.isEmpty())
        condition += QStringLiteral(" AND a.rkckbz = '%1'").arg(k.rkckbz);
    // The product handles reversals: taking out (-1) an Out kind (-1) gives a positive change,
    // putting the stock back.
    const QString times = sign * k.sign < 0 ? QStringLiteral("-") : QString();
    const QString sl = dialect.round(times + QStringLiteral("sum(a.sl)"), QuantityDecimals);
    const QString je = dialect.round(
        times + QStringLiteral("sum(%1)").arg(postedAmount(dialect, k)), AmountDecimals);
    return QStringLiteral("SELECT %1 AS spbm, %2 AS ckbm, %3 AS sl, %4 AS je FROM %5 a "
                          "JOIN prindx b ON b.id = a.id WHERE %6 GROUP BY %1, %2")
        .arg(spbm, ckbm, sl, je, k.lineTable, condition);
}

QString summarySignSql(const QString &lx)
{
    QStringList in;
    for (const SummaryKind &k : summaryKinds()) {
        if (k.sign > 0)
            in << QLatin1Char('\'') + k.key + QLatin1Char('\'');
    }
    // Any lx not among the inbound keys counts as -1, including keys absent from the list.
    return QStringLiteral("CASE WHEN %1 IN (%2) THEN 1 ELSE -1 END")
        .arg(lx, in.join(QStringLiteral(", ")));
}

QString summaryFromLinesSql(const Dialect &dialect)
{
    QStringList parts;
    // Documents with an import origin are left out, as they posted nothing.
    const QString posted =
        QStringLiteral("NOT ") + importedDocumentCondition(QStringLiteral("b"));
    for (const SummaryKind &k : summaryKinds())
        parts << groupedLines(dialect, k, monthOf(dialect), posted);
    return parts.join(QStringLiteral(" UNION ALL "));
}

void rebuildMovementSummary(Connection &conn)
{
    // The balances are summed from kcydhz, so the summary rows must be rebuilt first.
    rebuildSummaryRows(conn);
    rebuildMonthEndBalances(conn);
}

void rebuildSummaryRows(Connection &conn)
{
    const Dialect &d = conn.dialect();
    conn.execute(QStringLiteral("DELETE FROM kcydhz"));
    const QString posted =
        QStringLiteral("NOT ") + importedDocumentCondition(QStringLiteral("b"));
    // Each kind its own rows (lx), grouped by the whole key: plain inserts.
    for (const SummaryKind &k : summaryKinds())
        conn.execute(QStringLiteral("INSERT INTO kcydhz (spbm, ckbm, ny, lx, sl, je, zkje) ")
                     + groupedLines(d, k, monthOf(d), posted));
}

} // namespace db
