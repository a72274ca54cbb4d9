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
// true on a choice and leaves its answer in the shared state as the real one does.
struct SalesDialogs
{
    std::function<bool()> batchPicker;     // Param1..3 set; Result1, Result2, ResultDate, ResultFloat
    std::function<bool()> priceReference;  // Param1 the goods; ResultFloat
    // Shows the laid-out template (the preview with its print button).
    std::function<void(const ui::ReportDocument &doc)> templatePreview;
    // Opens the designer on `tpl`; true when the edited template is to be kept.
    std::function<bool(ui::ReportTemplate &tpl, const ui::ReportData &data,
                        const ui::ReportVariables &vars)>
        templateDesigner;
};

// Txsd "销售单": enters, shows, reverses and prints sales (type 4); shows and reverses the
// retail sales of the retail desk (type 7, never entered here). Opened with OpenMode,
// OpenId and Param1 "4" or "7". Besides the frame: the price of a new line from the goods'
// first preset price, the cost by the goods' cost method (batch goods through the batch
// picker), the price reference on a double-click in the price column, the member card on
// F2, the order pull-in (订单), the copy of an earlier sale (参照格式), the receipt history
// (收款过程) and the template print (其他打印, 设计打印样式 on the print button's menu).
class Txsd : public DocumentFrame
{
    Q_OBJECT

public:
    explicit Txsd(db::Connection &conn, QWidget *parent = nullptr);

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
    // Lines taken from an order or an earlier sale: looked up, costed and recomputed.
    void takeLines(QVector<DocumentLine> lines, bool keepEntered);
    bool prepareTemplate(bool saving, ui::ReportData &data);

    SalesDialogs m_sales;
};

} // namespace documents::forms
