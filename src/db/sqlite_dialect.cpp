#include "db/sqlite_dialect.h"

#include "db/date_bounds.h"

namespace db {

QString SqliteDialect::beginWriteSql() const
{
    // IMMEDIATE takes the database's write lock at once: a second writer waits
    // (busy timeout) instead of failing later at its first write.
    return QStringLiteral("BEGIN IMMEDIATE");
}

QString SqliteDialect::beginReadSql() const
{
    // DEFERRED takes no lock; in WAL mode the first read fixes the snapshot that every
    // later read of the transaction sees, while writers go on beside it.
    return QStringLiteral("BEGIN DEFERRED");
}

QStringList SqliteDialect::lockTableSql(const QString &) const
{
    // The write lock of BEGIN IMMEDIATE already covers every table.
    return {};
}

QString SqliteDialect::columnType(ColumnKind kind, int width) const
{
    switch (kind) {
    case ColumnKind::Text:
        return width > 0 ? QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(width)
                         : QStringLiteral("TEXT COLLATE NOCASE");
    case ColumnKind::Char:
        return QStringLiteral("CHAR(%1) COLLATE NOCASE").arg(width);
    case ColumnKind::Int:
    case ColumnKind::SmallInt:
    case ColumnKind::BigInt:
    case ColumnKind::Flag:
        return QStringLiteral("INTEGER");
    case ColumnKind::Float:
        return QStringLiteral("REAL");
    case ColumnKind::Amount:
    case ColumnKind::Decimal4:
        return QStringLiteral("NUMERIC");
    case ColumnKind::Date:
        return QStringLiteral("DATE");
    case ColumnKind::DateTime:
        return QStringLiteral("DATETIME");
    case ColumnKind::Blob:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

QString SqliteDialect::identityColumn(ColumnKind) const
{
    // AUTOINCREMENT never hands out an id again, not even the id of a deleted last row.
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString SqliteDialect::dateLiteral(const QDate &date) const
{
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

QString SqliteDialect::addDays(const QString &dateExpr, const QString &daysExpr) const
{
    return QStringLiteral("date(%1, (%2) || ' days')").arg(dateExpr, daysExpr);
}

QString SqliteDialect::round(const QString &expr, int decimals) const
{
    // The built-in round works on 15 significant digits and rounds 0.46499999999999997 up;
    // every connection registers jxc_round, which rounds as the program does.
    return QStringLiteral("jxc_round(%1, %2)").arg(expr).arg(decimals);
}

QString SqliteDialect::equalsIgnoreCase(const QString &a, const QString &b) const
{
    return QStringLiteral("(%1) = (%2) COLLATE NOCASE").arg(a, b);
}

QString SqliteDialect::caseSensitive(const QString &expr) const
{
    return QStringLiteral("(%1) COLLATE BINARY").arg(expr);
}

QString SqliteDialect::tableListSql() const
{
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                          "AND name NOT LIKE 'sqlite_%' ORDER BY name");
}

QVariant SqliteDialect::toDb(const QVariant &value) const
{
    // Dates are stored as ISO text so that they compare and sort as text,
    // date-only values without a time part.
    requireStorable(value);
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(dateBoundText(d)) : QVariant();
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                            : QVariant();
    }
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

} // namespace db
