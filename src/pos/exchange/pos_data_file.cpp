#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/integrity_code.h"

#include "documents/digest_bytes.h"

#include "db/connection.h"
#include "db/file_replacement.h"
#include "db/planner_statistics.h"
#include "pos/exchange/chunked_origin_store.h"
#include "pos/exchange/data_file_raw.h"
#include "pos/exchange/data_file_scan.h"
#include "pos/exchange/data_file_value_guard.h"
#include "pos/exchange/document_pipe.h"
#include "pos/exchange/file_origins.h"
#include "pos/exchange/read_progress.h"
#include "pos/exchange/received_checks.h"
#include "pos/exchange/transfer_documents.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace pos {

using namespace detail;

namespace {

// What a document of the file holds, as one short value: the two readings of an import
// compare their documents by it.
QByteArray documentDigest(const TransferDocument &d)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << d.header << qint32(d.lines.size());
    for (const QVariantList &line : d.lines)
        stream << line;
    if (d.origin)
        stream << d.origin->site << d.origin->id << d.origin->number << d.origin->set;
    stream << d.senderSet;
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The check of the documents a first reading finds, before anything is stored, a chunk at a
// time: each chunk's origins read together (OriginInserter::readAhead), each document then
// judged in its turn. What is to be stored is handed to `keep`, in the file's order.
class ChunkCheck
{
public:
    ChunkCheck(db::Connection &conn, OriginInserter &inserter, int chunk,
               std::function<void(TransferDocument &&)> keep)
        : m_conn(conn), m_inserter(inserter), m_chunk(chunk < 1 ? 1 : chunk), m_keep(std::move(keep))
    {
    }
    // Why the file is refused, or empty.
    QString add(TransferDocument &&d)
    {
        m_docs << std::move(d);
        return m_docs.size() >= m_chunk ? finish() : QString();
    }
    QString finish()
    {
        m_inserter.readAhead(m_docs);
        for (TransferDocument &d : m_docs) {
            // Worked out once, for its recognition here and, kept with it, for its storing
            // (the checks that spell its codes as the set does change nothing of them).
            if (d.linesDigest.isEmpty())
                d.linesDigest = linesDigestOf(d);
            if (d.contentDigest.isEmpty())
                d.contentDigest = contentDigestOf(d);
            if (m_inserter.present(d) != 0) {
                ++present;
                continue;
            }
            // One naming this set falsely is passed over where it is stored: unchecked.
            if (!m_inserter.passedOver()) {
                if (const QString problem = codesProblem(m_conn, d, m_codes); !problem.isEmpty())
                    return problem;
            }
            m_keep(std::move(d));
        }
        DocumentPipe::letGo(std::exchange(m_docs, {}));
        return {};
    }
    int present = 0;  // documents the set holds

private:
    db::Connection &m_conn;
    OriginInserter &m_inserter;
    int m_chunk;
    std::function<void(TransferDocument &&)> m_keep;
    KnownCodes m_codes;
    QVector<TransferDocument> m_docs;
};

} // namespace

TPosDataInExport::TPosDataInExport(QString fileName, quint16 integrityKey)
    : m_fileName(std::move(fileName)), m_key(integrityKey)
{
}

TPosDataInExport::~TPosDataInExport() = default;

QString TPosDataInExport::scanFile(const Take &take, ScanOutcome *outcome,
                                   KnownOrigins *known,
                                   const std::function<void()> &restart)
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return BadStructure;
    const qint64 fileSize = f.size();
    const std::function<void()> tickBefore = m_readTick;
    if (m_progress && m_tellsReading) {
        m_readTick = [this, &f, fileSize] {
            const Progress progress{Progress::Stage::Reading, bytesReadOf(f), fileSize};
            if (m_readingTeller)
                m_readingTeller([this, progress] { m_progress(progress); });
            else
                m_progress(progress);
        };
    } else {
        m_readTick = nullptr;
    }
    const auto restoreTick = qScopeGuard([&] { m_readTick = tickBefore; });
    // In the export's own layout the documents the set holds are passed over by their
    // origin, unread by the XML reader.
    if (m_layout != Layout::Other) {
        if (const std::optional<QString> done = scanExportLayout(f, take, outcome, known))
            return *done;
        // The verification read it in that layout: it changed since.
        if (m_layout == Layout::Export)
            return Tampered;
        if (m_passOver > 0)
            return NotAsRemembered;
        if (restart && m_readingLoader)
            m_readingLoader(restart);
        else if (restart)
            restart();
        if (!f.seek(0))
            return BadStructure;
    }
    // A file laid out as the export writes it carries the code of its own bytes: checked on
    // them at once, its reading need not write the document out again to check it.
    std::optional<QByteArray> rawCode;
    if (const std::optional<RawLayout> layout = rawLayout(f.read(64 * 1024))) {
        const QByteArray code = ScrambleAndEncode(rawDigests(f, *layout, {}).first, m_key);
        if (code == layout->hase)
            rawCode = code;
    }
    if (!f.seek(0))
        return BadStructure;
    Md5 md5;
    XmlDocumentWriter hashed([&](const QByteArray &bytes) { md5.addData(bytes); });
    FileScan scan(rawCode ? nullptr : &hashed, true, take, known);
    bool utf8 = false;
    // Any size is read, a piece at a time; a file that grows while it is read is being
    // changed, and is refused whole; a value longer than any the file carries is refused
    // where it is met.
    LimitedDevice limited(&f, f.size(), true);
    TickingDevice ticking(limited, m_readTick);
    const XmlReadStatus status = readXmlStream(ticking, scan, &utf8);
    if (limited.exceeded())
        return Tampered;
    if (limited.valueTooLong() && status != XmlReadStatus::NotGbk)
        return BadStructure;
    hashed.finish();
    if (scan.stopped())
        return scan.documentProblem;
    const QByteArray code = rawCode ? *rawCode : ScrambleAndEncode(md5.result().toHex(), m_key);
    const QString problem = verdict(status, utf8, scan, code);
    if (problem.isEmpty() && outcome)
        takeOutcome(outcome, scan, code, scan.recognised);
    return problem;
}

QString TPosDataInExport::scanBeside(const Take &check,
                                     const std::function<QString(TransferDocument &&)> &store,
                                     ScanOutcome *outcome, KnownOrigins &known,
                                     const std::function<void()> &restart)
{
    return DocumentPipe::run(
        [&](const std::function<QString(TransferDocument &)> &handOver,
            const DocumentPipe::Loader &loader, const DocumentPipe::Teller &teller) {
            known.setLoader(loader);
            m_readingLoader = loader;
            m_readingTeller = teller;
            const auto readHere = qScopeGuard([&] {
                known.setLoader({});
                m_readingLoader = nullptr;
                m_readingTeller = nullptr;
            });
            return scanFile(
                [&](TransferDocument &d) -> QString {
                    // The same bytes as the verification checked (each piece compared before
                    // a line of it is handed on): the digests it worked out of them.
                    if (m_comparePieces && (d.linesDigest.isEmpty() || d.contentDigest.isEmpty())) {
                        const qint64 id = d.id();
                        const auto found = std::lower_bound(
                            m_checkedDigests.begin(), m_checkedDigests.end(), id,
                            [](const CheckedDigests &kept, qint64 key) { return kept.id < key; });
                        if (found != m_checkedDigests.end() && found->id == id) {
                            d.linesDigest = documents::detail::hexOf(found->lines);
                            d.contentDigest = documents::detail::hexOf(found->content);
                        }
                    }
                    // Recognising the document needs it, and storing it records it: worked
                    // out here, on the reading's thread, while the storing is what is waited
                    // for, else where it is asked for.
                    if (d.linesDigest.isEmpty() && DocumentPipe::storingBehind())
                        d.linesDigest = linesDigestOf(d);
                    if (d.contentDigest.isEmpty() && DocumentPipe::storingBehind())
                        d.contentDigest = contentDigestOf(d);
                    if (m_prepareRows && !d.preparedRows && DocumentPipe::storingBehind())
                        d.preparedRows = preparedRowsOf(d);
                    if (check) {
                        if (QString refused = check(d); !refused.isEmpty())
                            return refused;
                    }
                    return handOver(d);
                },
                outcome, &known, restart);
        },
        store);
}

TPosDataInExport::Verification TPosDataInExport::verifyOnce(ScanOutcome &outcome)
{
    Verification v;
    m_verified = false;
    m_layout = Layout::Unknown;
    m_copy.reset();
    outcome = ScanOutcome();
    std::optional<KnownOrigins> known;
    m_held.clear();
    m_heldAll = false;
    m_checkedAll = false;
    m_toStore = 0;
    dropCheckedDigests();
    m_pieces.clear();
    bool allHeld = true;
    // Beyond those kept, each document is checked as the import's first reading checks it,
    // a chunk at a time, while the reading is of the export's layout: the import then reads
    // the file only to store them. Given up at the first fault, which the import's own
    // checks then tell.
    std::optional<OriginInserter> inserter;
    std::optional<ChunkCheck> check;
    bool checking = true;
    const auto checkDocument = [&](TransferDocument &&d) {
        if (!checking)
            return;
        if (!check) {
            if (!m_scanSite) {
                checking = false;
                return;
            }
            inserter.emplace(*m_receiving, *m_scanSite, m_ownSite);
            check.emplace(*m_receiving, *inserter, m_chunkDocuments, [this](TransferDocument &&d) {
                ++m_toStore;
                CheckedDigests digests{d.id()};
                if (documents::detail::bytesOfHex(QStringView(d.linesDigest), digests.lines)
                    && documents::detail::bytesOfHex(QStringView(d.contentDigest), digests.content))
                    m_checkedDigests.push_back(digests);
            });
        }
        checking = check->add(std::move(d)).isEmpty();
    };
    Take hold;
    if (m_receiving) {
        known.emplace(*m_receiving);
        // The documents the set does not hold, kept while they are few: the import then
        // need not read the file for them again.
        m_newIds.clear();
        hold = [&](TransferDocument &d) {
            if (m_passOver > 0)
                m_newIds.push_back(d.id());
            if (allHeld && m_held.size() < MaxHeldDocuments) {
                m_held << d;
                return QString();
            }
            if (allHeld) {
                allHeld = false;
                for (TransferDocument &kept : m_held)
                    checkDocument(std::move(kept));
                m_held.clear();
            }
            checkDocument(std::move(d));
            return QString();
        };
    }
    const auto restart = [&] {
        m_held.clear();
        allHeld = true;
        checking = false;
    };
    if (hold) {
        // Read on a thread of its own while this one checks against the set: what the
        // reading tells (its progress, a restart) is told here, in its turn.
        v.message = scanBeside({}, [&hold](TransferDocument &&d) { return hold(d); }, &outcome,
                               *known, restart);
    } else {
        v.message = scanFile(hold, &outcome, nullptr, restart);
    }
    if (!v.message.isEmpty()) {
        m_held.clear();
        m_copy.reset();
        return v;
    }
    if (checking && check)
        checking = check->finish().isEmpty();
    m_heldAll = m_receiving && allHeld && outcome.exportLayout;
    m_checkedAll = m_receiving && !allHeld && checking && check && outcome.exportLayout;
    if (m_checkedAll)
        std::sort(m_checkedDigests.begin(), m_checkedDigests.end(),
                  [](const CheckedDigests &a, const CheckedDigests &b) { return a.id < b.id; });
    else
        dropCheckedDigests();
    m_pieces = std::move(outcome.pieces);
    m_heldRecognised = outcome.recognised;
    v.passed = true;
    v.exportTime = outcome.exportTime;
    v.siteId = outcome.siteId;
    v.completed = outcome.completed;
    m_site = outcome.siteId.trimmed();
    m_code = outcome.code;
    m_stampedCode = outcome.stampedCode;
    m_fingerprint = outcome.fingerprint;
    m_layout = outcome.exportLayout ? Layout::Export : Layout::Other;
    m_contents.reset();
    if (outcome.exportLayout && outcome.contentsLength > 0 && outcome.contentsDigest.size() == 16
        && outcome.documents > 0) {
        ImportedContents c;
        c.length = outcome.contentsLength;
        std::copy(outcome.contentsDigest.begin(), outcome.contentsDigest.end(), c.digest.begin());
        c.documents = outcome.documents;
        m_contents = c;
    }
    m_relayed = outcome.relayed;
    m_verified = true;
    return v;
}

TPosDataInExport::ImportResult TPosDataInExport::ImportInvoices(db::Connection &conn)
{
    if (!m_verified)
        throw std::logic_error("ImportInvoices needs a file that passed VerifyDataFile");
    ImportResult result;
    // Verified on another set (or none): what that set remembers tells nothing of this one,
    // whose own is read before anything of its origins is, so that a change of them the
    // import does not see leaves nothing remembered.
    if (&conn != m_receiving) {
        m_passOver = 0;
        m_passedDocuments = 0;
        m_memoSite = m_site;
        m_memoSeen = m_site.isEmpty() ? std::nullopt : readImportedContentsForImport(conn, m_site);
    }
    // Those that the reading whose count the result takes recognised by their origins.
    int recognised = 0;
    // The origins of the sending site the set holds, read once: a till that exchanges only by
    // file sends everything it has not uploaded each time, so most of a large file came in
    // before. Those documents are passed over unread in both readings.
    KnownOrigins known(conn);

    // First reading: every other document checked, nothing stored and no transaction held,
    // so that every refusal comes before anything is in. What each document was is kept as
    // a digest: a second reading stores only documents that are what was checked. The new
    // documents themselves are kept too while they are few, and then stored from here
    // without a second reading.
    QVector<QByteArray> checked;
    QVector<TransferDocument> held;
    bool allHeld = true;
    int presentBefore = 0;
    // The file marked imported, made before anything is stored when the verification kept
    // the documents: its copy is what tells that the file is still the one verified.
    std::unique_ptr<QSaveFile> stamped;
    bool fromHeld = m_heldAll && &conn == m_receiving;
    // Verified and checked on this set a moment ago: the documents are stored from a reading
    // of the file that ends where its bytes are not those verified, before anything of them
    // is stored.
    const bool checkedOnSet = m_checkedAll && &conn == m_receiving;
    m_checkedAll = false;
    // Taken by the reading below, on its thread, and let go with the import.
    if (!checkedOnSet)
        dropCheckedDigests();
    const auto letDigestsGo = qScopeGuard([this] { dropCheckedDigests(); });
    if (fromHeld) {
        const QString problem = stampedCopy(stamped);
        if (problem == Tampered) {
            result.refused = Tampered;
            return result;
        }
        if (!problem.isEmpty()) {
            // No copy to tell it: the file is read again below.
            stamped.reset();
            fromHeld = false;
        }
    }
    if (fromHeld) {
        // Verified on this set a moment ago and unchanged since (its bytes give the code they
        // gave then): that reading kept the documents the set did not hold, which are
        // checked here as the first reading checks them.
        result.skipped = m_heldRecognised;
        recognised = m_heldRecognised;
        OriginInserter inserter(conn, m_site, m_ownSite);
        ChunkCheck check(conn, inserter, m_chunkDocuments,
                         [&](TransferDocument &&d) { held << std::move(d); });
        for (TransferDocument &d : m_held) {
            result.refused = check.add(std::move(d));
            if (!result.refused.isEmpty())
                return result;
        }
        result.refused = check.finish();
        if (!result.refused.isEmpty())
            return result;
        presentBefore = check.present;
        m_held.clear();
        m_heldAll = false;
    } else if (checkedOnSet) {
        // Refused with nothing stored when its bytes changed since: the storing reading
        // below only tells a change piece by piece, as it stores. The one reading that tells
        // it gives the file marked imported too, put in its place once all are in.
        QString problem = stampedCopy(stamped);
        if (!problem.isEmpty() && problem != Tampered) {
            // No copy to be had: the file is marked at the end as any other, which says why.
            stamped.reset();
            problem = unchangedSinceVerified() ? QString() : Tampered;
        }
        if (!problem.isEmpty()) {
            result.refused = Tampered;
            return result;
        }
        allHeld = false;
    } else {
        OriginInserter inserter(conn, m_site, m_ownSite);
        ChunkCheck check(conn, inserter, m_chunkDocuments, [&](TransferDocument &&d) {
            if (allHeld && held.size() < MaxHeldDocuments) {
                held << std::move(d);
            } else {
                allHeld = false;
                held.clear();
            }
        });
        ScanOutcome outcome;
        result.refused = scanFile(
            [&](TransferDocument &d) -> QString {
                checked << documentDigest(d);
                return check.add(std::move(d));
            },
            &outcome, &known);
        if (result.refused.isEmpty())
            result.refused = check.finish();
        presentBefore = check.present;
        // Changed since it was verified: no longer the file that was asked about.
        if (result.refused.isEmpty() && outcome.code != m_code)
            result.refused = Tampered;
        if (!result.refused.isEmpty())
            return result;
        result.skipped = outcome.recognised;
        recognised = outcome.recognised;
    }

    // Stored a chunk at a time, each chunk its own short transaction, so that the
    // workstations' saves wait for one chunk at most. A document whose origin is recorded is
    // skipped: an import cut short (a failure, a kill) is completed by importing the same
    // file again, which adds exactly what is missing.
    ChunkedOriginStore store(conn, m_site, m_chunkDocuments, m_ownSite);
    store.setCheck([&]() -> ChunkedOriginStore::Check {
        // Looked up afresh: a code deleted since the first reading is refused, never stored
        // dangling.
        auto known = std::make_shared<KnownCodes>();
        return [&conn, known](TransferDocument &d) { return codesProblem(conn, d, *known); };
    });
    // What the first reading found new, some of which another may have stored meanwhile.
    const qint64 toStore = allHeld        ? held.size()
                           : checkedOnSet ? m_toStore
                                          : checked.size() - presentBefore;
    const auto tellStored = [this, toStore](qint64 stored) {
        if (m_progress)
            m_progress({Progress::Stage::Storing, std::min(stored, toStore), toStore});
    };
    tellStored(0);
    store.setAfterChunk([this, tellStored](const QVector<TransferDocument> &, int chunks) {
        tellStored(qint64(chunks) * m_chunkDocuments);
        if (m_afterChunk)
            m_afterChunk(chunks);
    });
    if (allHeld) {
        result.skipped += presentBefore;
        for (TransferDocument &d : held) {
            result.refused = store.add(std::move(d));
            if (!result.refused.isEmpty())
                break;
        }
        held.clear();
    } else {
        // Second reading, of what was not held: it tells the documents it stored.
        m_tellsReading = false;
        m_comparePieces = checkedOnSet;
        m_prepareRows = conn.backend() == db::Backend::Sqlite;
        const auto tellAgain = qScopeGuard([this] {
            m_tellsReading = true;
            m_comparePieces = false;
            m_prepareRows = false;
        });
        // Read on a thread of its own while this one stores.
        int position = 0;
        ScanOutcome outcome;
        const Take sameAsChecked = [&](TransferDocument &d) -> QString {
            if (position >= checked.size() || documentDigest(d) != checked.at(position))
                return Tampered;
            ++position;
            return QString();
        };
        result.refused = scanBeside(checkedOnSet ? Take() : sameAsChecked,
                                    [&store](TransferDocument &&d) { return store.add(std::move(d)); },
                                    &outcome, known);
        // Refused, the reading may have read on meanwhile: what it passed over is not told.
        if (checkedOnSet && result.refused.isEmpty()) {
            result.skipped = outcome.recognised;
            recognised = outcome.recognised;
        } else if (position != checked.size()) {
            result.refused = result.refused.isEmpty() ? Tampered : result.refused;
        }
        if (result.refused.isEmpty() && outcome.code != m_code)
            result.refused = Tampered;
    }
    if (result.refused.isEmpty())
        result.refused = store.finish();
    if (result.refused.isEmpty())
        tellStored(toStore);
    result.inserted = store.result().inserted;
    result.skipped += store.result().present;
    result.renumbered = store.result().renumbered;
    result.conflicts = store.result().conflicts;
    result.unmatchedReversals = store.result().unmatchedReversals;
    result.passedOver = store.result().passedOver;
    result.otherSets = store.result().otherSets;
    // A file of many documents grows the line tables at once, faster than the server's own
    // analysis notices: the next reports plan on the tables as they are now. Only the tables
    // it grew: the others are as the server saw them last.
    if (result.inserted >= LargeImportDocuments)
        db::refreshPlannerStatistics(conn, store.grownTables());
    if (result.refused.isEmpty())
        rememberContents(conn, result, recognised);
    // Marked only with every document in: a file cut short stays importable.
    if (result.refused.isEmpty() && stamped)
        result.stampError = db::commitReplacement(*stamped)
                                ? QString()
                                : QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, stamped->errorString());
    else if (result.refused.isEmpty())
        result.stampError = stampFile(true);
    return result;
}

} // namespace pos
