#pragma once

// A plain in-memory table for tests of code that works on any item model. The edit role
// gives the stored value; the display role the same, or the value through a column's
// display pattern (core::formatNumber) where one is set.

#include "core/formats.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace testsupport {

class TableModel : public QAbstractTableModel
{
public:
    TableModel(QStringList fields, QList<QVariantList> rows)
        : m_fields(std::move(fields))
        , m_rows(std::move(rows))
    {}

    void setDisplayPattern(int column, const QString &pattern)
    {
        m_patterns.insert(column, pattern);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_fields.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const QVariant v = m_rows.at(index.row()).value(index.column());
        if (role == Qt::EditRole)
            return v;
        if (role != Qt::DisplayRole)
            return {};
        if (m_patterns.contains(index.column()) && !v.isNull())
            return core::formatNumber(v.toDouble(), m_patterns.value(index.column()));
        return v;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return m_fields.value(section);
        return {};
    }

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    QHash<int, QString> m_patterns;
};

} // namespace testsupport
