#pragma once

#include "db/connection.h"
#include "pos/exchange/transfer_documents.h"

#include <ostream>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace postest {

// Writes a sale (djlx 4), sales return (5) or retail bill or return (7, 8) with `lines`
// goods lines straight into the tables, as a till or the retail desk would have saved it;
// amounts 10.5 per line.
void insertSale(db::Connection &conn, qint64 id, int djlx = 4, int lines = 2,
                const QString &zy = QStringLiteral("零售"));

// A sale of the set's own (one line), numbered as a save numbers it, dated 2026-12-01.
void localSale(db::Connection &conn, const QString &zy);

// The partner, warehouse, handler, account and goods (G1 to G3) that insertSale's documents
// name, for a set that receives them.
void insertMasters(db::Connection &conn);

int rowCount(db::Connection &conn, const QString &table);

// Gives a set of one life so far the identity `identity` (32 hexadecimal digits) for every
// document it holds and makes, as though it had been made with it: two sets given one are
// one set's copies.
void setIdentity(db::Connection &conn, const QString &identity);

// Numbers as the set's numbering needs them: unique per type and day among the documents
// that are no red reversals, the day's counter equal to their count, and the next number
// the numbering gives free. Empty when sound, else what is wrong.
QStringList numberFaults(db::Connection &conn);

// Signs bytes laid out with a Hase line of their own again: the code of the bytes without
// that line, as a writer that knows the key would.
QByteArray resignedBytes(QByteArray bytes);

// The documents with every empty text as NULL: a data file writes both as nothing.
QVector<pos::TransferDocument> emptyTextsAsNull(QVector<pos::TransferDocument> docs);

} // namespace postest

namespace pos {
// Shows a document's values when a comparison fails.
void PrintTo(const TransferDocument &doc, std::ostream *os);
} // namespace pos
