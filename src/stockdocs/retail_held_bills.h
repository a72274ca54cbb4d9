#pragma once

#include "documents/document_model.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

namespace db {
class Connection;
}

namespace stockdocs {

// Retail sales put on hold at the sale desk: the header in `prindxcg`, the lines with goods
// in `lsdcg`. A held bill moves no stock, cash or card; it stays stored until the sale
// resumed from it is saved (RetailPolicy deletes it in the saving transaction), it is held
// again, or it is deleted in the picker.

// One row of the held-bill picker.
struct HeldBillRow
{
    qint64 id = 0;
    QDate rq;
    QString djbh;
    QString zy;
    QString dwmc;  // the partner's name; empty when the partner is gone
};

// Holds `sale` (its header as it stands and its lines with goods, numbered 1..n) under the
// next held id and returns that id. `replacing` (> 0) is the held bill the sale was resumed
// from: it is deleted in the same transaction, so the sale is held once. Throws
// db::DbError when the database fails; nothing is then stored or deleted.
qint64 holdRetailBill(db::Connection &conn, const documents::Document &sale,
                      qint64 replacing = 0);

// The retail bills held by operator `zdr`, oldest first.
QVector<HeldBillRow> heldRetailBills(db::Connection &conn, const QString &zdr);

// Held bill `id` with its lines by line number; nothing when it is gone.
std::optional<documents::Document> loadHeldRetailBill(db::Connection &conn, qint64 id);

// Deletes held bill `id` in a transaction of its own; false when it was gone already.
// Throws db::DbError when the database fails (nothing is then deleted).
bool deleteHeldRetailBill(db::Connection &conn, qint64 id);

// Deletes held bill `id` inside the caller's transaction; false when it was not there.
bool deleteHeldBillRows(db::Connection &conn, qint64 id);

} // namespace stockdocs
