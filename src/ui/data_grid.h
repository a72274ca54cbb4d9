#pragma once

#include "core/grid_export.h"
#include "ui/grid_model.h"

#include <QList>
#include <QStringList>
#include <QTableView>
#include <QVariantList>
#include <QWidget>

namespace db {
class Connection;
}

namespace ui {

class FrozenColumns;
class GridFooter;
class GridHeader;
class GridProxy;

// The table view of a DataGrid; keeps the filter row under the titles while scrolling.
class GridView : public QTableView
{
    Q_OBJECT

public:
    explicit GridView(QWidget *parent = nullptr);

    // The width of the frozen columns laid over the left of the view: a cell scrolled to
    // is brought out from under them, and a frozen cell scrolls the rows only.
    void setFrozenWidth(int width) { m_frozenWidth = width; }
    int frozenWidth() const { return m_frozenWidth; }

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // Whether the operator chose the selected rows with Ctrl or Shift (a plain click, or
    // the program moving the cursor, selects the current row without choosing it). Kept
    // on the selection model, which the frozen columns' view shares.
    bool chosenSelection() const;
    void forgetChosenSelection();

protected:
    void scrollContentsBy(int dx, int dy) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    int m_frozenWidth = 0;
};

// The one grid of the program: sortable titles with a filter row under them (hidden until
// a window offers it, see addListMenu), a footer
// with sums and counts, the column layout of table `lpz`, the full-text search, export,
// red rows and Chinese captions. Rows are held in memory (GridModel) and shown through a
// sorting and filtering proxy (GridProxy).
class DataGrid : public QWidget
{
    Q_OBJECT

public:
    enum class Footer { None, Sum, Count, Text };

    explicit DataGrid(QWidget *parent = nullptr);

    GridModel *gridModel() const { return m_model; }
    GridProxy *proxy() const { return m_proxy; }
    // The model the view shows (sorted and filtered); hand this to the print dialog.
    QAbstractItemModel *shownModel() const;
    GridView *view() const { return m_view; }
    GridHeader *header() const { return m_header; }
    GridFooter *footer() const { return m_footer; }

    // Replaces the rows with a query's result (captions, formats, footers, hidden
    // columns and filters by field name stay). A read that fails throws its error and
    // leaves the rows emptied (emptyRows).
    void load(db::Rows &query);
    void load(db::Connection &conn, const QString &sql, const QVariantList &params = {});
    // After a read that failed: no rows, neither those shown before nor part of the new
    // answer, and no sums or counts in the footer, which would read as current figures,
    // until rows are handed again. The columns stay as they are.
    void emptyRows();

    void setCaption(const QString &field, const QString &caption);
    void setCaptions(const QList<QPair<QString, QString>> &captions);
    void setDisplayFormat(const QString &field, const QString &pattern);
    void setColumnVisible(const QString &field, bool visible);
    bool isColumnVisible(const QString &field) const;
    void setColumnWidth(const QString &field, int width);
    // Keeps a text column at least as wide as its widest text in any row, as document
    // numbers (djbh) always are: for texts read by what they end in.
    void setWholeTextColumn(const QString &field);

    // Keeps the first `count` visible columns in view while the others scroll
    // horizontally; 0 (the default) lets every column scroll.
    void setFrozenColumns(int count);
    int frozenColumns() const;
    // The view that shows the frozen columns; nullptr while none were ever frozen.
    GridView *frozenView() const;

    // Shows and hides columns by the layout's rows in `lpz` that are not system rows:
    // a column named by a row is shown when the row's `xsbz` is set and hidden otherwise;
    // rows naming no column of the grid are passed over, and columns not named keep
    // their state.
    void applyColumnLayout(db::Connection &conn, int layout);

    // Shows or hides the title filter row (hidden at first); hiding it also ends its
    // filtering.
    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const;
    // The list windows' pop-up menu on the grid: 打开过虑栏, 关闭过虑栏 and 导出数据 (the
    // grid's actions, shown by the right mouse button or the menu key).
    void addListMenu();
    // Sets the title filter of a column (as typing into its box would).
    void setColumnFilter(const QString &field, const QString &text);

    // A footer cell: the sum of a numeric column or the number of shown rows (both over
    // the rows that pass the filters), or a fixed text such as "合计".
    void setFooter(const QString &field, Footer kind, const QString &text = {});
    void setFooterVisible(bool visible);
    // The kind of a column's footer cell (None when it has none).
    Footer footerKind(const QString &field) const;
    QString footerText(const QString &field) const;

    // The full-text search box: keeps the rows in which any text column contains `text`
    // (without regard to case); a blank text shows every row again. While the grid has no
    // rows at all nothing changes.
    void filterAllText(const QString &text);
    QString allTextFilter() const { return m_fullText; }

    // The export command: asks for a file and a format (the five entries of the export
    // dialog) and writes the shown columns of the selected rows, or of every shown row
    // when none is selected, with their captions, a pick list's texts rather than its
    // codes, and the footer's 合计 over the rows written. Nothing when no row is shown.
    void exportGrid();
    // The export without the dialog: `format` is the dialog's entry, overruled by an offered
    // format's extension typed in `chosen`; `chosen` gets the format's extension unless it
    // ends with it already; the name written goes to `path`. False with the reason in `error`.
    bool exportTo(const QString &chosen, core::ExportFormat format, QString *path = nullptr,
                  QString *error = nullptr);

    void setRedRows(GridModel::RowPredicate predicate);

    // Rows shown now; the source row of a shown row; the source row of the current one
    // (-1 when none).
    int shownRowCount() const;
    int sourceRow(int shownRow) const;
    int currentSourceRow() const;
    void setCurrentSourceRow(int sourceRow);

    // Whether the operator selected rows: several rows, or rows chosen with Ctrl or
    // Shift. The one row that a plain click or a load makes current is no selection.
    bool hasSelection() const;

Q_SIGNALS:
    void rowsShownChanged();

private:
    struct FooterSpec
    {
        QString field;
        Footer kind;
        QString text;
    };

    // The smallest and largest value of each number column, measured at each reset of
    // the rows; the widest texts of a column are among their formatted forms.
    struct NumberRange
    {
        double least = 0;
        double most = 0;
        bool any = false;
    };

    // What the footer shows under each column (by model column) over the shown rows
    // `shownRows`, or over every shown row when it is empty.
    struct FooterCell
    {
        Footer kind = Footer::None;
        QString text;
        double value = 0;  // the count or the sum
    };
    QVector<FooterCell> footerCells(const QList<int> &shownRows) const;

    void reapplyColumnState();
    void applyKeptWidths();
    void measureNumbers();
    void fitNumberColumns();
    void applyFullText();
    void recordFilter(const QString &field, const QString &text);
    void updateFooter();

    GridModel *m_model;
    GridProxy *m_proxy;
    GridView *m_view;
    GridHeader *m_header;
    GridFooter *m_footer;
    FrozenColumns *m_frozen = nullptr;
    QList<FooterSpec> m_footers;
    QStringList m_hidden;
    QList<QPair<QString, int>> m_widths;
    QList<QPair<QString, QString>> m_filters;
    QString m_fullText;
    QVector<NumberRange> m_ranges;
    // The widest shown text of each column that is never cut either (dates and document
    // numbers); empty for the others.
    QVector<QString> m_widest;
    QStringList m_wholeTexts{QStringLiteral("djbh")};
    // The rows were emptied by a read that failed (emptyRows): the footer has no figures.
    bool m_unread = false;
};

} // namespace ui
