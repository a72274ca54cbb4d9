/*
 * Sorts and filters a GridModel for the grid. A row passes when it matches every non-empty column
 * filter as a substring of its display text, then the row filter, then the matcher. Sorting builds
 * one key per source row for a column and caches the keys until the column or the row count
 * changes or the source resets or changes data. Numbers and dates sort as doubles, other non-text
 * columns sort by display text, and text columns sort by locale collation keys, with nulls first.
 * Columns named as editable get check states or edit flags, and edits go to a taker function with
 * the source row.
 */
#include "ui/grid_proxy.h"

#include "ui/grid_model.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

namespace ui {

GridProxy::GridProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The sort role is used only when the source is not a GridModel, because only then does the
    // base lessThan compare.
    setSortRole(RawValueRole);
}

void GridProxy::setSourceModel(QAbstractItemModel *model)
{
    if (m_grid)
        disconnect(m_grid, nullptr, this, nullptr);
    // qobject_cast gives null for any other model, and the base class behaviour then applies
    // throughout.
    m_grid = qobject_cast<GridModel *>(model);
    invalidateKeys();
    // Column filters are indexed by column, so they are dropped when the source changes.
    m_columnFilters.clear();
    if (m_grid) {
        connect(m_grid, &QAbstractItemModel::modelAboutToBeReset, this,
                &GridProxy::invalidateKeys);
        // Any change to values may change sort keys, so they are rebuilt on the next sort.
        connect(m_grid, &QAbstractItemModel::dataChanged, this, &GridProxy::invalidateKeys);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void GridProxy::setEditableColumn(const QString &field, CellEdit kind, CellTaker take)
{
    // Entries are appended; editableColumn returns the first one whose field matches.
    m_editable.append({field, kind, std::move(take)});
}

const GridProxy::EditableColumn *GridProxy::editableColumn(int column) const
{
    if (!m_grid || m_editable.isEmpty())
        return nullptr;
    const QString field = m_grid->fieldName(column);
    if (field.isEmpty())
        return nullptr;
    for (const EditableColumn &e : m_editable) {
        // Field names are compared without regard to case, as columnOf does.
        if (e.field.compare(field, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

QVariant GridProxy::data(const QModelIndex &index, int role) const
{
    if (role == Qt::CheckStateRole && index.isValid()) {
        const EditableColumn *e = editableColumn(index.column());
        if (e && e->kind == CellEdit::Check) {
            const QVariant v = QSortFilterProxyModel::data(index, RawValueRole);
            // Any non-zero stored value shows as checked.
            return v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        }
    }
    return QSortFilterProxyModel::data(index, role);
}

Qt::ItemFlags GridProxy::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    const EditableColumn *e = index.isValid() ? editableColumn(index.column()) : nullptr;
    // Only text columns get the editable flag; check columns get only their state from data().
    if (e && e->kind == CellEdit::Text)
        f |= Qt::ItemIsEditable;
    return f;
}

bool GridProxy::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const EditableColumn *e = index.isValid() ? editableColumn(index.column()) : nullptr;
    if (!e || !e->take)
        return false;
    // The taker gets the source row, which stays valid however the view is sorted or filtered.
    const int row = mapToSource(index).row();
    if (row < 0)
        return false;
    if (e->kind == CellEdit::Check && role == Qt::CheckStateRole)
        return e->take(row, value.toInt() == Qt::Checked);
    if (e->kind == CellEdit::Text && role == Qt::EditRole)
        return e->take(row, value.toString());
    return false;
}

void GridProxy::setColumnFilter(int column, const QString &text)
{
    if (column < 0)
        return;
    // The list is padded with empty filters up to the column, so filters may be set in any order.
    while (m_columnFilters.size() <= column)
        m_columnFilters << QString();
    // Setting the same text again does not refilter the rows.
    if (m_columnFilters.at(column) == text)
        return;
    m_columnFilters[column] = text;
    invalidateRowsFilter();
}

QString GridProxy::columnFilter(int column) const
{
    return m_columnFilters.value(column);
}

void GridProxy::clearColumnFilters()
{
    m_columnFilters.clear();
    invalidateRowsFilter();
}

void GridProxy::setRowMatcher(RowMatcher matcher)
{
    m_matcher = std::move(matcher);
    invalidateRowsFilter();
}

void GridProxy::setRowFilter(RowMatcher filter)
{
    m_rowFilter = std::move(filter);
    invalidateRowsFilter();
}

bool GridProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_grid)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    for (int c = 0; c < m_columnFilters.size(); ++c) {
        const QString &f = m_columnFilters.at(c);
        // Empty filters are skipped, and so are filters for columns past the model's column count.
        if (f.isEmpty() || c >= m_grid->columnCount())
            continue;
        // The match runs on the shown text, so value-text captions and formatted numbers match as
        // they appear; for example, "1,2" matches a cell shown as "1,234.00".
        if (!m_grid->displayText(sourceRow, c).contains(f, Qt::CaseInsensitive))
            return false;
    }
    if (m_rowFilter && !m_rowFilter(sourceRow))
        return false;
    return !m_matcher || m_matcher(sourceRow);
}

void GridProxy::invalidateKeys()
{
    m_keyColumn = -1;
    m_keyKind = KeyKind::None;
    m_numberKeys.clear();
    m_collatedKeys.clear();
    m_plainKeys.clear();
    m_nullKeys.clear();
}

void GridProxy::buildKeys(int column) const
{
    const int n = m_grid->rowCount();
    m_keyColumn = column;
    m_numberKeys.clear();
    m_collatedKeys.clear();
    m_plainKeys.clear();
    // The null flags are sized to every source row, and lessThan compares that size with the row
    // count to spot stale keys.
    m_nullKeys.assign(size_t(n), false);

    bool numeric = true;
    bool dates = true;
    bool any = false;
    // The scan stops once a value has ruled out both numbers and dates. Numbers and dates mixed in
    // one column rule out both.
    for (int r = 0; r < n && (numeric || dates); ++r) {
        const QVariant v = m_grid->value(r, column);
        if (v.isNull())
            continue;
        any = true;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool:
            dates = false;
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            numeric = false;
            break;
        default:
            numeric = false;
            dates = false;
        }
    }
    // A column of only nulls has no kind of its own and falls through to the text paths.
    if ((numeric || dates) && any) {
        // Dates sort as numbers too, without a text made for each.
        m_keyKind = KeyKind::Number;
        m_numberKeys.resize(size_t(n));
        for (int r = 0; r < n; ++r) {
            const QVariant v = m_grid->value(r, column);
            m_nullKeys[size_t(r)] = v.isNull();
            // Dates and times by the day and time they show.
            constexpr double DayMs = 86400000.0;
            double key = 0;
            if (v.typeId() == QMetaType::QDate) {
                // Days are scaled to milliseconds so that a time of day can be added; noon on a
                // day adds 43,200,000 to its day's key.
                key = double(v.toDate().toJulianDay()) * DayMs;
            } else if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime t = v.toDateTime();
                key = double(t.date().toJulianDay()) * DayMs + t.time().msecsSinceStartOfDay();
            } else {
                // Null values get 0 here, but the null flags decide before the keys are compared.
                key = v.toDouble();
            }
            m_numberKeys[size_t(r)] = key;
        }
        return;
    }
    // Reached by columns that mix kinds or hold other types but are not typed as text.
    if (!m_grid->isTextColumn(column)) {
        // Dates and times as ISO text sort correctly by their characters.
        m_keyKind = KeyKind::Plain;
        m_plainKeys.reserve(size_t(n));
        for (int r = 0; r < n; ++r) {
            const QVariant &v = m_grid->value(r, column);
            m_nullKeys[size_t(r)] = v.isNull();
            m_plainKeys.push_back(m_grid->displayText(r, column));
        }
        return;
    }
    m_keyKind = KeyKind::Collated;
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode orders digit runs by value, so "A2" sorts before "A10".
    collator.setNumericMode(true);
    m_collatedKeys.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        const QVariant &v = m_grid->value(r, column);
        m_nullKeys[size_t(r)] = v.isNull();
        m_collatedKeys.push_back(collator.sortKey(v.toString()));
    }
}

bool GridProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!m_grid)
        return QSortFilterProxyModel::lessThan(left, right);
    const int column = left.column();
    // The row count check catches rows added or removed without a reset, such as appendRows or
    // clearRows.
    if (m_keyColumn != column || m_nullKeys.size() != size_t(m_grid->rowCount()))
        buildKeys(column);
    // lessThan receives source indexes, so their rows index the per-source-row keys directly.
    const size_t l = size_t(left.row());
    const size_t r = size_t(right.row());
    // Empty values first, as the database orders NULL.
    if (m_nullKeys[l] != m_nullKeys[r])
        return m_nullKeys[l];
    // Two nulls are equal, so neither sorts before the other.
    if (m_nullKeys[l])
        return false;
    switch (m_keyKind) {
    case KeyKind::Number:
        return m_numberKeys[l] < m_numberKeys[r];
    case KeyKind::Collated:
        return m_collatedKeys[l].compare(m_collatedKeys[r]) < 0;
    case KeyKind::Plain:
        return m_plainKeys[l] < m_plainKeys[r];
    // None is only the state after invalidateKeys, and buildKeys always replaces it before a
    // comparison.
    case KeyKind::None:
        break;
    }
    return false;
}

} // namespace ui
