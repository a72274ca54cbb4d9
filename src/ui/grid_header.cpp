/*
 * A horizontal header that can reserve a strip at the bottom of its height for one line edit per
 * logical column. Editors are destroyed and created again whenever the section count, the model
 * (set or reset) or the filter row's visibility changes. They are moved again on resize, move,
 * geometry change and layout change. Titles are painted in the part above the strip. Typing and
 * Enter in an editor both report through filterChanged with the editor's logical index.
 */
#include "ui/grid_header.h"

#include "ui/keyboard_flow.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace ui {

GridHeader::GridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::placeEditors);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeader::placeEditors);
    // The editor list is indexed by logical column, so it must be built again whenever the number
    // of sections changes.
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeader::rebuildEditors);
    connect(this, &QHeaderView::geometriesChanged, this, &GridHeader::placeEditors);
}

void GridHeader::setModel(QAbstractItemModel *model)
{
    // Drops every connection from the old model to this header, so that resetting the old model no
    // longer rebuilds the editors.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QHeaderView::setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &GridHeader::rebuildEditors);
        connect(model, &QAbstractItemModel::layoutChanged, this, &GridHeader::placeEditors);
    }
    // This also runs with a null model: the editors are cleared and none are built, because
    // count() is then 0.
    rebuildEditors();
}

void GridHeader::setFilterRowVisible(bool visible)
{
    // Returning early on an unchanged value keeps the existing editors and the text typed into
    // them.
    if (m_filterRow == visible)
        return;
    m_filterRow = visible;
    // sizeHint's height depends on the filter row, so the layout must ask for it again.
    updateGeometry();
    rebuildEditors();
}

QLineEdit *GridHeader::filterEditor(int logicalIndex) const
{
    return m_editors.value(logicalIndex, nullptr);
}

void GridHeader::setFilterText(int logicalIndex, const QString &text)
{
    if (QLineEdit *e = filterEditor(logicalIndex))
        e->setText(text);
}

int GridHeader::editorHeight() const
{
    // Returning 0 when the row is hidden leaves sizeHint and paintSection as the base class makes
    // them.
    return m_filterRow ? fontMetrics().height() + 8 : 0;
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(s.height() + editorHeight());
    return s;
}

void GridHeader::rebuildEditors()
{
    const int n = count();
    // Any text typed into the old editors is lost here. Callers put it back through setFilterText.
    qDeleteAll(m_editors);
    m_editors.clear();
    if (!m_filterRow)
        return;
    for (int i = 0; i < n; ++i) {
        auto *e = new QLineEdit(this);
        e->setFrame(true);
        e->setClearButtonEnabled(false);
        // The lambda captures the logical index, so each keystroke emits the filter text for that
        // column.
        connect(e, &QLineEdit::textChanged, this,
                [this, i](const QString &t) { Q_EMIT filterChanged(i, t); });
        e->installEventFilter(this);
        m_editors << e;
    }
    placeEditors();
}

bool GridHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent *>(event))) {
        // indexOf returns -1 for watched objects that are not this header's editors, and those go
        // on to the base class.
        const int i = int(m_editors.indexOf(static_cast<QLineEdit *>(watched)));
        if (i >= 0) {
            Q_EMIT filterChanged(i, m_editors.at(i)->text());
            return true;
        }
    }
    return QHeaderView::eventFilter(watched, event);
}

// Overriding this keeps the editors under their titles whenever the base class recomputes its
// geometry, for example when the grid scrolls.
void GridHeader::updateGeometries()
{
    QHeaderView::updateGeometries();
    placeEditors();
}

void GridHeader::placeEditors()
{
    if (m_editors.isEmpty())
        return;
    const int h = editorHeight();
    // The editors sit along the bottom edge of the header, below the titles.
    const int y = height() - h;
    for (int i = 0; i < m_editors.size(); ++i) {
        QLineEdit *e = m_editors.at(i);
        // An editor past the current section count, or one for a hidden column, is hidden rather
        // than placed.
        if (i >= count() || isSectionHidden(i)) {
            e->hide();
            continue;
        }
        // sectionViewportPosition already includes the scroll offset and the visual order.
        e->setGeometry(sectionViewportPosition(i), y, sectionSize(i), h);
        e->show();
    }
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QRect titleRect = rect;
    // The rect is shortened by the strip's height, so the base class paints the title only in the
    // upper part.
    titleRect.setHeight(rect.height() - editorHeight());
    QHeaderView::paintSection(painter, titleRect, logicalIndex);
}

} // namespace ui
