#pragma once

#include "pos/exchange/chunked_origin_store.h"
#include "pos/exchange/data_file_xml.h"
#include "pos/exchange/file_origins.h"
#include "pos/exchange/imported_contents.h"
#include "pos/exchange/integrity_code.h"
#include "pos/exchange/transfer_documents.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFile;
class QSaveFile;

namespace db {
class Connection;
}

namespace pos {

// A POS data file: the sales and sales returns of one site that it has not exported
// before, with their lines (and, for those it received, where they were first made), under
// an integrity code that detects any change made to the file after it was written. One
// site exports, another imports the documents it does not hold yet.
class TPosDataInExport
{
public:
    explicit TPosDataInExport(QString fileName = {}, quint16 integrityKey = DefaultIntegrityKey);
    ~TPosDataInExport();

    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }
    // The site of the importing set: a document of an older program's file (which names no
    // set) first made there is its own, never stored as received (empty: not known). The set
    // knows its own documents by its identity whatever the site.
    void setOwnSite(const QString &site) { m_ownSite = site.trimmed(); }

    // The name the save dialog's choice is exported under: ".xml" appended unless the
    // name ends in it already (in any case).
    static QString exportFileName(const QString &chosen);

    // Documents that an export would write now.
    static int countUnexported(db::Connection &conn);

    struct ExportResult
    {
        int documents = 0;  // 0: nothing to export, no file written
        QString error;      // the file could not be written
    };
    // Writes the file (replacing it whole, never half) with every document of the transfer
    // types (sales, returns, the retail desk's bills) not yet uploaded (`UpLoadFlag` 0),
    // each with its first origin, as it reads them: its memory does not grow with their
    // number. Marks nothing, so the next export carries them again. A database error is
    // thrown, the file that was there left as it was.
    ExportResult ExportInvoices(db::Connection &conn, const QString &siteId,
                                const QDateTime &now = QDateTime::currentDateTime());
    // Called after each document an export wrote, with the number written so far (tests cut
    // an export short from here).
    void setAfterDocument(std::function<void(int)> afterDocument)
    {
        m_afterDocument = std::move(afterDocument);
    }

    struct Verification
    {
        bool passed = false;
        QDateTime exportTime;
        QString siteId;
        bool completed = false;
        QString message;  // why it did not pass
    };
    // The set the file is for: VerifyDataFile then passes over the documents it holds (see
    // ImportInvoices) instead of checking them, and keeps the others while they are few, so
    // that ImportInvoices on that set, the file unchanged, stores them without reading the
    // file again; beyond that, it checks them against the set as the import's first reading
    // would, so that the import reads the file once more only to store them. Unset, every
    // document is checked.
    void setReceivingSet(db::Connection *conn) { m_receiving = conn; }

    // Reads the file a piece at a time (it is never held whole, whatever its size) and checks
    // its structure, integrity code (on its bytes when it is laid out as the export writes
    // it, else on the document as the export would write it), encoding, every value against
    // its column, and that each
    // document is whole whatever its code says: no id twice, a date inside the periods, its
    // amounts as its lines give them, its open amount between nothing and its amount less
    // what was paid. A refusal names the document by type and number. Nothing is written,
    // and nothing is thrown for what a file holds.
    // On a receiving set that remembers the documents of the site's file it last imported
    // in full (ImportedContents), a file that begins with the very same bytes is read past
    // them, only their digests taken, and so is its import: a till that sends everything
    // every time costs what its new documents cost. Whatever else that reading finds (other
    // bytes there, a refusal, a document after them that names an id the set holds an origin
    // of) has the file verified whole instead, as without it.
    Verification VerifyDataFile();
    // The documents the last verification passed over unread as the set remembers them
    // (0: it read them all).
    int rememberedDocuments() const { return m_passedDocuments; }

    struct ImportResult
    {
        int inserted = 0;
        int skipped = 0;         // documents the set holds already (or made itself)
        QStringList renumbered;  // "old → new" for documents whose number was taken here
        // Documents stored beside another under the same origin, and reversals stored
        // without their original: for a person to look at (OriginImport).
        QStringList conflicts;
        QStringList unmatchedReversals;
        // Documents naming this set falsely, passed over, and sites under another set than
        // before: for a person to look at too (OriginImport).
        QStringList passedOver;
        QStringList otherSets;
        QString stampError;      // the documents are in, but the file could not be marked
        QString refused;         // why the file was refused; nothing was imported
    };
    // After VerifyDataFile passed: reads the file again (unless it was verified on this set,
    // see setReceivingSet, and its bytes are as they were) and checks every document whose
    // first origin the set does not hold yet, storing nothing; the documents it holds are told
    // apart by their origin and the digest of their lines and passed over unchecked, so that a
    // till's file that repeats everything it sent before costs little more than reading it. A
    // document naming this set as where it was made that the set does not hold is passed over
    // unchecked too, and named (`passedOver`). A document whose codes
    // name no partner, warehouse, handler, department, account or goods of this set, or a
    // file changed since it was verified, is refused (`refused`) with nothing imported. Then
    // (from what the first reading kept while the new documents are at most
    // MaxHeldDocuments, else reading the file once more) inserts, in short transactions of
    // `chunkDocuments()` documents each, every document whose first origin (the file's site
    // and its id there, or the origin it carries) the set does not hold and that was not made
    // at the set's own site, under ids (and, where taken, numbers)
    // of the set's own, and marks the file as imported once all are in. A database error
    // rolls back the chunk at hand and is thrown; the chunks before it stay, the file stays
    // unmarked, and importing it again adds exactly the documents still missing (as does a
    // refusal in the storing reading, when a code went away in between). A file verified and
    // checked on this set a moment ago is not read for the checks again: its bytes are
    // compared whole with those verified, and then read once, only to store, a piece at a
    // time, each piece as it was verified (a piece changed meanwhile ends the storing there,
    // refused; what came before it stays, as after a failure).
    ImportResult ImportInvoices(db::Connection &conn);
    // From this many documents on, an import refreshes the server's planner statistics.
    static constexpr int LargeImportDocuments = 1000;
    // New documents the first reading keeps to store, sparing the second reading.
    static constexpr int MaxHeldDocuments = 10000;
    // Documents stored per transaction: few enough that a workstation's save waits briefly.
    static constexpr int DefaultChunkDocuments = ChunkedOriginStore::DefaultChunkDocuments;
    int chunkDocuments() const { return m_chunkDocuments; }
    void setChunkDocuments(int documents) { m_chunkDocuments = documents < 1 ? 1 : documents; }
    // Called after each chunk is committed, with the number of chunks stored so far (tests
    // cut an import short from here).
    void setAfterChunk(std::function<void(int)> afterChunk) { m_afterChunk = std::move(afterChunk); }

    // How far a verification or an import has come, told as it works (on the thread that
    // called it): while the file is read, its bytes read of its size; while the documents
    // the set lacks are stored, those stored of all to store.
    struct Progress
    {
        enum class Stage { Reading, Storing };
        Stage stage = Stage::Reading;
        qint64 done = 0;
        qint64 total = 0;
    };
    void setProgress(std::function<void(const Progress &)> progress)
    {
        m_progress = std::move(progress);
    }

    static inline const QString BadStructure = QStringLiteral("无法导入, 错误的文件结构!");
    static inline const QString Tampered = QStringLiteral("文件已被非法修改, 导入失败!");
    static inline const QString NotGbk = QStringLiteral("无法导入, 文件不是 GBK 编码的数据文件!");

private:
    struct ScanOutcome
    {
        QDateTime exportTime;
        QString siteId;
        bool completed = false;
        QByteArray code;
        QByteArray stampedCode;     // the code of the file marked imported (export layout only)
        quint64 fingerprint = 0;    // of its bytes (export layout only)
        int recognised = 0;         // documents passed over as held already
        bool exportLayout = false;  // read in the export's own layout
        // The fingerprint of the bytes read after each piece of the file (export layout only).
        std::vector<quint64> pieces;
        // Its documents' bytes (export layout only, read by a verification): how many, their
        // MD5, that of the first of them remembered (while passed over), all its documents
        // and those of them a set received before passing them on.
        qint64 contentsLength = -1;
        QByteArray contentsDigest, rememberedDigest;
        int documents = 0, relayed = 0;
    };
    using Take = std::function<QString(TransferDocument &)>;
    // Reads the file once, handing each whole document to `take` (which may refuse it), but
    // those `known` tells as held already (nullptr: none); why the file is refused, or
    // empty. A file the verification has not read yet is tried in the export's own layout
    // first; found in another, `restart` is called and it is read whole.
    QString scanFile(const Take &take, ScanOutcome *outcome, KnownOrigins *known = nullptr,
                     const std::function<void()> &restart = {});
    // scanFile on a thread of its own (DocumentPipe) while this thread hands each document
    // it takes to `store`: `check` (if any) judges each on the reading thread first, and
    // `known`'s reads, the reading's progress and `restart` run here, in their turn.
    QString scanBeside(const Take &check, const std::function<QString(TransferDocument &&)> &store,
                       ScanOutcome *outcome, KnownOrigins &known,
                       const std::function<void()> &restart = {});
    // The reading of a file in the export's layout; nothing when it is not in that layout or
    // its code does not check out.
    std::optional<QString> scanExportLayout(QFile &f, const Take &take, ScanOutcome *outcome,
                                            KnownOrigins *known);
    // The file marked imported written to `out` (not committed) from the file as it is,
    // which must be the file verified in the export's layout: Tampered when it is not, an
    // error text when it cannot be written, else empty.
    QString writeStamped(QSaveFile &out) const;
    // The same in `out`: the copy the verification wrote as it read the file, once the file
    // is found to be still the one verified, else written now (writeStamped).
    QString stampedCopy(std::unique_ptr<QSaveFile> &out);
    // Whether the file's bytes are still those verified (their fingerprint): one reading.
    bool unchangedSinceVerified() const;
    // Rewrites the file with "Completed" set and its new code; an error text or empty.
    QString stampFile(bool completed);
    // The same made on the file's bytes; nothing when the file is not laid out as the export
    // writes it (then it is read and written element by element).
    std::optional<QString> stampBytes(bool completed);

    // VerifyDataFile's one reading (see there).
    Verification verifyOnce(ScanOutcome &outcome);
    // Whether the reading that passed the remembered documents over read the very bytes the
    // set remembers, after which no document names an id of the site the set holds an origin
    // of, every one its own: what a reading of them all would have found.
    bool passedOverAsRemembered(const ScanOutcome &outcome);
    // Remembers the documents of the file imported on `conn` when every one of them is held
    // by the set under the site's origins, `recognised` of them recognised so.
    void rememberContents(db::Connection &conn, const ImportResult &result, int recognised);
    // Told by scanFile when a reading that passes remembered documents over fails: the file
    // is then read whole, which tells why.
    static inline const QString NotAsRemembered = QStringLiteral("not as remembered");

    QString m_fileName;
    quint16 m_key;
    // What the receiving set remembered of the site of the file (as its head names it) when
    // the verification began, and the bytes and documents of it passed over (0: none).
    QString m_memoSite;
    std::optional<ImportedContents> m_memoSeen;
    qint64 m_passOver = 0;
    int m_passedDocuments = 0;
    std::vector<qint64> m_newIds;  // the ids of the documents read after them
    // What the verified file's documents are, and how many of them a set passed on.
    std::optional<ImportedContents> m_contents;
    int m_relayed = 0;
    db::Connection *m_receiving = nullptr;
    QVector<TransferDocument> m_held;  // what the verification found the set lacks
    bool m_heldAll = false;            // ... all of it, and the file checked on its bytes
    int m_heldRecognised = 0;          // what it found the set holds
    bool m_verified = false;
    QString m_site;      // the sending site the verified file names
    QString m_ownSite;   // the importing set's
    QByteArray m_code;   // and its integrity code
    QByteArray m_stampedCode;  // ... and that of the file marked imported, when it was read in
                               // the export's layout
    quint64 m_fingerprint = 0;  // ... and a fingerprint of its bytes then
    std::vector<quint64> m_pieces;  // ... after each piece read
    // Set while a reading is to end where a piece of the file is not as m_pieces says.
    bool m_comparePieces = false;
    // The storing reading makes each document's rows ready for SQLite (preparedRowsOf) on
    // its own thread, where the storing is behind.
    bool m_prepareRows = false;
    // The verification on the set found more documents the set lacks than it keeps, and
    // checked them all as the import's first reading would, without a fault: the import
    // then reads the file once, to store them (`m_toStore` of them).
    bool m_checkedAll = false;
    qint64 m_toStore = 0;
    // ... and the digests of their lines and of all they store, by their id (in id order once
    // the verification ends): the import's reading of the same bytes takes them from here
    // instead of working them out again.
    struct CheckedDigests
    {
        qint64 id = 0;
        std::array<char, 16> lines{}, content{};
    };
    std::vector<CheckedDigests> m_checkedDigests;
    // Lets them go, their room with them.
    void dropCheckedDigests() { std::vector<CheckedDigests>().swap(m_checkedDigests); }
    // The site of the file the reading of the export's layout reads, once its head is read.
    std::optional<QString> m_scanSite;
    // The file marked imported, as the verification on a receiving set wrote it beside its
    // reading (not committed); none when it did not.
    std::unique_ptr<QSaveFile> m_copy;
    // The layout the verification found the file in: how the import reads it.
    enum class Layout { Unknown, Export, Other };
    Layout m_layout = Layout::Unknown;
    int m_chunkDocuments = DefaultChunkDocuments;
    std::function<void(int)> m_afterChunk;
    std::function<void(int)> m_afterDocument;
    std::function<void(const Progress &)> m_progress;
    // Called by the reading thread between pieces of the file while a reading tells its
    // progress (empty: it does not); the storing reading tells the documents stored instead.
    std::function<void()> m_readTick;
    bool m_tellsReading = true;
    // Set while the reading runs on a thread of its own (DocumentPipe): runs what the reading
    // tells on the thread that called, in its turn.
    std::function<void(const std::function<void()> &)> m_readingLoader;
    std::function<void(std::function<void()>)> m_readingTeller;  // the same, not waiting
};

} // namespace pos
