#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace db {
class Connection;
}

namespace documents {

// A posted document offered to copy lines from.
struct EarlierDocumentRow
{
    qint64 id = 0;
    QDate rq;
    QString djbh;
    QString zy;
    double je = 0;
    double ye = 0;
    int djlx = 0;
    QString ckmc;  // warehouse name
    QString dwmc;  // partner name
};

// The documents of type `djlx` dated from `start` to `end` (both included), in id order.
// With a partner: that partner's documents that are neither reversed nor reversals (a return
// takes its lines from them). Without one: every partner's, reversed documents and reversals
// included (a copy as a pattern). Documents whose warehouse or partner has no master row
// are not offered.
QVector<EarlierDocumentRow> listEarlierDocuments(db::Connection &conn, int djlx,
                                                 const QString &partner, const QDate &start,
                                                 const QDate &end);

// An order offered for delivery.
struct OpenOrderRow
{
    qint64 id = 0;
    QDate rq;
    QString djbh;
    QString zy;
    double je = 0;
    QDate jhrq;     // delivery date
    QString ygmc;   // handler's name
};

// The orders of `orderType` (1 purchase, 2 sales) of `partner` that are neither complete
// nor stopped, partly delivered ones included, in id order.
QVector<OpenOrderRow> listOpenOrders(db::Connection &conn, int orderType,
                                     const QString &partner);

} // namespace documents
