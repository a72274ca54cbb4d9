#pragma once

#include "db/sqlite_values.h"
#include "documents/document_model.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {
class Connection;
}

namespace documents {

class GroupedInserts;

// Reading and writing document rows: the header in `prindx`, the lines in the type's line
// table. Only the columns the table has are written; a column of `extra` that the table
// lacks is ignored, one that is null leaves the column's default.
//
// Numbers are rounded to their column (amounts 2, four-place decimals 4, quantities and
// prices 6 decimals) before they are bound.

// A value that cannot be stored: not finite, or too large for its column.
class BadValueError : public std::runtime_error
{
public:
    explicit BadValueError(const QString &column)
        : std::runtime_error(column.toStdString()), m_column(column)
    {}
    QString column() const { return m_column; }

private:
    QString m_column;
};

// The header of document `id` and its lines from `lineTable` (none when the table name is
// empty), ordered by line number; nothing when there is no such header. Orders and held
// retail bills keep their headers in tables of their own (`headerTable` "prindxdd",
// "prindxcg").
std::optional<Document> loadDocument(db::Connection &conn, qint64 id, const QString &lineTable,
                                     const QString &headerTable = QStringLiteral("prindx"));

// The two halves of loadDocument: the header (nothing when there is none) and the lines.
std::optional<DocumentHeader> loadHeader(db::Connection &conn, qint64 id,
                                        const QString &headerTable = QStringLiteral("prindx"));
QVector<DocumentLine> loadLines(db::Connection &conn, qint64 id, const QString &lineTable);
// The lines of `doc` (its header read) with the goods they name in its goods cache, read
// together in one statement. False when a line names a code that no goods has (fillGoodsCache
// then looks it up as a save does); true when every named goods is in the cache.
bool loadLinesWithGoods(db::Connection &conn, Document &doc, const QString &lineTable);

// The header's type, nothing when there is no document `id`.
std::optional<int> documentType(db::Connection &conn, qint64 id);

// The id of the header of type `type` in `table` ("prindx" or "prindxdd") right before or
// after `id`; nothing at either end.
std::optional<qint64> neighbourId(db::Connection &conn, const char *table, int type, qint64 id,
                                  bool after);

// Whether document `id` was stored by a till's data-file import or upload: a copy that
// posted nothing here, so nothing may post against it (reversal, resettlement, a change
// of its header or lines).
bool importedFromTill(db::Connection &conn, qint64 id);

// Where a document came from, as the query list and the document window show it: the
// sending site and the number it had there ("MD01 XS-2026-12-01-1"), empty for the set's
// own documents.
QString originText(const QString &site, const QString &number);
QString documentOrigin(db::Connection &conn, qint64 id);

// Inserts the header row. Empty department, handler, account and second-warehouse codes
// are stored as null. Throws BadValueError before writing anything when a number cannot be
// stored.
void insertHeader(db::Connection &conn, const DocumentHeader &header,
                  const QString &headerTable = QStringLiteral("prindx"));
// Inserts the lines under the header id (which every line takes), with their hh.
void insertLines(db::Connection &conn, const QString &lineTable, qint64 id,
                 const QVector<DocumentLine> &lines);

class PreparedRows;

// A document received whole from another site (a till's data file or upload): its header
// row (`prindx`) and line rows (`lineTable`, none when empty) as the sending site stored
// them, each row the values of its columns in the order of `headerColumns`/`lineColumns`.
struct ReceivedDocument
{
    QStringList headerColumns;
    QVariantList header;
    QString lineTable;
    QStringList lineColumns;
    QVector<QVariantList> lines;
    // For a red reversal: the identity of the set life that first made the document it
    // reverses, where the sender said (a till restored from a backup reverses under its new
    // life what it made in the one before); empty where it did not.
    QString originalSet = {};
    // Its rows made ready for SQLite ahead of the storing (PreparedRows::make), where they
    // were; the storing makes them itself otherwise, and where the document's rows are no
    // longer those they were made from.
    std::shared_ptr<const PreparedRows> prepared = {};
};

// A received document's rows made ready ahead for SQLite, as insertReceivedDocument makes
// them there: the columns each row gives a value, and those values as SQLite binds them, the
// id and number here left to the storing. A receiving of a till's history makes them on the
// thread that reads the documents, while the one that stores is busy with those before.
// They hold the rows they were made from, so that a change to the document's rows since
// (a code spelled as the set spells it) shows: those rows are then no longer the same.
class PreparedRows
{
public:
    // `doc`'s rows made ready; null where one of its values takes the storing's own way (a
    // value it refuses, a kind of value it converts only there): the storing then makes
    // them, and refuses what it refuses, as it would.
    static std::shared_ptr<const PreparedRows> make(const ReceivedDocument &doc);
    // Writes `doc`'s rows under id `id` and number `djbh` as insertReceivedDocument does on
    // SQLite, where these are its rows as they are now (of the same columns and tables);
    // false, with nothing written, where they are not or the set is on a server.
    bool store(db::Connection &conn, const ReceivedDocument &doc, qint64 id,
               const QString &djbh) const;

private:
    struct Row
    {
        std::vector<int> columns;
        qsizetype from = 0;  // its first value among m_values
    };
    QVariantList m_header;
    QVector<QVariantList> m_lines;
    QString m_lineTable;
    std::vector<int> m_headerPlaces, m_linePlaces;
    std::vector<Row> m_rows;  // the header's, then each line's
    db::SqliteValues m_values;
};

// Writes a received document under id `id` and number `djbh` (header and lines take the
// id), every value as its column stores it; throws BadValueError before writing anything
// when one cannot be stored. Only through storeReceived (received_documents.h).
// With `grouped`, the rows are held there to go with the other documents' rows.
void insertReceivedDocument(db::Connection &conn, const ReceivedDocument &doc, qint64 id,
                            const QString &djbh, GroupedInserts *grouped = nullptr);

// Flags document `id` reversed (hcbz), as its red reversal does; false when it was flagged
// already or is not there.
bool markReversed(db::Connection &conn, qint64 id);

// Throws BadValueError when a number of the header or of a line is not finite or is too
// large for any column.
void requireStorableNumbers(const Document &doc);

// Fills the goods cache with the describing columns of every goods code of the lines that
// it does not hold yet, in one statement.
void fillGoodsCache(db::Connection &conn, Document &doc);

} // namespace documents
