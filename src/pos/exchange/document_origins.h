#pragma once

#include "db/set_identity.h"
#include "pos/exchange/transfer_documents.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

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

// The identities of the set's lives, its first made if it has none yet.
db::SetIdentities ownIdentities(db::Connection &conn);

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
    // The same for documents whose first origins (firstOriginOf, of this inserter's site)
    // are `origins`, in their order.
    void readAhead(const QVector<documents::DocumentOrigin> &origins);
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

// What an import or upload renumbered, for the person who started it; empty for nothing.
QString renumberedMessage(const QStringList &renumbered);
// What an import or upload did that a person should look at (documents under an origin the
// set held for another document, reversals without their original, documents passed over
// as naming this set falsely, sites under another set); empty for nothing.
QString attentionMessage(const OriginImport &result);

} // namespace pos
