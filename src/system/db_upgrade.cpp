/*
 * Brings an account set's schema up to date through two separate entry points. runDatabaseUpgrade
 * adds the CuXiaoFeiYong table and the 报表中心 rights row, each only when absent; createBomTables
 * adds bomindex and bomdetail, each only when absent. Both check before they create, so a repeat
 * run does nothing. Each wraps its work in a db::Transaction that is committed only after every
 * step.
 */
#include "system/db_upgrade.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/schema.h"
#include "db/seed_data.h"

namespace core {

namespace {

// Creates `table` as the schema source defines it for the connection's dialect.
void createTable(db::Connection &conn, const QString &table)
{
    const db::TableDef *def = db::findAccountTable(table);
    // An unknown table name becomes a db::DbError, so the caller's transaction is never committed.
    if (!def)
        throw db::DbError(QStringLiteral("帐套结构中没有表 %1。").arg(table));
    conn.executeScript(db::renderTable(*def, conn.dialect()));
}

} // namespace

void runDatabaseUpgrade(db::Connection &conn, const UpgradeLog &log)
{
    // The log is optional: an empty std::function is skipped rather than called.
    const auto say = [&log](const QString &line) {
        if (log)
            log(line);
    };
    say(QStringLiteral("开始升级>>>"));
    db::Transaction tx(conn);

    if (!conn.tableExists(QStringLiteral("CuXiaoFeiYong"))) {
        say(QStringLiteral("升级CuXiaoFeiYong"));
        createTable(conn, QStringLiteral("CuXiaoFeiYong"));
        say(QStringLiteral("CuXiaoFeiYong项目完成！"));
    }

    // Looked up by name: the id the item received depends on the identity of each set.
    const QString reportCentre = QStringLiteral("报表中心");
    // Counting by name keeps the insert idempotent: a second run finds a count of 1 and skips it.
    const QVariant found = conn.scalar(
        QStringLiteral("SELECT count(*) FROM zltPromises WHERE PromiseName = ?"), {reportCentre});
    if (found.toInt() == 0) {
        say(QStringLiteral("升级权限项目"));
        conn.execute(QStringLiteral("INSERT INTO zltPromises (ParentID, PromiseName) "
                                    "VALUES (?, ?)"),
                     {db::seed::ReportCentreGroupId, reportCentre});
    }

    // The closing line is logged only after commit, so a run that throws never shows it.
    tx.commit();
    say(QStringLiteral("<<<升级完成."));
}

int createBomTables(db::Connection &conn)
{
    db::Transaction tx(conn);
    int created = 0;
    // Each table is tested on its own: if only bomindex exists, only bomdetail is created and 1 is
    // returned.
    for (const QString &table : {QStringLiteral("bomindex"), QStringLiteral("bomdetail")}) {
        if (!conn.tableExists(table)) {
            createTable(conn, table);
            ++created;
        }
    }
    tx.commit();
    return created;
}

} // namespace core
