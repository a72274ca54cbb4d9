#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// An unexpected database failure. Saving code catches it to roll back;
// refusals that a rule expects are return values, not exceptions.
class DbError : public std::runtime_error
{
public:
    DbError(const QString &message, const QString &sql = {}, const QString &code = {})
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_sql(sql)
        , m_code(code)
    {}

    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    // The server's SQLSTATE (PostgreSQL) or the result code (SQLite); empty when the
    // failure did not come from the database.
    QString code() const { return m_code; }
    // A deadlock or serialization failure: the same transaction run again may succeed.
    bool isTransient() const
    {
        return m_code == QLatin1String("40P01") || m_code == QLatin1String("40001");
    }

private:
    QString m_message;
    QString m_sql;
    QString m_code;
};

} // namespace db
