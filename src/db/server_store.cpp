#include "db/server_store.h"

#include "db/account_template.h"
#include "db/planner_statistics.h"
#include "db/schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QSqlRecord>

#include <chrono>
#include <thread>

namespace db {

namespace {

QStringList columnNames(const TableDef &t)
{
    QStringList names;
    for (const ColumnDef &c : t.columns)
        names << c.name;
    return names;
}

// Copies every row of `table` from `from` to `to`, over the columns both have.
void copyRows(Connection &from, Connection &to, const TableDef &table)
{
    QSqlQuery probe = from.exec(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table.name));
    const QSqlRecord rec = probe.record();
    QStringList cols;
    for (const QString &c : columnNames(table)) {
        if (rec.indexOf(c) >= 0)
            cols << c;
    }
    if (cols.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table.name, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    QSqlQuery rows = from.exec(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1Char(',')), table.name));
    QVariantList values;
    values.reserve(cols.size());
    while (rows.next()) {
        values.clear();
        for (int i = 0; i < cols.size(); ++i)
            values << rows.value(i);
        to.execute(insert, values);
    }
}

} // namespace

QString quotedIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

ServerStore::ServerStore(const ServerParams &server, const QString &masterDatabase,
                         const QString &databasePrefix)
    : m_server(server)
    , m_prefix(databasePrefix)
{
    {
        auto a = admin();
        if (!databaseExists(*a, masterDatabase)) {
            a->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                           .arg(quotedIdentifier(masterDatabase)));
        }
    }
    m_master = Connection::openPostgres(m_server, masterDatabase);
    m_master->executeScript(m_master->dialect().schemaPreludeSql());
}

QString ServerStore::databaseName(const QString &code) const
{
    return m_prefix + code.toLower();
}

std::unique_ptr<Connection> ServerStore::admin() const
{
    return Connection::openPostgres(m_server, QStringLiteral("postgres"));
}

bool ServerStore::databaseExists(Connection &a, const QString &name) const
{
    return a.scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {name}).toInt() > 0;
}

int ServerStore::sessionsOn(Connection &a, const QString &name) const
{
    const auto count = [&] {
        return a.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? "
                                       "AND pid <> pg_backend_pid()"),
                        {name})
            .toInt();
    };
    // The server ends the session of a client that has just disconnected a moment later:
    // give such sessions up to a second before the set counts as in use.
    int sessions = count();
    for (int wait = 0; sessions > 0 && wait < 20; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sessions = count();
    }
    return sessions;
}

void ServerStore::createDatabase(const QString &code)
{
    const QString name = databaseName(code);
    {
        auto a = admin();
        if (databaseExists(*a, name)) {
            // A database that no list row names is left over from an earlier set.
            if (sessionsOn(*a, name) > 0)
                throw SetInUseError(QStringLiteral("account set %1 is in use").arg(code));
            a->execute(QStringLiteral("DROP DATABASE %1").arg(quotedIdentifier(name)));
        }
        a->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                       .arg(quotedIdentifier(name)));
    }
    try {
        auto conn = Connection::openPostgres(m_server, name);
        createAccountSchema(*conn);
        stampAccountSet(*conn, code);
    } catch (...) {
        try {
            admin()->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedIdentifier(name)));
        } catch (...) {
        }
        throw;
    }
}

void ServerStore::dropDatabase(const QString &code)
{
    const QString name = databaseName(code);
    auto a = admin();
    if (!databaseExists(*a, name))
        return;
    if (sessionsOn(*a, name) > 0)
        throw SetInUseError(QStringLiteral("account set %1 is in use").arg(code));
    try {
        a->execute(QStringLiteral("DROP DATABASE %1").arg(quotedIdentifier(name)));
    } catch (const DbError &e) {
        // Someone connected between the test and the drop.
        throw SetInUseError(e.message());
    }
}

std::unique_ptr<Connection> ServerStore::openSet(const QString &code)
{
    auto conn = Connection::openPostgres(m_server, databaseName(code));
    // A set made by an older program is brought up to date on its first opening.
    upgradeAccountSchema(*conn);
    return conn;
}

void ServerStore::backup(Connection &conn, const QString &code, const QString &file)
{
    Q_UNUSED(code)
    replaceFileWith(file, [&](const QString &tmp) {
        auto out = Connection::openSqlite(tmp);
        Transaction tx(*out);
        out->executeScript(renderAccountSchema(out->dialect()));
        out->execute(QStringLiteral("PRAGMA user_version = %1").arg(AccountSchemaVersion));
        // One snapshot of the whole set, however long the copy takes.
        conn.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        try {
            for (const TableDef &t : accountTables()) {
                if (!isDerivedTable(t.name))
                    copyRows(conn, *out, t);
            }
            conn.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            conn.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        tx.commit();
        out->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        out->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
    });
}

void ServerStore::restore(const QString &code, const QString &file)
{
    requireBackupOf(file, code);
    const QString name = databaseName(code);
    {
        auto a = admin();
        if (sessionsOn(*a, name) > 0)
            throw SetInUseError(QStringLiteral("account set %1 is in use").arg(code));
    }
    // A backup of an older version is brought up to date on a copy first, so that the rows
    // arrive as the upgrade would have left them in the set itself.
    QTemporaryDir upgraded;
    QString from = file;
    if (accountFileVersion(file) != AccountSchemaVersion) {
        if (!upgraded.isValid())
            throw DbError(QStringLiteral("no temporary folder for the restore"));
        from = upgraded.filePath(QStringLiteral("restore"));
        if (!QFile::copy(file, from))
            throw DbError(QStringLiteral("cannot copy %1").arg(file));
        QFile::setPermissions(from, QFile::ReadOwner | QFile::WriteOwner);
        auto copy = Connection::openSqlite(from);
        upgradeAccountSchema(*copy);
    }
    auto src = Connection::openSqlite(from, 1000, Connection::ReadOnly);
    auto dest = Connection::openPostgres(m_server, name);
    Transaction tx(*dest);
    QStringList tables;
    for (const TableDef &t : accountTables())
        tables << t.name;
    // TRUNCATE leaves the in-use guards of the master rows aside: everything goes at once.
    dest->execute(QStringLiteral("TRUNCATE %1").arg(tables.join(QStringLiteral(", "))));
    for (const TableDef &t : accountTables()) {
        if (!isDerivedTable(t.name) && src->tableExists(t.name))
            copyRows(*src, *dest, t);
        for (const ColumnDef &c : t.columns) {
            if (c.identity)
                dest->executeScript(dest->dialect().resetIdentitySql(t.name, c.name));
        }
    }
    // The server last saw these tables empty: without fresh statistics its first plans
    // would re-read the line tables thousands of times.
    refreshPlannerStatistics(*dest, tables);
    tx.commit();
}

} // namespace db
