#pragma once

#include "ledgers/period.h"

#include <QDate>
#include <QList>
#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// The partner documents whose receivable the dealings analysis and the ageing take back or
// age: the trade documents, payments and receipts, partner adjustments and consignment
// settlements (1 to 6, 24 to 27, 29). Retail documents move no partner balance.
bool movesReceivable(int djlx);

// What a document does to its partner's receivable less payable (qmys - qmyf): the one
// table the postings keep the balances by. Retail documents give 0.
double receivableMovement(int djlx, double je, double sfje);

// ---------------------------------------------------------------------------------------
// Overdue receivables: the sales (4), not reversed, with an amount still open whose
// collection date lies before the business date.
struct OverdueSale
{
    qint64 id = 0;
    QDate rq;
    int djlx = 4;
    QString djbh;
    QString dwbm;
    QString dwmc;
    double je = 0;
    double ysje = 0;  // received: je - ye
    double ye = 0;    // still open
    QDate skrq;
};
std::vector<OverdueSale> readOverdueSales(db::Connection &conn, const QDate &businessDate);

// ---------------------------------------------------------------------------------------
// The dealings analysis: per active partner the period's sales less returns, the money
// received in it, and the receivable or payable at the end of the period (today's
// balances rolled back by every document dated after the end).
struct PartnerDealings
{
    QString dwbm;
    QString dwmc;
    double qmys = 0;   // today's running receivable
    double qmyf = 0;   // and payable
    double xsje = 0;   // 销售金额
    double hkje = 0;   // 回款金额
    double ysk = 0;    // 应收款 at the end (0 when the partner is owed money)
    double yfk = 0;    // 应付款 at the end (0 when the partner owes money)
    double ysksx = 0;  // credit limit
    bool overLimit = false;
};
// Whether a receivable exceeds a credit limit; a limit of 0 or less never flags. Both are
// compared in cents.
bool overCreditLimit(double receivable, double limit);
std::vector<PartnerDealings> readPartnerDealings(db::Connection &conn, const Period &period);

// ---------------------------------------------------------------------------------------
// The document settlement query and the sales invoicing query: one list of the period's
// documents of a few types with their partners' names, filtered in the client.
enum class DocumentQueryKind { Settlement, Invoicing };

struct QueryDocument
{
    qint64 id = 0;
    QDate rq;
    int djlx = 0;
    QString djbh;
    bool hcbz = false;
    QString dwbm;
    QString dwmc;   // empty when the document has no partner (retail)
    double je = 0;
    double ye = 0;    // not settled yet
    double kpje = 0;  // invoiced
    double wkpje = 0; // not invoiced yet: je - kpje in cents
    QString zy;
    QString jsr;
    QString ygmc;   // the handler's name
};

// The types each query lists, in the order of its 单据类型 drop-down.
const QList<int> &documentQueryTypes(DocumentQueryKind kind);
std::vector<QueryDocument> readQueryDocuments(db::Connection &conn, DocumentQueryKind kind,
                                              const Period &period);

// The client filter of the two queries, from their drop-downs and partner chooser.
struct DocumentQueryFilter
{
    int type = 0;            // 0: every type, else the djlx
    QString partner;         // empty: every partner
    enum class Open { All, Open, Closed };
    Open open = Open::All;   // settlement: ye <> 0 / ye = 0; invoicing: wkpje <> 0 / = 0
    enum class Reversal { All, NotReversed, Reversed };
    Reversal reversal = Reversal::All;

    bool matches(DocumentQueryKind kind, const QueryDocument &d) const;
};

} // namespace ledgers
