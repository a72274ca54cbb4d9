#include "ledgers/receivable_ageing.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect_sql.h"
#include "ledgers/partner_analysis.h"

#include <QHash>
#include <QSqlQuery>

namespace ledgers {

std::vector<AgeingBucket> readAgeingBuckets(db::Connection &conn)
{
    std::vector<AgeingBucket> out;
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT id, mc, ts FROM fxqj WHERE id >= 1 AND id <= 8 ORDER BY id"));
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    return out;
}

void saveAgeingBuckets(db::Connection &conn, const std::vector<AgeingBucket> &buckets)
{
    db::runInWriteTransaction(conn, [&] {
        for (const AgeingBucket &b : buckets) {
            conn.execute(QStringLiteral("UPDATE fxqj SET mc = ?, ts = ? WHERE id = ?"),
                         {b.mc, b.ts, b.id});
        }
        return true;
    });
}

int ageingDayCount(const QString &text)
{
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    if (!ok || days < 0 || days > 10000)
        return 1;
    return days;
}

void setAgeingDayCount(std::vector<AgeingBucket> &buckets, int id, int days)
{
    int passed = 0;
    for (AgeingBucket &b : buckets) {
        if (b.id == id)
            b.ts = days;
        if (b.id >= id) {
            b.mc = b.id == AgeingBucketCount
                       ? QStringLiteral("%1天以上").arg(passed + 1)
                       : QStringLiteral("%1至%2天").arg(passed + 1).arg(passed + b.ts);
        }
        passed += b.ts;
    }
}

int AgeingDates::bucketOf(const QDate &date) const
{
    if (date > cutoff)
        return 0;
    for (int k = 1; k <= 7; ++k) {
        if (date >= lower[size_t(k)])
            return k;
    }
    return -1;
}

AgeingDates ageingDates(const QDate &cutoff, const std::array<int, 7> &days)
{
    AgeingDates d;
    d.cutoff = cutoff;
    QDate end = cutoff;
    for (int k = 1; k <= 7; ++k) {
        d.upper[size_t(k)] = end;
        d.lower[size_t(k)] = end.addDays(-days[size_t(k - 1)]);
        end = d.lower[size_t(k)].addDays(-1);
    }
    return d;
}

double AgeingRow::total() const
{
    double sum = 0;
    for (int k = 1; k <= 8; ++k)
        sum += ys[size_t(k)];
    return core::roundTo(sum, core::AmountDecimals);
}

void allocateAgeing(AgeingRow &row)
{
    double v = core::roundTo(row.qmys - row.ys[0], core::AmountDecimals);
    const bool owed = v < 0;
    for (int k = 1; k <= 7; ++k) {
        double &b = row.ys[size_t(k)];
        b = core::roundTo(b, core::AmountDecimals);
        // A balance owed to the partner is explained by its newest credits, the mirror.
        const bool against = owed ? b >= 0 : b <= 0;
        if (v == 0 || against) {
            b = 0;
        } else if (owed ? b < v : b > v) {
            b = v;
            v = 0;
        } else {
            v = core::roundTo(v - b, core::AmountDecimals);
        }
    }
    row.ys[8] = v;
}

std::vector<AgeingRow> readReceivableAgeing(db::Connection &conn, const QDate &cutoff,
                                            const std::array<int, 7> &days,
                                            const QStringList &partners)
{
    std::vector<AgeingRow> rows;
    if (partners.isEmpty())
        return rows;
    QStringList marks;
    QVariantList codes;
    for (const QString &p : partners) {
        marks << QStringLiteral("?");
        codes << p;
    }
    const QString in = marks.join(QLatin1Char(','));
    QHash<QString, size_t> byCode;
    {
        QSqlQuery q = conn.exec(QStringLiteral("SELECT dwbm, dwmc, qmys, qmyf FROM wldwbm "
                                               "WHERE dwbm IN (%1) ORDER BY dwbm")
                                    .arg(in),
                                codes);
        while (q.next()) {
            AgeingRow r;
            r.dwbm = q.value(0).toString();
            r.dwmc = q.value(1).toString();
            r.qmys = core::roundTo(q.value(2).toDouble() - q.value(3).toDouble(),
                                   core::AmountDecimals);
            byCode.insert(r.dwbm.toCaseFolded(), rows.size());
            rows.push_back(std::move(r));
        }
    }
    if (rows.empty())
        return rows;

    // Every document dated from bucket 7's first day on, whatever its id (documents are
    // back-dated and post-dated), summed per partner, type and day by the database.
    const AgeingDates dates = ageingDates(cutoff, days);
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT %1, djlx, rq, sum(je), sum(sfje) FROM prindx "
                       "WHERE djlx IN (1,2,3,4,5,6,24,25,26,27,29) AND dwbm IN (%2) "
                       "AND rq >= ? GROUP BY 1, 2, 3")
            .arg(db::groupKey(conn.dialect(), QStringLiteral("dwbm")), in),
        codes + QVariantList{dates.lower[7]});
    while (q.next()) {
        const auto it = byCode.constFind(q.value(0).toString().toCaseFolded());
        if (it == byCode.constEnd())
            continue;
        const int bucket = dates.bucketOf(db::toDate(q.value(2)));
        if (bucket < 0)
            continue;
        rows[it.value()].ys[size_t(bucket)] +=
            receivableMovement(q.value(1).toInt(), q.value(3).toDouble(), q.value(4).toDouble());
    }
    for (AgeingRow &r : rows) {
        r.ys[0] = core::roundTo(r.ys[0], core::AmountDecimals);
        allocateAgeing(r);
    }
    return rows;
}

} // namespace ledgers
