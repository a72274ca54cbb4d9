#pragma once

#include "db/set_identity.h"
#include "pos/exchange/data_file_xml.h"
#include "pos/exchange/transfer_documents.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace pos {

// Sales and returns that arrive from other sets (data files, uploads) are kept by their
// first origin (documents::DocumentOrigin): the set where they were made, their id and
// number there. Every set numbers its ids and documents on its own, so two sets' documents
// can share id, type, number and date; the origin tells them apart. A set that passes on
// what it received passes the first origin with it (firstOriginOf), so that a document
// that comes back, or comes again by another way, is recognised.

// The outcome of insertByOrigin.
struct OriginImport
{
    int inserted = 0;
    int present = 0;           // origins the set holds already: nothing stored again
    QStringList renumbered;    // "old number → new number", one per renumbered document
    QVector<qint64> localIds;  // per document, the id it is kept under here
    // Documents under an origin the set holds for another document, stored beside it: one
    // line each naming the site, the number there and both numbers here.
    QStringList conflicts;
    // Red reversals stored without the original they name: one line each.
    QStringList unmatchedReversals;
    // Documents that name this set as where they were made but that it does not hold (lost
    // in a restore of an earlier backup, or forged): passed over, never stored as received;
    // one line each with its number and date.
    QStringList passedOver;
    // Sites whose documents came under another set than those they came under before (a
    // till restored, reset or reinstalled, two tills given one code): one line each.
    QStringList otherSets;
};

// Documents stored by their origin one at a time, inside the caller's receiving transaction
// (documents::runReceiving), as insertByOrigin stores them all: so that a file is read once,
// a document at a time. They are stored through the document layer (documents::storeReceived).
class OriginInserter
{
public:
    // Documents sent by site `site` to a set whose own site is `ownSite` (empty: not known;
    // it only tells the set's own documents in files of older programs, which name no set).
    OriginInserter(db::Connection &conn, const QString &site, const QString &ownSite = {});
    // What the set holds that no import changes, read when an inserter is made: the set's
    // lives, and the last id stored before origins were kept.
    struct SetFacts
    {
        db::SetIdentities ownSets;
        qint64 legacyBound = 0;
    };
    // Those facts as the set holds them now (the set's first life made if it has none yet).
    static SetFacts readSetFacts(db::Connection &conn);
    // The same with those read before, in a transaction that committed.
    OriginInserter(db::Connection &conn, const QString &site, const QString &ownSite,
                   const SetFacts &facts);
    // Whether the set holds the document already (counted as present): its first origin is
    // recorded for a copy with the same facts (documents::heldOrigin), or it is the set's
    // own (first made in this set, in the life whose identity it names, or at `ownSite` for
    // a document that names no set: never stored here again), or it came in before origins
    // were recorded. The id it is kept under here (for the set's own, its id), else 0. The
    // one recognition of a known document, of the file import and the upload alike. A
    // document that names this set as where it was made but that the set does not hold (as
    // it saved it) is no document of this set: 0, and passedOver() says so; one made after
    // the backup by the set whose backup this set was restored from is that set's, judged
    // as any other set's (db::SetIdentities::claims).
    qint64 present(const TransferDocument &d);
    // Whether the document present() last answered 0 for names this set falsely: it is
    // passed over (passOver), never stored.
    bool passedOver() const { return m_passedOver; }
    // Names such a document, in the result and the operation log, with its number and date.
    void passOver(const TransferDocument &d);
    // Stores a document that is not present; the id it is kept under. The first document of
    // a site under a set it did not come under before, while it came under another, is
    // named in the result and the operation log.
    qint64 insert(const TransferDocument &d);
    const OriginImport &result() const { return m_result; }
    // Inside the receiving transaction, before `docs` are asked about and stored one after
    // another: what each would read (their origins, the next id, each day's count) read once
    // for them all (documents::ReceivingBatch). Answers and stores as without it.
    void readAhead(const QVector<TransferDocument> &docs);
    // After readAhead(): the count of the day of type `djlx` and `date` as the documents
    // stored since leave it; nothing for a day none of them asked a number of.
    std::optional<qint64> dayCount(int djlx, const QDate &date) const;

private:
    db::Connection &m_conn;
    std::unique_ptr<documents::ReceivingBatch> m_batch;
    QString m_site;
    QString m_ownSite;
    db::SetIdentities m_ownSets;
    int m_rq;
    QStringList m_headerColumns, m_lineColumns;
    qint64 m_legacyBound;
    documents::HeldOrigin m_last;  // what present() found for the document it last answered
    const TransferDocument *m_factsOf = nullptr;  // ... which was this one,
    QString m_lines;                               // ... whose lines have this digest
    QString m_content;                             // ... and all it stores this one
    bool m_passedOver = false;
    QSet<QString> m_siteSets;  // the sites and sets of the documents stored, as noted
    OriginImport m_result;
};

// Inside the caller's receiving transaction (documents::runReceiving): stores every document
// sent by site `site` that the set does not hold yet (OriginInserter::present; one naming
// this set falsely is passed over), under a
// fresh id of the set and the number the set's own numbering gives next for its type and
// date (a red reversal under the number its original was given here, marking the original
// reversed, when the original came from the same first site), and records its first
// origin.
// `afterEach` is called after each document with its position.
OriginImport insertByOrigin(db::Connection &conn, const QString &site,
                            const QVector<TransferDocument> &docs,
                            const std::function<void(int)> &afterEach = {});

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

// The first origin of a document a data file carries, as attributes of its Invoice after
// the header's columns (readers that know only the columns pass over them): OriginSiteID,
// OriginID and OriginBillNo for a document the exporting set received, with the first
// origin it keeps; then OriginSetID, the identity of the set it was first made in, for
// every document whose first set is known (the exporting set's own documents carry it
// alone); last OriginalSetID, for a red reversal whose original was first made in another
// set life than the reversal (TransferDocument::originalSet).
QVector<XmlElement::Attribute> originAttributes(const TransferDocument &d);
// The names of those attributes, in the order they are written (after the header's columns):
// the three of a received document's origin, then OriginSetID. OriginalSetID, which a
// reversal after a restore alone carries, is not among them: a file that has it is read
// as one of another layout.
const QStringList &originAttributeNames();
// Sets `d.origin` (or, for the sender's own, `d.senderSet`) and `d.originalSet` from an
// Invoice's attributes
// (nothing when they carry none); false, with what is wrong in `problem`, when they carry
// one that no set could have written.
bool readOriginAttributes(const QVector<XmlElement::Attribute> &attributes,
                          TransferDocument &d, QString *problem);

// The origins a set holds, read once per site: a till that exchanges by file sends
// everything it has not uploaded every time, so a large file repeats what came before, and
// those documents are told apart before they are read and checked in full. A read-ahead of
// OriginInserter::present, never a second judge: an origin found here is held by the set
// (origins are never removed), one not found goes the whole way, and the storing transaction
// asks present() again. Holds the facts of each origin of each site asked about.
class KnownOrigins
{
public:
    explicit KnownOrigins(db::Connection &conn);
    // How the set holds a document, told from its header.
    enum class Held {
        No,
        Yes,
        // copies of its header, whose digests of their lines and of all they store
        // copyHeld() compares
        IfLines,
    };
    // How the set holds the document of first origin `origin` with the facts `facts`
    // (documents::sameDocument), the digest of its lines left out of them or not; No for
    // the set's own, which present() judges.
    Held holds(const documents::DocumentOrigin &origin, const documents::OriginFacts &facts);
    // The same for the document an Invoice of a file of site `fileSite` describes, told from
    // its attributes alone (its origin attributes, id, djlx, djbh, rq, dwbm and je): where it
    // was first made (a set that passes on what it received names the first set, site and id
    // there; a till's own documents are the file's site's). No where they cannot say.
    Held invoiceHeld(const QString &fileSite, const QVector<XmlElement::Attribute> &attributes);
    // After holds() or invoiceHeld() answered IfLines: whether one of those copies has lines
    // of the digest `lines` and stores what has the digest `content` (documents::
    // contentDigestOf), where it kept those digests; nothing (or an empty text) for a digest
    // that could not be worked out, which no copy that kept it has.
    using Digest = std::optional<std::array<char, 16>>;
    bool copyHeld(const Digest &lines, const Digest &content) const;
    bool copyHeld(const QString &lines, const QString &content) const;
    // Whether the digest of all a document stores tells anything of the documents of the site
    // asked about last (or none asked about yet): its origins keep it, or it has none yet
    // (the documents are stored, and record it). A site whose origins were all recorded
    // before it was compared keeps none, and a reader need not work it out for its documents.
    bool contentTells() const { return !m_site || m_site->rows.empty() || m_site->contentKept; }
    // Asked from another thread than the connection's: `loader` runs each read of the
    // database on the connection's thread and returns once it ran (empty: read here).
    void setLoader(std::function<void(const std::function<void()> &)> loader)
    {
        m_loader = std::move(loader);
    }

private:
    // Of plain values only, one after another without a string of its own: a year's
    // origins are read into room that moves as bytes when it grows, and take less of it.
    struct Known
    {
        qint64 yid = 0;
        qsizetype numberAt = 0, numberSize = 0;  // in the site's numbers
        qint64 rq = 0;                           // its date's Julian day
        double je = 0;
        int djlx = 0;
        int set = 0, dwbm = 0;           // in the site's texts
        std::array<char, 16> lines{};    // the digest of its lines, in bytes
        std::array<char, 16> content{};  // the digest of all it stores, in bytes
        bool contentKept = false;  // false for an origin recorded before that was compared
        bool linesKept = false;    // false for an origin recorded before lines were
        bool operator<(const Known &o) const { return yid < o.yid; }
    };
    // A site's origins, by yid, their numbers one after the other in one text: a string
    // each would be made and freed again for every origin of a year. The sets and partners
    // they name, a few, each once.
    struct Site
    {
        std::vector<Known> rows;
        QString numbers;
        QStringList texts;
        bool contentKept = false;  // by one of its origins at least
    };
    // The origins of site `zdbh`: read at the first question about the site.
    Site &siteOf(const QString &zdbh);
    void readSite(const QString &zdbh, Site &site);

    db::Connection &m_conn;
    db::SetIdentities m_ownSets;
    QHash<QString, Site> m_known;  // per site
    QString m_siteAsked;           // the site asked about before
    Site *m_site = nullptr;        // and its origins
    size_t m_next = 0;  // in the site's origins, the one after the origin asked for before
    QStringList m_layoutNames;  // the attribute names of the Invoice read before
    QVector<int> m_layout;      // and where invoiceHeld finds its values among them
    // What holds() left to the digests: those of each copy, where it kept them.
    struct Candidate
    {
        Digest lines, content;
    };
    std::vector<Candidate> m_candidates;
    std::function<void(const std::function<void()> &)> m_loader;
};

// What an import or upload renumbered, for the person who started it; empty for nothing.
QString renumberedMessage(const QStringList &renumbered);
// What an import or upload did that a person should look at (documents under an origin the
// set held for another document, reversals without their original, documents passed over
// as naming this set falsely, sites under another set); empty for nothing.
QString attentionMessage(const OriginImport &result);

} // namespace pos
