#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// The eight age buckets of the receivable ageing (table fxqj): bucket 1 the most recent,
// each with its label and its length in days; the length of bucket 8 is kept but unused.
struct AgeingBucket
{
    int id = 0;
    QString mc;
    int ts = 0;
};
constexpr int AgeingBucketCount = 8;

// The longest bucket in days. A stored day count beyond 0 to 10,000 counts as its bound,
// so that no bucket reaches before the first date a database holds.
constexpr int MaxAgeingDays = 10000;
int boundedAgeingDays(int days);

// The buckets stored (id 1 to 8, in order). A day count beyond its bounds is read as its
// bound, and the labels from that bucket on are made anew from the counts.
std::vector<AgeingBucket> readAgeingBuckets(db::Connection &conn);
// Writes the labels and day counts of `buckets` back in one transaction, each row updated
// by id (rows are never added or removed). Refused before anything is written, with the
// message: a label that its column cannot hold (longer, or with a character no database
// stores) or a day count beyond 0 to 10,000.
std::optional<QString> saveAgeingBuckets(db::Connection &conn,
                                         const std::vector<AgeingBucket> &buckets);

// A typed day count: empty text, text that is not a whole number or a count below 0
// becomes 1; 0 is taken. A whole count above 10,000 is refused (nullopt): the operator is
// told DayCountTooLargeMessage and the text stays to be mended.
std::optional<int> ageingDayCount(const QString &text);
inline const QString DayCountTooLargeMessage = QStringLiteral("天数超出可以保存的范围。");
// Sets the day count of the bucket `id` and labels it and every later bucket from the
// counts: "a+1至a+ts天" ("a+1天以上" for bucket 8), a the days of the buckets before it.
// Earlier buckets keep their labels.
void setAgeingDayCount(std::vector<AgeingBucket> &buckets, int id, int days);

// The dates of the buckets for a cut-off: bucket k (1 to 7) covers lower[k] to upper[k],
// both days included (its day count + 1 days); the next bucket ends the day before.
struct AgeingDates
{
    QDate cutoff;
    std::array<QDate, 8> upper;  // index 1..7
    std::array<QDate, 8> lower;  // index 1..7
    // 0 after the cut-off, 1..7 the bucket, -1 before bucket 7 (bucket 8, explained by
    // the remainder only).
    int bucketOf(const QDate &date) const;
};
// `days`: the day counts of buckets 1 to 7 (bucket 8 is not used), each bounded as
// boundedAgeingDays does. No bucket begins before 0001-01-01; one that would holds the days
// from then on and the buckets after it none.
AgeingDates ageingDates(const QDate &cutoff, const std::array<int, 7> &days);

// One partner of the result: its receivable today (qmys - qmyf), the movement after the
// cut-off (ys[0]) and the receivable of buckets 1 to 8 (ys[1..8]).
struct AgeingRow
{
    QString dwbm;
    QString dwmc;
    double qmys = 0;
    std::array<double, 9> ys{};
    // The receivable at the cut-off: the sum of buckets 1 to 8 once allocated.
    double total() const;
};

// Explains the receivable at the cut-off (qmys - ys[0]) by the newest increases first
// (the newest credits for a balance in the partner's favour): each of buckets 1 to 7
// keeps what it explains, bucket 8 the remainder. Amounts are compared in cents.
void allocateAgeing(AgeingRow &row);

// The ageing of `partners` (codes; empty: none) at `cutoff`: one read of every document
// dated in the buckets or after the cut-off, summed by partner, type and day in the
// database, then allocated. Rows in code order, one per partner found.
std::vector<AgeingRow> readReceivableAgeing(db::Connection &conn, const QDate &cutoff,
                                            const std::array<int, 7> &days,
                                            const QStringList &partners);

} // namespace ledgers
