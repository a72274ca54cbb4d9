#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

#include <functional>

namespace core {

// The full-text search of the list, ledger and statistics windows: a row passes when any
// of its text cells contains the typed text, without regard to case. The text is a value:
// '%', '_', quotes and the like match themselves and nothing else.

// Whether `row` of `model` has a text cell containing `text`. Only the `columns` given
// are searched; with none given, every cell whose value (edit role) is text. Numbers and
// dates are never searched.
bool rowContainsText(const QAbstractItemModel &model, int row, const QString &text,
                     const QList<int> &columns = {}, const QModelIndex &parent = {});

// The same as a test of source rows, for proxies that filter by a row predicate. An
// empty (or blank) text gives an empty function: no filter.
std::function<bool(int sourceRow)> allTextMatcher(const QAbstractItemModel &model,
                                                  const QString &text,
                                                  const QList<int> &columns = {});

// A proxy that keeps the rows of its source that pass the full-text search.
class AllTextFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit AllTextFilterModel(QObject *parent = nullptr);

    // The columns searched; empty (the default): every cell whose value is text.
    void setTextColumns(const QList<int> &columns);

    // Sets the search text. Blanks at either end are dropped; a text left empty shows
    // every row again. While the source has no rows at all nothing changes.
    void FilterAllText(const QString &text);
    QString searchText() const { return m_text; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    QList<int> m_columns;
};

} // namespace core
