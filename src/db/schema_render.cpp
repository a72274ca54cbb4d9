#include "db/schema.h"

namespace db {

namespace {

QString renderColumn(const ColumnDef &c, const Dialect &dialect, bool singleIdentityKey)
{
    if (c.identity && singleIdentityKey)
        return c.name + QLatin1Char(' ') + dialect.identityColumn(c.kind);
    QString s = c.name + QLatin1Char(' ') + dialect.columnType(c.kind, c.width);
    if (c.notNull)
        s += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty())
        s += QStringLiteral(" DEFAULT ") + c.defaultValue;
    return s;
}

QString renderIndex(const TableDef &table, const IndexDef &index, const Dialect &dialect)
{
    QStringList parts;
    for (const QString &col : index.columns) {
        if (index.unique && index.nullsEqual.contains(col) && dialect.backend() == Backend::Sqlite)
            parts << QStringLiteral("coalesce(%1, '')").arg(col);
        else
            parts << col;
    }
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name,
                           table.name, parts.join(QStringLiteral(", ")));
    if (index.unique && !index.nullsEqual.isEmpty() && dialect.backend() == Backend::Postgres)
        sql += QStringLiteral(" NULLS NOT DISTINCT");
    return sql;
}

QString existsClause(const UseGuard &guard, const QString &oldRef)
{
    QStringList tests;
    for (const UseGuard::User &u : guard.users) {
        tests << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 = %3)")
                     .arg(u.table, u.column, oldRef);
    }
    return tests.join(QStringLiteral(" OR "));
}

} // namespace

QStringList renderTable(const TableDef &table, const Dialect &dialect)
{
    const bool singleIdentityKey = table.primaryKey.size() == 1
        && table.column(table.primaryKey.first()) && table.column(table.primaryKey.first())->identity;
    QStringList cols;
    for (const ColumnDef &c : table.columns)
        cols << renderColumn(c, dialect, singleIdentityKey);
    if (!table.primaryKey.isEmpty() && !singleIdentityKey)
        cols << QStringLiteral("PRIMARY KEY (%1)").arg(table.primaryKey.join(QStringLiteral(", ")));
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(table.name, cols.join(QStringLiteral(",\n  ")));
    for (const IndexDef &index : table.indexes)
        out << renderIndex(table, index, dialect);
    return out;
}

QStringList renderUseGuard(const UseGuard &guard, const Dialect &dialect)
{
    // The refusal text is only for the log: the windows show their own message.
    const QString message = QStringLiteral("row of %1 is in use").arg(guard.table);
    QStringList out;
    if (dialect.backend() == Backend::Sqlite) {
        out << QStringLiteral("CREATE TRIGGER guard_del_%1 BEFORE DELETE ON %1 WHEN %2 "
                              "BEGIN SELECT RAISE(ABORT, '%3'); END")
                   .arg(guard.table, existsClause(guard, QStringLiteral("OLD.") + guard.keyColumn),
                        message);
        out << QStringLiteral("CREATE TRIGGER guard_upd_%1 BEFORE UPDATE OF %2 ON %1 "
                              "WHEN OLD.%2 <> NEW.%2 AND (%3) "
                              "BEGIN SELECT RAISE(ABORT, '%4'); END")
                   .arg(guard.table, guard.keyColumn,
                        existsClause(guard, QStringLiteral("OLD.") + guard.keyColumn), message);
    } else {
        const QString fn = QStringLiteral("guard_%1").arg(guard.table.toLower());
        out << QStringLiteral(
                   "CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN "
                   "IF TG_OP = 'UPDATE' AND OLD.%2 = NEW.%2 THEN RETURN NEW; END IF; "
                   "IF %3 THEN RAISE EXCEPTION '%4'; END IF; "
                   "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; "
                   "END $$ LANGUAGE plpgsql")
                   .arg(fn, guard.keyColumn.toLower(),
                        existsClause(guard, QStringLiteral("OLD.") + guard.keyColumn.toLower()),
                        message);
        out << QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE OR UPDATE OF %2 ON %3 "
                              "FOR EACH ROW EXECUTE FUNCTION %1()")
                   .arg(fn, guard.keyColumn.toLower(), guard.table.toLower());
    }
    return out;
}

QStringList renderAccountSchema(const Dialect &dialect)
{
    QStringList out = dialect.schemaPreludeSql();
    for (const TableDef &t : accountTables())
        out << renderTable(t, dialect);
    for (const UseGuard &g : useGuards())
        out << renderUseGuard(g, dialect);
    return out;
}

} // namespace db
