#pragma once

#include <QString>

#include <functional>

namespace db {
class Connection;
}

namespace core {

// Receives the progress lines of an upgrade as they happen.
using UpgradeLog = std::function<void(const QString &line)>;

// The upgrade of the 升级 button: creates CuXiaoFeiYong when the set has no such table and
// adds the rights item "报表中心" when the set has none, each reported to `log` between
// "开始升级>>>" and "<<<升级完成.". A second run finds both in place and changes nothing.
// Runs in one transaction: on a database error nothing is changed and db::DbError is
// thrown (the log then shows the steps begun).
void runDatabaseUpgrade(db::Connection &conn, const UpgradeLog &log = {});

// The upgrade of the 数据库升级 window: creates the bill-of-materials tables bomindex and
// bomdetail where they are missing. Returns the number of tables created. Runs in one
// transaction: on a database error nothing is changed and db::DbError is thrown.
int createBomTables(db::Connection &conn);

} // namespace core
