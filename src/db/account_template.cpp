#include "db/account_template.h"

#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/schema.h"
#include "db/seed_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace db {

void createAccountSchema(Connection &conn)
{
    Transaction tx(conn);
    conn.executeScript(renderAccountSchema(conn.dialect()));
    seed::insertSeedRows(conn);
    for (const TableDef &t : accountTables()) {
        for (const ColumnDef &c : t.columns) {
            if (c.identity)
                conn.executeScript(conn.dialect().resetIdentitySql(t.name, c.name));
        }
    }
    if (conn.backend() == Backend::Sqlite)
        conn.execute(QStringLiteral("PRAGMA user_version = %1").arg(AccountSchemaVersion));
    tx.commit();
}

void buildAccountSetFile(const QString &path)
{
    replaceFileWith(path, [](const QString &tmp) {
        auto conn = Connection::openSqlite(tmp);
        createAccountSchema(*conn);
        // A template is copied as one file: fold the write-ahead log back in.
        conn->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        conn->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
    });
}

namespace {

// Rebuilds table `name` of an SQLite set as the schema source defines it now, keeping its
// rows and its identity counter. SQLite cannot change a column's declared type in place:
// the new table is made beside the old one, filled, and takes the old one's name; triggers
// of other tables that name it find it again under that name.
void rebuildSqliteTable(Connection &conn, const QString &name)
{
    const TableDef *def = findAccountTable(name);
    if (!def)
        throw DbError(QStringLiteral("no table %1 in the account schema").arg(name));
    TableDef fresh = *def;
    fresh.name = name + QStringLiteral("_upgrade");
    fresh.indexes.clear();
    QStringList columns;
    for (const ColumnDef &c : def->columns)
        columns << c.name;
    const QString list = columns.join(QStringLiteral(", "));
    const QVariant counter = conn.scalar(
        QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {name});
    conn.executeScript(renderTable(fresh, conn.dialect()));
    conn.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                     .arg(fresh.name, list, name));
    conn.execute(QStringLiteral("DROP TABLE %1").arg(name));
    // The rename alone, without re-checking the triggers that name the table meanwhile gone.
    conn.exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    conn.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh.name, name));
    conn.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    // Ids of deleted rows are never handed out again.
    if (!counter.isNull()) {
        conn.execute(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {name});
        conn.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                     {name, counter});
    }
    QStringList indexes = renderTable(*def, conn.dialect());
    indexes.removeFirst();
    conn.executeScript(indexes);
}

} // namespace

int upgradeAccountSchema(Connection &conn)
{
    // A server set stores its texts in columns without a width: none of the steps so far
    // concerns it.
    if (conn.backend() != Backend::Sqlite)
        return 0;
    const int version = conn.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (version == AccountSchemaVersion)
        return 0;
    if (version < OldestUpgradableSchemaVersion || version > AccountSchemaVersion)
        throw DbError(QStringLiteral("账套数据库的版本（%1）与本程序（%2）不符，不能打开。")
                          .arg(version)
                          .arg(AccountSchemaVersion));
    Transaction tx(conn);
    int steps = 0;
    if (version < 4) {
        rebuildSqliteTable(conn, QStringLiteral("sppctz"));
        ++steps;
    }
    conn.execute(QStringLiteral("PRAGMA user_version = %1").arg(AccountSchemaVersion));
    tx.commit();
    return steps;
}

int accountFileVersion(const QString &path)
{
    if (!QFileInfo::exists(path))
        return -1;
    try {
        // Read-only, so that looking never changes the file's journal mode.
        auto conn = Connection::openSqlite(path, 1000, Connection::ReadOnly);
        return conn->scalar(QStringLiteral("PRAGMA user_version")).toInt();
    } catch (const DbError &) {
        return -1;
    }
}

QString ensureTemplate(const QString &dataDir)
{
    QDir().mkpath(dataDir);
    const QString path = QDir(dataDir).filePath(QStringLiteral("SampleData"));
    if (accountFileVersion(path) != AccountSchemaVersion)
        buildAccountSetFile(path);
    return path;
}

} // namespace db
