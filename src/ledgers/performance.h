#pragma once

#include "ledgers/balance_sides.h"
#include "ledgers/grouped_read.h"
#include "ledgers/period.h"
#include "ledgers/statistics_table.h"

#include <QDate>
#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// Who the business and collection figures are totalled for: each active partner, or each
// employee still employed plus "其它" for documents that record no handler.
enum class PerformanceBy { Partner, Handler };

// The measures of the business statistics, in their column order.
struct PerformanceMeasures
{
    int zkje = -1;  // 销售金额: sales at the discounted amount (consignment at je), less returns
    int cbje = -1;  // 成本金额
    int ml = -1;    // 毛利 = zkje - cbje
    int sr = -1;    // 其它收入
    int fy = -1;    // 费用
    int lr = -1;    // 利润 = ml + sr - fy
    int hkje = -1;  // 回款金额: money received less money refunded
    std::vector<int> all() const { return {zkje, cbje, ml, sr, fy, lr, hkje}; }
};

// One row per partner (bm, mc) or per employee and "其它", with the measures above over the
// documents dated in `period`. Sales, returns, retail and consignment settlements are read
// from their lines, grouped by the header's partner or handler; the money and the partner
// adjustments (and, per handler, expenses 21 and other income 22) from the headers in one
// grouped read. Reversed documents and their reversals both count (they cancel).
struct PerformanceTable
{
    StatisticsTable table{{QStringLiteral("bm"), QStringLiteral("mc")}};
    PerformanceMeasures m;
};
// The lines are summed in the logic (see the source for why); `strategy` chooses otherwise.
PerformanceTable readPerformance(db::Connection &conn, PerformanceBy by, const Period &period);
PerformanceTable readPerformance(db::Connection &conn, PerformanceBy by, const Period &period,
                                 GroupStrategy strategy);

// The sign the money (sfje) of a document takes in a collection or payment detail: refunds
// (2 purchase return, 5 sales return, 8 retail return) give money back.
int collectionSign(int djlx);

// Whose money documents a detail lists.
enum class CollectionPerson {
    Partner,            // the partner (dwbm): collections 4 to 8 and 29
    Handler,            // the handler (jsr; "其它": none recorded): collections 4 to 8 and 29
    SalesOperator,      // the maker (zdr): 4 to 6 and 29
    RetailOperator,     // the maker: 7 and 8
    PurchaseOperator,   // the maker: 1 to 3
};

struct CollectionRow
{
    qint64 id = 0;
    int djlx = 0;
    bool hcbz = false;
    QDate rq;
    QString djbh;
    QString zy;
    double je = 0;     // the money with its sign (collectionSign x sfje)
    double sfje = 0;
    QString dwmc;      // empty when the document names no (known) partner
    QString mc;        // the account's name; empty when none
};

// The money documents (sfje not 0) of `who` dated in `period`, in id order. Names are joined
// so that no document is dropped for a missing partner or account; an operator name is
// matched without regard to case.
std::vector<CollectionRow> readCollections(db::Connection &conn, CollectionPerson person,
                                           const QString &who, const Period &period);

// The net receivable the documents of a period created, per employee still employed and
// "其它" (no handler): by the receivable side of the partner ledger (types 1 to 6, 24 to 27
// and 29), in one read grouped by type and handler.
struct ReceivableTable
{
    StatisticsTable table{{QStringLiteral("ygbm"), QStringLiteral("ygmc")}};
    int je = -1;
};
ReceivableTable readReceivableCreated(db::Connection &conn, const Period &period);

struct ReceivableRow
{
    qint64 id = 0;
    int djlx = 0;
    bool hcbz = false;
    QDate rq;
    QString djbh;
    QString zy;
    double je = 0;
    double sfje = 0;
    double zjje = 0;   // 增加金额
    double jsje = 0;   // 减少金额
    QString dwmc;
};
// The documents behind one employee's figure ("其它": no handler), in id order, without
// those settled in full when made; their 增加 less 减少 is the employee's figure.
std::vector<ReceivableRow> readReceivableDetail(db::Connection &conn, const QString &handler,
                                                const Period &period);

// The daily receipts and payments: one row per operator (czyxx, by id), one measure per
// account ("b" + code, in code order) and 合计 (hj); the money of the kind's documents
// made by each operator. An account code without a master row (blank or unknown) gets a
// column titled by its code, so the columns always add up to 合计.
struct DailyReport
{
    StatisticsTable table{{QStringLiteral("name")}};
    RunTimeColumns accounts;
    int hj = -1;
    int blankAccount = -1;  // the column "b_" of money booked on no account; -1 when none
};
DailyReport readDailyReport(db::Connection &conn, DailyReportKind kind, const Period &period);

} // namespace ledgers
