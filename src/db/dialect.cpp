#include "db/dialect.h"

#include "db/postgres_dialect.h"
#include "db/sqlite_dialect.h"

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
