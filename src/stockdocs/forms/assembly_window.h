#pragma once

#include "stockdocs/forms/stock_document_frame.h"

namespace documents::forms {
class LineGridModel;
class LineGridView;
}

namespace stockdocs::forms {

// Tzzcx "组装拆卸单": assembly and dismantling (type 16). The upper grid holds the goods
// taken out of the issuing warehouse (出库商品, costed by the goods' costing method), the
// lower grid the goods put into the receiving warehouse (入库商品, cost, batch and date typed).
// 引入清单 pulls in a bill of materials times a set count; a single product then carries
// the cost of its components.
class Tzzcx : public StockDocumentFrame
{
    Q_OBJECT

public:
    explicit Tzzcx(db::Connection &conn, QWidget *parent = nullptr);

    documents::forms::LineGridView *inGrid() const { return m_inView; }
    documents::forms::LineGridModel *inModel() const { return m_inModel; }
    const documents::Document &inLines() const { return m_in; }

    void pullList();
    // Goods typed (Enter) or to be picked on line `row` of the lower grid.
    void inGoodsEntered(int row, const QString &text);
    void pickInGoods(int row, const QString &text);

protected:
    void takeCost(int row) override;
    void modeApplied() override;
    documents::Document draftDocument() const override;
    void documentReplaced() override;
    bool focusLine(int line) override;
    QList<QPair<QString, QString>> printVariables() override;
    void preparePrint(documents::Document &printed,
                      documents::forms::LineGridModel &lines) const override;

private:
    // The lower grid shows and hides the columns the upper one does.
    void matchInColumns();
    // Looks the goods of lower line `row` up by the kinds in order; false when none match.
    bool findInGoods(int row, const QString &text, const QStringList &kinds);

    documents::Document m_in;
    documents::forms::LineGridModel *m_inModel;
    documents::forms::LineGridView *m_inView;
};

} // namespace stockdocs::forms
