#pragma once

#include "documents/forms/document_frame.h"
#include "ui/report_data.h"
#include "ui/report_template.h"

#include <functional>

namespace ui {
struct ReportDocument;
}

namespace documents::forms {

// The dialogs of the sales windows beyond the frame's, replaceable for tests. Each returns
// true on a choice and leaves its answer in the shared state as the real one does. One left
// out of a list is none.
struct SalesDialogs
{
    // Param1..3 set; Result1, Result2, ResultDate, ResultFloat
    std::function<bool()> batchPicker = {};
    std::function<bool()> priceReference = {};  // Param1 the goods; ResultFloat
    // Shows the laid-out template (the preview with its print button).
    std::function<void(const ui::ReportDocument &doc)> templatePreview = {};
    // Opens the designer on `tpl`; true when the edited template is to be kept.
    std::function<bool(ui::ReportTemplate &tpl, const ui::ReportData &data,
                        const ui::ReportVariables &vars)>
        templateDesigner = {};
};

// What tells a sale window from a purchase receipt window: the frame's configuration, the
// side of the orders and earlier documents it takes lines from, its template file and how a
// new line is priced and costed.
struct TradeKind
{
    FrameConfig config;
    QString orderType;    // the order picker's kind: "2" sales orders, "1" purchase orders
    QString orderLines;   // their line table: "xsdd" or "jhdd"
    QString earlierType;  // the document type the copy (参照格式) lists
    QString historyKind;  // the settlement history's kind: "2" receipts, "1" payments
    QString templateName; // "SaleInvoice" or "StockInvoice"
    // Sales price a new line from the goods' first preset price, cost it by the goods' cost
    // method (batch goods through the batch picker) and offer the price reference; a
    // receipt prices it from the latest purchase price and needs no cost (its stock goes in
    // at the discounted price).
    bool salesPricing = true;
};

// The document windows whose lines come from orders and earlier documents and print
// through an invoice template: the sale (Txsd) and the purchase receipt (Tjhd). Besides the
// frame: the price default and cost step of the kind, the price reference on a
// double-click in the price column (sales), the order pull-in (订单), the copy of an
// earlier document (参照格式), the settlement history (收款过程 / 付款过程) and the
// template print (其他打印, 设计打印样式 on the print button's menu).
class TradeDocumentWindow : public DocumentFrame
{
    Q_OBJECT

public:
    TradeDocumentWindow(db::Connection &conn, const TradeKind &kind, QWidget *parent = nullptr);

    void setSalesDialogs(const SalesDialogs &dialogs);

    void pullOrder();
    void copyEarlierSale();
    void showReceipts();
    void printTemplate();
    void designTemplate();

    // The variables a sales template is given.
    QList<QPair<QString, QString>> templateVariables();

protected:
    void applyPriceDefault(DocumentLine &line) override;
    void takeCost(int row) override;
    void cellDoubleClicked(int row, const QString &field) override;
    void modeApplied() override;

private:
    // Lines taken from an order or an earlier document: looked up, costed and recomputed.
    void takeLines(QVector<DocumentLine> lines, bool keepEntered);
    bool prepareTemplate(ui::ReportData &data);
    // The document's own lines as the template's data set.
    ui::ReportData templateData() const;
    // Shows the template's preview of the document shown.
    void previewTemplate();

    TradeKind m_kind;
    SalesDialogs m_sales;
};

// Txsd "销售单": enters, shows, reverses and prints sales (type 4); shows and reverses the
// retail sales of the retail desk (type 7, never entered here). Opened with OpenMode,
// OpenId and Param1 "4" or "7". The member card is entered with F2.
class Txsd : public TradeDocumentWindow
{
    Q_OBJECT

public:
    explicit Txsd(db::Connection &conn, QWidget *parent = nullptr);
};

// Tjhd "进货单": enters, shows, reverses and prints purchase receipts (type 1). Batch
// number and production date are typed on the line.
class Tjhd : public TradeDocumentWindow
{
    Q_OBJECT

public:
    explicit Tjhd(db::Connection &conn, QWidget *parent = nullptr);
};

} // namespace documents::forms
