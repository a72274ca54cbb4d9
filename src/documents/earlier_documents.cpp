#include "documents/earlier_documents.h"

#include "db/connection.h"

#include <QSqlQuery>

namespace documents {

QVector<EarlierDocumentRow> listEarlierDocuments(db::Connection &conn, int djlx,
                                                 const QString &partner, const QDate &start,
                                                 const QDate &end)
{
    QString sql = QStringLiteral(
        "SELECT a.id, a.rq, a.djbh, a.zy, a.je, a.ye, a.djlx, b.ckmc, c.dwmc "
        "FROM prindx a JOIN ckbm b ON a.ckbm = b.ckbm JOIN wldwbm c ON a.dwbm = c.dwbm "
        "WHERE a.djlx = ? AND a.rq >= ? AND a.rq <= ?");
    QVariantList params{djlx, start, end};
    if (!partner.isEmpty()) {
        sql += QStringLiteral(" AND a.hcbz = 0 AND a.dwbm = ?");
        params << partner;
    }
    sql += QStringLiteral(" ORDER BY a.id");
    QVector<EarlierDocumentRow> rows;
    QSqlQuery q = conn.exec(sql, params);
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

QVector<OpenOrderRow> listOpenOrders(db::Connection &conn, int orderType,
                                     const QString &partner)
{
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT a.id, a.rq, a.djbh, a.zy, a.je, a.jhrq, b.ygmc "
                       "FROM prindxdd a LEFT JOIN ygbm b ON a.jsr = b.ygbm "
                       "WHERE a.wcbz = 0 AND a.djlx = ? AND a.dwbm = ? ORDER BY a.id"),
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
        rows << r;
    }
    return rows;
}

} // namespace documents
