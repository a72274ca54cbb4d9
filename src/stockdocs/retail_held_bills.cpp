/*
 * Stores, lists, loads and deletes held retail bills in their own header and line tables, stamping
 * each stored header with the retail sale type 7. Holding and deleting each run in a write
 * transaction. deleteHeldBillRows is the shared deletion step, and it can also run inside a
 * caller's transaction.
 */
#include "stockdocs/retail_held_bills.h"

#include "core/bill_numbering.h"
#include "db/connection.h"
#include "documents/document_store.h"

#include <QSqlQuery>

namespace stockdocs {

namespace {

const QString HeldHeaders = QStringLiteral("prindxcg");
const QString HeldLines = QStringLiteral("lsdcg");
constexpr int RetailSale = 7;

} // namespace

qint64 holdRetailBill(db::Connection &conn, const documents::Document &sale, qint64 replacing)
{
    QVector<documents::DocumentLine> lines;
    for (const documents::DocumentLine &line : sale.lines) {
        if (!line.isBlank())
            lines << line;
    }
    for (int i = 0; i < lines.size(); ++i)
        lines[i].hh = i + 1;
    qint64 id = 0;
    db::runInWriteTransaction(conn, [&]() -> bool {
        // The new id is taken inside the same transaction that inserts the bill and deletes the
        // one it replaces.
        id = core::NextHeldBillId(conn);
        if (replacing > 0)
            deleteHeldBillRows(conn, replacing);
        documents::DocumentHeader h = sale.header;
        h.id = id;
        // djlx is forced to 7, the value that heldRetailBills and deleteHeldBillRows filter on,
        // whatever the sale header carried.
        h.djlx = RetailSale;
        documents::insertHeader(conn, h, HeldHeaders);
        documents::insertLines(conn, HeldLines, id, lines);
        return true;
    });
    return id;
}

QVector<HeldBillRow> heldRetailBills(db::Connection &conn, const QString &zdr)
{
    // Every held bill of the operator is listed, whatever became of its partner, so that
    // none can be left unreachable.
    db::Rows q = conn.exec(
        QStringLiteral("SELECT a.id, a.rq, a.djbh, b.dwmc, a.zy FROM prindxcg a "
                       "LEFT JOIN wldwbm b ON b.dwbm = a.dwbm "
                       "WHERE a.djlx = ? AND a.zdr = ? ORDER BY a.id"),
        {RetailSale, zdr});
    QVector<HeldBillRow> rows;
    while (q.next()) {
        HeldBillRow r;
        r.id = q.value(0).toLongLong();
        r.rq = q.value(1).toDate();
        r.djbh = q.value(2).toString();
        r.dwmc = q.value(3).toString();
        r.zy = q.value(4).toString();
        rows << r;
    }
    return rows;
}

std::optional<documents::Document> loadHeldRetailBill(db::Connection &conn, qint64 id)
{
    return documents::loadDocument(conn, id, HeldLines, HeldHeaders);
}

bool deleteHeldRetailBill(db::Connection &conn, qint64 id)
{
    bool deleted = false;
    // The lambda returns true whether or not a row was found, so an absent bill commits an empty
    // transaction and reports false.
    db::runInWriteTransaction(conn, [&]() -> bool {
        deleted = deleteHeldBillRows(conn, id);
        return true;
    });
    return deleted;
}

bool deleteHeldBillRows(db::Connection &conn, qint64 id)
{
    // The header delete filters by type as well as id, but the line delete filters by id alone;
    // only the header count decides the result.
    const int headers = conn.execute(
        QStringLiteral("DELETE FROM prindxcg WHERE id = ? AND djlx = ?"), {id, RetailSale});
    conn.execute(QStringLiteral("DELETE FROM lsdcg WHERE id = ?"), {id});
    return headers > 0;
}

} // namespace stockdocs
