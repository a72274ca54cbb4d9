#include "documents/received_documents.h"

#include "core/bill_numbering.h"
#include "db/connection.h"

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

// The document a received reversal reverses: the set's copy of the document made at the
// same first site under the same number there, of the same type, itself no reversal. Its
// id and number here; nothing when the set holds no such document. A number alone could
// name another site's or this set's own document: the site tells them apart.
std::optional<std::pair<qint64, QString>> receivedOriginal(db::Connection &conn,
                                                           const DocumentOrigin &origin,
                                                           const QVariant &djlx)
{
    if (origin.number.isEmpty())
        return std::nullopt;
    const QVariantList row = conn.firstRow(
        QStringLiteral("SELECT p.id, p.djbh FROM djly o JOIN prindx p ON p.id = o.id "
                       "WHERE o.zdbh = ? AND o.ydjbh = ? AND o.yid > 0 AND p.djlx = ? "
                       "AND p.hcd = 0 ORDER BY p.id"),
        {siteKey(origin), origin.number, djlx});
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

qint64 receivedId(db::Connection &conn, const DocumentOrigin &origin)
{
    return conn
        .scalar(QStringLiteral("SELECT id FROM djly WHERE zdbh = ? AND yid = ?"),
                {siteKey(origin), origin.id})
        .toLongLong();
}

StoredReceived storeReceived(db::Connection &conn, const ReceivedDocument &doc,
                             const DocumentOrigin &origin, const std::function<QString()> &number)
{
    StoredReceived stored;
    stored.id = core::NextBillId(conn);
    std::optional<std::pair<qint64, QString>> original;
    if (headerValue(doc, "hcd").toLongLong() != 0)
        original = receivedOriginal(conn, origin, headerValue(doc, "djlx"));
    // A red reversal keeps its original's number, whatever number it was given here.
    stored.djbh = original ? original->second : number();
    insertReceivedDocument(conn, doc, stored.id, stored.djbh);
    // A number not recorded where it came from stays unknown here too.
    const QVariant originNumber = origin.number.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                          : QVariant(origin.number);
    conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) VALUES (?, ?, ?, ?)"),
                 {siteKey(origin), origin.id, stored.id, originNumber});
    if (original)
        markReversed(conn, original->first);
    return stored;
}

} // namespace documents
