#pragma once

#include "documents/forms/document_frame.h"

#include <functional>

namespace documents::forms {

// Tjhthd "采购退货单": enters, shows, reverses and prints purchase returns (type 2). Besides
// the frame: the price of a new line from the latest purchase price, the cost by the goods'
// cost method (batch goods through the batch picker; batch number and production date are
// read-only), the lines of an earlier receipt of the supplier (原进货单) and the refund
// history (收款过程).
class Tjhthd : public DocumentFrame
{
    Q_OBJECT

public:
    explicit Tjhthd(db::Connection &conn, QWidget *parent = nullptr);

    // The batch picker, replaceable for tests: Param1..3 set; true on a choice, with
    // Result1, Result2, ResultDate and ResultFloat set as the real one does.
    void setBatchPicker(std::function<bool()> picker) { m_batchPicker = std::move(picker); }

    void takeEarlierReceipt();
    void showRefunds();

protected:
    void applyPriceDefault(DocumentLine &line) override;
    void takeCost(int row) override;
    void modeApplied() override;
    // Twelve pairs: the supplier's six, account, amount, date, number, handler, summary.
    QList<QPair<QString, QString>> printVariables() override;

private:
    std::function<bool()> m_batchPicker;
};

} // namespace documents::forms
