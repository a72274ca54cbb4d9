#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace ledgers {

// Conditions joined by AND, each with the values its placeholders take, in order. Column
// names come from the program; every outside value is bound.
class SqlCondition
{
public:
    SqlCondition &add(const QString &condition, const QVariantList &values = {})
    {
        if (!condition.isEmpty()) {
            m_parts << condition;
            m_values << values;
        }
        return *this;
    }
    SqlCondition &add(const SqlCondition &other)
    {
        if (!other.isEmpty()) {
            m_parts << QLatin1Char('(') + other.text() + QLatin1Char(')');
            m_values << other.values();
        }
        return *this;
    }

    bool isEmpty() const { return m_parts.isEmpty(); }
    // The conditions joined by AND; "1 = 1" when there is none.
    QString text() const
    {
        return m_parts.isEmpty() ? QStringLiteral("1 = 1") : m_parts.join(QStringLiteral(" AND "));
    }
    // " WHERE " + text()
    QString where() const { return QStringLiteral(" WHERE ") + text(); }
    const QVariantList &values() const { return m_values; }

private:
    QStringList m_parts;
    QVariantList m_values;
};

} // namespace ledgers
