#pragma once

#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

namespace core {

class RightsCache;

enum class CleanupMode {
    BusinessData, // 清空业务数据: keeps the system and the master tables
    AllData,      // 清空所有数据: keeps the system tables only
};

// Tables kept in both modes: operators, rights, settings, layouts, report templates and
// the identity of the set (without it the set no longer recognises its own backups) with
// its lives, which the cleanup renews.
const QStringList &cleanupSystemTables();
// Tables kept in addition by CleanupMode::BusinessData.
const QStringList &cleanupMasterTables();

// The tables a cleanup empties, in the order it empties them: the three header tables
// first, then the others as `tableNames` lists them, except that a master table comes
// after every table whose rows name it (the database refuses to delete a master row in
// use). Names are compared without regard to case.
QStringList cleanupOrder(const QStringList &tableNames, CleanupMode mode);

// The data cleanup (数据清理): empties every table of the account set but the kept ones.
// With CleanupMode::BusinessData the kept goods lose their opening and running stock,
// whose ledgers are gone, and partners and cash accounts keep their opening balances
// as running balances, as there are no documents left to move them.
// Runs in one transaction: on a database error nothing is changed and db::DbError is
// thrown. Returns the tables emptied, in order. Without the right DataCleanupRight in
// `rights` nothing is emptied: the refusal is shown and nothing returned.
std::optional<QStringList> cleanupData(db::Connection &conn, CleanupMode mode,
                                       const RightsCache &rights);

} // namespace core
