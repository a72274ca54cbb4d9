#pragma once

#include "stockdocs/forms/partner_stock_frame.h"

namespace stockdocs::forms {

// Tjjjc "借进借出": goods borrowed from or lent to a partner, opened with Param1 "17" to
// "20": borrow in 借进单 (priced at the latest purchase price, else the average cost),
// return what was borrowed 借进还出单, lend out 借出单 (cost by the goods' costing method) and
// take back what was lent 借出还入单. A return line is priced at the partner's ledger cost
// and picked from the goods the partner holds; the price cannot be typed.
class Tjjjc : public PartnerStockFrame
{
    Q_OBJECT

public:
    explicit Tjjjc(db::Connection &conn, QWidget *parent = nullptr);

protected:
    void takeCost(int row) override;
    QString partnerStockKind() const override;
    void repriceForPartner(documents::DocumentLine &line) override;
    QList<QPair<QString, QString>> printVariables() override;

private:
    bool isReturn() const;
};

} // namespace stockdocs::forms
