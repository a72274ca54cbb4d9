#pragma once

#include "documents/document_store.h"

#include <QString>

#include <functional>

namespace db {
class Connection;
}

namespace documents {

// Documents received whole from other sets (a till's data file or upload, or a set that
// passes on what it received) are copies of what the set that made them posted: they are
// stored, never posted here. They are stored like every save: in a saving transaction that
// takes the header-table lock first, under an id and a number taken behind that lock,
// through the document layer's own writers.
//
// Each keeps its first origin: the set where it was made, its id and its number there.
// Whoever passes it on passes that origin with it, and every set recognises it by that
// origin alone, so that a document travelling any chain of sets is stored once in each.
// Table djly holds, per origin (zdbh the site, yid its id there, ydjbh its number there),
// the id the document is kept under here. Its row (zdbh '', yid 0) holds the highest
// prindx id when the table was added to an existing set: documents up to it came in before
// origins were recorded, and mark nothing.
struct DocumentOrigin
{
    QString site;    // '' for a till that had no site number
    qint64 id = 0;   // positive
    QString number;  // empty where it was not recorded
};

// The conditions by which every figure worked back from a balance, every balance proof and
// every command that would post against a document tells a received document (it moved no
// stock, partner or cash balance here) from the set's own. Each is program text over a
// header id column `idColumn` (never outside input).

// The origin rows that mark a document, as `alias` (djly) joined to `idColumn`.
inline QString originOf(const QString &alias, const QString &idColumn)
{
    return QStringLiteral("%1.id = %2 AND %1.yid > 0").arg(alias, idColumn);
}

// True for a received document.
inline QString importedDocument(const QString &idColumn)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM djly o WHERE %1)")
        .arg(originOf(QStringLiteral("o"), idColumn));
}

// The ids of the received documents, as a subquery: a set the database builds once per read
// ("id IN (...)"), where importedDocument() probes djly per row.
inline QString importedIds()
{
    return QStringLiteral("SELECT o.id FROM djly o WHERE o.yid > 0");
}

// Its origin beside each header: "LEFT JOIN djly <alias> ON ...", null for the set's own.
inline QString originJoin(const QString &alias, const QString &idColumn)
{
    return QStringLiteral(" LEFT JOIN djly %1 ON %2").arg(alias, originOf(alias, idColumn));
}

// True for a document this set posted itself.
inline QString postedHere(const QString &idColumn)
{
    return QStringLiteral("NOT ") + importedDocument(idColumn);
}

// runReceiving runs `body` in a saving transaction (re-run from its start on a conflict, as
// every save is); true when it committed, false when `body` refused. A database error or
// a value that cannot be stored rolls back and is thrown.
bool runReceiving(db::Connection &conn, const std::function<bool()> &body);

// The id the document of first origin (`origin.site`, `origin.id`) is kept under here; 0
// when the set does not hold it.
qint64 receivedId(db::Connection &conn, const DocumentOrigin &origin);

// What storeReceived stored.
struct StoredReceived
{
    qint64 id = 0;
    QString djbh;
};

// Inside runReceiving: stores `doc` under the set's next id and records its first origin.
// A red reversal (hcd set) whose original the set received from the same first site (the
// same type, the same number there) is stored under the number its original was given
// here and marks that original reversed, as a reversal saved here does; every other
// document takes the number `number` gives (asked after the id is taken). Nothing is
// posted and nothing added to the movement summary: no balance here moved.
StoredReceived storeReceived(db::Connection &conn, const ReceivedDocument &doc,
                             const DocumentOrigin &origin,
                             const std::function<QString()> &number);

} // namespace documents
