#pragma once

#include "documents/received_documents.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace db {
class Connection;
class SetIdentities;
struct ColumnDef;
struct TableDef;
} // namespace db

namespace pos {

// The documents POS sites hand on, through data files and through the sync library:
// sales (type 4, lines in xsd), sales returns (5, xsthd) and the retail desk's bills and
// returns (7 and 8, lsd and lsthd), whose line tables have the columns of xsd. Rows are
// copied as they are; nothing is posted for them.
bool isTransferType(int djlx);
// The same as a condition on prindx's djlx (program text).
QString transferTypesSql(const QString &column = QStringLiteral("djlx"));
QString lineTableOf(int djlx);
const db::TableDef &headerTableDef();
const db::TableDef &lineTableDef();

struct TransferDocument
{
    QVariantList header;          // prindx columns in table order
    QVector<QVariantList> lines;  // line-table columns in table order, hh ascending
    // Where it was first made, for a document the sending set received itself; nothing for
    // the sending set's own.
    std::optional<documents::DocumentOrigin> origin = {};
    // For the sending set's own: its identity, where it said (older files do not).
    QString senderSet = {};
    // For a red reversal: the identity of the set life that first made the document it
    // reverses, as the sending set knows it (a till restored from a backup reverses under
    // its new life what it made in the one before); empty where it does not.
    QString originalSet = {};
    // The LinesDigest of its lines where the reading of a file worked it out already (on
    // its own thread, while the set's thread checks and stores); empty where not. Codes
    // count without their case and blanks in it: the checks that spell them as the set
    // does change nothing of it.
    QString linesDigest = {};
    // The same for the digest of all it stores (contentDigestOf), which the reading of a
    // file in the export's layout works out from its bytes.
    QString contentDigest = {};
    // Its rows made ready for SQLite by the reading of a file, where it had the time
    // (preparedRowsOf): the storing makes them itself otherwise.
    std::shared_ptr<const documents::PreparedRows> preparedRows = {};
    qint64 id() const;
    int djlx() const;
    QString djbh() const;
    // The rows as stored; where the document was first made is compared apart.
    bool operator==(const TransferDocument &o) const
    {
        return header == o.header && lines == o.lines;
    }
};

// Where `d`, sent by site `senderSite`, was first made: its origin when it carries one,
// else the sender itself (its identity, its id and number there). Every set recognises the
// document by this origin.
documents::DocumentOrigin firstOriginOf(const TransferDocument &d, const QString &senderSite);
// What tells `d` from another document under the same origin, the digests of its lines
// and of all it stores among it.
documents::OriginFacts originFactsOf(const TransferDocument &d);
// `d`'s rows made ready for SQLite as OriginInserter stores them (documents::PreparedRows);
// null where the storing makes them itself.
std::shared_ptr<const documents::PreparedRows> preparedRowsOf(const TransferDocument &d);
// The LinesDigest of `d`'s lines, worked out from them.
QString linesDigestOf(const TransferDocument &d);
// The digest of all `d` stores (documents::contentDigestOf), worked out from its values.
QString contentDigestOf(const TransferDocument &d);
// Adds a line to `digest` from the texts of its goods, quantity, price and amount as a file
// carries them (read as columnValue reads them); false when one is no value of its column.
bool addLineTexts(documents::LinesDigest &digest, const QString &spbm, const QString &sl,
                  const QString &dj, const QString &je);

// The documents of the transfer types that `where` (program text over prindx, values
// bound) selects, in id order, with their lines and, for those the set received, their
// first origin; the set's own carry the identity they were made under.
QVector<TransferDocument> readTransferDocuments(db::Connection &conn, const QString &where,
                                                const QVariantList &params = {});

// For the red reversals among the documents `ids` selects (program text: a SELECT of prindx
// ids): their originals in this set (for a reversal the set received, the one it marked
// reversed), in the reversals' id order, the latest first where one number was given
// twice: the reversal's id, its original's id, and the set the
// original was first made in when this set received it (NULL for the set's own).
QString reversalOriginalsSql(const QString &ids);
// The identity of the set life that first made a reversal's original, from such a row:
// empty where it is not known.
QString originalLifeOf(const db::SetIdentities &own, qint64 originalId,
                       const QVariant &receivedSet);

// Puts every sale and sales return that the upload queue `xiaoshouzb` does not hold yet
// into it, not yet uploaded (`UpLoadFlag` 0); returns how many the queue holds unsent.
// Runs its own write transaction.
int queueSalesForUpload(db::Connection &conn);

// Column values as the data files write them: empty for null, numbers in their shortest
// decimal form with '.', dates "yyyy-MM-dd", flags "True"/"False".
QString columnText(const db::ColumnDef &column, const QVariant &value);
// The value `text` stands for in `column`; nothing when it is not of the column's kind or
// does not fit the column (a text longer than its width, a number out of range or not
// finite). An empty text is null, or the column's default where it may not be null.
std::optional<QVariant> columnValue(const db::ColumnDef &column, const QString &text);
// The parts of columnValue a reader of bytes uses without a string or a variant per value:
// a number written plainly (an optional minus, digits, a point with digits after it, at
// most 15 digits), nothing for any other text; and a number as a column of quantities,
// prices or amounts keeps it (rounded to its decimals), nothing when it does not fit.
std::optional<double> plainNumber(QByteArrayView text);
std::optional<double> columnNumber(const db::ColumnDef &column, double value);

// The same for a value of a data file as its bytes [p, end) carry it, in the forms every
// export writes (ASCII, no reference): numbers, dates and flags are read from the bytes,
// without a text made for them. `read` false for a value written otherwise, which
// columnValue then reads from its text.
std::optional<QVariant> plainColumnValue(const db::ColumnDef &column, const char *p,
                                         const char *end, bool *read);

// A value as read from either backend, in the form columnText expects.
QVariant normalizedValue(const db::ColumnDef &column, const QVariant &value);

} // namespace pos
