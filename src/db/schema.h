#pragma once

#include "db/dialect.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace db {

struct ColumnDef
{
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int width = 0;
    bool notNull = false;
    QString defaultValue;   // SQL text of the default, empty for none
    bool identity = false;  // assigned by the database, never reused
    // A text of `width` characters or fewer: the database refuses a longer one. Off only
    // where an upgraded set holds longer texts already (see textWidthOverruns).
    bool widthChecked = true;
    // Whether the server keeps statistics of its values for the planner. Off for digests:
    // no statement looks rows up or sorts by them, and sorting a sample of values that are
    // all different, compared without case, cost the analysis of their table more than all
    // its other columns together.
    bool planned = true;

    // Whether the database holds this column's texts to its width.
    bool checksWidth() const
    {
        return widthChecked && width > 0 && (kind == ColumnKind::Text || kind == ColumnKind::Char);
    }
};

struct IndexDef
{
    QString name;
    QStringList columns;
    bool unique = false;
    // Unique indexes only: these nullable columns count two nulls as equal.
    QStringList nullsEqual;
};

struct TableDef
{
    QString name;
    QVector<ColumnDef> columns;
    QStringList primaryKey;
    QVector<IndexDef> indexes;

    const ColumnDef *column(const QString &name) const;
    // The position of a column, names compared without regard to case; -1 if it has none.
    int columnIndex(QStringView name) const;
    // The column names in the table's order, and the same joined by ", " with `prefix`
    // before each (a select list).
    QStringList columnNames() const;
    QString columnList(const QString &prefix = {}) const;
};

// A master row that other rows name by code may not be deleted, nor its code changed,
// while any of them does.
struct UseGuard
{
    QString table;
    QString keyColumn;
    struct User { QString table; QString column; };
    QVector<User> users;
};

// Tables of an account-set database.
const QVector<TableDef> &accountTables();
// The account-set list, kept in the master database.
const TableDef &accountSetListTable();
const QVector<UseGuard> &useGuards();

const TableDef *findAccountTable(const QString &name);

// A table that triggers keep from the rows of other tables (djbhjs): a copy of a set leaves
// it out, since it fills itself as those rows arrive, and an older file may lack it.
bool isDerivedTable(const QString &name);

// DDL statements for one table (create table and its indexes).
QStringList renderTable(const TableDef &table, const Dialect &dialect);
// One column's definition as renderTable writes it (name, type, NOT NULL, default, check).
QString renderColumn(const ColumnDef &column, const Dialect &dialect);
// What keeps the server from gathering statistics of the table's columns that are not
// planned (ColumnDef::planned), as renderTable writes it after the indexes: none on SQLite,
// whose analysis looks at indexes only.
QStringList unplannedColumnsSql(const TableDef &table, const Dialect &dialect);
// The check that holds a text column to its width, as renderTable writes it.
QString widthCheckSql(const ColumnDef &column, const Dialect &dialect);
// DDL for the whole account-set schema: tables, indexes and use guards.
QStringList renderAccountSchema(const Dialect &dialect);
QStringList renderUseGuard(const UseGuard &guard, const Dialect &dialect);
// The triggers that keep table djbhjs (the count of each type's non-reversal documents per
// date) in step with prindx, in the transaction that changes prindx.
QStringList renderBillCounter(const Dialect &dialect);
// The triggers that drop what zdwj remembers of a site's last file once it could be untrue.
QStringList renderImportedContentsGuards(const Dialect &dialect);
// Fills an empty djbhjs from the documents there are (an older set's upgrade).
QString billCounterFillSql();

} // namespace db
