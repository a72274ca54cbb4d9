#pragma once

#include "pos/transfer_documents.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace db {
class Connection;
}

namespace pos {

// Sales and returns that arrive from other sites (data files, uploads) are kept by their
// origin: the sending site and the document's id there. Every site numbers its ids and
// documents on its own, so two sites' documents can share id, type, number and date; the
// origin tells them apart.
//
// Table djly holds, per origin (zdbh the site, yid its id), the id the document is kept
// under here. Its row (zdbh '', yid 0) holds the highest prindx id when the table was
// added to an existing set: documents up to it came in before origins were recorded.

// The outcome of insertByOrigin.
struct OriginImport
{
    int inserted = 0;
    int present = 0;           // origins the set holds already: nothing stored again
    QStringList renumbered;    // "old number → new number", one per renumbered document
    QVector<qint64> localIds;  // per document, the id it is kept under here
};

// Documents stored by their origin one at a time, inside the caller's write transaction, as
// insertByOrigin stores them all: so that a file is read once, a document at a time.
class OriginInserter
{
public:
    OriginInserter(db::Connection &conn, const QString &site);
    // The id the set keeps the document under when its origin is there already (counted as
    // present), else 0.
    qint64 present(const TransferDocument &d);
    // Stores a document that is not present; the id it is kept under.
    qint64 insert(const TransferDocument &d);
    const OriginImport &result() const { return m_result; }

private:
    db::Connection &m_conn;
    QString m_site;
    int m_djbh, m_rq, m_hcd;
    QString m_headerInsert;
    qint64 m_legacyBound;
    OriginImport m_result;
};

// Inside the caller's write transaction: stores every document of site `site` whose origin
// the set does not hold yet, under a fresh id of the set and the number the set's own
// numbering gives next for its type and date (a red reversal under the number its original
// was given here, when the original came from the same site), and records its origin with
// its number there. A document already there from before origins were kept
// (same id, type, number and date, no origin recorded for it) counts as present.
// `afterEach` is called after each document with its position.
OriginImport insertByOrigin(db::Connection &conn, const QString &site,
                            const QVector<TransferDocument> &docs,
                            const std::function<void(int)> &afterEach = {});

// What an import or upload renumbered, for the person who started it; empty for nothing.
QString renumberedMessage(const QStringList &renumbered);

} // namespace pos
