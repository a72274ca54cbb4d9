#pragma once

#include "stockdocs/forms/stock_document_frame.h"

namespace stockdocs::forms {

// Tlld: the internal stock documents of one warehouse, opened with Param1 "9" to "13":
// requisition 领料单, material return 退料单, finished-goods receipt 产成品入库, loss 报损单
// and overage 报溢单. Requisitions and losses take goods out at the cost of the goods'
// costing method (a batch chosen in the batch picker); returns are priced at the average
// cost, overages at the latest purchase price (else the average cost), finished goods by
// hand. 引入清单 (requisitions only) pulls in a bill of materials' components.
class Tlld : public StockDocumentFrame
{
    Q_OBJECT

public:
    explicit Tlld(db::Connection &conn, QWidget *parent = nullptr);

    void pullList();

protected:
    void takeCost(int row) override;
    void modeApplied() override;
    QList<QPair<QString, QString>> printVariables() override;
};

// Tchyk: stock transfer 存货移库 (Param1 "14": from the issuing to the receiving warehouse at
// the recorded cost) and cost adjustment 存货调价 (Param1 "15": one warehouse, from the
// recorded cost to the new cost typed in 现成本价). The recorded cost comes from the goods'
// costing method, with the batch picker over the issuing warehouse.
class Tchyk : public StockDocumentFrame
{
    Q_OBJECT

public:
    explicit Tchyk(db::Connection &conn, QWidget *parent = nullptr);

protected:
    void takeCost(int row) override;
    QList<QPair<QString, QString>> printVariables() override;
};

} // namespace stockdocs::forms
