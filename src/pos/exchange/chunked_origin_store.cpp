#include "pos/exchange/chunked_origin_store.h"

#include "core/bill_numbering.h"
#include "db/connection.h"
#include "db/planner_statistics.h"
#include "db/schema.h"
#include "documents/received_documents.h"
#include "pos/exchange/document_pipe.h"
#include "pos/exchange/received_checks.h"

#include <QScopeGuard>

#include <algorithm>
#include <optional>

namespace pos {

ChunkedOriginStore::ChunkedOriginStore(db::Connection &conn, const QString &site,
                                       int chunkDocuments, const QString &ownSite)
    : m_conn(conn), m_site(site), m_ownSite(ownSite),
      m_chunkDocuments(chunkDocuments < 1 ? 1 : chunkDocuments)
{
}

QString ChunkedOriginStore::add(TransferDocument d)
{
    // A full chunk is stored once the next document comes, so that the last one, which
    // finish() stores, is never empty.
    if (m_chunk.size() >= m_chunkDocuments) {
        if (const QString problem = storeChunk(false); !problem.isEmpty())
            return problem;
    }
    m_chunk << std::move(d);
    return {};
}

QString ChunkedOriginStore::finish()
{
    return storeChunk(true);
}

QString ChunkedOriginStore::storeChunk(bool last)
{
    if (m_chunk.isEmpty())
        return {};
    QString problem;
    OriginImport stored;
    // On SQLite the chunks before the last commit without waiting for the disk, unless
    // something is marked after each; the last one's commit waits for everything written
    // before it. A power cut in between loses whole chunks only, documents and origins
    // together, which storing the same documents again adds.
    std::optional<QVariant> synchronous;
    if (!last && !m_eachChunkDurable && m_conn.backend() == db::Backend::Sqlite) {
        synchronous = m_conn.scalar(QStringLiteral("PRAGMA synchronous"));
        m_conn.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    const auto restore = qScopeGuard([&] {
        if (!synchronous)
            return;
        try {
            m_conn.execute(QStringLiteral("PRAGMA synchronous=%1").arg(synchronous->toInt()));
        } catch (const std::exception &) {
            // The connection is gone with the failure that ends the storing.
        }
    });
    std::optional<OriginInserter::SetFacts> facts;
    // The documents' first origins, worked out once: for the reads that go with the lock
    // and for the inserter that takes their answers.
    QVector<documents::DocumentOrigin> origins;
    origins.reserve(m_chunk.size());
    for (const TransferDocument &d : m_chunk)
        origins << firstOriginOf(d, m_site);
    // What the chunk reads first, in the order it reads it, goes with the round trip that
    // takes the lock: its origins, the codes of its first document, the first id and the
    // count of that document's day. Read otherwise (a document before it held, the set's
    // facts still to read), they are read as they are asked.
    using ReadsAhead = std::function<std::vector<db::PipelinedStatement>()>;
    const auto readsAhead = [this, &origins] {
        std::vector<db::PipelinedStatement> reads =
            documents::ReceivingBatch::readsAhead(m_conn, origins);
        const TransferDocument &first = m_chunk.first();
        for (db::PipelinedStatement &s : codeReads(m_conn, first))
            reads.push_back(std::move(s));
        reads.push_back({QStringLiteral("SELECT max(id) FROM prindx"), {}, true});
        static const int rq = headerTableDef().columnIndex(u"rq");
        if (const QDate day = first.header.at(rq).toDate(); day.isValid()) {
            reads.push_back(core::billCountRead(first.djlx(), day));
            // Which of the numbers after the count are held, for the count the chunk before
            // left: asked as the numbering asks it where nobody saved on that day since (a
            // count found otherwise asks it anew).
            if (m_lastDay && m_lastDay->djlx == first.djlx() && m_lastDay->rq == day) {
                db::PipelinedStatement held = core::FreeBillNumbers::heldNumbersAfter(
                    m_conn, first.djlx(), day, m_lastDay->count, int(m_chunk.size()) + 1);
                if (!held.sql.isEmpty())
                    reads.push_back(std::move(held));
            }
        }
        return reads;
    };
    std::optional<DayCount> lastDay;
    // The line tables the chunk's documents went to.
    QSet<QString> grown;
    documents::runReceiving(m_conn, [&] {
        problem.clear();
        grown.clear();
        lastDay.reset();
        // Read once the first chunk is committed: the set's first life may be made in it.
        facts = m_setFacts ? *m_setFacts : OriginInserter::readSetFacts(m_conn);
        OriginInserter inserter(m_conn, m_site, m_ownSite, *facts);
        // Each document's look-ups read once for the chunk, its rows sent with the next.
        inserter.readAhead(origins);
        const Check check = m_makeCheck ? m_makeCheck() : Check();
        int lastStored = -1, lastStoredAt = -1;  // type and place of the last document stored
        for (int i = 0; i < m_chunk.size(); ++i) {
            // A copy: a run the database layer repeats starts from the document as handed.
            TransferDocument d = m_chunk.at(i);
            if (inserter.present(d) == 0) {
                if (inserter.passedOver()) {
                    inserter.passOver(d);
                } else {
                    if (check) {
                        problem = check(d);
                        if (!problem.isEmpty())
                            return false;
                    }
                    inserter.insert(d);
                    if (d.djlx() != lastStored)
                        grown.insert(lineTableOf(d.djlx()));
                    lastStored = d.djlx();
                    lastStoredAt = i;
                }
            }
            if (m_afterDocument)
                m_afterDocument(m_handed + i);
        }
        // The count of the day of the last document stored, as the chunk leaves it.
        if (lastStoredAt >= 0) {
            static const int rq = headerTableDef().columnIndex(u"rq");
            const QDate day = m_chunk.at(lastStoredAt).header.at(rq).toDate();
            if (const std::optional<qint64> count = inserter.dayCount(lastStored, day))
                lastDay = DayCount{lastStored, day, *count};
        }
        stored = inserter.result();
        return true;
    }, m_conn.backend() == db::Backend::Postgres ? ReadsAhead(readsAhead) : ReadsAhead());
    if (!problem.isEmpty())
        return problem;
    if (lastDay)
        m_lastDay = lastDay;
    if (!m_setFacts)
        m_setFacts = std::move(facts);
    m_result.inserted += stored.inserted;
    m_result.present += stored.present;
    if (stored.inserted > 0)
        m_grown.unite(grown);
    // On a server the tables each chunk looks its documents' origins and numbers up in are
    // analysed again whenever this store has doubled what it put in: planned as the empty
    // tables they were, those look-ups would read the whole table, chunk after chunk.
    // Only the columns those look-ups choose their indexes by, on a sample of a few thousand
    // rows: what they need to know (how many rows, which columns hold a value once) shows
    // there, where sorting every column's values of the whole sample (the texts of numbers
    // and digests above all) took the server longer than storing the chunks between. The
    // import's end renews them all.
    if (m_result.inserted >= m_nextAnalysis) {
        db::refreshPlannerStatistics(m_conn,
                                     {QStringLiteral("prindx (id, djlx, djbh, hcd)"),
                                      QStringLiteral("djly (id, yid, zdbh, ztid, ydjbh)")},
                                     PlannerSampleTarget);
        m_nextAnalysis = 2 * m_result.inserted;
    }
    m_result.renumbered << stored.renumbered;
    m_result.localIds << stored.localIds;
    m_result.conflicts << stored.conflicts;
    m_result.unmatchedReversals << stored.unmatchedReversals;
    m_result.passedOver << stored.passedOver;
    m_result.otherSets << stored.otherSets;
    m_handed += m_chunk.size();
    ++m_chunks;
    QVector<TransferDocument> committed = std::exchange(m_chunk, {});
    if (m_afterChunk)
        m_afterChunk(committed, m_chunks);
    DocumentPipe::letGo(std::move(committed));
    return {};
}

QStringList ChunkedOriginStore::grownTables() const
{
    if (m_result.inserted == 0)
        return {};
    QStringList tables{QStringLiteral("prindx"), QStringLiteral("djly")};
    for (const QString &lines : m_grown) {
        if (!tables.contains(lines))
            tables << lines;
    }
    std::sort(tables.begin() + 2, tables.end());
    return tables;
}

} // namespace pos
