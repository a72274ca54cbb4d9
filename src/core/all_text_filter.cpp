/*
 * Case-insensitive substring search over the rows of an item model, offered three ways:
 * rowContainsText tests one row, allTextMatcher wraps that test as a source-row predicate, and
 * AllTextFilterModel applies it as a proxy filter. Values are read in the edit role and compared
 * with QString::contains, so '%' and '_' are plain characters.
 */
#include "core/all_text_filter.h"

#include <QMetaType>

namespace core {

namespace {

bool cellContains(const QAbstractItemModel &model, const QModelIndex &index, const QString &text,
                  bool textOnly)
{
    const QVariant v = model.data(index, Qt::EditRole);
    if (v.isNull())
        return false;
    // Without listed columns only QString values count. When columns are listed, any type is
    // searched through toString: an int 1234 in a listed column matches "23", and in an unlisted
    // search it never does.
    if (textOnly && v.typeId() != QMetaType::QString)
        return false;
    return v.toString().contains(text, Qt::CaseInsensitive);
}

} // namespace

bool rowContainsText(const QAbstractItemModel &model, int row, const QString &text,
                     const QList<int> &columns, const QModelIndex &parent)
{
    if (columns.isEmpty()) {
        const int count = model.columnCount(parent);
        for (int c = 0; c < count; ++c) {
            if (cellContains(model, model.index(row, c, parent), text, true))
                return true;
        }
        return false;
    }
    for (int c : columns) {
        if (cellContains(model, model.index(row, c, parent), text, false))
            return true;
    }
    return false;
}

std::function<bool(int)> allTextMatcher(const QAbstractItemModel &model, const QString &text,
                                        const QList<int> &columns)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QAbstractItemModel *m = &model;
    // The lambda keeps a pointer to the model, which must outlive it; the text and the columns are
    // copied in.
    return [m, trimmed, columns](int sourceRow) {
        return rowContainsText(*m, sourceRow, trimmed, columns);
    };
}

AllTextFilterModel::AllTextFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{}

void AllTextFilterModel::setTextColumns(const QList<int> &columns)
{
    m_columns = columns;
    // The filter is recomputed at once, even while no text is set.
    invalidateFilter();
}

void AllTextFilterModel::FilterAllText(const QString &text)
{
    // An empty list has nothing to search. A search that hid every row is a different
    // matter: its rows are still there, and clearing the text must bring them back.
    if (!sourceModel() || sourceModel()->rowCount() == 0)
        return;
    const QString trimmed = text.trimmed();
    // Text that is the same after trimming does no refilter: "abc " after "abc" changes nothing.
    if (trimmed == m_text)
        return;
    m_text = trimmed;
    invalidateFilter();
}

bool AllTextFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_text.isEmpty())
        return true;
    // sourceParent is passed on, so child rows of a tree model are searched under their own
    // parent.
    return rowContainsText(*sourceModel(), sourceRow, m_text, m_columns, sourceParent);
}

} // namespace core
