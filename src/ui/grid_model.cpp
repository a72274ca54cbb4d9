/*
 * Holds a table either as rows it copies (from a query or from given vectors) or through a
 * GridRows source that is read on demand; value() reads whichever of the two is set. Every path
 * that replaces the table sets the fields, then guesses the column types, then resolves the
 * per-field settings to column positions, all between beginResetModel and endResetModel. Captions,
 * formats and value texts are kept by field name and resolved again on each reset, so they carry
 * over to later loads even when the column order changes. A cell's display text comes from its
 * column's value text if it has one, otherwise from formatValue; alignment uses the guessed types.
 */
#include "ui/grid_model.h"

#include "core/formats.h"
#include "db/connection.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ui {

namespace {

// Bool is not counted as a number here, so bool columns stay left-aligned.
bool isNumericType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool looksLikeDate(const QString &text)
{
    // Accepts yyyy-MM-dd, optionally followed by a space or "T" and a time with minutes, optional
    // seconds and an optional fraction.
    static const QRegularExpression re(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    return re.match(text).hasMatch();
}

// The driver's declared type, corrected by the first value: SQLite declares computed
// columns as nothing and keeps dates as text.
QMetaType::Type columnType(QMetaType::Type declared, const GridModel &model, int column)
{
    // Declared types other than string and unknown are kept as they are; only those two are looked
    // at more closely.
    if (declared != QMetaType::QString && declared != QMetaType::UnknownType)
        return declared;
    const int rows = model.rowCount();
    // Only the first non-null value decides. For example, with a column declared unknown whose
    // first non-null value is the int 12, the column is typed Double. Text of the date form types
    // the column as QDate, while its values stay text.
    for (int r = 0; r < rows; ++r) {
        const QVariant v = model.value(r, column);
        if (v.isNull())
            continue;
        if (isNumericType(v.typeId()))
            return QMetaType::Double;
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return QMetaType::Type(v.typeId());
        if (looksLikeDate(v.toString()))
            return QMetaType::QDate;
        return QMetaType::QString;
    }
    // A column with only nulls, or no rows, counts as text when its type was unknown.
    return declared == QMetaType::UnknownType ? QMetaType::QString : declared;
}

} // namespace

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void GridModel::load(db::Rows &query)
{
    // Field names and declared types are taken from the record before any row is read.
    const QSqlRecord rec = query.record();
    QStringList fields;
    QVector<QMetaType::Type> declared;
    for (int i = 0; i < rec.count(); ++i) {
        fields << rec.fieldName(i);
        declared << QMetaType::Type(rec.field(i).metaType().id());
    }
    std::vector<Row> rows;
    const int n = fields.size();
    // Every row is read before beginResetModel, so views keep showing the old table until the
    // swap.
    while (query.next()) {
        Row r(n);
        for (int i = 0; i < n; ++i)
            r[i] = query.value(i);
        rows.push_back(std::move(r));
    }
    beginResetModel();
    m_fields = fields;
    // Dropping the source makes value() read m_rows again.
    m_source.reset();
    m_rows = std::move(rows);
    // takeColumnTypes runs after the rows are in place, because columnType reads the first values
    // through value().
    takeColumnTypes(declared);
    applyColumnSettings();
    endResetModel();
}

void GridModel::setData(const QStringList &fields, std::vector<Row> rows)
{
    beginResetModel();
    m_fields = fields;
    m_source.reset();
    m_rows = std::move(rows);
    // Without declared types, every column is typed by its first non-null value.
    takeColumnTypes({});
    applyColumnSettings();
    endResetModel();
}

void GridModel::setRows(const QStringList &fields, std::unique_ptr<GridRows> rows)
{
    beginResetModel();
    m_fields = fields;
    m_rows.clear();
    m_source = std::move(rows);
    takeColumnTypes({});
    applyColumnSettings();
    endResetModel();
}

void GridModel::takeColumnTypes(const QVector<QMetaType::Type> &declared)
{
    // fill also resizes the list to one entry per field.
    m_types.fill(QMetaType::UnknownType, m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        m_types[i] = columnType(declared.value(i, QMetaType::UnknownType), *this, i);
}

void GridModel::valuesChanged(int column)
{
    // An out-of-range column or an empty table emits nothing.
    if (column < 0 || column >= columnCount() || rowCount() == 0)
        return;
    Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
}

void GridModel::appendRows(std::vector<Row> rows)
{
    // Appending is ignored when the rows come from a GridRows source, since m_rows is then unused.
    if (rows.empty() || m_source)
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    for (Row &r : rows) {
        // resize pads a short row with null values and cuts a long one down to the column count.
        r.resize(m_fields.size());
        m_rows.push_back(std::move(r));
    }
    endInsertRows();
}

void GridModel::clear()
{
    setData({}, {});
}

void GridModel::clearRows()
{
    const int n = rowCount();
    // beginRemoveRows cannot take an empty range, so an empty model only drops its source.
    if (n > 0)
        beginRemoveRows({}, 0, n - 1);
    m_rows.clear();
    m_source.reset();
    if (n > 0)
        endRemoveRows();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_source ? m_source->count() : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_fields.size();
}

bool GridModel::hasValueText(int column) const
{
    return column >= 0 && column < m_texts.size() && m_texts.at(column);
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(r, c);
    case Qt::EditRole:
    case RawValueRole:
        return value(r, c);
    case Qt::ForegroundRole:
        if (isRedRow(r))
            return QBrush(Qt::red);
        return {};
    case Qt::TextAlignmentRole:
        // Numeric columns are right-aligned unless a value text shows them as words.
        if (isNumericType(m_types.value(c)) && !(c < m_texts.size() && m_texts.at(c)))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= m_fields.size())
        return {};
    if (role == Qt::DisplayRole)
        return caption(section);
    if (role == FieldNameRole)
        return m_fields.at(section);
    if (role == DisplayFormatRole)
        return m_formats.value(section);
    if (role == Qt::InitialSortOrderRole)
        return int(m_initialOrder);
    return {};
}

int GridModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool GridModel::isTextColumn(int column) const
{
    return m_types.value(column) == QMetaType::QString;
}

bool GridModel::isNumberColumn(int column) const
{
    return isNumericType(m_types.value(column, QMetaType::UnknownType));
}

void GridModel::setCaption(const QString &field, const QString &caption)
{
    // Entries are appended and applied in order, so a later caption for the same field wins over
    // an earlier one.
    m_captionByField.append({field, caption});
    applyColumnSettings();
    // One signal covers every column, because any of them may have matched the field.
    if (!m_fields.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_fields.size() - 1);
}

void GridModel::setCaptions(const QList<QPair<QString, QString>> &captions)
{
    m_captionByField.append(captions);
    applyColumnSettings();
    if (!m_fields.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_fields.size() - 1);
}

QString GridModel::caption(int column) const
{
    const QString c = m_captions.value(column);
    // An empty caption, or a column past the list, shows the field name instead.
    return c.isEmpty() ? m_fields.value(column) : c;
}

void GridModel::setDisplayFormat(const QString &field, const QString &pattern)
{
    m_formatByField.append({field, pattern});
    applyColumnSettings();
    // Only the display role is announced, since a format changes text but not stored values.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::DisplayRole});
}

void GridModel::applyColumnSettings()
{
    // One empty caption and one empty format per field; the lists are then filled from the
    // settings by field name.
    m_captions = QStringList();
    m_formats = QStringList();
    for (int i = 0; i < m_fields.size(); ++i) {
        m_captions << QString();
        m_formats << QString();
    }
    for (const auto &c : std::as_const(m_captionByField)) {
        // Settings for fields this table lacks are skipped, but they are kept for later loads.
        const int col = columnOf(c.first);
        if (col >= 0)
            m_captions[col] = c.second;
    }
    for (const auto &f : std::as_const(m_formatByField)) {
        const int col = columnOf(f.first);
        if (col >= 0)
            m_formats[col] = f.second;
    }
    // Each column starts with an empty function, which hasValueText and displayText read as having
    // none.
    m_texts = QVector<ValueText>(m_fields.size());
    for (const auto &t : std::as_const(m_textByField)) {
        const int col = columnOf(t.first);
        if (col >= 0)
            m_texts[col] = t.second;
    }
}

void GridModel::setRedRows(RowPredicate predicate)
{
    m_red = std::move(predicate);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::ForegroundRole});
}

bool GridModel::isRedRow(int row) const
{
    // Without a predicate, no row is red.
    return m_red && m_red(*this, row);
}

QVariant GridModel::value(int r, const QString &field) const
{
    const int c = columnOf(field);
    return c < 0 ? QVariant() : value(r, c);
}

void GridModel::setValueText(const QString &field, ValueText text)
{
    m_textByField.append({field, std::move(text)});
    applyColumnSettings();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::DisplayRole});
}

void GridModel::setValue(int r, int column, const QVariant &value)
{
    // Ignored for source-backed rows, whose values the window changes itself, and for any cell out
    // of range.
    if (m_source || r < 0 || r >= rowCount() || column < 0 || column >= columnCount())
        return;
    m_rows[size_t(r)][column] = value;
    const QModelIndex i = index(r, column);
    Q_EMIT dataChanged(i, i);
}

void GridModel::setColumnValues(int column, const QVector<QVariant> &values)
{
    if (m_source || column < 0 || column >= columnCount())
        return;
    // Only min(rows, values) rows change: extra values are dropped and rows past the values keep
    // theirs.
    const int n = std::min(rowCount(), int(values.size()));
    for (int r = 0; r < n; ++r)
        m_rows[size_t(r)][column] = values.at(r);
    if (n > 0)
        Q_EMIT dataChanged(index(0, column), index(n - 1, column));
}

QString GridModel::displayText(int r, int column) const
{
    // Every call counts, including those made for filtering and for text sort keys, not only those
    // for shown cells.
    ++m_textsMade;
    // A value text takes over from the column's number pattern.
    if (column < m_texts.size() && m_texts.at(column))
        return m_texts.at(column)(value(r, column));
    return formatValue(value(r, column), m_formats.value(column));
}

QString GridModel::formatValue(const QVariant &value, const QString &pattern)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Floating values without a pattern use core::FormatRound6. The integer ids listed below
        // use a pattern only when one is given, and the other integer ids fall to toString.
        return core::formatNumber(value.toDouble(),
                                  pattern.isEmpty() ? core::FormatRound6 : pattern);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        if (!pattern.isEmpty())
            return core::formatNumber(value.toDouble(), pattern);
        return value.toString();
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight shows as a bare date.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        // Byte arrays show as blank cells.
        return QString();
    default:
        return value.toString();
    }
}

} // namespace ui
