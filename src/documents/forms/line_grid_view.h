#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

namespace ui {
class GridFooter;
}

namespace documents::forms {

class LineGridModel;

// The cell editors of a line grid: Enter and F2 in an editor go to the grid.
class LineCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

Q_SIGNALS:
    void enterPressed(QWidget *editor);
    void keyTaken(int key);

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;
};

// The line grid of a document window. Enter stores the cell and moves to the next cell
// that can be edited (from the last one to the goods code of the next line). In the goods
// code column Enter hands the typed text to the window (goodsCodeEntered) or, with no
// editor open, asks for the goods picker (goodsPickRequested). The footer under the grid
// shows the model's sums.
class LineGridView : public QTableView
{
    Q_OBJECT

public:
    explicit LineGridView(QWidget *parent = nullptr);

    void setLineModel(LineGridModel *model);
    LineGridModel *lineModel() const { return m_model; }
    ui::GridFooter *footer() const { return m_footer; }
    QWidget *container() const { return m_container; }

    // Keys the window takes before the grid (F2 of the member card).
    void setTakenKeys(const QList<int> &keys) { m_takenKeys = keys; }

    // The first visible column that is typed into (the goods code), else the first one.
    int firstColumn() const;
    // Moves to the next editable visible cell after the current one.
    void moveNext();
    void goToCell(int row, const QString &field);
    // Where entry goes on once a line's goods were found: to the batch number when the
    // goods are costed by batch and this grid types it (an incoming document), else to the
    // quantity, so that a quantity typed next never lands in the batch number.
    void goToEntryAfterGoods(int row, bool costedByBatch);
    void refreshFooter();

Q_SIGNALS:
    void goodsCodeEntered(int row, const QString &text);
    void goodsPickRequested(int row);
    void keyTaken(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void editorEnter(QWidget *editor);
    bool isGoodsColumn(int column) const;

    LineGridModel *m_model = nullptr;
    LineCellDelegate *m_delegate;
    ui::GridFooter *m_footer;
    QWidget *m_container;
    QList<int> m_takenKeys;
    bool m_refused = false;
    bool m_closing = false;
};

} // namespace documents::forms
