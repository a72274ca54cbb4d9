#pragma once

#include <QObject>
#include <QStringList>
#include <QVector>

namespace ui {

class GridFooter;
class GridHeader;
class GridView;

// Keeps the first visible columns of a grid in view while the others scroll: a second
// table over the left part of the grid's view, on the same model and selection, scrolled
// vertically with it and with the same column widths, order and row heights. The grid's
// view keeps every column; the frozen ones lie under the overlay. A second footer strip
// over the left part of the grid's footer keeps those columns' footer texts in view.
class FrozenColumns : public QObject
{
    Q_OBJECT

public:
    FrozenColumns(GridView *main, GridFooter *mainFooter);

    // The number of leading visible columns kept in view; 0 takes the overlay away.
    void setCount(int count);
    int count() const { return m_count; }

    GridView *view() const { return m_view; }
    GridHeader *header() const { return m_header; }

    // Takes over the main grid's column widths, order, hidden columns, row heights and
    // view settings and places the overlay again.
    void sync();
    void setFooterTexts(const QStringList &texts, const QVector<Qt::Alignment> &alignments);
    void setFilterRowVisible(bool visible);
    // Puts a filter text into the overlay's box of a column without filtering again.
    void showFilterText(int logicalIndex, const QString &text);

Q_SIGNALS:
    // The text of a filter box of the overlay changed.
    void filterChanged(int logicalIndex, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void placeFooter();

    GridView *m_main;
    GridHeader *m_mainHeader;
    GridFooter *m_mainFooter;
    GridView *m_view;
    GridHeader *m_header;
    GridFooter *m_footer;
    int m_count = 0;
    int m_width = 0;
    bool m_syncing = false;
};

} // namespace ui
