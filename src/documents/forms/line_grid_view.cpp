/*
 * Key handling and layout of the document line grid. The delegate turns Enter and F2 typed in a
 * cell editor into signals, and the view decides where entry goes next. Enter in the code column
 * hands the text to the window unstored; elsewhere it commits through setData and moves on only if
 * the model did not emit cellRefused. The view sits in a container above a footer that is refilled
 * from footerText on every lines change or reset.
 */
#include "documents/forms/line_grid_view.h"

#include "documents/forms/line_grid_model.h"
#include "ui/grid_footer.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace documents::forms {

namespace {

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// Runs on each open cell editor; swallowing Enter keeps the base delegate from committing and
// closing by itself, so editorEnter decides whether to store, refuse or hand the text on.
bool LineCellDelegate::eventFilter(QObject *editor, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isEnter(key)) {
            emit enterPressed(qobject_cast<QWidget *>(editor));
            return true;
        }
        if (key->key() == Qt::Key_F2) {
            emit keyTaken(key->key());
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

LineGridView::LineGridView(QWidget *parent)
    : QTableView(parent)
    , m_delegate(new LineCellDelegate(this))
    , m_footer(nullptr)
    , m_container(new QWidget(parent))
{
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed);
    verticalHeader()->setDefaultSectionSize(22);
    m_footer = new ui::GridFooter(this, m_container);
    auto *layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The view moves into the container, so a window must place container(), not the view, in its
    // layout.
    setParent(m_container);
    layout->addWidget(this);
    layout->addWidget(m_footer);
    connect(m_delegate, &LineCellDelegate::enterPressed, this, &LineGridView::editorEnter);
    connect(m_delegate, &LineCellDelegate::keyTaken, this, &LineGridView::keyTaken);
    // The footer draws its texts under the columns' current positions, so it repaints whenever a
    // column is resized or the grid scrolls sideways.
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_footer,
            qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
}

void LineGridView::setLineModel(LineGridModel *model)
{
    m_model = model;
    setModel(model);
    connect(model, &LineGridModel::linesChanged, this, &LineGridView::refreshFooter);
    connect(model, &QAbstractItemModel::modelReset, this, &LineGridView::refreshFooter);
    // The model emits cellRefused from setData during commitData, so editorEnter sees the refusal
    // right after the commit.
    connect(model, &LineGridModel::cellRefused, this, [this] { m_refused = true; });
    refreshFooter();
}

void LineGridView::refreshFooter()
{
    if (!m_model)
        return;
    QStringList texts;
    QVector<Qt::Alignment> aligns;
    const int goods = m_model->columnOf(m_model->codeField());
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // The code column is left-aligned and carries the total label; every other column shows
        // its own sum right-aligned, or nothing when footerText is empty.
        if (c == goods) {
            // The posted total where the column names one, else the word alone.
            const QString total = m_model->footerText(c);
            texts << (total.isEmpty() ? QStringLiteral("   合计") : QStringLiteral(" ") + total);
            aligns << (Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            texts << m_model->footerText(c);
            aligns << (Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    m_footer->setTexts(texts, aligns);
}

int LineGridView::firstColumn() const
{
    if (!m_model)
        return 0;
    // The first column typed into (the goods code, or the only editable column of lines
    // that are no goods lines), else the first one shown.
    int shown = -1;
    // Walks visual positions, so dragged columns count in their shown order; with every column
    // hidden the result is 0.
    for (int v = 0; v < horizontalHeader()->count(); ++v) {
        const int c = horizontalHeader()->logicalIndex(v);
        if (isColumnHidden(c))
            continue;
        if (m_model->column(c).editable)
            return c;
        if (shown < 0)
            shown = c;
    }
    return shown < 0 ? 0 : shown;
}

bool LineGridView::isGoodsColumn(int column) const
{
    return m_model && column == m_model->columnOf(m_model->codeField());
}

void LineGridView::goToCell(int row, const QString &field)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    const int c = m_model->columnOf(field);
    // An unknown or hidden field falls back to firstColumn; a row outside the model is ignored.
    setCurrentIndex(m_model->index(row, c >= 0 && !isColumnHidden(c) ? c : firstColumn()));
}

void LineGridView::goToEntryAfterGoods(int row, bool costedByBatch)
{
    if (!m_model)
        return;
    const int ph = m_model->columnOf(QStringLiteral("ph"));
    const bool typed = ph >= 0 && !isColumnHidden(ph) && m_model->column(ph).editable;
    goToCell(row, costedByBatch && typed ? QStringLiteral("ph") : QStringLiteral("sl"));
}

void LineGridView::moveNext()
{
    if (!m_model)
        return;
    QModelIndex cur = currentIndex();
    const int row = cur.isValid() ? cur.row() : 0;
    const int visual = cur.isValid() ? horizontalHeader()->visualIndex(cur.column()) : -1;
    for (int v = visual + 1; v < horizontalHeader()->count(); ++v) {
        const int c = horizontalHeader()->logicalIndex(v);
        // Asks the model's flags for this very cell, whereas firstColumn reads only the column's
        // editable setting.
        if (!isColumnHidden(c) && m_model->flags(m_model->index(row, c)) & Qt::ItemIsEditable) {
            setCurrentIndex(m_model->index(row, c));
            return;
        }
    }
    // Example: with no editable cell after the current one on the last of 20 rows, 16 blank lines
    // are appended, then entry goes to row 20's first column.
    if (row + 1 >= m_model->rowCount())
        m_model->appendBlankLines(16);
    setCurrentIndex(m_model->index(row + 1, firstColumn()));
}

void LineGridView::editorEnter(QWidget *editor)
{
    const QModelIndex cur = currentIndex();
    if (isGoodsColumn(cur.column())) {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        // The text is read before the editor closes; RevertModelCache drops it so the code never
        // reaches setData and the window looks it up through goodsCodeEntered.
        const QString text = edit ? edit->text() : QString();
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        emit goodsCodeEntered(cur.row(), text);
        return;
    }
    // Reset before the commit so only a refusal from this commit keeps the cursor in the cell for
    // retyping.
    m_refused = false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!m_refused)
        moveNext();
}

void LineGridView::keyPressEvent(QKeyEvent *event)
{
    if (m_takenKeys.contains(event->key())) {
        emit keyTaken(event->key());
        return;
    }
    if (isEnter(event) && event->modifiers() == Qt::NoModifier) {
        const QModelIndex cur = currentIndex();
        // Enter with no editor open asks for the goods picker only on an editable grid; otherwise
        // it moves to the next editable cell.
        if (cur.isValid() && isGoodsColumn(cur.column()) && m_model && m_model->isEditable())
            emit goodsPickRequested(cur.row());
        else
            moveNext();
        return;
    }
    // Blank lines are added before the base class handles Down, so Down on the last row has a row
    // to move to.
    if (event->key() == Qt::Key_Down && m_model && m_model->isEditable()
        && currentIndex().row() == m_model->rowCount() - 1) {
        m_model->appendBlankLines(16);
    }
    QTableView::keyPressEvent(event);
}

void LineGridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Closing an editor hands focus back to the view; the flag tells focusInEvent this is no entry
    // into the grid, which would otherwise jump the cursor to the first column.
    m_closing = true;
    QTableView::closeEditor(editor, hint);
    m_closing = false;
}

void LineGridView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    if (m_closing)
        return;
    // Entering the grid puts the cursor into the goods code column.
    if (m_model && m_model->rowCount() > 0 && event->reason() != Qt::PopupFocusReason
        && event->reason() != Qt::ActiveWindowFocusReason) {
        const QModelIndex cur = currentIndex();
        setCurrentIndex(m_model->index(cur.isValid() ? cur.row() : 0, firstColumn()));
    }
}

} // namespace documents::forms
