/*
 * Builds backend-specific SQL fragments by testing the dialect's backend: PostgreSQL gets EXTRACT
 * and explicit text casts, SQLite gets strftime or the expression as it stands.
 */
#include "db/dialect_sql.h"

namespace db {

QString monthOf(const Dialect &dialect, const QString &dateExpr)
{
    if (dialect.backend() == Backend::Postgres)
        return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(dateExpr);
    // strftime gives a zero-padded month such as "03", which the cast turns into 3.
    return QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(dateExpr);
}

QString groupKey(const Dialect &dialect, const QString &expr)
{
    if (dialect.backend() == Backend::Postgres)
        return QStringLiteral("CAST(%1 AS text)").arg(expr);
    return expr;
}

QString orderKey(const Dialect &dialect, const QString &expr)
{
    if (dialect.backend() == Backend::Postgres)
        return QStringLiteral("lower(CAST(%1 AS text))").arg(expr);
    return expr;
}

} // namespace db
