#pragma once

#include "documents/document_store.h"

#include "core/bill_numbering.h"
#include "db/dialect.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace db {
class Connection;
struct ColumnDef;
}

namespace documents {

class GroupedInserts;

// Documents received whole from other sets (a till's data file or upload, or a set that
// passes on what it received) are copies of what the set that made them posted: they are
// stored, never posted here. They are stored like every save: in a saving transaction that
// takes the header-table lock first, under an id and a number taken behind that lock,
// through the document layer's own writers.
//
// Each keeps its first origin: the set where it was made (its identity, which no other set
// shares and which a reset or restore makes anew, and its site), its id and its number
// there. Whoever passes it on passes that origin with it, and every set recognises it by
// that origin, so that a document travelling any chain of sets is stored once in each. A
// known origin arriving with a different number or with any other value the import stores
// (a forged file, two tills of one site code) is another document, stored beside the first
// and reported, never passed over.
// Table djly holds, per document received (ztid the set, zdbh the site, yid its id there,
// ydjbh its number there, mxzy the digest of its lines, nrzy the digest of all it stores),
// the id it is kept under here. Origins recorded before sets had identities name none (''),
// and are recognised by their site; those recorded before lines were compared keep no digest
// (''), and are recognised by their header; those recorded before whole documents were
// compared keep no nrzy (''), and are recognised by what they kept. Its row (zdbh '', yid 0) holds the highest prindx id when the table was
// added to an existing set: documents up to it came in before origins were recorded, and
// mark nothing.
struct DocumentOrigin
{
    QString site;    // '' for a till that had no site number
    qint64 id = 0;   // positive
    QString number;  // empty where it was not recorded
    QString set;     // the identity of the set it was made in; empty where not said
};

// What two documents under one origin would not share: they are one document only where
// these agree with the copy the set holds.
struct OriginFacts
{
    int djlx = 0;
    QDate rq;
    QString dwbm;
    double je = 0;
    QString lines;    // LinesDigest of its lines; empty where not known
    QString content;  // contentDigestOf the document; empty where not known
};

struct ReceivedDocument;
// What a received document stores, as 32 hexadecimal digits: every value of its header and
// its lines but its id and number here and what its later life changes where it was made
// (reversed, sent, settled, invoiced, reconciled), whatever the order of its lines. Texts
// count without case and surrounding blanks, numbers to the decimals their column keeps.
QString contentDigestOf(const ReceivedDocument &doc);

// The same digest worked out value by value, for a reader that takes each value from a
// file's bytes without a document's values made: each value in the form the digest takes it
// (appendContentValue, or for the same value read otherwise the functions below, which give
// the same bytes), after its column's name in small letters. Used again from document to
// document, its room kept.
class ContentDigest
{
public:
    void clear();
    // The values after this belong to a line of the document, each line begun so; those
    // before it to the header.
    void beginLine();
    void add(QByteArrayView name, QByteArrayView canonical);
    // What add() takes in for `name` and `canonical`, appended to `entry`: a reader that
    // meets the same value again and again (a till's empty columns, its clerk, its goods)
    // keeps it and adds it whole (addEntry), the same bytes taken in.
    static void appendEntry(std::string &entry, QByteArrayView name, QByteArrayView canonical);
    void addEntry(QByteArrayView entry);
    // The digest, the lines being of table `lineTable` (in small letters), as 16 bytes;
    // result() writes them in hexadecimal.
    std::array<char, 16> bytes(QByteArrayView lineTable) const;
    QString result(QByteArrayView lineTable) const;

private:
    std::string m_header, m_lines;
    std::vector<std::pair<qsizetype, qsizetype>> m_spans;  // each line in m_lines
    bool m_inLine = false;
};
// Whether contentDigestOf leaves column `column` of table `table` out.
bool leftOutOfContent(const QString &table, const QString &column);
// `value` of `column` (nullptr: a text) as the digest takes it, appended to `out`.
void appendContentValue(std::string &out, const db::ColumnDef *column, const QVariant &value);
// The same for a number of a column of kind `kind`, a whole number or flag, and a text of
// ASCII characters given as its bytes.
void appendContentNumber(std::string &out, db::ColumnKind kind, double value);
void appendContentWhole(std::string &out, qint64 value);
void appendContentAscii(std::string &out, QByteArrayView text);

// What a document's lines hold, as 32 hexadecimal digits: the goods, quantity, price and
// amount of each line, whatever the order of the lines. Two copies of one document give the
// same digest wherever they are kept; a document of other goods, quantities, prices or
// amounts does not. Codes count without case and surrounding blanks, numbers to the
// decimals they are kept to.
class LinesDigest
{
public:
    void add(const QString &spbm, double sl, double dj, double je);
    // The same for a code already trimmed and case-folded, in UTF-8: what a reader of bytes
    // gives without a string made per value.
    void addFolded(QByteArrayView spbm, double sl, double dj, double je);
    // The digest as 16 bytes; result() writes them in hexadecimal.
    std::array<char, 16> bytes() const;
    QString result() const;
    // Empty again, its room kept for the next document's lines.
    void clear();

private:
    // The lines one after the other, each where its bounds say.
    std::string m_text;
    std::vector<std::pair<qsizetype, qsizetype>> m_lines;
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
// `readsAhead` (if any) gives the statements the body reads first, in order, to be read with
// the round trip that takes the lock (db::Connection::readAhead): the body asks them as it
// would, without a round trip each.
bool runReceiving(db::Connection &conn, const std::function<bool()> &body,
                  const std::function<std::vector<db::PipelinedStatement>()> &readsAhead = {});

// How the set holds the document of first origin `origin` with the facts `facts`.
struct HeldOrigin
{
    qint64 id = 0;               // the id the copy is kept under here; 0 when not held
    qint64 otherId = 0;          // not held, but another document holds the origin here:
    QString otherNumber;         // its id and number here
};
// The one recognition of a received document: the origin recorded for the set it names
// (or, for origins recorded before sets had identities, for its site), whose copy here has
// the same number there, type, date, partner, total and lines (where the digest of its
// lines was kept) and stores the same values (where the digest of them was kept). Another document holds the origin here when it was recorded under it
// but differs, or when it was made at the same site under the same id and number in
// another set (a site whose set was restored or reset, two sites of one code, a forgery).
HeldOrigin heldOrigin(db::Connection &conn, const DocumentOrigin &origin,
                      const OriginFacts &facts);
// Whether a copy recorded under `recorded` (its origin) with `held` (its facts here) is the
// document of `origin` with `facts`: heldOrigin's test, for readers that read ahead.
bool sameDocument(const DocumentOrigin &recorded, const OriginFacts &held,
                  const DocumentOrigin &origin, const OriginFacts &facts);

// What one receiving transaction reads once for the many documents it stores, where each
// would read it again: the origin rows heldOrigin judges by, read ahead for the documents to
// come (one statement per site and per set named), the ids taken one after another from the
// first (the header table is locked for the transaction), and the numbers of each type and
// day (core::FreeBillNumbers). Lives inside one runReceiving run: a run repeated starts a
// new one.
class ReceivingBatch
{
public:
    // `documents`: how many the transaction may store, as far ahead as numbers are asked.
    ReceivingBatch(db::Connection &conn, int documents);
    ~ReceivingBatch();
    void readAhead(const QVector<DocumentOrigin> &origins);
    // The statements readAhead(origins) reads, in order (for runReceiving's readsAhead).
    static std::vector<db::PipelinedStatement> readsAhead(const db::Connection &conn,
                                                          const QVector<DocumentOrigin> &origins);
    // heldOrigin: judged on the rows read ahead, or on the rows the database holds now for
    // an origin not read ahead, or one whose id a document stored since also has.
    HeldOrigin held(const DocumentOrigin &origin, const OriginFacts &facts);
    qint64 nextId();
    core::FreeBillNumbers &numbers() { return m_numbers; }
    // storeReceived stored a document of first origin id `yid`.
    void stored(qint64 yid) { m_storedIds.insert(yid); }
    // On a server, where the batch's documents' rows are held to go as one statement per
    // table; none on SQLite, where a statement per row costs no round trip.
    GroupedInserts *grouped();

    struct OriginRow
    {
        qint64 id = 0;  // kept under here
        QString site, set, number, djbh;
        OriginFacts facts;
    };

private:
    db::Connection &m_conn;
    core::FreeBillNumbers m_numbers;
    qint64 m_nextId = 0;
    QHash<qint64, std::vector<OriginRow>> m_rows;  // by the id where it was made
    QSet<std::pair<QString, QString>> m_sites;     // (site, set) in lower case, read ahead
    QSet<qint64> m_readIds, m_storedIds;
    std::unique_ptr<GroupedInserts> m_grouped;  // made with the first document stored
};

// What storeReceived stored.
struct StoredReceived
{
    qint64 id = 0;
    QString djbh;
    bool originalMissing = false;  // a red reversal whose original the set does not hold
};

// Inside runReceiving: stores `doc` under the set's next id and records its first origin,
// with the digest of its lines.
// A red reversal (hcd set) whose original the set received from the same first site (the
// same type, the same number there, itself no reversal and not reversed yet, made in the
// life that made the original: the one `doc.originalSet` names, else the reversal's own;
// the latest such) is stored under the number its original was given here
// and marks that original reversed, as a reversal saved here does; every other document
// takes the number `number` gives (asked after the id is taken). Nothing is posted and
// nothing added to the movement summary: no balance here moved.
// With `batch`, the id and the day's count are the batch's, who is told what was stored.
// `linesDigest` and `contentDigest`: the LinesDigest of `doc`'s lines and its
// contentDigestOf where the caller worked them out already (recognising the document), else
// worked out here.
StoredReceived storeReceived(db::Connection &conn, const ReceivedDocument &doc,
                             const DocumentOrigin &origin,
                             const std::function<QString()> &number,
                             ReceivingBatch *batch = nullptr,
                             const QString *linesDigest = nullptr,
                             const QString *contentDigest = nullptr);

// Inside runReceiving: notes that documents first made at site `origin.site` came under the
// set `origin.set` (nothing for an origin that names no set). True the first time they come
// under it when the set received documents of that site under another set before: a site
// restored, reset or reinstalled, or two sites given one code.
bool siteUnderAnotherSet(db::Connection &conn, const DocumentOrigin &origin);

} // namespace documents
