#pragma once

#include <QAbstractTableModel>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace db {
class Rows;
}

namespace ui {

// Extra roles of the grid models.
enum GridRole {
    // headerData: the field name of a column (the caption is the display role).
    FieldNameRole = Qt::UserRole + 100,
    // data: the stored value, unformatted (also used for sorting).
    RawValueRole,
    // headerData: the number pattern the column is shown with (empty: the default).
    DisplayFormatRole,
    // headerData of a model that is no grid's but has a footer of its own: what the footer
    // shows under the column (int of DataGrid::Footer) and, for a text, the text.
    FooterKindRole,
    FooterTextRole,
};

// Rows a window keeps in its own shape (a ledger's rows with their running balances): the
// model asks for a value only when a cell is shown, sorted, filtered, summed or exported,
// so that handing it thousands of rows costs nothing per row.
class GridRows
{
public:
    virtual ~GridRows() = default;
    virtual int count() const = 0;
    virtual QVariant value(int row, int column) const = 0;
};

// The rows of a vector the window holds, one reading function per column.
template<typename T>
class GridRowsOf : public GridRows
{
public:
    using Column = QVariant (*)(const T &row);

    GridRowsOf(const std::vector<T> &rows, std::vector<Column> columns)
        : m_rows(rows)
        , m_columns(std::move(columns))
    {}

    int count() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override
    {
        return m_columns[size_t(column)](m_rows[size_t(row)]);
    }

private:
    const std::vector<T> &m_rows;
    std::vector<Column> m_columns;
};

// A read-only table held whole in memory: rows are read from a query at once, so that
// sorting, filtering and footers work on all rows without fetching more on scroll.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Row = QVector<QVariant>;
    // Whether a row is shown in red (a reversed document, a stock below its limit, ...).
    using RowPredicate = std::function<bool(const GridModel &model, int row)>;

    explicit GridModel(QObject *parent = nullptr);

    // Replaces columns and rows with the result of an executed query.
    void load(db::Rows &query);
    // Replaces columns and rows with given ones (field names in column order).
    void setData(const QStringList &fields, std::vector<Row> rows);
    // Replaces columns and rows with rows the window keeps: what `rows` reads stays alive
    // and unchanged until the next setData/setRows/clear, except for values the window
    // changes in place and announces with valuesChanged(). Such rows are not changed
    // through the model (setValue, setColumnValues and appendRows pass them by).
    void setRows(const QStringList &fields, std::unique_ptr<GridRows> rows);
    // The window changed the values of `column` in the rows it keeps (running balances).
    void valuesChanged(int column);
    void clear();
    // Drops every row and keeps the columns (fields, types, captions and formats): rows
    // removed, not a new table, so that a view keeps its columns' order, widths and hidden
    // state.
    void clearRows();
    // Adds rows below the loaded ones, keeping the columns and their types (blank rows a
    // list is filled up with); a short row is padded with nulls.
    void appendRows(std::vector<Row> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Column by field name, compared without regard to case; -1 when none.
    int columnOf(const QString &field) const;
    QString fieldName(int column) const { return m_fields.value(column); }
    QStringList fieldNames() const { return m_fields; }
    // Whether the column holds text (the full-text search looks at text columns only).
    bool isTextColumn(int column) const;
    // Whether the column holds numbers (amounts, quantities, prices, counts).
    bool isNumberColumn(int column) const;

    // Chinese captions by field name; a field without one shows its name.
    void setCaption(const QString &field, const QString &caption);
    void setCaptions(const QList<QPair<QString, QString>> &captions);
    QString caption(int column) const;

    // Display pattern of a numeric column ("#.##", "0.######", "#,##0.00"; see
    // core::formatNumber); without one numbers show "0.######".
    void setDisplayFormat(const QString &field, const QString &pattern);
    QString displayFormat(int column) const { return m_formats.value(column); }

    void setRedRows(RowPredicate predicate);
    bool isRedRow(int row) const;

    // Shows the values of a column through a pick list (a document type shown by its
    // caption); the stored value stays what sorting, filtering and printing read.
    using ValueText = std::function<QString(const QVariant &value)>;
    void setValueText(const QString &field, ValueText text);
    // Whether a column shows its values through a pick list (see setValueText).
    bool hasValueText(int column) const;

    // The order a first click on a column title sorts in (ascending unless set).
    void setInitialSortOrder(Qt::SortOrder order) { m_initialOrder = order; }

    // Replaces one stored value (a running balance recomputed in place).
    void setValue(int r, int column, const QVariant &value);
    // Replaces the values of a column from the first row on, announced as one change.
    void setColumnValues(int column, const QVector<QVariant> &values);

    QVariant value(int r, int column) const
    {
        return m_source ? m_source->value(r, column) : m_rows[size_t(r)][column];
    }
    QVariant value(int r, const QString &field) const;
    QString displayText(int r, int column) const;
    // How many display texts the model has made since it was created (the grid makes
    // them for the cells it shows, not for every row it holds).
    qint64 displayTextsMade() const { return m_textsMade; }

    // Formats a value as the grid shows it; `pattern` applies to numbers.
    static QString formatValue(const QVariant &value, const QString &pattern = {});

private:
    QStringList m_fields;
    QVector<QMetaType::Type> m_types;
    QStringList m_captions;
    QStringList m_formats;
    QList<QPair<QString, QString>> m_captionByField;
    QList<QPair<QString, QString>> m_formatByField;
    std::vector<Row> m_rows;
    std::unique_ptr<GridRows> m_source;
    RowPredicate m_red;
    QList<QPair<QString, ValueText>> m_textByField;
    QVector<ValueText> m_texts;
    Qt::SortOrder m_initialOrder = Qt::AscendingOrder;
    mutable qint64 m_textsMade = 0;

    void applyColumnSettings();
    void takeColumnTypes(const QVector<QMetaType::Type> &declared);
};

} // namespace ui
