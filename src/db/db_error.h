#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// An unexpected database failure. Saving code catches it to roll back;
// refusals that a rule expects are return values, not exceptions.
class DbError : public std::runtime_error
{
public:
    DbError(const QString &message, const QString &sql = {})
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_sql(sql)
    {}

    QString message() const { return m_message; }
    QString sql() const { return m_sql; }

private:
    QString m_message;
    QString m_sql;
};

} // namespace db
