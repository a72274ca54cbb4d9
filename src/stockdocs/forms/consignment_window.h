#pragma once

#include "stockdocs/forms/partner_stock_frame.h"

#include <optional>

namespace stockdocs::forms {

// The unit-price dialog shown after each quantity: the new price's text when it was
// confirmed (确定), nothing when it was closed otherwise. Replaceable for tests.
using UnitPriceDialog = std::function<std::optional<QString>()>;

// Twtfh "委托代销": goods placed with a consignee, opened with Param1 "28" to "31": dispatch
// 委托发货单 (out of the warehouse at the cost of the goods' costing method), settlement
// 委托结算单 (the consignee's sale: no warehouse, an account and an amount received; the rest
// stays owed by the partner), return 委托退货单 (into the warehouse) and price adjustment
// 委托调价单 (the change of the consignment price per unit, which may be negative). The
// consignment price is typed, the cost of a settled or returned line is the partner's
// consignment cost; after each quantity the unit-price dialog asks for the price.
class Twtfh : public PartnerStockFrame
{
    Q_OBJECT

public:
    explicit Twtfh(db::Connection &conn, QWidget *parent = nullptr);

    void setUnitPriceDialog(UnitPriceDialog dialog);
    // The unit-price dialog for line `row` after its quantity, and the price it gives.
    void askUnitPrice(int row);

protected:
    void newHeaderDefaults(documents::DocumentHeader &header) override;
    void takeCost(int row) override;
    QString partnerStockKind() const override;
    void repriceForPartner(documents::DocumentLine &line) override;
    QList<QPair<QString, QString>> printVariables() override;

private:
    bool isSettlement() const;

    void settleAtConsignedPrice(documents::DocumentLine &line, const QString &partner);

    UnitPriceDialog m_unitPrice;
    // The line whose price the dialog is asked for (-1 while none).
    int m_pricedRow = -1;
};

} // namespace stockdocs::forms
