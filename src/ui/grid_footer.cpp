/*
 * Draws one text per grid column in a strip under a grid, each under its column as the grid's
 * horizontal header places it. The constructor ties repainting to section resizes, moves, header
 * geometry changes and horizontal scrolling, so the strip follows the columns without being told.
 * setTexts stores the texts and alignments by logical column and repaints. paintEvent walks the
 * logical columns, offsets each by where the grid's viewport starts relative to the footer, skips
 * hidden and off-screen ones, and clips to the viewport's span.
 */
#include "ui/grid_footer.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace ui {

GridFooter::GridFooter(QTableView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QHeaderView *header = view->horizontalHeader();
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void GridFooter::setTexts(const QStringList &texts, const QVector<Qt::Alignment> &alignments)
{
    m_texts = texts;
    m_alignments = alignments;
    update();
}

QSize GridFooter::sizeHint() const
{
    // The width is only a hint, since the policy lets the strip stretch; the height fits one line
    // of text plus 8 pixels.
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QHeaderView *header = m_view->horizontalHeader();
    // The footer spans the grid's frame; cells start where the grid's cells start.
    const int origin = m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
    const int right = origin + m_view->viewport()->width();
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    // Columns are taken in logical order, but sectionViewportPosition gives their visual place, so
    // moved columns still draw under their own titles.
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const int left = origin + header->sectionViewportPosition(i);
        const QRect cell(left, 1, header->sectionSize(i), height() - 2);
        // Cells lying wholly outside the viewport's span are skipped, and so are their separator
        // lines.
        if (cell.right() < origin || cell.left() > right)
            continue;
        // Clipping keeps a half-visible cell from drawing over the grid's frame on either side.
        p.setClipRect(QRect(origin, 0, right - origin, height()));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.topRight(), cell.bottomRight());
        // value() returns an empty string past the end of the list, so columns without a text get
        // only their separator line.
        const QString t = m_texts.value(i);
        if (t.isEmpty())
            continue;
        p.setPen(palette().color(QPalette::WindowText));
        // The 3-pixel inset on each side keeps text off the separators; a column without an
        // alignment is left-aligned, and every text is centred vertically.
        p.drawText(cell.adjusted(3, 0, -3, 0),
                   int(m_alignments.value(i, Qt::AlignLeft) | Qt::AlignVCenter), t);
    }
}

} // namespace ui
