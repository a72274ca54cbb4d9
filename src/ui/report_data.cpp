/*
 * Turns a caller's dataset into plain lists a report can read without the source: fromModel copies
 * a Qt item model's header captions, field names, number patterns and cells, and fromGrid calls it
 * and then rebuilds the shown-column list from a DataGrid's header order, hidden columns and
 * footers. Rows are kept as vectors indexed by dataset column, and field lookups ignore case.
 * m_leading counts lines put before the caller's rows, so record counts and sums can skip them.
 * ReportVariables is a small ordered name/value list searched linearly.
 */
#include "ui/report_data.h"

#include "ui/data_grid.h"
#include "ui/grid_model.h"

#include <QAbstractItemModel>
#include <QHeaderView>

#include <algorithm>

namespace ui {

ReportData::ReportData(const QStringList &fields, const QStringList &captions,
                       QList<QVector<QVariant>> rows, const QStringList &formats)
    : m_fields(fields)
    , m_captions(captions)
    , m_formats(formats)
    , m_rows(std::move(rows))
{
    // Pads missing captions with the field names, e.g. fields {a,b,c} and captions {"A"} give
    // {"A","b","c"}; surplus captions are kept.
    while (m_captions.size() < m_fields.size())
        m_captions << m_fields.at(m_captions.size());
}

ReportData ReportData::fromModel(const QAbstractItemModel *model)
{
    // A null model gives an empty dataset: no fields, no rows, no shown columns.
    if (!model)
        return {};
    QStringList fields;
    QStringList captions;
    QStringList formats;
    const int columns = model->columnCount();
    for (int c = 0; c < columns; ++c) {
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        QString field = model->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        if (field.isEmpty())
            field = caption;
        fields << field;
        captions << caption;
        formats << model->headerData(c, Qt::Horizontal, DisplayFormatRole).toString();
    }
    QList<QVector<QVariant>> rows;
    const int n = model->rowCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c) {
            const QModelIndex i = model->index(r, c);
            // Each cell takes the first valid value of RawValueRole, EditRole and DisplayRole, so
            // a stored value wins over its display text.
            QVariant v = model->data(i, RawValueRole);
            if (!v.isValid())
                v = model->data(i, Qt::EditRole);
            if (!v.isValid())
                v = model->data(i, Qt::DisplayRole);
            row[c] = v;
        }
        rows << row;
    }
    ReportData data(fields, captions, std::move(rows), formats);
    // A model with a footer of its own shows every column; its footer makes the total line.
    for (int c = 0; c < columns; ++c) {
        // Every column is added to m_shown, but the list survives only if at least one header
        // answers FooterKindRole.
        const QVariant kind = model->headerData(c, Qt::Horizontal, FooterKindRole);
        if (kind.isValid())
            data.m_shownKnown = true;
        const auto footer = DataGrid::Footer(kind.toInt());
        data.m_shown << ShownColumn{
            c, footer == DataGrid::Footer::Sum, footer == DataGrid::Footer::Count,
            footer == DataGrid::Footer::Text
                ? model->headerData(c, Qt::Horizontal, FooterTextRole).toString()
                : QString()};
    }
    // With no footer kinds the list is dropped, so shownColumns falls back to every column with no
    // footer.
    if (!data.m_shownKnown)
        data.m_shown.clear();
    return data;
}

ReportData ReportData::fromGrid(const DataGrid &grid)
{
    const QAbstractItemModel *model = grid.shownModel();
    ReportData data = fromModel(model);
    // The grid's own header, not the model's footer roles, decides what is shown.
    data.m_shown.clear();
    const GridModel *source = grid.gridModel();
    for (int c = 0; c < data.m_fields.size(); ++c) {
        // For columns the grid's source model reports as having value text, every row's raw value
        // is replaced by the shown model's display text.
        if (!source->hasValueText(c))
            continue;
        for (int r = 0; r < data.m_rows.size(); ++r)
            data.m_rows[r][c] = model->index(r, c).data(Qt::DisplayRole).toString();
    }
    const QHeaderView *header = grid.view()->horizontalHeader();
    // Walks visual positions, so m_shown follows the order the header shows; logicalIndex maps
    // each back to a dataset column, and hidden or out-of-range columns are skipped.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (c < 0 || c >= data.m_fields.size() || grid.view()->isColumnHidden(c))
            continue;
        const QString &field = data.m_fields.at(c);
        const DataGrid::Footer footer = grid.footerKind(field);
        data.m_shown << ShownColumn{
            c, footer == DataGrid::Footer::Sum, footer == DataGrid::Footer::Count,
            footer == DataGrid::Footer::Text ? grid.footerText(field) : QString()};
    }
    // Set even when nothing was added, so an empty list then means no columns, not all of them.
    data.m_shownKnown = true;
    return data;
}

ReportData ReportData::head(int n) const
{
    ReportData d(m_fields, m_captions, m_rows.mid(0, std::min<qsizetype>(n, m_rows.size())),
                 m_formats);
    d.m_shown = m_shown;
    d.m_shownKnown = m_shownKnown;
    // Caps the leading count at the rows kept, e.g. 2 leading lines and head(1) give 1, so
    // recordCount is 0 rather than -1.
    d.m_leading = std::min(m_leading, d.rowCount());
    return d;
}

void ReportData::prependLine(const QList<QPair<QString, QVariant>> &values)
{
    // Fields not named stay invalid QVariants; names matching no field are dropped, and a name
    // given twice keeps its later value.
    QVector<QVariant> line(m_fields.size());
    for (const auto &v : values) {
        const int c = columnOf(v.first);
        if (c >= 0)
            line[c] = v.second;
    }
    // Each call goes before the lines of earlier calls, so the last line prepended prints first.
    m_rows.prepend(line);
    ++m_leading;
}

QList<ShownColumn> ReportData::shownColumns() const
{
    if (m_shownKnown)
        return m_shown;
    QList<ShownColumn> all;
    for (int c = 0; c < m_fields.size(); ++c)
        all << ShownColumn{c, false};
    return all;
}

int ReportData::columnOf(const QString &field) const
{
    // The first match wins when two fields differ only in case.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant ReportData::value(int row, const QString &field) const
{
    const int c = columnOf(field);
    // An unknown field or a row outside the rows gives an invalid QVariant; a row shorter than the
    // column also gives one through value().
    if (c < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(c);
}

void ReportVariables::set(const QString &name, const QString &value)
{
    // Names compare case-sensitively; a name set again keeps its first position.
    for (auto &v : m_vars) {
        if (v.first == name) {
            v.second = value;
            return;
        }
    }
    m_vars.append({name, value});
}

bool ReportVariables::contains(const QString &name) const
{
    for (const auto &v : m_vars) {
        if (v.first == name)
            return true;
    }
    return false;
}

QString ReportVariables::value(const QString &name) const
{
    for (const auto &v : m_vars) {
        if (v.first == name)
            return v.second;
    }
    return QString();
}

} // namespace ui
