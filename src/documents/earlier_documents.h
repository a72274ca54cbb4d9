#pragma once

#include "documents/document_model.h"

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
    // Over the order's lines: the quantity ordered, the quantity delivered so far, and the
    // quantity still open (per line ordered less delivered, never below 0).
    double ordered = 0;
    double delivered = 0;
    double open = 0;
};

// The orders of `orderType` (1 purchase, 2 sales) of `partner` that are neither complete
// nor stopped, partly delivered ones included, in id order.
QVector<OpenOrderRow> listOpenOrders(db::Connection &conn, int orderType,
                                     const QString &partner);

// Our text when an order already on the document is pulled again: its lines would be
// delivered twice.
inline const QString OrderPulledTwiceMessage =
    QStringLiteral("这张订单已经引入本单据，不能再次引入。  ");

// Whether a line of `lines` was pulled from order `orderId`.
bool orderOnDocument(const QVector<DocumentLine> &lines, qint64 orderId);

// The lines of order `orderId` (of `orderType`) still to deliver, as a receipt or sale
// takes them: goods, batch, price, discount and tax rate of the order line, its open
// quantity (ordered less delivered, never below 0) as quantity, the order line in `yyid`
// and `yyhh` and the order number `orderNo` as note. Lines with nothing open are left out.
QVector<DocumentLine> openOrderLines(db::Connection &conn, int orderType, qint64 orderId,
                                     const QString &orderNo);

} // namespace documents
