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

} // namespace documents
