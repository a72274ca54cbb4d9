#pragma once

#include "pos/exchange/document_origins.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace pos {

// Stores documents of one site by their origin, as insertByOrigin does, in short write
// transactions of `chunkDocuments` documents each, so that the workstations saving beside a
// large import or upload wait for one chunk at most. Documents are handed over one at a
// time; a full chunk is stored when the next comes, and finish() stores the last one. A
// document whose
// origin is recorded is skipped, so that work cut short (a failure, a kill) is completed by
// handing the same documents over again, which stores exactly what is missing. A database
// error rolls back the chunk at hand and is thrown; the chunks before it stay.
class ChunkedOriginStore
{
public:
    static constexpr int DefaultChunkDocuments = 250;
    // Checks a document inside its chunk's transaction before it is stored (and may set it
    // right, e.g. to the spelling of the set's codes): a text refuses it, rolls the chunk
    // back and ends the storing. A document passed over (OriginInserter::passedOver) is
    // not checked.
    using Check = std::function<QString(TransferDocument &)>;

    // Documents sent by site `site` to a set whose own site is `ownSite` (empty: not known).
    ChunkedOriginStore(db::Connection &conn, const QString &site,
                       int chunkDocuments = DefaultChunkDocuments, const QString &ownSite = {});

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
    // Every chunk's commit waits for the disk, not the last one's alone: for a caller that
    // marks a chunk's documents sent somewhere else once it is committed (setAfterChunk), so
    // that a power cut never takes a chunk whose documents are marked sent.
    void setEachChunkDurable() { m_eachChunkDurable = true; }

    // Hands over a document, storing the chunk before when it is full: why that was refused,
    // or empty.
    QString add(TransferDocument d);
    // Stores what is left: why it was refused, or empty.
    QString finish();
    const OriginImport &result() const { return m_result; }
    int chunks() const { return m_chunks; }
    // The tables the documents stored so far went to (headers, origins and the line tables
    // of their types): those whose planner statistics a large storing leaves behind. None
    // when nothing was stored.
    QStringList grownTables() const;

private:
    // `last`: the chunk finish() stores, whose commit waits for the disk.
    QString storeChunk(bool last);

    db::Connection &m_conn;
    QString m_site;
    QString m_ownSite;
    int m_chunkDocuments;
    bool m_eachChunkDurable = false;
    std::function<Check()> m_makeCheck;
    std::function<void(int)> m_afterDocument;
    std::function<void(const QVector<TransferDocument> &, int)> m_afterChunk;
    QVector<TransferDocument> m_chunk;
    int m_handed = 0;  // documents handed over before the chunk at hand
    int m_chunks = 0;
    int m_nextAnalysis = 1000;  // documents stored by which the server's statistics are renewed
    static constexpr int PlannerSampleTarget = 10;  // ... on a sample of 3,000 rows
    // What the inserter of the first chunk committed read of the set, for the chunks after.
    std::optional<OriginInserter::SetFacts> m_setFacts;
    // The type, day and count of that day that the last chunk committed left: the next
    // chunk's first document most often takes its number from the same day, whose held
    // numbers are then read with the round trip that takes the lock.
    struct DayCount
    {
        int djlx = 0;
        QDate rq;
        qint64 count = 0;
    };
    std::optional<DayCount> m_lastDay;
    QSet<QString> m_grown;  // the line tables of the documents stored
    OriginImport m_result;
};

} // namespace pos
