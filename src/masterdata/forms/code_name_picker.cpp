/*
 * Shows a PickerDialog's rows in a DataGrid with no headers, no filter row, no sorting and single
 * selection. showRows copies the dialog's rows into the grid model and, while the dialog is
 * filtered, lets through only the source rows listed by shownRows. The current row is read and set
 * as a source row number. Double-click and Return or Enter on the grid all call choose.
 */
#include "masterdata/forms/code_name_picker.h"

#include "ui/data_grid.h"
#include "ui/grid_header.h"
#include "ui/grid_proxy.h"

#include <QKeyEvent>

#include <vector>

namespace masterdata::forms {

CodeNamePicker::CodeNamePicker(db::Connection &conn, const QString &caption, const QString &sql,
                               int codeWidth, int nameWidth, QWidget *parent)
    : PickerDialog(conn, caption, sql, codeNamePickerSpec(codeWidth, nameWidth), parent)
    , m_grid(new ui::DataGrid(this))
{
    m_grid->setFilterRowVisible(false);
    m_grid->view()->horizontalHeader()->hide();
    m_grid->view()->verticalHeader()->hide();
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->view()->setSortingEnabled(false);
    setRowView(m_grid);
    // The filter lets eventFilter take Return and Enter before the view handles them.
    m_grid->view()->installEventFilter(this);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &PickerDialog::choose);
}

void CodeNamePicker::showRows()
{
    std::vector<ui::GridModel::Row> data;
    data.reserve(size_t(rows().size()));
    for (const QStringList &r : rows()) {
        ui::GridModel::Row row;
        for (const QString &t : r)
            row << t;
        data.push_back(row);
    }
    m_grid->gridModel()->setData(fields(), std::move(data));
    const QVector<int> shown = shownRows();
    if (!isFiltered()) {
        m_grid->proxy()->setRowMatcher({});
    } else {
        // The lambda keeps its own copy of shown, so the matcher stays valid after this call.
        m_grid->proxy()->setRowMatcher([shown](int row) { return shown.contains(row); });
    }
    // Columns from the third on stay in the model but are hidden, so only code and name show.
    for (int c = 2; c < fields().size(); ++c)
        m_grid->setColumnVisible(fields().at(c), false);
}

int CodeNamePicker::currentRow() const
{
    return m_grid->currentSourceRow();
}

void CodeNamePicker::setCurrentRow(int row)
{
    // A negative row clears the current index instead of selecting a row.
    if (row < 0)
        m_grid->view()->setCurrentIndex({});
    else
        m_grid->setCurrentSourceRow(row);
}

QWidget *CodeNamePicker::rowView() const
{
    return m_grid->view();
}

bool CodeNamePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Returning true keeps the key from reaching the view.
            return true;
        }
    }
    return PickerDialog::eventFilter(watched, event);
}

} // namespace masterdata::forms
