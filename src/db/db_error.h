#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// The sentence of a database failure that says nothing more particular.
inline const QString GeneralFailureSentence = QStringLiteral("数据库出错，操作没有完成。");

// An unexpected database failure. Saving code catches it to roll back;
// refusals that a rule expects are return values, not exceptions.
//
// Its message is what a person is shown: a Chinese sentence, never empty. A message left
// empty becomes the general sentence, with the code when there is one.
class DbError : public std::runtime_error
{
public:
    DbError(const QString &message, const QString &sql = {}, const QString &code = {})
        : DbError(Said(message, code), sql, code)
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
    // The connection to the server is gone: its SQLSTATE is of class 08 (connection
    // exception), one of 57P01 to 57P05 (the server ended the session, is shutting down or
    // starting, the database is gone, the session was idle too long) or 25P03 (the session
    // sat idle inside its transaction too long, and the server ended it).
    bool isConnectionLost() const
    {
        return m_code.startsWith(QLatin1String("08")) || m_code == QLatin1String("25P03")
               || (m_code.size() == 5 && m_code.startsWith(QLatin1String("57P"))
                   && m_code.at(3) == QLatin1Char('0') && m_code.at(4) >= QLatin1Char('1')
                   && m_code.at(4) <= QLatin1Char('5'));
    }

private:
    // A message that is sure to say something.
    struct Said
    {
        Said(const QString &message, const QString &code)
        {
            if (!message.trimmed().isEmpty()) {
                text = message;
                return;
            }
            text = GeneralFailureSentence;
            if (!code.isEmpty())
                text += QStringLiteral("（代码 %1）").arg(code);
        }
        QString text;
    };
    DbError(const Said &said, const QString &sql, const QString &code)
        : std::runtime_error(said.text.toStdString())
        , m_message(said.text)
        , m_sql(sql)
        , m_code(code)
    {}

    QString m_message;
    QString m_sql;
    QString m_code;
};

} // namespace db
