#include "db/schema_upgrade.h"

#include "db/account_template.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/planner_statistics.h"
#include "db/schema.h"
#include "db/file_replacement.h"
#include "db/set_lock.h"
#include "db/upgrade_steps.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace db {

namespace {

// A server set keeps its version in a table of its own, outside the account tables, so that
// backups and restores never copy it.
const QString versionTable = QStringLiteral("jxc_schema");

// Server sets made before the version table existed were all of this version.
constexpr int unstampedServerVersion = 4;

// Upgrades on one server database wait for each other: the key names "account-set schema".
constexpr qint64 upgradeLockKey = 0x6a78637363686d61;

struct Notices
{
    QMutex mutex;
    UpgradeWaitNotice wait;
    UpgradeStepNotice step;
};

Notices &notices()
{
    static Notices n;
    return n;
}

void noticeWaiting(bool waiting)
{
    UpgradeWaitNotice notice;
    {
        const QMutexLocker lock(&notices().mutex);
        notice = notices().wait;
    }
    if (notice)
        notice(waiting);
}

void noticeStep(int version)
{
    UpgradeStepNotice notice;
    {
        const QMutexLocker lock(&notices().mutex);
        notice = notices().step;
    }
    if (notice)
        notice(version);
}

// The lock of an embedded set's upgrade, waited for when another holds it.
std::unique_ptr<SetLock> embeddedUpgradeLock(const Connection &conn)
{
    // A set in memory is nobody else's.
    if (conn.databaseName().isEmpty() || conn.databaseName() == QLatin1String(":memory:"))
        return nullptr;
    const QString path = conn.databaseName() + UpgradeLockSuffix;
    if (auto lock = SetLock::tryAcquire(path, SetLock::Mode::Exclusive))
        return lock;
    noticeWaiting(true);
    auto lock = SetLock::acquire(path, SetLock::Mode::Exclusive);
    noticeWaiting(false);
    if (!lock)
        throw DbError(QStringLiteral("帐套升级用的文件“%1”不能打开，请检查数据文件夹的权限。")
                          .arg(path));
    return lock;
}

// The server set's upgrade lock, inside the transaction, waited for when another holds it.
void serverUpgradeLock(Connection &conn)
{
    if (conn.scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock(?)"), {upgradeLockKey})
            .toBool())
        return;
    noticeWaiting(true);
    try {
        conn.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {upgradeLockKey});
    } catch (...) {
        noticeWaiting(false);
        throw;
    }
    noticeWaiting(false);
}

QStringList withIfNotExists(const QStringList &statements)
{
    QStringList out;
    for (QString s : statements) {
        if (s.startsWith(QLatin1String("CREATE INDEX ")))
            s.replace(0, 13, QStringLiteral("CREATE INDEX IF NOT EXISTS "));
        else if (s.startsWith(QLatin1String("CREATE UNIQUE INDEX ")))
            s.replace(0, 20, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS "));
        out << s;
    }
    return out;
}

const TableDef &tableDef(const QString &name)
{
    const TableDef *def = findAccountTable(name);
    if (!def)
        throw DbError(QStringLiteral("帐套结构中没有表 %1。").arg(name));
    return *def;
}

} // namespace

bool hasColumn(Connection &conn, const QString &table, const QString &column)
{
    if (conn.backend() == Backend::Sqlite) {
        return conn.scalar(
                   QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = ?"),
                   {table, column})
                   .toInt()
            > 0;
    }
    return conn.scalar(QStringLiteral("SELECT count(*) FROM information_schema.columns "
                                      "WHERE table_schema = current_schema() "
                                      "AND table_name = ? AND column_name = ?"),
                       {table.toLower(), column.toLower()})
               .toInt()
        > 0;
}

const QVector<UpgradeStep> &upgradeSteps()
{
    static const QVector<UpgradeStep> steps = {
        {4, {}, widenBatchNumbers},
        {5, {}, addLedgerIndexes},
        {6, {}, addDefaultPrintTemplates},
        {7, {}, tightenOptionColumns},
        {8, {QStringLiteral("djly")}, addDocumentOrigins},
        {9, {}, checkTextWidths},
        {10, {QStringLiteral("djbhjs")}, addBillNumberCounters},
        {11, {}, addTextWidthChecks},
        {12, {}, addDocumentNumberIndex},
        {13, {QStringLiteral("kcydhz")}, addMovementSummary},
        {14, {}, addListPrintTemplates},
        {15, {}, addOriginNumbers},
        {16, {}, addSummaryDiscounts},
        {17, {}, addPeriodIdIndex},
        {18, {QStringLiteral("kcymjc")}, addMonthEndBalances},
        {19, {}, addOriginSets},
        {20, {}, addListPrintTemplates},
        {21, {QStringLiteral("ztbs")}, addSetLives},
        {22, {}, addOriginLineDigests},
        {23, {QStringLiteral("zdzt")}, addSiteSets},
        {24, {}, addSharedLives},
        {25, {}, createSaveMarks},
        {26, {}, addOriginContentDigests},
        {27, {QStringLiteral("zdwj")}, addImportedContents},
        {28, {}, unplanDigests},
    };
    return steps;
}

QStringList tablesCreatedAfter(int version)
{
    QStringList out;
    for (const UpgradeStep &s : upgradeSteps()) {
        if (s.version > version)
            out << s.newTables;
    }
    return out;
}

int storedSchemaVersion(Connection &conn)
{
    if (conn.backend() == Backend::Sqlite)
        return conn.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    // Asked of the catalog with the statement's own snapshot: the name lookup of to_regclass
    // can miss a table that another session created and committed while this one waited.
    const bool stamped = conn.scalar(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables "
                                                    "WHERE schemaname = current_schema() "
                                                    "AND tablename = ?"),
                                     {versionTable})
                             .toInt()
        > 0;
    if (stamped)
        return conn.scalar(QStringLiteral("SELECT version FROM %1").arg(versionTable)).toInt();
    return unstampedServerVersion;
}

void storeSchemaVersion(Connection &conn, int version)
{
    if (conn.backend() == Backend::Sqlite) {
        conn.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
        return;
    }
    conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version INTEGER NOT NULL)")
                     .arg(versionTable));
    createSaveMarks(conn);
    conn.execute(QStringLiteral("DELETE FROM %1").arg(versionTable));
    conn.execute(QStringLiteral("INSERT INTO %1 (version) VALUES (?)").arg(versionTable),
                 {version});
}

void createSaveMarks(Connection &conn)
{
    if (conn.backend() != Backend::Postgres)
        return;
    // The marks server transactions commit with (Connection::saveMark): a token of the
    // workstation's own, what the transaction saved, and 1 in `settled` for a stand-in that
    // the settling of a cut COMMIT stored because the mark was not there.
    conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS jxc_save_mark ("
                                "token VARCHAR(32) NOT NULL PRIMARY KEY, "
                                "made TIMESTAMPTZ NOT NULL DEFAULT now(), "
                                "note VARCHAR(200) NOT NULL DEFAULT '', "
                                "settled SMALLINT NOT NULL DEFAULT 0)"));
    conn.lookUpSaveMarks();
}

void rebuildSqliteTable(Connection &conn, const QString &name)
{
    rebuildSqliteTable(conn, tableDef(name));
}

void rebuildSqliteTable(Connection &conn, const TableDef &def)
{
    if (conn.backend() != Backend::Sqlite)
        throw DbError(QStringLiteral("服务器上的帐套不能按本机帐套的方式重建表。"));
    const QString name = def.name;
    TableDef fresh = def;
    fresh.name = name + QStringLiteral("_upgrade");
    fresh.indexes.clear();
    // The columns the table has: a later step's column that an earlier step's rebuild
    // meets missing comes with its default, as its own step would add it.
    QStringList columns;
    for (const ColumnDef &c : def.columns) {
        if (hasColumn(conn, name, c.name))
            columns << c.name;
    }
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
    QStringList indexes = renderTable(def, conn.dialect());
    indexes.removeFirst();
    conn.executeScript(indexes);
}

void createMissingIndexes(Connection &conn, const QString &table)
{
    QStringList statements = renderTable(tableDef(table), conn.dialect());
    statements.removeFirst();
    // The indexes alone: what else renderTable writes may name columns that a later step
    // adds, and sets them itself.
    statements.erase(std::remove_if(statements.begin(), statements.end(),
                                    [](const QString &s) { return !s.startsWith(QLatin1String("CREATE ")); }),
                     statements.end());
    conn.executeScript(withIfNotExists(statements));
}

void createMissingTable(Connection &conn, const QString &table)
{
    if (conn.tableExists(table))
        return;
    conn.executeScript(renderTable(tableDef(table), conn.dialect()));
    for (const ColumnDef &c : tableDef(table).columns) {
        if (c.identity)
            conn.executeScript(conn.dialect().resetIdentitySql(table, c.name));
    }
}

void addMissingColumn(Connection &conn, const QString &table, const QString &column)
{
    const TableDef &def = tableDef(table);
    const ColumnDef &c = *def.column(column);
    if (hasColumn(conn, def.name, c.name))
        return;
    conn.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                     .arg(def.name, renderColumn(c, conn.dialect())));
    // The table as a new set writes it, not as the alteration left its text.
    if (conn.backend() == Backend::Sqlite)
        rebuildSqliteTable(conn, def);
}

int upgradeAccountSchema(Connection &conn)
{
    // The usual case costs one read: a set of the current version is left alone.
    int version = storedSchemaVersion(conn);
    if (version == AccountSchemaVersion)
        return 0;
    const auto refuse = [](int v) {
        return DbError(QStringLiteral("账套数据库的版本（%1）与本程序（%2）不符，不能打开。")
                           .arg(v)
                           .arg(AccountSchemaVersion));
    };
    if (version < OldestUpgradableSchemaVersion || version > AccountSchemaVersion)
        throw refuse(version);
    // Several workstations opening an old set at once wait for each other here, on the
    // upgrade's own lock, for as long as the first one's upgrade takes (a busy wait of the
    // write lock would give up first): an embedded set's lock file, a server set's advisory
    // lock. The version is read again under the lock, so that the ones that follow the first
    // find the set upgraded and run nothing.
    std::unique_ptr<SetLock> embeddedLock;
    if (conn.backend() == Backend::Sqlite)
        embeddedLock = embeddedUpgradeLock(conn);
    Transaction tx(conn);
    if (conn.backend() == Backend::Postgres)
        serverUpgradeLock(conn);
    version = storedSchemaVersion(conn);
    if (version == AccountSchemaVersion)
        return 0;
    if (version < OldestUpgradableSchemaVersion || version > AccountSchemaVersion)
        throw refuse(version);
    int steps = 0;
    for (const UpgradeStep &s : upgradeSteps()) {
        if (s.version > version) {
            noticeStep(s.version);
            s.run(conn);
            ++steps;
        }
    }
    storeSchemaVersion(conn, AccountSchemaVersion);
    tx.commit();
    // Steps rewrite whole tables (wider columns, rebuilt tables, new indexes): the server
    // plans on statistics of the tables as they are now.
    refreshPlannerStatistics(conn);
    return steps;
}

void setUpgradeWaitNotice(UpgradeWaitNotice notice)
{
    const QMutexLocker lock(&notices().mutex);
    notices().wait = std::move(notice);
}

void setUpgradeStepNotice(UpgradeStepNotice notice)
{
    const QMutexLocker lock(&notices().mutex);
    notices().step = std::move(notice);
}

} // namespace db
