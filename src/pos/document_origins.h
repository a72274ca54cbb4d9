#pragma once

#include "pos/transfer_documents.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <utility>
#include <vector>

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

// Documents stored by their origin one at a time, inside the caller's receiving transaction
// (documents::runReceiving), as insertByOrigin stores them all: so that a file is read once,
// a document at a time. They are stored through the document layer (documents::storeReceived).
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
    QStringList m_headerColumns, m_lineColumns;
    qint64 m_legacyBound;
    OriginImport m_result;
};

// Inside the caller's receiving transaction (documents::runReceiving): stores every document of site `site` whose origin
// the set does not hold yet, under a fresh id of the set and the number the set's own
// numbering gives next for its type and date (a red reversal under the number its original
// was given here, when the original came from the same site), and records its origin with
// its number there. A document already there from before origins were kept
// (same id, type, number and date, no origin recorded for it) counts as present.
// `afterEach` is called after each document with its position.
OriginImport insertByOrigin(db::Connection &conn, const QString &site,
                            const QVector<TransferDocument> &docs,
                            const std::function<void(int)> &afterEach = {});

// Stores documents of one site by their origin, as insertByOrigin does, in short write
// transactions of `chunkDocuments` documents each, so that the workstations saving beside a
// large import or upload wait for one chunk at most. Documents are handed over one at a
// time and stored whenever a chunk is full; finish() stores the last one. A document whose
// origin is recorded is skipped, so that work cut short (a failure, a kill) is completed by
// handing the same documents over again, which stores exactly what is missing. A database
// error rolls back the chunk at hand and is thrown; the chunks before it stay.
class ChunkedOriginStore
{
public:
    static constexpr int DefaultChunkDocuments = 250;
    // Checks a document inside its chunk's transaction before it is stored (and may set it
    // right, e.g. to the spelling of the set's codes): a text refuses it, rolls the chunk
    // back and ends the storing.
    using Check = std::function<QString(TransferDocument &)>;

    ChunkedOriginStore(db::Connection &conn, const QString &site,
                       int chunkDocuments = DefaultChunkDocuments);

    // `makeCheck` gives the check of one transaction: made afresh for each chunk (and each
    // run of a chunk the database layer repeats), so that it sees what was changed between.
    void setCheck(std::function<Check()> makeCheck) { m_makeCheck = std::move(makeCheck); }
    // Called inside the chunk's transaction after each document, with its position among
    // all documents handed over (from 0).
    void setAfterDocument(std::function<void(int)> afterDocument)
    {
        m_afterDocument = std::move(afterDocument);
    }
    // Called once a chunk is committed, with its documents and the chunks stored so far.
    void setAfterChunk(std::function<void(const QVector<TransferDocument> &, int)> afterChunk)
    {
        m_afterChunk = std::move(afterChunk);
    }

    // Hands over a document, storing the chunk when it is full: why it was refused, or empty.
    QString add(TransferDocument d);
    // Stores what is left: why it was refused, or empty.
    QString finish();
    const OriginImport &result() const { return m_result; }
    int chunks() const { return m_chunks; }

private:
    QString storeChunk();

    db::Connection &m_conn;
    QString m_site;
    int m_chunkDocuments;
    std::function<Check()> m_makeCheck;
    std::function<void(int)> m_afterDocument;
    std::function<void(const QVector<TransferDocument> &, int)> m_afterChunk;
    QVector<TransferDocument> m_chunk;
    int m_handed = 0;  // documents handed over before the chunk at hand
    int m_chunks = 0;
    OriginImport m_result;
};

// The origins a set holds, read once per site: a till that exchanges by file sends
// everything it has not uploaded every time, so a large file repeats what came before, and
// those documents are told apart before they are read and checked in full. A read-ahead of
// OriginInserter::present, never a second judge: an origin found here is held by the set
// (origins are never removed), one not found goes the whole way, and the storing transaction
// asks present() again. Holds eight bytes per origin of each site asked about.
class KnownOrigins
{
public:
    explicit KnownOrigins(db::Connection &conn) : m_conn(conn) {}
    // Whether the set holds the document made at `site` under `id` there.
    bool contains(const QString &site, qint64 id);

private:
    db::Connection &m_conn;
    QHash<QString, std::vector<qint64>> m_ids;  // per site, ascending
};

// What an import or upload renumbered, for the person who started it; empty for nothing.
QString renumberedMessage(const QStringList &renumbered);

} // namespace pos
