#pragma once

#include <QString>

#include <functional>

namespace db {

class Connection;

// Version of the account-set schema that this program writes. Bumped with every change
// of the schema source, so that an older template is built anew.
constexpr int AccountSchemaVersion = 28;
// The oldest version that upgradeAccountSchema brings to the current one.
constexpr int OldestUpgradableSchemaVersion = 3;

// Creates every table, index, guard and seed row of an account set on an empty
// database, in one transaction.
void createAccountSchema(Connection &conn);

// Writes a complete new account-set database to `path` (SQLite). The file appears whole
// or not at all.
void buildAccountSetFile(const QString &path);

// Makes sure `dataDir`/SampleData exists and is of the current schema version, building
// it from the schema source when needed. Returns its path.
QString ensureTemplate(const QString &dataDir);

// Brings an account set of an older schema version (OldestUpgradableSchemaVersion or later)
// to AccountSchemaVersion in one transaction, keeping every row; a set of the current
// version is left alone. Returns the steps made (0: nothing to do). Throws db::DbError
// for a set too old or too new, or when a step fails (nothing is then changed). The steps
// are listed in schema_upgrade.h; they run on embedded and server sets alike.
// Workstations opening one older set at the same moment: the first upgrades it, holding the
// upgrade's own lock for as long as that takes (an embedded set's lock file beside it, its
// name and "-upgrade"; a server set's advisory lock); the others wait for that lock, however
// long, and find the set upgraded.
int upgradeAccountSchema(Connection &conn);

// Told true when an opening begins to wait for another's upgrade of the set, false when that
// wait is over (the program says "正在升级帐套……" meanwhile); and the version of each step
// as the upgrade begins it. Either may be empty.
using UpgradeWaitNotice = std::function<void(bool waiting)>;
void setUpgradeWaitNotice(UpgradeWaitNotice notice);
using UpgradeStepNotice = std::function<void(int version)>;
void setUpgradeStepNotice(UpgradeStepNotice notice);

// The schema version stored in an SQLite account-set file, or -1 when unreadable.
int accountFileVersion(const QString &path);

} // namespace db
