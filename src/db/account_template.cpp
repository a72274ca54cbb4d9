/*
 * Builds account-set SQLite databases from the schema source. createAccountSchema fills an empty
 * database in one transaction. buildAccountSetFile runs it on a fresh file through replaceFileWith
 * and folds the write-ahead log back into that file. ensureTemplate rebuilds SampleData whenever
 * accountFileVersion reads anything but AccountSchemaVersion, and it reads -1 for a file that is
 * missing or cannot be opened.
 */
#include "db/account_template.h"

#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/schema_upgrade.h"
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
            // Runs after insertSeedRows, inside the same transaction, once for each identity
            // column of each account table.
            if (c.identity)
                conn.executeScript(conn.dialect().resetIdentitySql(t.name, c.name));
        }
    }
    // The version is stored before the commit, in the same transaction as the tables and seed
    // rows.
    storeSchemaVersion(conn, AccountSchemaVersion);
    tx.commit();
}

void buildAccountSetFile(const QString &path)
{
    replaceFileWith(path, [](const QString &tmp) {
        auto conn = Connection::openSqlite(tmp);
        createAccountSchema(*conn);
        // A template is copied as one file: fold the write-ahead log back in.
        conn->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // Leaves the file out of write-ahead-log mode, so no -wal file is expected beside the
        // copied template.
        conn->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
    });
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
    // A missing or unreadable file (-1) and any older or newer version alike cause a full rebuild.
    if (accountFileVersion(path) != AccountSchemaVersion)
        buildAccountSetFile(path);
    return path;
}

} // namespace db
