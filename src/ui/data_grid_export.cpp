// The grid's export: what the grid shows, as it shows it, to a file.

#include "ui/data_grid.h"

#include "core/formats.h"
#include "core/prompt_port.h"
#include "ui/grid_proxy.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The shown rows as an export writes them: a number rounded to the places its column shows
// (an amount to the cent), and a column shown through a pick list (a document type, a
// flag) as the text it shows, so that the file carries what the grid shows.
class ShownRows : public QIdentityProxyModel
{
public:
    explicit ShownRows(const GridModel &grid) : m_grid(grid) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::EditRole && m_grid.hasValueText(index.column()))
            return QIdentityProxyModel::data(index, Qt::DisplayRole).toString();
        const QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::EditRole || value.typeId() != QMetaType::Double)
            return value;
        const double d = value.toDouble();
        const QString pattern = m_grid.displayFormat(index.column());
        if (pattern.isEmpty() || !std::isfinite(d))
            return value;
        return core::roundToPattern(d, pattern);
    }

private:
    const GridModel &m_grid;
};

} // namespace

bool DataGrid::exportTo(const QString &chosen, core::ExportFormat format, QString *path,
                        QString *error)
{
    // An extension the operator typed names the format, whatever entry the filter shows.
    format = core::exportFormatOfName(chosen, format);
    const QString file = core::exportFileName(chosen, format);
    if (path)
        *path = file;
    QList<core::ExportColumn> columns;
    const QHeaderView *h = m_view->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c))
            columns << core::ExportColumn{c, m_model->caption(c)};
    }
    QList<int> rows;
    if (hasSelection()) {
        for (const QModelIndex &i : m_view->selectionModel()->selectedRows())
            rows << i.row();
        std::sort(rows.begin(), rows.end());
    }
    // The footer's line over the rows written: the whole list's as the screen shows it, or
    // the chosen rows' own.
    QList<core::ExportCell> footer;
    if (!m_footers.isEmpty() && !m_unread) {
        const QVector<FooterCell> cells = footerCells(rows);
        for (const core::ExportColumn &c : std::as_const(columns)) {
            const FooterCell &cell = cells.at(c.column);
            const bool number = cell.kind == Footer::Count || cell.kind == Footer::Sum;
            footer << (number ? core::ExportCell::ofNumber(cell.value, cell.text)
                              : core::ExportCell{cell.text});
        }
    }
    ShownRows shown(*m_model);
    shown.setSourceModel(m_proxy);
    return core::ExportGrid(shown, columns, rows, format, file, error, footer);
}

void DataGrid::exportGrid()
{
    if (m_proxy->rowCount() == 0)
        return;
    QFileDialog dialog(this, QStringLiteral("导出"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = core::exportFilters();
    dialog.setNameFilters(filters);
    dialog.selectFile(core::ExportDefaultName);
    // The export overwrites the file without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::optional<core::ExportFormat> format =
        core::exportFormatOfEntry(int(filters.indexOf(dialog.selectedNameFilter())) + 1);
    if (!format)
        return;
    QString error;
    if (!exportTo(dialog.selectedFiles().constFirst(), *format, nullptr, &error)) {
        core::prompts().message(QStringLiteral("提示信息"), error,
                                core::PromptPort::Icon::Warning);
    }
}

} // namespace ui
