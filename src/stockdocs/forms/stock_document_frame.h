#pragma once

#include "documents/forms/document_frame.h"

#include <functional>

namespace stockdocs::forms {

// The dialogs of the stock document windows beyond the frame's, replaceable for tests.
// Each returns true on a choice and leaves its answer in the shared state as the real one
// does.
struct StockDialogs
{
    std::function<bool()> batchPicker;  // Param1..3 set; Result1, Result2, ResultDate, ResultFloat
    std::function<bool()> bomPicker;    // DialogResult the list's id, ResultInt the set count
};

// What the stock document windows (Tlld, Tchyk, Tzzcx) share on top of the document frame:
// stock lines (amount = quantity x unit cost to two decimals, quantity and cost to six
// decimals), no warehouse preset on a new document, no question before a save, the cost
// by the goods' costing method with the batch picker over the issuing warehouse, and the
// pull-in of a bill of materials.
class StockDocumentFrame : public documents::forms::DocumentFrame
{
    Q_OBJECT

public:
    void setStockDialogs(const StockDialogs &dialogs);

protected:
    StockDocumentFrame(db::Connection &conn, QWidget *parent);

    // The document type the window is opened for: Param1 when it names one of `types`,
    // else the first of them.
    static int openedType(std::initializer_list<int> types);
    // The line columns of a stock document, with the editable ones named.
    static QVector<documents::forms::LineColumn> stockColumns(bool priceEditable,
                                                              bool batchEditable,
                                                              bool withRecordedCost);
    // The common part of a stock window's configuration.
    static documents::forms::FrameConfig stockConfig(int djlx, const QString &title,
                                                     const QString &reportKey);

    // Gives a line grid model the cell rules of stock lines.
    static void installStockCellRules(documents::forms::LineGridModel *model);
    // Builds the frame with the stock lines' cell rules.
    void buildStock(const documents::forms::FrameConfig &config);
    void newHeaderDefaults(documents::DocumentHeader &header) override;
    // 引入清单: replaces the lines by a bill of materials times a set count. Out lines are
    // costed by method; an assembly (`withInLines`) also takes the list's in lines.
    // Returns the pulled lines; empty when nothing was pulled (cancelled or refused).
    QVector<documents::DocumentLine> pullBom(bool withInLines);
    // Shows `lines` in the line grid with their goods' names.
    void showPulledLines(const QVector<documents::DocumentLine> &lines);
    // Sets the cost of `line` (goods in the shared goods record) by the goods' costing
    // method into `column`, asking for a batch of the issuing warehouse where needed.
    void costByMethod(documents::DocumentLine &line, bool recordedCost);
    // The text a header field shows (a warehouse name, say).
    QString headerText(documents::forms::HeaderSlot slot) const;

    StockDialogs m_stock;
};

} // namespace stockdocs::forms
