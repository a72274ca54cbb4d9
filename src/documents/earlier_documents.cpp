/*
 * Queries that offer earlier documents and open orders to copy or deliver from, and that turn an
 * open order's lines into document lines. The two list functions read headers into rows for a
 * picking list. Before pulling an order, orderOnDocument checks whether its lines are already
 * there. openOrderLines then builds the new lines and stamps each with the order's id, line number
 * and number, which is what that check looks for.
 */
#include "documents/earlier_documents.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "documents/order_policies.h"

#include <QSqlQuery>

#include <algorithm>

namespace documents {

QVector<EarlierDocumentRow> listEarlierDocuments(db::Connection &conn, int djlx,
                                                 const QString &partner, const QDate &start,
                                                 const QDate &end)
{
    QString sql = QStringLiteral(
        "SELECT a.id, a.rq, a.djbh, a.zy, a.je, a.ye, a.djlx, b.ckmc, c.dwmc "
        "FROM prindx a JOIN ckbm b ON a.ckbm = b.ckbm JOIN wldwbm c ON a.dwbm = c.dwbm "
        "WHERE a.djlx = ? AND a.rq >= ? AND a.rq <= ?");
    // Parameters follow the placeholders in order; the partner is appended only together with its
    // clause.
    QVariantList params{djlx, start, end};
    if (!partner.isEmpty()) {
        // hcbz = 0 is added only with a partner, so a listing without one keeps reversed documents
        // and reversals.
        sql += QStringLiteral(" AND a.hcbz = 0 AND a.dwbm = ?");
        params << partner;
    }
    sql += QStringLiteral(" ORDER BY a.id");
    QVector<EarlierDocumentRow> rows;
    db::Rows q = conn.exec(sql, params);
    while (q.next()) {
        EarlierDocumentRow r;
        r.id = q.value(0).toLongLong();
        r.rq = q.value(1).toDate();
        r.djbh = q.value(2).toString();
        r.zy = q.value(3).toString();
        r.je = q.value(4).toDouble();
        r.ye = q.value(5).toDouble();
        r.djlx = q.value(6).toInt();
        r.ckmc = q.value(7).toString();
        r.dwmc = q.value(8).toString();
        rows << r;
    }
    return rows;
}

namespace {

QString orderLineTable(int orderType)
{
    // Any type other than PurchaseOrder reads the sales order lines.
    return orderType == PurchaseOrder ? QStringLiteral("jhdd") : QStringLiteral("xsdd");
}

} // namespace

// Each subquery sums the order's lines. The third adds only the positive part of sl - jhsl per
// line, so an over-delivered line counts 0 open. For example, lines (10 ordered, 4 delivered) and
// (5, 7) give open 6, not 4. The LEFT JOIN keeps orders whose handler has no row.
QVector<OpenOrderRow> listOpenOrders(db::Connection &conn, int orderType,
                                     const QString &partner)
{
    // The table name is one of two constants, never outside text.
    db::Rows q = conn.exec(
        QStringLiteral("SELECT a.id, a.rq, a.djbh, a.zy, a.je, a.jhrq, b.ygmc, "
                       "(SELECT SUM(l.sl) FROM %1 l WHERE l.id = a.id), "
                       "(SELECT SUM(l.jhsl) FROM %1 l WHERE l.id = a.id), "
                       "(SELECT SUM(CASE WHEN l.sl > l.jhsl THEN l.sl - l.jhsl ELSE 0 END) "
                       "FROM %1 l WHERE l.id = a.id) "
                       "FROM prindxdd a LEFT JOIN ygbm b ON a.jsr = b.ygbm "
                       "WHERE a.wcbz = 0 AND a.djlx = ? AND a.dwbm = ? ORDER BY a.id")
            .arg(orderLineTable(orderType)),
        {orderType, partner});
    QVector<OpenOrderRow> rows;
    while (q.next()) {
        OpenOrderRow r;
        r.id = q.value(0).toLongLong();
        r.rq = q.value(1).toDate();
        r.djbh = q.value(2).toString();
        r.zy = q.value(3).toString();
        r.je = q.value(4).toDouble();
        r.jhrq = q.value(5).toDate();
        r.ygmc = q.value(6).toString();
        // An order with no lines sums to NULL, read as 0; rounding drops floating residue from the
        // sums.
        r.ordered = core::roundQuantity(q.value(7).toDouble());
        r.delivered = core::roundQuantity(q.value(8).toDouble());
        r.open = core::roundQuantity(q.value(9).toDouble());
        rows << r;
    }
    return rows;
}

bool orderOnDocument(const QVector<DocumentLine> &lines, qint64 orderId)
{
    // A non-positive orderId is never reported, and blank lines are ignored whatever their yyid.
    return orderId > 0 && std::any_of(lines.cbegin(), lines.cend(), [orderId](const DocumentLine &l) {
               return !l.isBlank() && l.yyid == orderId;
           });
}

QVector<DocumentLine> openOrderLines(db::Connection &conn, int orderType, qint64 orderId,
                                     const QString &orderNo)
{
    db::Rows q = conn.exec(
        QStringLiteral("SELECT hh, spbm, sl, jhsl, dj, ph, scrq, zk, sll FROM %1 WHERE id = ? "
                       "ORDER BY hh")
            .arg(orderLineTable(orderType)),
        {orderId});
    QVector<DocumentLine> lines;
    while (q.next()) {
        // Rounded before the test so residue from the subtraction cannot keep a delivered line.
        // For example, sl 10 and jhsl 10 give 0, and sl 10 and jhsl 12 give -2; both lines are
        // skipped.
        const double open = core::roundQuantity(q.value(2).toDouble() - q.value(3).toDouble());
        if (open <= 0)
            continue;
        DocumentLine line;
        // yyhh and yyid point back to the order line; yyid is what orderOnDocument looks for.
        line.yyhh = q.value(0).toInt();
        line.spbm = q.value(1).toString();
        line.sl = open;
        line.dj = q.value(4).toDouble();
        line.ph = q.value(5).toString();
        line.scrq = q.value(6).toDate();
        line.zk = q.value(7).toDouble();
        line.sll = q.value(8).toDouble();
        line.yyid = orderId;
        line.bz = orderNo;
        lines << line;
    }
    return lines;
}

} // namespace documents
