#pragma once

#include "ledgers/backward_balance.h"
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

// Every active partner with what its consignment ledger (wtdxtz) holds now: the unsettled
// consignment amount and the cost amount, summed per partner in the database.
struct Consignee
{
    QString dwbm;
    QString dwmc;
    double dxje = 0;
    double cbje = 0;
    QString dh;
    QString lxr;
};
std::vector<Consignee> readConsignees(db::Connection &conn);

// One consignee's unsettled amount over a period, worked back from the ledger now:
// dispatches (28) and price adjustments (31) raise it by the document amount, settlements
// (29) and returns (30) lower it. Documents after the end count in the opening only.
class ConsignmentLedger
{
public:
    struct Row
    {
        qint64 id = 0;
        int djlx = 0;
        bool hcbz = false;
        QDate rq;
        QString djbh;
        QString zy;
        double je = 0;
        double zjje = 0;  // 增加金额
        double jsje = 0;  // 减少金额
        double ye = 0;    // 结算金额 after the row
    };

    void load(db::Connection &conn, const QString &partner, const Period &period);
    // Runs the amounts again over the rows kept (reversed documents and reversals left out
    // when `hide`), from the same opening.
    void hideReversed(bool hide);

    QString partnerName() const { return m_name; }
    double current() const { return m_current; }
    double opening() const { return m_opening; }
    const std::vector<Row> &rows() const { return m_rows; }

private:
    QString m_name;
    double m_current = 0;
    double m_opening = 0;
    std::vector<Row> m_rows;
    std::vector<bool> m_reversed;  // per movement read
    BackwardBalance m_balance{{2}};
};

// The consignment analysis per active goods item: dispatched, returned and settled in the
// period (quantities and amounts, the average prices to two decimals) and what the
// consignees held at the period's end (quantity, unsettled and cost amounts), for one
// consignee or all (partner empty). The held figures are the ledger now less every line
// dated after the end, read by date, so post-dated and back-dated documents are both right.
struct ConsignmentAnalysis
{
    StatisticsTable table{{QStringLiteral("spbm"), QStringLiteral("spmc")}};
    int fhsl = -1, fhjj = -1, fhje = -1, thsl = -1, thje = -1, jssl = -1, jsjj = -1,
        jsje = -1, sl = -1, dxje = -1, cbje = -1;
    // Whether any document at all is dated in the period.
    bool periodHasDocuments = false;
};
ConsignmentAnalysis readConsignmentAnalysis(db::Connection &conn, const QString &partner,
                                            const Period &period);
ConsignmentAnalysis readConsignmentAnalysis(db::Connection &conn, const QString &partner,
                                            const Period &period, GroupStrategy strategy);

} // namespace ledgers
