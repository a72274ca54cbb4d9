#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QAbstractItemModel;

namespace ui {

class DataGrid;

// A column as the caller's grid shows it: the dataset's column and what the grid's footer
// shows under it: its sum, the number of rows, or a text of its own ("合计").
struct ShownColumn
{
    int column = 0;
    bool sum = false;
    bool count = false;
    QString totalText = {};
};

// The rows a report prints, read once from the caller's dataset: field names, their
// captions and the values of every row, in the order the caller shows them.
class ReportData
{
public:
    ReportData() = default;
    ReportData(const QStringList &fields, const QStringList &captions,
               QList<QVector<QVariant>> rows, const QStringList &formats = {});

    // Reads every row of a model in its current order. Field names come from the
    // header's FieldNameRole (the caption where a model has none) and number patterns
    // from its DisplayFormatRole; hidden columns of the caller's grid are read too, a
    // template may print them. A model whose header tells its footer (FooterKindRole)
    // shows every column, with that footer.
    static ReportData fromModel(const QAbstractItemModel *model);

    // Reads every row a grid shows, in its order, like fromModel, and remembers which
    // columns it shows in which order and what its footer shows under each. A column
    // shown through a pick list (a document type) holds the text shown, not the stored
    // number.
    static ReportData fromGrid(const DataGrid &grid);

    // The first `n` rows (all when there are fewer).
    ReportData head(int n) const;

    // Puts a line before the rows that is no row of the caller's: a ledger's opening
    // balance, with the values of the fields `values` names (the others empty). It prints
    // as the first line of the body and counts in no sum and in no number of records.
    void prependLine(const QList<QPair<QString, QVariant>> &values);
    // The lines put before the rows (prependLine); the caller's rows follow them.
    int leadingLines() const { return m_leading; }
    // The caller's rows, without the leading lines.
    int recordCount() const { return rowCount() - m_leading; }

    // The columns the caller shows, in its order; every column when it did not say.
    QList<ShownColumn> shownColumns() const;
    void setShownColumns(const QList<ShownColumn> &shown)
    {
        m_shown = shown;
        m_shownKnown = true;
    }

    const QStringList &fields() const { return m_fields; }
    const QStringList &captions() const { return m_captions; }
    // The number pattern the caller shows a column with (empty: the default).
    QString format(int column) const { return m_formats.value(column); }
    int rowCount() const { return int(m_rows.size()); }
    int columnOf(const QString &field) const;
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const { return m_rows.at(row).value(column); }

private:
    QStringList m_fields;
    QStringList m_captions;
    QStringList m_formats;
    QList<QVector<QVariant>> m_rows;
    QList<ShownColumn> m_shown;
    bool m_shownKnown = false;
    int m_leading = 0;
};

// Report variables by name, in the order they were set; a name set again takes the
// later value.
class ReportVariables
{
public:
    void set(const QString &name, const QString &value);
    bool contains(const QString &name) const;
    QString value(const QString &name) const;
    const QList<QPair<QString, QString>> &all() const { return m_vars; }
    int count() const { return int(m_vars.size()); }

private:
    QList<QPair<QString, QString>> m_vars;
};

} // namespace ui
