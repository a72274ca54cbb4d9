#pragma once

#include "documents/forms/document_frame.h"

namespace documents::forms {

// Txsthd "销售退货单": enters, shows, reverses and prints sales returns (type 5); shows and
// reverses the retail returns of the retail desk (type 8). Opened with OpenMode, OpenId and
// Param1 "5" or "8". Besides the frame: the price of a new line from the goods' first
// preset price, the cost from the goods' average cost (else their latest purchase price),
// batch number and production date typed into their cells, the member card on F2, the
// lines of an earlier sale (参照原销售单输入) and the payment history (付款过程).
class Txsthd : public DocumentFrame
{
    Q_OBJECT

public:
    explicit Txsthd(db::Connection &conn, QWidget *parent = nullptr);

    void takeEarlierSale();
    void showPayments();

protected:
    void applyPriceDefault(DocumentLine &line) override;
    void takeCost(int row) override;
    void modeApplied() override;
};

} // namespace documents::forms
