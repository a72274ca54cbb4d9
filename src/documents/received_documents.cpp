#include "documents/received_documents.h"

#include "core/bill_numbering.h"
#include "core/numeric.h"
#include "db/connection.h"

#include <QCryptographicHash>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace documents {

namespace {

// A site as djly keys it: a till without a site number is the site '', never NULL.
QVariant siteKey(const DocumentOrigin &origin)
{
    return origin.site.isNull() ? QStringLiteral("") : origin.site;
}

// The value of `column` in a received header; null when the header lacks it.
QVariant headerValue(const ReceivedDocument &doc, const char *column)
{
    for (int i = 0; i < doc.headerColumns.size() && i < doc.header.size(); ++i) {
        if (doc.headerColumns.at(i).compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return doc.header.at(i);
    }
    return {};
}

// The djly rows (alias o) that may record `origin`: those of the set it names under its id
// there, and those recorded before sets had identities under its site and id; every row of
// its site and id when it names no set (a file of an older program). Each branch is one
// index's.
// Beside them, those of its site, id and number there recorded under another set.
std::pair<QString, QVariantList> originRows(const DocumentOrigin &origin)
{
    if (origin.set.isEmpty())
        return {QStringLiteral("o.zdbh = ? AND o.yid = ?"), {siteKey(origin), origin.id}};
    if (origin.number.isEmpty())
        return {QStringLiteral("((o.ztid = ? AND o.yid = ?) OR (o.ztid = '' AND o.zdbh = ? AND o.yid = ?))"),
                {origin.set, origin.id, siteKey(origin), origin.id}};
    return {QStringLiteral("((o.ztid = ? AND o.yid = ?) OR (o.zdbh = ? AND o.yid = ? "
                           "AND (o.ztid = '' OR o.ydjbh = ?)))"),
            {origin.set, origin.id, siteKey(origin), origin.id, origin.number}};
}

// The digest of the lines of a received document, from its line columns.
QString linesDigestOf(const ReceivedDocument &doc)
{
    int at[4] = {-1, -1, -1, -1};
    const char *names[4] = {"spbm", "sl", "dj", "je"};
    for (int i = 0; i < doc.lineColumns.size(); ++i) {
        for (int n = 0; n < 4; ++n) {
            if (doc.lineColumns.at(i).compare(QLatin1String(names[n]), Qt::CaseInsensitive) == 0)
                at[n] = i;
        }
    }
    LinesDigest digest;
    for (const QVariantList &line : doc.lines) {
        const auto value = [&line](int i) { return i < 0 ? QVariant() : line.value(i); };
        digest.add(value(at[0]).toString(), value(at[1]).toDouble(), value(at[2]).toDouble(),
                   value(at[3]).toDouble());
    }
    return digest.result();
}

// The document a received reversal reverses: the set's copy of the document made at the
// same first site (in the set the reversal names, or recorded before sets had identities)
// under the same number there, of the same type, itself no reversal and not reversed here
// yet (no reversal holds its number here), the latest such; one recorded under the set's
// identity before one recorded under its site alone. Its id and number
// here; nothing when the set holds no such document. A number alone could name another
// set's or this set's own document, or one that came before the sender's ids started
// again: the origin and the pairing tell them apart.
std::optional<std::pair<qint64, QString>> receivedOriginal(db::Connection &conn,
                                                           const DocumentOrigin &origin,
                                                           const QVariant &djlx)
{
    if (origin.number.isEmpty())
        return std::nullopt;
    const QVariantList row = conn.firstRow(
        QStringLiteral("SELECT p.id, p.djbh FROM djly o JOIN prindx p ON p.id = o.id "
                       "WHERE o.zdbh = ? AND o.ydjbh = ? AND o.yid > 0 AND %1 AND p.djlx = ? "
                       "AND p.hcd = 0 AND NOT EXISTS (SELECT 1 FROM prindx r "
                       "WHERE r.djlx = p.djlx AND r.djbh = p.djbh AND r.hcd <> 0) "
                       "ORDER BY CASE WHEN o.ztid = '' THEN 1 ELSE 0 END, p.id DESC")
            .arg(origin.set.isEmpty() ? QStringLiteral("o.ztid = o.ztid")
                                      : QStringLiteral("(o.ztid = ? OR o.ztid = '')")),
        origin.set.isEmpty() ? QVariantList{siteKey(origin), origin.number, djlx}
                             : QVariantList{siteKey(origin), origin.number, origin.set, djlx});
    if (row.isEmpty())
        return std::nullopt;
    return std::make_pair(row.at(0).toLongLong(), row.at(1).toString());
}

} // namespace

bool runReceiving(db::Connection &conn, const std::function<bool()> &body)
{
    return db::runInWriteTransaction(conn, [&] {
        // The lock first, as every save: a number chosen inside stays free until the end.
        core::LockBillHeaders(conn);
        return body();
    });
}

void LinesDigest::add(const QString &spbm, double sl, double dj, double je)
{
    // Each number as the whole count of the smallest unit it is kept to (a rounded nought
    // without its sign); beyond what a column holds, in full.
    const auto text = [](double v, int decimals) {
        static constexpr double units[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
        const double scaled = std::round(core::roundTo(v, decimals) * units[decimals]);
        return std::fabs(scaled) < 9e18 ? QByteArray::number(qint64(scaled))
                                        : QByteArray::number(v, 'g', 17);
    };
    QByteArray line = spbm.trimmed().toCaseFolded().toUtf8();
    line.reserve(line.size() + 64);
    for (const auto &[value, decimals] : {std::pair{sl, core::QuantityDecimals},
                                          std::pair{dj, core::QuantityDecimals},
                                          std::pair{je, core::AmountDecimals}}) {
        line += '\x1f';
        line += text(value, decimals);
    }
    m_lines.push_back(std::move(line));
}

QString LinesDigest::result() const
{
    std::vector<QByteArray> lines = m_lines;
    std::sort(lines.begin(), lines.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &line : lines) {
        const quint32 size = quint32(line.size());
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        hash.addData(line);
    }
    return QString::fromLatin1(hash.result().left(16).toHex());
}

bool sameDocument(const DocumentOrigin &recorded, const OriginFacts &held,
                  const DocumentOrigin &origin, const OriginFacts &facts)
{
    if (!recorded.set.isEmpty() && !origin.set.isEmpty() && recorded.set != origin.set)
        return false;
    // A number not recorded (origins of older programs) tells nothing, nor do lines whose
    // digest was not kept (origins recorded before lines were compared).
    if (!recorded.number.isEmpty() && !origin.number.isEmpty() && recorded.number != origin.number)
        return false;
    if (!held.lines.isEmpty() && !facts.lines.isEmpty() && held.lines != facts.lines)
        return false;
    return held.djlx == facts.djlx && held.rq == facts.rq
           && held.dwbm.trimmed().compare(facts.dwbm.trimmed(), Qt::CaseInsensitive) == 0
           && std::fabs(held.je - facts.je) < 0.005;
}

HeldOrigin heldOrigin(db::Connection &conn, const DocumentOrigin &origin,
                      const OriginFacts &facts)
{
    HeldOrigin held;
    const auto [rows, params] = originRows(origin);
    // On its kept statement: asked for every document an import or upload receives, twice
    // (when it is checked and when it is stored), where preparing it anew would cost a server
    // three round trips each time.
    db::KeptRows q = conn.rows(
        QStringLiteral("SELECT o.id, o.ydjbh, o.ztid, p.djlx, p.rq, p.dwbm, p.je, p.djbh, "
                       "o.mxzy FROM djly o JOIN prindx p ON p.id = o.id WHERE %1 ORDER BY o.id")
            .arg(rows),
        params);
    while (q.next()) {
        const DocumentOrigin recorded{origin.site, origin.id, q.value(1).toString(),
                                      q.value(2).toString()};
        const OriginFacts copy{q.value(3).toInt(), db::toDate(q.value(4)), q.value(5).toString(),
                               q.value(6).toDouble(), q.value(8).toString()};
        if (sameDocument(recorded, copy, origin, facts)) {
            held.id = q.value(0).toLongLong();
            return held;
        }
        if (held.otherId == 0) {
            held.otherId = q.value(0).toLongLong();
            held.otherNumber = q.value(7).toString();
        }
    }
    return held;
}

StoredReceived storeReceived(db::Connection &conn, const ReceivedDocument &doc,
                             const DocumentOrigin &origin, const std::function<QString()> &number)
{
    StoredReceived stored;
    stored.id = core::NextBillId(conn);
    std::optional<std::pair<qint64, QString>> original;
    if (headerValue(doc, "hcd").toLongLong() != 0) {
        original = receivedOriginal(conn, origin, headerValue(doc, "djlx"));
        stored.originalMissing = !original;
    }
    // A red reversal keeps its original's number, whatever number it was given here.
    stored.djbh = original ? original->second : number();
    insertReceivedDocument(conn, doc, stored.id, stored.djbh);
    // A number not recorded where it came from stays unknown here too.
    const QVariant originNumber = origin.number.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                          : QVariant(origin.number);
    // Sent with the next round trip, as the document's own rows are.
    conn.defer(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid, mxzy) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {siteKey(origin), origin.id, stored.id, originNumber,
                origin.set.isEmpty() ? QStringLiteral("") : origin.set, linesDigestOf(doc)});
    if (original)
        markReversed(conn, original->first);
    return stored;
}

bool siteUnderAnotherSet(db::Connection &conn, const DocumentOrigin &origin)
{
    if (origin.set.isEmpty())
        return false;
    const QVariantList pair{siteKey(origin), origin.set};
    if (!conn.firstRow(QStringLiteral("SELECT 1 FROM zdzt WHERE zdbh = ? AND ztid = ?"), pair)
             .isEmpty())
        return false;
    const bool another =
        !conn.firstRow(QStringLiteral("SELECT 1 FROM zdzt WHERE zdbh = ? AND ztid <> ?"), pair)
             .isEmpty();
    conn.execute(QStringLiteral("INSERT INTO zdzt (zdbh, ztid) VALUES (?, ?)"), pair);
    return another;
}

} // namespace documents
