#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace ui {
class DataGrid;
}

// What the opening-balance windows share.
namespace masterdata::forms::openingui {

// Replaces the grid's rows (field names in column order) and shows the columns again as
// they were: the fixed hidden ones stay hidden and the column layout, when given (above
// 0), is applied again. The cursor goes to the row whose first column equals
// `currentCode` (without regard to case), else to the first row.
void setGridRows(ui::DataGrid &grid, const QStringList &fields,
                 std::vector<QVector<QVariant>> rows, const QStringList &hidden,
                 const std::function<void(ui::DataGrid &)> &reapplyLayout,
                 const QString &currentCode);

// The code (first column) of the grid's current row; '' when none.
QString currentCode(const ui::DataGrid &grid);

// Runs `action` when `target` is clicked with the left button (labels that act).
void onClick(QWidget *target, std::function<void()> action);

// Paints the cells of the view's current row aqua, except the focused cell while the
// view has the focus.
class CurrentRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CurrentRowDelegate(QAbstractItemView *view);

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QAbstractItemView *m_view;
};

} // namespace masterdata::forms::openingui
