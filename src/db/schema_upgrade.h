#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace db {

class Connection;
struct TableDef;

// One step of the account-set upgrade: brings a set of version `version` - 1 to `version`.
// Every step runs inside the one upgrade transaction, on SQLite and on PostgreSQL alike, and
// keeps every row.
struct UpgradeStep
{
    int version;
    // Tables the step creates: a backup taken before it does not have them yet.
    QStringList newTables;
    void (*run)(Connection &conn);
};

// The steps in version order; the last one's version is AccountSchemaVersion.
const QVector<UpgradeStep> &upgradeSteps();

// The tables that the steps after `version` create.
QStringList tablesCreatedAfter(int version);

// The schema version an account set says it has: SQLite keeps it in user_version, a server
// set in the one-row table jxc_schema (a server set older than that table is of version 4).
int storedSchemaVersion(Connection &conn);
void storeSchemaVersion(Connection &conn, int version);
// Server: makes the table of save marks (jxc_save_mark), which a server set keeps outside its
// account tables, when it is missing; nothing on SQLite, where a commit's answer is never
// lost on the way.
void createSaveMarks(Connection &conn);

// Helpers for the steps. Each makes the set look as the schema source describes it now.
// Rebuilds an SQLite table as the schema source defines it now (a column's type, width or
// check cannot be changed in place there), keeping rows, identity counter, indexes and the
// triggers of other tables that name it.
void rebuildSqliteTable(Connection &conn, const QString &name);
// The same after the definition `table` (the schema source's, changed by the step). Either
// way the table's own triggers go with the old table: the caller creates them again.
void rebuildSqliteTable(Connection &conn, const TableDef &table);
// Whether the set's `table` has `column`.
bool hasColumn(Connection &conn, const QString &table, const QString &column);
// Creates the indexes of `table` that the schema source has and the set lacks.
void createMissingIndexes(Connection &conn, const QString &table);
// Creates `table` with its indexes when the set does not have it.
void createMissingTable(Connection &conn, const QString &table);
// Adds `column` of `table` as the schema source has it (its default for the rows there) when
// the set lacks it; an SQLite table is rebuilt after, so that its text is a new set's.
void addMissingColumn(Connection &conn, const QString &table, const QString &column);

// The rows of the account set whose texts are longer than their columns' widths, one line
// each ("table.column key (n 个字)"), by table and column; at most `limit` lines per column.
QStringList textWidthOverruns(Connection &conn, int limit = 200);

} // namespace db
