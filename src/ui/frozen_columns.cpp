/*
 * Shows the first visible columns of a grid fixed at its left while the rest scroll, by laying a
 * second GridView over the main view. The overlay shares the main view's model and selection
 * model, follows its column order, widths, row heights, sort indicator and filter texts, and
 * passes its clicks and context menu on to the main view. sync works out which columns are frozen
 * and their total width, then place and placeFooter size the overlay and a footer strip over the
 * grid's footer. Event filters on the main view, its viewport and the footer place them again on
 * each resize, move, show or hide.
 */
#include "ui/frozen_columns.h"

#include "ui/data_grid.h"
#include "ui/grid_footer.h"
#include "ui/grid_header.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>

namespace ui {

// The helper's parent is the main view, so it goes with it; the overlay is a child widget of the
// main view and so is drawn over its area.
FrozenColumns::FrozenColumns(GridView *main, GridFooter *mainFooter)
    : QObject(main)
    , m_main(main)
    , m_mainHeader(qobject_cast<GridHeader *>(main->horizontalHeader()))
    , m_mainFooter(mainFooter)
    , m_view(new GridView(main))
{
    m_header = new GridHeader(m_view);
    m_header->setSectionsMovable(false);
    m_header->setFilterRowVisible(m_mainHeader->isFilterRowVisible());
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_main->model());
    // With the main view's selection model in both views, a selection in either is the same
    // selection. setSelectionModel does not delete the model it replaces, so the overlay's own is
    // deleted here.
    QItemSelectionModel *own = m_view->selectionModel();
    m_view->setSelectionModel(m_main->selectionModel());
    delete own;

    // The overlay never takes the keyboard: keys, and the window's handlers of them,
    // stay with the main view.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalHeader()->hide();
    // Row heights are fixed here and copied one by one from the main view's rows by the
    // sectionResized connection further down.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_header->setSortIndicator(m_mainHeader->sortIndicatorSection(),
                               m_mainHeader->sortIndicatorOrder());
    m_view->hide();

    // Vertical scrolling goes both ways: the wheel may turn either view.
    QScrollBar *mainBar = m_main->verticalScrollBar();
    QScrollBar *bar = m_view->verticalScrollBar();
    // The two connections do not loop: QScrollBar::setValue emits valueChanged only when the value
    // changes.
    connect(mainBar, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    connect(bar, &QScrollBar::valueChanged, mainBar, &QScrollBar::setValue);

    // A title clicked on the overlay sorts through the main view; the indicator follows.
    connect(m_header, &QHeaderView::sortIndicatorChanged, m_mainHeader,
            [this](int section, Qt::SortOrder order) {
                m_mainHeader->setSortIndicator(section, order);
            });
    connect(m_mainHeader, &QHeaderView::sortIndicatorChanged, m_header,
            [this](int section, Qt::SortOrder order) {
                // The block keeps the indicator copied from the main header from being sent back
                // through the connection above.
                const QSignalBlocker block(m_header);
                m_header->setSortIndicator(section, order);
                m_header->viewport()->update();
            });

    // A border dragged on the overlay's titles resizes the column of the main view.
    connect(m_header, &QHeaderView::sectionResized, m_mainHeader,
            [this](int logical, int, int size) {
                // During sync the overlay's widths are set from the main header; m_syncing keeps
                // those resizes from being sent back. Hidden overlay sections are not passed on.
                if (!m_syncing && !m_header->isSectionHidden(logical))
                    m_mainHeader->resizeSection(logical, size);
            });
    connect(m_header, &GridHeader::filterChanged, this, &FrozenColumns::filterChanged);
    // Text typed in a main filter box is copied into the overlay's box for the same column.
    connect(m_mainHeader, &GridHeader::filterChanged, this,
            [this](int logical, const QString &text) { showFilterText(logical, text); });

    // Clicks on the overlay count as clicks on the grid.
    connect(m_view, &QAbstractItemView::pressed, m_main, [this] {
        // The overlay has no focus, so a press on it moves the focus to the main view as a mouse
        // click would.
        m_main->setFocus(Qt::MouseFocusReason);
    });
    connect(m_view, &QAbstractItemView::pressed, m_main, &QAbstractItemView::pressed);
    connect(m_view, &QAbstractItemView::clicked, m_main, &QAbstractItemView::clicked);
    connect(m_view, &QAbstractItemView::doubleClicked, m_main,
            &QAbstractItemView::doubleClicked);
    connect(m_view, &QAbstractItemView::activated, m_main, &QAbstractItemView::activated);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, m_main, [this](const QPoint &p) {
        // Forwarded only while the main view uses a custom menu; the point goes through global
        // coordinates, so the handler gets a position in the main viewport.
        if (m_main->contextMenuPolicy() != Qt::CustomContextMenu)
            return;
        const QPoint global = m_view->viewport()->mapToGlobal(p);
        Q_EMIT m_main->customContextMenuRequested(m_main->viewport()->mapFromGlobal(global));
    });

    // Any change to the main columns' sizes, order, count or geometry, and any model reset or
    // layout change, runs sync again.
    auto resync = [this] { sync(); };
    connect(m_mainHeader, &QHeaderView::sectionResized, this, resync);
    connect(m_mainHeader, &QHeaderView::sectionMoved, this, resync);
    connect(m_mainHeader, &QHeaderView::sectionCountChanged, this, resync);
    connect(m_mainHeader, &QHeaderView::geometriesChanged, this, resync);
    connect(m_main->verticalHeader(), &QHeaderView::geometriesChanged, this,
            &FrozenColumns::place);
    connect(m_main->verticalHeader(), &QHeaderView::sectionResized, m_view,
            [this](int row, int, int size) { m_view->setRowHeight(row, size); });
    connect(m_main->model(), &QAbstractItemModel::modelReset, this, resync);
    connect(m_main->model(), &QAbstractItemModel::layoutChanged, this, resync);
    m_main->installEventFilter(this);
    m_main->viewport()->installEventFilter(this);

    // The footer strip lies over the left part of the grid's footer.
    m_footer = new GridFooter(m_view, m_mainFooter->parentWidget());
    m_footer->hide();
    m_mainFooter->installEventFilter(this);
}

void FrozenColumns::setCount(int count)
{
    // A negative count is taken as 0, which hides the overlay.
    m_count = std::max(0, count);
    sync();
}

void FrozenColumns::sync()
{
    // Moving and resizing sections here emits header signals that lead back to sync; the flag
    // makes those inner calls return at once.
    if (m_syncing)
        return;
    m_syncing = true;
    m_view->setSelectionMode(m_main->selectionMode());
    m_view->setSelectionBehavior(m_main->selectionBehavior());
    m_view->setEditTriggers(m_main->editTriggers());
    m_view->setAlternatingRowColors(m_main->alternatingRowColors());
    m_view->setWordWrap(m_main->wordWrap());
    m_view->setVerticalScrollMode(m_main->verticalScrollMode());
    QHeaderView *rows = m_main->verticalHeader();
    m_view->verticalHeader()->setDefaultSectionSize(rows->defaultSectionSize());

    // The same column order as the main view, then the first visible columns of that
    // order shown at the main view's widths.
    const int n = m_mainHeader->count();
    // The order is copied only while both headers have the same number of sections; each visual
    // place from the left gets the main header's column for that place.
    if (m_header->count() == n) {
        for (int v = 0; v < n; ++v) {
            const int from = m_header->visualIndex(m_mainHeader->logicalIndex(v));
            if (from != v)
                m_header->moveSection(from, v);
        }
    }
    int kept = 0;
    m_width = 0;
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_mainHeader->logicalIndex(v);
        if (logical < 0)
            continue;
        // Hidden main columns are passed over and do not count. Example: count 2, main order 3, 0,
        // 1 with 0 hidden freezes 3 and 1, and m_width is their two widths added.
        const bool frozen = kept < m_count && !m_mainHeader->isSectionHidden(logical);
        m_view->setColumnHidden(logical, !frozen);
        if (frozen) {
            ++kept;
            m_view->setColumnWidth(logical, m_mainHeader->sectionSize(logical));
            m_width += m_mainHeader->sectionSize(logical);
        }
    }
    // The main view gets the width so that scrollTo brings cells out from under the overlay; with
    // no frozen columns it gets 0.
    m_main->setFrozenWidth(m_count > 0 ? m_width : 0);
    m_syncing = false;
    place();
}

void FrozenColumns::place()
{
    const bool shown = m_count > 0 && m_width > 0;
    if (shown) {
        const QWidget *port = m_main->viewport();
        const int top = m_main->frameWidth();
        // The overlay starts at the viewport's left and below the frame, so it also covers the
        // main titles. Its width is cut to the viewport's width and its height reaches the
        // viewport's bottom. The scroll position is copied in after the geometry is set.
        m_view->setGeometry(port->x(), top, std::min(m_width, port->width()),
                            port->y() + port->height() - top);
        m_view->verticalScrollBar()->setValue(m_main->verticalScrollBar()->value());
        m_view->raise();
    }
    m_view->setVisible(shown);
    placeFooter();
}

void FrozenColumns::placeFooter()
{
    const bool shown = m_count > 0 && m_width > 0 && !m_mainFooter->isHidden();
    if (shown) {
        // The strip's left edge is the overlay viewport's left edge, mapped into the footer's
        // parent, and it has the same width.
        const QPoint at = m_view->viewport()->mapTo(m_mainFooter->parentWidget(), QPoint(0, 0));
        m_footer->setGeometry(at.x(), m_mainFooter->y(), m_view->viewport()->width(),
                              m_mainFooter->height());
        m_footer->raise();
    }
    m_footer->setVisible(shown);
}

void FrozenColumns::setFooterTexts(const QStringList &texts,
                                   const QVector<Qt::Alignment> &alignments)
{
    m_footer->setTexts(texts, alignments);
}

void FrozenColumns::setFilterRowVisible(bool visible)
{
    m_header->setFilterRowVisible(visible);
    sync();
}

void FrozenColumns::showFilterText(int logicalIndex, const QString &text)
{
    if (QLineEdit *e = m_header->filterEditor(logicalIndex)) {
        // The text is set only when it differs, with signals blocked, so copying it raises no
        // filterChanged from the overlay.
        if (e->text() != text) {
            const QSignalBlocker block(e);
            e->setText(text);
        }
    }
}

bool FrozenColumns::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        // Footer events place only the footer strip; main view and viewport events place the
        // overlay, and only while some columns are frozen.
        if (watched == m_mainFooter)
            placeFooter();
        else if (m_count > 0)
            place();
        break;
    default:
        break;
    }
    // Every event still goes on to its target.
    return QObject::eventFilter(watched, event);
}

} // namespace ui
