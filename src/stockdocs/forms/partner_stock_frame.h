#pragma once

#include "stockdocs/forms/stock_document_frame.h"

#include <functional>

namespace stockdocs::forms {

// The goods picker over a partner's stock: the goods the partner holds of one kind ("jj"
// borrowed in, "jc" lent out, "dx" on consignment) with their quantities. Shown with Param1
// the partner, Param2 the typed text and Param3 the kind; true on a choice, the code in
// Result1. Replaceable for tests.
using PartnerGoodsPicker =
    std::function<bool(const QString &partner, const QString &typed, const QString &kind)>;

// What the loan and consignment windows share on top of the stock frame: the partner box
// (往来单位), a goods picker over the partner's stock for the documents that take goods back
// from a partner, and lines whose price or cost comes from the partner's ledger read again
// whenever the partner changes, so that a line is never priced from another partner's
// ledger.
class PartnerStockFrame : public StockDocumentFrame
{
    Q_OBJECT

public:
    void setPartnerGoodsPicker(PartnerGoodsPicker picker);

protected:
    PartnerStockFrame(db::Connection &conn, QWidget *parent);

    // Builds the stock frame and watches the partner box.
    void buildPartnerStock(const documents::forms::FrameConfig &config);
    // The partner now chosen in the header.
    QString partnerCode();

    // The kind of partner stock the goods picker lists for this document type; empty when
    // the goods come from the warehouse.
    virtual QString partnerStockKind() const = 0;
    // Reads the price or cost of a line with goods that depends on the partner again, for
    // the partner now chosen. Nothing by default.
    virtual void repriceForPartner(documents::DocumentLine &) {}

    bool showGoodsPicker(const QString &typed) override;
    void documentReplaced() override;

private:
    void partnerChanged();

    PartnerGoodsPicker m_partnerPicker;
    QString m_pricedFor;  // the partner the lines were priced for
};

} // namespace stockdocs::forms
