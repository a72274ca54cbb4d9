#pragma once

#include "documents/partner_stock.h"
#include "masterdata/forms/goods_picker.h"

namespace documents::forms {

// Tspbmcx1 "商品查询": the goods picker of the loan returns and consignment documents. It
// shows, beside each active goods item, the quantity a partner holds of it in one ledger.
// In: Param1 the partner code ('' sums every partner), Param2 the text typed in the
// caller's goods cell, Param3 the ledger: "jj" borrowed in, "jc" lent out, "dx" consigned.
// Out: DialogResult 2 with Result1 code and Result2 name, or 0. Every opening starts
// unfiltered; the search looks in the column of the chosen mode.
class Tspbmcx1 : public masterdata::forms::Tspbmcx
{
    Q_OBJECT

public:
    explicit Tspbmcx1(db::Connection &conn, QWidget *parent = nullptr);

    // Shows the picker for `partner`'s goods in `kind`'s ledger with the typed text; true
    // when a goods item was chosen (its code in Result1, its name in Result2).
    static bool pick(db::Connection &conn, QWidget *parent, PartnerStockKind kind,
                     const QString &partner, const QString &typed);

    QString partner() const { return m_partner; }
    // The ledger of this opening; none when Param3 named no known ledger (every
    // quantity is then 0).
    std::optional<PartnerStockKind> kind() const { return m_kind; }

protected:
    void takeParameters() override;
    std::optional<QHash<QString, double>> readQuantities() override;

private:
    QString m_partner;
    std::optional<PartnerStockKind> m_kind;
};

// The code of `kind` for Param3: "jj", "jc" or "dx".
QString partnerStockCode(PartnerStockKind kind);

} // namespace documents::forms
