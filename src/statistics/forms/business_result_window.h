#pragma once

#include "ledgers/forms/query_window.h"
#include "statistics/business_result.h"

namespace statistics::forms {

// Tjyqktj "经营情况统计": the business result statement of the period (the last 30 days at
// every opening; 期间 chooses another); 查看明细 opens the list, statistics or ledger behind
// the current row with the statement's period. A batch adjustment made from a detail window
// corrects the rows it touches, their totals and the profit at once.
class Tjyqktj : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tjyqktj(db::Connection &conn, QWidget *parent = nullptr);

    const BusinessResult &statement() const { return m_statement; }
    void showDetail();

protected:
    void loadRows() override;
    void activateRow() override { showDetail(); }

private:
    void showValues();
    void corrected(qint64 id, int djlx, double oldAmount, double newAmount);

    BusinessResult m_statement;
};

} // namespace statistics::forms
