#pragma once

#include <QCollatorSortKey>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ui {

class GridModel;

// Sorts and filters a GridModel. Sorting compares the stored values (text in Chinese
// collation order, numbers as numbers) from a per-column key cache, so that a click on a
// title sorts 100,000 rows without a visible pause.
class GridProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // Whether a source row passes the full-text search.
    using RowMatcher = std::function<bool(int sourceRow)>;

    explicit GridProxy(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;
    GridModel *gridModel() const { return m_grid; }

    // The title filter row: a row passes when the column's shown text contains `text`
    // (without regard to case); an empty text removes the column's filter.
    void setColumnFilter(int column, const QString &text);
    QString columnFilter(int column) const;
    void clearColumnFilters();

    // The full-text search; an empty matcher shows every row again.
    void setRowMatcher(RowMatcher matcher);
    bool hasRowMatcher() const { return bool(m_matcher); }

    // The window's own filter on its rows (reversals hidden, a partner chosen, a code or
    // name typed), applied together with the full-text search; empty: none.
    void setRowFilter(RowMatcher filter);
    bool hasRowFilter() const { return bool(m_rowFilter); }

    // A column the operator may change in place (the grid is read-only otherwise): a
    // check box, drawn from the value's truth and ticked by the window (a click or Space
    // anywhere in the cell, so that one click never toggles twice), or a cell typed into.
    // `take` gets the source row and the new value (a bool for a check box, the typed text
    // otherwise) and says whether it was taken; the window then stores what it keeps in
    // the model.
    enum class CellEdit { Check, Text };
    using CellTaker = std::function<bool(int sourceRow, const QVariant &value)>;
    void setEditableColumn(const QString &field, CellEdit kind, CellTaker take);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    enum class KeyKind { None, Number, Collated, Plain };

    void invalidateKeys();
    void buildKeys(int column) const;

    struct EditableColumn
    {
        QString field;
        CellEdit kind;
        CellTaker take;
    };
    const EditableColumn *editableColumn(int column) const;

    GridModel *m_grid = nullptr;
    QList<EditableColumn> m_editable;
    QStringList m_columnFilters;
    RowMatcher m_matcher;
    RowMatcher m_rowFilter;

    mutable int m_keyColumn = -1;
    mutable KeyKind m_keyKind = KeyKind::None;
    mutable std::vector<double> m_numberKeys;
    mutable std::vector<QCollatorSortKey> m_collatedKeys;
    mutable std::vector<QString> m_plainKeys;
    mutable std::vector<bool> m_nullKeys;
};

} // namespace ui
