/*
 * The SQLite form of Dialect: its overrides give the statements, column types and SQL expressions
 * the shared code builds for an SQLite file. toDb turns dates and flags into the values SQLite
 * stores, and a static helper tells callers beforehand which values toDb hands back unchanged.
 */
#pragma once

#include "db/dialect.h"

namespace db {

class SqliteDialect : public Dialect
{
public:
    // Whether toDb gives `value` back as it is (once it is storable): all but dates and flags.
    static bool storesAsGiven(const QVariant &value)
    {
        // Mirrors the cases toDb's switch converts: ISO text for dates and date-times, 0 or 1 for
        // bools. A type added to that switch must be excluded here too.
        const int type = value.typeId();
        return type != QMetaType::QDate && type != QMetaType::QDateTime && type != QMetaType::Bool;
    }
    Backend backend() const override { return Backend::Sqlite; }
    QString name() const override { return QStringLiteral("sqlite"); }
    QString beginWriteSql() const override;
    QString beginReadSql() const override;
    QStringList lockTableSql(const QString &table) const override;
    QString columnType(ColumnKind kind, int width) const override;
    QString identityColumn(ColumnKind kind) const override;
    QString dateLiteral(const QDate &date) const override;
    QString addDays(const QString &dateExpr, const QString &daysExpr) const override;
    QString round(const QString &expr, int decimals) const override;
    QString equalsIgnoreCase(const QString &a, const QString &b) const override;
    QString caseSensitive(const QString &expr) const override;
    QString tableListSql() const override;
    QVariant toDb(const QVariant &value) const override;
};

} // namespace db
