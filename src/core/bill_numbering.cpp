#include "core/bill_numbering.h"

#include "core/ascii_text.h"
#include "core/document_types.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/server_pipeline.h"

#include <QSqlQuery>

#include <tuple>
#include <utility>

namespace core {

namespace {

// A number without its date ("XS--1") would be counted over the documents without a date
// and repeat: refused.
void requireDate(const QDate &date)
{
    if (!date.isValid())
        throw db::DbError(QStringLiteral("单据日期不能为空。"));
}

// The numbers of a type's day without their serial: its prefix, the day (yyyy-MM-dd) and '-'.
QString stemOf(const QString &prefix, const QDate &date)
{
    // The ISO form (years 1 to 9999) skips the parsing of a format.
    const QString day = date.year() >= 1 && date.year() <= 9999
                            ? date.toString(Qt::ISODate)
                            : date.toString(QStringLiteral("yyyy-MM-dd"));
    return prefix + day + QLatin1Char('-');
}

QString numberOf(const QString &prefix, const QDate &date, qint64 countOfDay)
{
    return stemOf(prefix, date) + QString::number(countOfDay + 1);
}

QString numberOfStem(const QString &stem, qint64 countOfDay)
{
    return stem + QString::number(countOfDay + 1);
}

// The serial of `number` where it is a number of `stem` as the numbering writes them, its
// letters in any case (as numbers compare); 0 where it is none.
qint64 serialOf(const QString &stem, const QString &number)
{
    const qsizetype from = stem.size();
    const qsizetype digits = number.size() - from;
    if (digits < 1 || digits > 18 || number.at(from) == QLatin1Char('0'))
        return 0;
    for (qsizetype i = 0; i < from; ++i) {
        const char16_t a = number.at(i).unicode(), b = stem.at(i).unicode();
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (a != b && (a >= 0x80 || lower(a) != lower(b)))
            return 0;
    }
    qint64 serial = 0;
    for (qsizetype i = from; i < number.size(); ++i) {
        const char16_t c = number.at(i).unicode();
        if (c < u'0' || c > u'9')
            return 0;
        serial = serial * 10 + (c - u'0');
    }
    return serial;
}

QDate periodDate(const QString &text)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw db::DbError(QStringLiteral("“%1”不是会计期间的日期。").arg(text));
    return date;
}

qint64 lockedNextId(db::Connection &conn, const QString &table)
{
    conn.lockTable(table);  // throws outside a transaction
    return conn.nextId(table);
}

} // namespace

namespace {

// The type's prefix and the day's count of its documents that are not red reversals (which
// keep the number of the document they reverse), as the triggers on prindx keep it in
// djbhjs: one row read, however busy the day.
std::pair<QString, qint64> countOfDay(db::Connection &conn, int djlx, const QDate &date)
{
    const DocumentTypeInfo *info = documentTypeInfo(djlx);
    if (!info)
        throw db::DbError(QStringLiteral("没有类型为 %1 的单据。").arg(djlx));
    requireDate(date);
    const db::PipelinedStatement read = billCountRead(djlx, date);
    return {info->prefix, conn.scalar(read.sql, read.params).toLongLong()};
}

} // namespace

QString NewBillNo(db::Connection &conn, int djlx, const QDate &date)
{
    const auto [prefix, count] = countOfDay(conn, djlx, date);
    return numberOf(prefix, date, count);
}

db::PipelinedStatement billCountRead(int djlx, const QDate &date)
{
    return {QStringLiteral("SELECT js FROM djbhjs WHERE djlx = ? AND rq = ?"), {djlx, date},
            true};
}

QString FreeBillNo(db::Connection &conn, int djlx, const QDate &date)
{
    auto [prefix, count] = countOfDay(conn, djlx, date);
    for (QString number = numberOf(prefix, date, count);; number = numberOf(prefix, date, ++count)) {
        if (conn.scalar(QStringLiteral("SELECT id FROM prindx WHERE djlx = ? AND djbh = ? "
                                       "AND hcd = 0"),
                        {djlx, number})
                .isNull())
            return number;
    }
}

namespace {

// Whether the numbers of the day that a FreeBillNumbers of `ahead` checks from count
// `checkedTo` on are held: FreeBillNo's question for each, asked once for them all.
db::PipelinedStatement heldNumbersRead(const db::Connection &conn, int djlx, const QString &stem,
                                       qint64 checkedTo, int ahead)
{
    QVariantList numbers;
    for (qint64 c = checkedTo; c < checkedTo + ahead; ++c)
        numbers << numberOfStem(stem, c);
    // The numbers between the first and the last of each count of digits: one stretch of
    // the index walked, where looking each number up went down the index's tree for each.
    // A number in between that is none of them is held as any other, which is what it is:
    // the day's numbers that are not free. One stretch per count of digits: as texts the
    // numbers of 99,999 and 100,000 are far apart ("100000" comes before "99999"), and one
    // stretch from the first to the last would walk every number of the day between.
    // Within a count of digits the first and the last are the ends in any order of texts,
    // a server's collation too: they share the stem and differ in digits at the same places
    // only. (Asking a server for the least and the greatest of them all took it longer than
    // walking the stretch.) On a server the ends go in as values the plan does not look
    // into: a plan for the ends, past the greatest number the statistics know, weighs them
    // on the index's last entries and is made again for every chunk; without them it is the
    // same stretch, kept.
    const QString end = conn.backend() == db::Backend::Postgres
                            ? QStringLiteral("(SELECT CAST(? AS citext))")
                            : QStringLiteral("?");
    const QString stretch =
        QStringLiteral("SELECT djbh FROM prindx WHERE djlx = ? AND hcd = 0 AND djbh >= %1 "
                       "AND djbh <= %1")
            .arg(end);
    QStringList stretches;
    QVariantList params;
    for (qsizetype from = 0; from < numbers.size();) {
        const qsizetype size = numbers.at(from).toString().size();
        qsizetype to = from + 1;
        while (to < numbers.size() && numbers.at(to).toString().size() == size)
            ++to;
        stretches << stretch;
        params << djlx << numbers.at(from) << numbers.at(to - 1);
        from = to;
    }
    return {stretches.join(QStringLiteral(" UNION ALL ")), params, true};
}

} // namespace

db::PipelinedStatement FreeBillNumbers::heldNumbersAfter(const db::Connection &conn, int djlx,
                                                         const QDate &date, qint64 count,
                                                         int ahead)
{
    const DocumentTypeInfo *info = documentTypeInfo(djlx);
    if (!info || !date.isValid())
        return {};
    return heldNumbersRead(conn, djlx, stemOf(info->prefix, date), count, ahead < 1 ? 1 : ahead);
}

namespace {

// The day of type `djlx` and `date` among `days` (FreeBillNumbers' days asked about); null
// for none.
template<typename Days>
auto dayIn(Days &days, int djlx, const QDate &date) -> decltype(&days.front())
{
    for (auto &day : days) {
        if (day.djlx == djlx && day.date == date)
            return &day;
    }
    return nullptr;
}

} // namespace

std::optional<qint64> FreeBillNumbers::countOf(int djlx, const QDate &date) const
{
    if (const auto *day = dayIn(m_days, djlx, date))
        return day->count;
    return std::nullopt;
}

FreeBillNumbers::FreeBillNumbers(db::Connection &conn, int ahead)
    : m_conn(conn), m_ahead(ahead < 1 ? 1 : ahead)
{
}

void FreeBillNumbers::hold(Day &day, const QString &djbh)
{
    if (const qint64 serial = serialOf(day.stem, djbh))
        day.serials.insert(serial);
    else if (!isAscii(djbh))
        day.others.insert(djbh.toLower());
    // Any other number of ASCII is none the day gives, in any spelling.
}

QString FreeBillNumbers::next(int djlx, const QDate &date)
{
    Day *found = dayIn(m_days, djlx, date);
    if (!found) {
        Day day;
        day.djlx = djlx;
        day.date = date;
        QString prefix;
        std::tie(prefix, day.count) = countOfDay(m_conn, djlx, date);
        day.stem = stemOf(prefix, date);
        day.checkedTo = day.count;
        m_days.push_back(std::move(day));
        found = &m_days.back();
    }
    Day &day = *found;
    for (qint64 count = day.count;; ++count) {
        if (count >= day.checkedTo) {
            const db::PipelinedStatement read =
                heldNumbersRead(m_conn, djlx, day.stem, day.checkedTo, m_ahead);
            if (m_conn.backend() == db::Backend::Postgres && m_conn.inTransaction()) {
                // Inside the saving transaction with the round trip that carries the rows
                // before it, or read ahead with the one that took the lock.
                const std::vector<std::vector<QVariantList>> rows = m_conn.runTogether({read});
                for (const QVariantList &row : rows.front())
                    hold(day, row.value(0).toString());
            } else {
                db::KeptRows q = m_conn.rows(read.sql, read.params);
                while (q.next())
                    hold(day, q.value(0).toString());
            }
            day.checkedTo += m_ahead;
        }
        if (day.serials.contains(count + 1))
            continue;
        QString number = numberOfStem(day.stem, count);
        if (day.others.isEmpty() || !day.others.contains(number.toLower()))
            return number;
    }
}

void FreeBillNumbers::stored(int djlx, const QDate &date, qint64 hcd, const QString &djbh)
{
    for (Day &day : m_days) {
        if (day.djlx != djlx)
            continue;
        if (hcd == 0)
            hold(day, djbh);
        if (hcd != 1 && day.date == date && date.isValid())
            ++day.count;
    }
}

QString NewOrderNo(db::Connection &conn, int djlx, const QDate &date)
{
    const OrderTypeInfo *info = orderTypeInfo(djlx);
    if (!info)
        throw db::DbError(QStringLiteral("没有类型为 %1 的订单。").arg(djlx));
    requireDate(date);
    const qint64 count = conn.scalar(QStringLiteral("SELECT count(*) FROM prindxdd "
                                                    "WHERE djlx = ? AND rq = ?"),
                                     {djlx, date})
                             .toLongLong();
    return numberOf(info->prefix, date, count);
}

qint64 NextBillId(db::Connection &conn)
{
    return lockedNextId(conn, QStringLiteral("prindx"));
}

void LockBillHeaders(db::Connection &conn)
{
    lockedNextId(conn, QStringLiteral("prindx"));
}

qint64 NextOrderId(db::Connection &conn)
{
    return lockedNextId(conn, QStringLiteral("prindxdd"));
}

qint64 NextHeldBillId(db::Connection &conn)
{
    return lockedNextId(conn, QStringLiteral("prindxcg"));
}

BillIdRange billIdRange(db::Connection &conn, const QDate &start, const QDate &end)
{
    db::Rows q = conn.exec(QStringLiteral("SELECT max(id), min(id) FROM prindx "
                                           "WHERE rq >= ? AND rq <= ?"),
                            {start, end});
    BillIdRange range;
    if (q.next() && !q.value(0).isNull()) {
        range.maxId = q.value(0).toLongLong();
        range.minId = q.value(1).toLongLong();
    }
    return range;
}

bool GetBillIdRange(db::Connection &conn, const QDate &start, const QDate &end)
{
    const BillIdRange range = billIdRange(conn, start, end);
    shared().OpenId = range.maxId;
    shared().MinBillId = range.minId;
    return true;
}

bool GetBillIdRange(db::Connection &conn, const QString &start, const QString &end)
{
    return GetBillIdRange(conn, periodDate(start), periodDate(end));
}

} // namespace core
