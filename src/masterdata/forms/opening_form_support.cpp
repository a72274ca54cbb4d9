/*
 * Holds helpers that the opening-balance windows share. One refills a DataGrid while keeping its
 * fixed hidden columns, its column layout and the cursor on a chosen code; another reads the
 * current row's code back from column 0. A further one turns a left click on any widget into an
 * action through an event filter that the widget owns. A delegate highlights the view's current
 * row.
 */
#include "masterdata/forms/opening_form_support.h"

#include "ui/data_grid.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace masterdata::forms::openingui {

void setGridRows(ui::DataGrid &grid, const QStringList &fields,
                 std::vector<QVector<QVariant>> rows, const QStringList &hidden,
                 const std::function<void(ui::DataGrid &)> &reapplyLayout,
                 const QString &currentCode)
{
    // The cursor defaults to row 0, which is used when no code is given or none matches. The match
    // is found before the rows are moved into the model; an empty row gives an invalid value and
    // never matches.
    int current = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!currentCode.isEmpty()
            && rows[r].value(0).toString().compare(currentCode, Qt::CaseInsensitive) == 0) {
            current = int(r);
            break;
        }
    }
    grid.gridModel()->setData(fields, std::move(rows));
    // Every listed field has its visibility set again, because refilling the model makes the
    // earlier column state unreliable.
    for (const QString &f : fields)
        grid.setColumnVisible(f, !hidden.contains(f, Qt::CaseInsensitive));
    if (reapplyLayout)
        reapplyLayout(grid);
    if (grid.gridModel()->rowCount() > 0) {
        // The cursor is set by source row. When that row is filtered out of the shown rows and no
        // current row results, the first shown row, mapped back to its source row, is used
        // instead.
        grid.setCurrentSourceRow(current);
        if (grid.currentSourceRow() < 0 && grid.shownRowCount() > 0)
            grid.setCurrentSourceRow(grid.sourceRow(0));
    }
}

QString currentCode(const ui::DataGrid &grid)
{
    const int r = grid.currentSourceRow();
    // With no current row (-1), the result is an empty string.
    return r < 0 ? QString() : grid.gridModel()->value(r, 0).toString();
}

namespace {

class ClickFilter : public QObject
{
public:
    // The filter is parented to its target, so it is deleted together with it, and it installs
    // itself on that target.
    ClickFilter(QWidget *target, std::function<void()> action)
        : QObject(target)
        , m_action(std::move(action))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the left button's release acts. It is consumed so the target does not handle it
        // too, while the press still passes through.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

void onClick(QWidget *target, std::function<void()> action)
{
    // No pointer is kept, because the target owns the filter.
    new ClickFilter(target, std::move(action));
}

CurrentRowDelegate::CurrentRowDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{}

void CurrentRowDelegate::initStyleOption(QStyleOptionViewItem *option,
                                         const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QModelIndex current = m_view->currentIndex();
    // Cells outside the current row, or every cell when there is no current index, keep the
    // default look.
    if (!current.isValid() || current.row() != index.row())
        return;
    // The focused cell keeps the normal focused or selected look while the view has focus; once
    // focus leaves, it turns aqua with the rest of the row.
    if (index == current && m_view->hasFocus())
        return;
    option->backgroundBrush = QColor(0, 255, 255);
}

} // namespace masterdata::forms::openingui
