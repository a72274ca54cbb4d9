#include "db/server_store.h"

#include "db/account_template.h"
#include "db/backup_source.h"
#include "db/backup_values.h"
#include "db/failure_text.h"
#include "db/planner_statistics.h"
#include "db/schema.h"
#include "db/server_copy.h"
#include "db/server_pipeline.h"
#include "db/set_holders.h"
#include "db/set_identity.h"

#include <QDir>
#include <QSqlRecord>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace db {

namespace {

// The columns of `table` that the set on the server has.
QStringList serverColumns(Connection &conn, const TableDef &table)
{
    db::Rows probe = conn.exec(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table.name));
    const QSqlRecord rec = probe.record();
    QStringList cols;
    for (const QString &c : table.columnNames()) {
        if (rec.indexOf(c) >= 0)
            cols << c;
    }
    return cols;
}

// The name of a restore's working copies in the system's temporary folder, which other
// programs share.
const QString WorkingPrefix = QStringLiteral("jxc-restore");

// Tables from this many rows on get their indexes built after the rows: one sort each
// instead of a tree walk per row. Below it dropping and building costs more than it saves.
constexpr qint64 IndexesAfterRowsFrom = 10000;

// Who else is connected to database `name`, as far as the server tells: the user and the
// workstation's address ("本机" for this computer's own socket), each once.
QStringList otherSessions(Connection &admin, const QString &name)
{
    QStringList who;
    Rows rows = admin.exec(QStringLiteral("SELECT usename, host(client_addr) FROM pg_stat_activity "
                                          "WHERE datname = ? AND pid <> pg_backend_pid() "
                                          "ORDER BY 2, 1"),
                           {name});
    while (rows.next()) {
        const QString address = rows.isNull(1) ? QStringLiteral("本机") : rows.value(1).toString();
        const QString one = QStringLiteral("用户 %1，%2").arg(rows.value(0).toString(), address);
        if (!who.contains(one))
            who << one;
    }
    return who;
}

// The refusal of what set `code` (database `name`) cannot take while others are connected.
SetInUseError inUse(Connection &admin, const QString &code, const QString &name)
{
    QStringList elsewhere;
    try {
        elsewhere = otherSessions(admin, name);
    } catch (const DbError &) {
        // Said without names then.
    }
    return SetInUseError(setInUseMessage(code, setHoldersHere(code), elsewhere));
}

} // namespace

QString quotedIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void createServerDatabase(Connection &admin, const QString &name)
{
    // The case of a text key (citext) follows the database's character classes: "C" knows
    // the case of ASCII letters only, as SQLite's NOCASE. The provider is named from the
    // version that knows another (a server set up for ICU would fold every letter).
    const bool namesProvider =
        admin.scalar(QStringLiteral("SELECT current_setting('server_version_num')::int"))
            .toInt()
        >= 150000;
    admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                 "LC_CTYPE 'C'%2")
                      .arg(quotedIdentifier(name),
                           namesProvider ? QStringLiteral(" LOCALE_PROVIDER libc") : QString()));
}

ServerStore::ServerStore(const ServerParams &server, const QString &masterDatabase,
                         const QString &databasePrefix)
    : m_server(server)
    , m_prefix(databasePrefix)
{
    // What a restore killed on its way left in the temporary folder.
    removeLeftWorkingFiles(QDir::tempPath(), WorkingPrefix);
    {
        auto a = admin();
        if (!databaseExists(*a, masterDatabase))
            createServerDatabase(*a, masterDatabase);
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
                throw inUse(*a, code, name);
            a->execute(QStringLiteral("DROP DATABASE %1").arg(quotedIdentifier(name)));
        }
        createServerDatabase(*a, name);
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
        throw inUse(*a, code, name);
    try {
        a->execute(QStringLiteral("DROP DATABASE %1").arg(quotedIdentifier(name)));
    } catch (const DbError &e) {
        // Someone connected between the test and the drop.
        throw SetInUseError(inUse(*a, code, name).message(), e.sql(), e.code());
    }
}

std::unique_ptr<Connection> ServerStore::openSet(const QString &code)
{
    auto conn = Connection::openPostgres(m_server, databaseName(code));
    conn->holdUntilClosed(markSetHeld(code));
    // A set made by an older program is brought up to date on its first opening.
    upgradeAccountSchema(*conn);
    return conn;
}

void ServerStore::backup(Connection &conn, const QString &code, const QString &file,
                         const CopyProgressReport &progress)
{
    Q_UNUSED(code)
    replaceFileWith(file, [&](const QString &tmp) {
        SqliteWriter out(tmp);
        out.execute(QStringLiteral("BEGIN"));
        for (const QString &statement : renderAccountSchema(*makeDialect(Backend::Sqlite)))
            out.execute(statement);
        out.execute(QStringLiteral("PRAGMA user_version = %1").arg(AccountSchemaVersion));
        const QVector<SqliteWriter::Index> indexes = out.dropIndexes();
        // One snapshot of the whole set, however long the copy takes; the connection knows of
        // it, so that a connection lost on the way is never made again under the copy.
        const bool ownSnapshot = conn.beginReadSnapshot();
        qint64 allDone = 0;
        try {
            QVector<const TableDef *> tables;
            QVector<qint64> rows;
            qint64 allTotal = 0;
            for (const TableDef &t : accountTables()) {
                if (isDerivedTable(t.name))
                    continue;
                tables << &t;
                rows << (progress ? conn.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t.name))
                                        .toLongLong()
                                  : 0);
                allTotal += rows.last();
            }
            for (int i = 0; i < tables.size(); ++i) {
                const QStringList cols = serverColumns(conn, *tables[i]);
                if (cols.isEmpty())
                    continue;
                pg_conn *server = serverHandle(conn.database());
                if (!server)
                    throw DbError(failureSentence(FailureKind::ServerGone, Backend::Postgres), {},
                                  QStringLiteral("08003"));
                allDone += copyTableFromServer(
                    server, out.handle(), *tables[i], cols,
                    rowProgress(progress, tables[i]->name, rows[i], allDone, allTotal));
            }
        } catch (...) {
            if (ownSnapshot)
                conn.endReadSnapshot();
            throw;
        }
        if (ownSnapshot)
            conn.endReadSnapshot();
        for (int i = 0; i < indexes.size(); ++i) {
            if (progress && (i == 0 || indexes[i].table != indexes[i - 1].table)) {
                CopyProgress p;
                p.step = CopyProgress::Step::Indexes;
                p.table = indexes[i].table;
                p.allDone = p.allTotal = allDone;
                progress(p);
            }
            out.execute(indexes[i].sql);
        }
        out.execute(QStringLiteral("COMMIT"));
        out.close();
    });
}

void ServerStore::restore(const QString &code, const QString &file,
                          const CopyProgressReport &progress)
{
    // A backup of an older version is brought up to date on a working copy in the system's
    // temporary folder, which the next start clears when this one was killed.
    BackupSource backup(file, code, QDir::tempPath(), WorkingPrefix, progress);
    const QString name = databaseName(code);
    {
        auto a = admin();
        if (sessionsOn(*a, name) > 0)
            throw inUse(*a, code, name);
    }
    SqliteReader &src = backup.reader();
    const QVector<BackupTable> parts = backupTables(src, true);
    qint64 allTotal = 0;
    for (const BackupTable &p : parts)
        allTotal += p.rows;
    QStringList tables;
    for (const TableDef &t : accountTables())
        tables << t.name;

    auto dest = Connection::openPostgres(m_server, name);
    // A set made by an older version and not opened since lacks the tables the rows go to.
    upgradeAccountSchema(*dest);
    // Whose lives the backup's are: the set's own, or another set's that went on there.
    const std::optional<QStringList> before = lifeIdentitiesMadeHere(*dest);
    Transaction tx(*dest);
    // TRUNCATE leaves the in-use guards of the master rows aside: everything goes at once.
    // Emptied in this transaction, the tables take their rows frozen, as a vacuum would
    // leave them, so that no later read or vacuum rewrites every page of a fresh set.
    dest->execute(QStringLiteral("TRUNCATE %1").arg(tables.join(QStringLiteral(", "))));
    // Index builds sort in memory rather than on disk.
    dest->execute(QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"));
    QVector<const TableDef *> indexedAfter;
    for (const BackupTable &p : parts) {
        if (p.rows < IndexesAfterRowsFrom || p.table->indexes.isEmpty())
            continue;
        indexedAfter << p.table;
        for (const IndexDef &index : p.table->indexes)
            dest->execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name));
    }
    dest->sendDeferred();
    pg_conn *server = serverHandle(dest->database());
    if (!server)
        throw DbError(failureSentence(FailureKind::ServerGone, Backend::Postgres), {},
                      QStringLiteral("08003"));
    qint64 allDone = 0;
    for (const BackupTable &p : parts) {
        allDone += copyTableToServer(src.handle(), server, *p.table, p.columns, true,
                                     rowProgress(progress, p.table->name, p.rows, allDone, allTotal));
    }
    for (const TableDef &t : accountTables()) {
        for (const ColumnDef &c : t.columns) {
            if (c.identity)
                dest->executeScript(dest->dialect().resetIdentitySql(t.name, c.name));
        }
    }
    for (const TableDef *t : indexedAfter) {
        if (progress) {
            CopyProgress p;
            p.step = CopyProgress::Step::Indexes;
            p.table = t->name;
            p.allDone = p.allTotal = allDone;
            progress(p);
        }
        // The statements that create the table's indexes, as a new set has them.
        dest->executeScript(renderTable(*t, dest->dialect()).mid(1));
    }
    // A life of its own from here: what it makes now never passes for what was made after
    // the backup, nor for what another set restored from it makes.
    beginRestoredLife(*dest, before);
    if (progress) {
        CopyProgress p;
        p.step = CopyProgress::Step::Statistics;
        p.allDone = p.allTotal = allDone;
        progress(p);
    }
    // The server last saw these tables empty: without fresh statistics its first plans
    // would re-read the line tables thousands of times.
    refreshPlannerStatistics(*dest, tables);
    tx.commit();
    reportCommitted(progress, allDone);
}

} // namespace db
