#include "db/dialect.h"

#include "db/db_error.h"
#include "db/postgres_dialect.h"
#include "db/sqlite_dialect.h"

#include <cmath>

namespace db {

std::unique_ptr<Dialect> makeDialect(Backend backend)
{
    switch (backend) {
    case Backend::Sqlite:
        return std::make_unique<SqliteDialect>();
    case Backend::Postgres:
        return std::make_unique<PostgresDialect>();
    }
    return nullptr;
}

bool isStorableText(const QString &text)
{
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

void requireStorable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(value.toDouble()))
            throw DbError(QStringLiteral("数值无效或超出范围：%1").arg(value.toDouble()));
        break;
    case QMetaType::QString:
        if (!isStorableText(value.toString()))
            throw DbError(QStringLiteral("文本含有不能保存的字符。"));
        break;
    default:
        break;
    }
}

QDate toDate(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default: {
        const QString s = v.toString();
        return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    }
    }
}

QDateTime toDateTime(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    default: {
        const QString s = v.toString();
        if (s.size() <= 10)
            return QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s.left(19), Qt::ISODate);
        return dt;
    }
    }
}

} // namespace db
