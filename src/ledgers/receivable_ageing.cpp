/*
 * Reads and saves the eight age buckets of table fxqj and ages chosen partners' receivables at a
 * cut-off date. Day counts are clamped to 0 to MaxAgeingDays wherever they are read or used, and
 * labels are rebuilt from the running sum of counts. ageingDates turns the first seven counts into
 * consecutive date ranges ending at the cut-off. readReceivableAgeing sums each document's
 * receivableMovement into bucket 0 (after the cut-off) or buckets 1 to 7, and allocateAgeing then
 * spreads the cut-off balance over them, with the remainder in bucket 8.
 */
#include "ledgers/receivable_ageing.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect_sql.h"
#include "db/row_stream.h"
#include "documents/document_inputs.h"
#include "ledgers/grouped_read.h"
#include "documents/received_documents.h"
#include "ledgers/partner_analysis.h"
#include "ledgers/read_snapshot.h"
#include "masterdata/value_checks.h"
#include "db/folded_key.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace ledgers {

int boundedAgeingDays(int days)
{
    // Clamps into 0 to MaxAgeingDays: -5 gives 0 and 20000 gives 10000.
    return std::clamp(days, 0, MaxAgeingDays);
}

std::vector<AgeingBucket> readAgeingBuckets(db::Connection &conn)
{
    std::vector<AgeingBucket> out;
    std::vector<std::pair<int, int>> outOfBounds;
    db::Rows q = conn.exec(
        QStringLiteral("SELECT id, mc, ts FROM fxqj WHERE id >= 1 AND id <= 8 ORDER BY id"));
    while (q.next()) {
        // Read wide: a count beyond an int is beyond the bounds too.
        const qint64 stored = q.value(2).toLongLong();
        const int days = int(std::clamp<qint64>(stored, 0, MaxAgeingDays));
        out.push_back({q.value(0).toInt(), q.value(1).toString(), days});
        if (stored != days)
            outOfBounds.emplace_back(out.back().id, days);
    }
    // Relabelling waits until every bucket is read, because setAgeingDayCount labels the later
    // buckets from their counts.
    for (const auto &[id, days] : outOfBounds)
        setAgeingDayCount(out, id, days);
    return out;
}

std::optional<QString> saveAgeingBuckets(db::Connection &conn,
                                         const std::vector<AgeingBucket> &buckets)
{
    const QString labels = QStringLiteral("分析期间");
    // Every bucket is checked before the transaction starts, so a refusal leaves the table
    // untouched.
    for (const AgeingBucket &b : buckets) {
        const QList<masterdata::TextField> label{{QStringLiteral("MC"), labels, b.mc}};
        if (const masterdata::CheckResult refused =
                masterdata::checkTexts(QStringLiteral("fxqj"), label))
            return refused->message;
        if (b.ts < 0 || b.ts > MaxAgeingDays)
            return documents::rangeMessage(QStringLiteral("天数"));
    }
    db::runInWriteTransaction(conn, [&] {
        for (const AgeingBucket &b : buckets) {
            conn.execute(QStringLiteral("UPDATE fxqj SET mc = ?, ts = ? WHERE id = ?"),
                         {b.mc, b.ts, b.id});
        }
        return true;
    });
    return std::nullopt;
}

std::optional<int> ageingDayCount(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int days = t.toInt(&ok);
    // A whole count beyond what a bucket holds is no typing slip to be replaced.
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    // Traces: "20000", and a digit run too long for an int, give nullopt. "-3" fails the digit
    // pattern and becomes 1, as do "abc" and empty text. " 0 " trims to 0 and is kept.
    if (digits.match(t).hasMatch() && (!ok || days > MaxAgeingDays))
        return std::nullopt;
    if (!ok || days < 0)
        return 1;
    return days;
}

void setAgeingDayCount(std::vector<AgeingBucket> &buckets, int id, int days)
{
    // passed sums the counts of the buckets before the current one, in vector order. With counts
    // 30, 30, 30 and id 2 set to 60, bucket 1 keeps its label, bucket 2 becomes 31至90天 and bucket
    // 3 becomes 91至120天.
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
    // Lower bounds fall as k rises, so the first bound not after the date names its bucket.
    for (int k = 1; k <= 7; ++k) {
        if (date >= lower[size_t(k)])
            return k;
    }
    return -1;
}

AgeingDates ageingDates(const QDate &cutoff, const std::array<int, 7> &days)
{
    // The server holds no date before the first year; neither is one bound to a statement.
    const QDate first(1, 1, 1);
    AgeingDates d;
    d.cutoff = cutoff;
    QDate end = cutoff;
    // Each bucket ends the day before the previous one begins. With 30 days each, bucket 1 runs
    // from cutoff - 30 to cutoff and bucket 2 from cutoff - 61 to cutoff - 31.
    for (int k = 1; k <= 7; ++k) {
        d.upper[size_t(k)] = end;
        d.lower[size_t(k)] = std::max(end.addDays(-boundedAgeingDays(days[size_t(k - 1)])), first);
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
    // v is the balance at the cut-off: today's balance less what moved after it. owed marks a
    // balance in the partner's favour.
    double v = core::roundTo(row.qmys - row.ys[0], core::AmountDecimals);
    const bool owed = v < 0;
    for (int k = 1; k <= 7; ++k) {
        double &b = row.ys[size_t(k)];
        b = core::roundTo(b, core::AmountDecimals);
        // A balance owed to the partner is explained by its newest credits, the mirror.
        const bool against = owed ? b >= 0 : b <= 0;
        // Example: v is 400 with buckets 250, -50, 300. Bucket 1 keeps 250 (v becomes 150), bucket
        // 2 becomes 0, bucket 3 is cut to 150 (v becomes 0), the rest become 0, and bucket 8 gets
        // 0.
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
    // Opened before any read so that the partner balances and the document movements come from one
    // state.
    const ReadSnapshot snapshot(conn);
    std::vector<AgeingRow> rows;
    if (partners.isEmpty())
        return rows;
    QStringList marks;
    QVariantList codes;
    for (const QString &p : partners) {
        marks << QStringLiteral("?");
        codes << p;
    }
    // One placeholder per code, bound from codes in the same order.
    const QString in = marks.join(QLatin1Char(','));
    QHash<QString, size_t> byCode;
    {
        db::Rows q = conn.exec(QStringLiteral("SELECT dwbm, dwmc, qmys, qmyf FROM wldwbm "
                                               "WHERE dwbm IN (%1) ORDER BY dwbm")
                                    .arg(in),
                                codes);
        while (q.next()) {
            AgeingRow r;
            r.dwbm = q.value(0).toString();
            r.dwmc = q.value(1).toString();
            r.qmys = core::roundTo(q.value(2).toDouble() - q.value(3).toDouble(),
                                   core::AmountDecimals);
            // Keyed by db::foldedKey so that the documents' partner codes, folded the same way,
            // find their row.
            byCode.insert(db::foldedKey(r.dwbm), rows.size());
            rows.push_back(std::move(r));
        }
    }
    if (rows.empty())
        return rows;

    // Every document dated from bucket 7's first day on, whatever its id (documents are
    // back-dated and post-dated). A few partners are found through the (dwbm, rq) index;
    // for many, one pass over the dates and the partners picked out here costs less.
    const AgeingDates dates = ageingDates(cutoff, days);
    const bool fewPartners = partners.size() <= 20;
    // A till's document stored by an import never moved the balance here: it explains
    // none of it. The received ids are found once per read, not probed per document.
    const QString types = QStringLiteral("djlx IN (1,2,3,4,5,6,24,25,26,27,29) AND prindx.id "
                                         "NOT IN (%1)")
                              .arg(documents::importedIds());
    // The codes come first because their IN list precedes rq >= ? in the WHERE clause. The grouped
    // branch puts its CASE values before these, since the CASE appears earlier, in the SELECT
    // list.
    const QVariantList values =
        (fewPartners ? codes : QVariantList()) + QVariantList{dates.lower[7]};
    const QString byPartner =
        fewPartners ? QStringLiteral(" AND dwbm IN (%1)").arg(in) : QString();
    if (preferredStrategy(conn) == GroupStrategy::Logic) {
        // Forward-only, the dates compared as their ISO text with the bounds of the buckets.
        const QByteArray after = cutoff.toString(Qt::ISODate).toLatin1();
        std::array<QByteArray, 8> lower;
        for (int k = 1; k <= 7; ++k)
            lower[size_t(k)] = dates.lower[size_t(k)].toString(Qt::ISODate).toLatin1();
        db::RowStream stream(conn,
                             QStringLiteral("SELECT dwbm, djlx, rq, je, sfje FROM prindx WHERE ")
                                 + types + byPartner + QStringLiteral(" AND rq >= ?"),
                             values);
        // Caches each raw code's row index (-1 for a code of no chosen partner) so folding runs
        // once per distinct code. The stored key is copied because fromRawData only points at the
        // stream's text.
        QHash<QByteArray, int> byBytes;
        while (stream.next()) {
            const QByteArray key = QByteArray::fromRawData(stream.text(0), stream.textSize(0));
            auto it = byBytes.constFind(key);
            if (it == byBytes.constEnd()) {
                const auto found = byCode.constFind(db::foldedKey(stream.toString(0)));
                it = byBytes.insert(QByteArray(key.constData(), key.size()),
                                    found == byCode.constEnd() ? -1 : int(found.value()));
            }
            if (it.value() < 0 || stream.textSize(2) < 10)
                continue;
            const QByteArray day = QByteArray::fromRawData(stream.text(2), 10);
            // A day before bucket 7's first day keeps -1 and is skipped.
            int bucket = -1;
            if (day > after) {
                bucket = 0;
            } else {
                for (int k = 1; k <= 7; ++k) {
                    if (day >= lower[size_t(k)]) {
                        bucket = k;
                        break;
                    }
                }
            }
            if (bucket < 0)
                continue;
            rows[size_t(it.value())].ys[size_t(bucket)] += receivableMovement(
                int(stream.toInt64(1)), stream.toDouble(3), stream.toDouble(4));
        }
    } else {
        // Summed per partner, type and bucket by the database: a few rows per partner,
        // where a row per day would be most of the documents again.
        QString bucket = QStringLiteral("CASE WHEN rq > ? THEN 0");
        QVariantList bucketValues{dates.cutoff};
        for (int k = 1; k <= 7; ++k) {
            bucket += QStringLiteral(" WHEN rq >= ? THEN %1").arg(k);
            bucketValues << dates.lower[size_t(k)];
        }
        bucket += QStringLiteral(" END");
        db::Rows q = conn.exec(
            QStringLiteral("SELECT %1, djlx, %2, sum(je), sum(sfje) FROM prindx WHERE ")
                    .arg(db::groupKey(conn.dialect(), QStringLiteral("dwbm")), bucket)
                + types + byPartner + QStringLiteral(" AND rq >= ? GROUP BY 1, 2, 3"),
            bucketValues + values);
        while (q.next()) {
            const auto it = byCode.constFind(db::foldedKey(q.value(0).toString()));
            if (it == byCode.constEnd() || q.value(2).isNull())
                continue;
            const int k = q.value(2).toInt();
            if (k < 0 || k > 7)
                continue;
            rows[it.value()].ys[size_t(k)] += receivableMovement(
                q.value(1).toInt(), q.value(3).toDouble(), q.value(4).toDouble());
        }
    }
    for (AgeingRow &r : rows) {
        // allocateAgeing rounds buckets 1 to 7 itself but leaves ys[0] as summed.
        r.ys[0] = core::roundTo(r.ys[0], core::AmountDecimals);
        allocateAgeing(r);
    }
    return rows;
}

} // namespace ledgers
