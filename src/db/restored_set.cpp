#include "db/restored_set.h"

#include "db/account_set_store.h"
#include "db/account_template.h"
#include "db/backup_source.h"
#include "db/backup_values.h"
#include "db/dialect.h"
#include "db/failure_text.h"
#include "db/schema.h"
#include "db/server_copy.h"

#include <QSet>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace db {

namespace {

bool isTextKind(ColumnKind kind)
{
    return kind == ColumnKind::Text || kind == ColumnKind::Char || kind == ColumnKind::Date
        || kind == ColumnKind::DateTime;
}

constexpr qint64 ReportEvery = 16384;

// What the check of each row knows of the table being copied, and what it found.
struct RowCheck
{
    const TableDef *table = nullptr;
    QStringList columns;
    QVector<const ColumnDef *> defs;
    qint64 rows = 0;
    QString refused;
    std::function<void(qint64)> rowsCopied;
};

// jxc_backup_row(value, ...): the values of the next row of the backup, checked before the
// row goes into the new set; an error refusing it ends the copy.
void checkRow(sqlite3_context *context, int, sqlite3_value **values)
{
    auto *check = static_cast<RowCheck *>(sqlite3_user_data(context));
    ++check->rows;
    check->refused = refusedBackupRow(values, *check->table, check->columns, check->defs,
                                      check->rows);
    if (!check->refused.isEmpty()) {
        sqlite3_result_error(context, "a value of the backup is refused", -1);
        return;
    }
    if (check->rowsCopied && check->rows % ReportEvery == 0) {
        try {
            check->rowsCopied(check->rows);
        } catch (...) {
            // Nothing goes on through SQLite's own frames.
            sqlite3_result_error(context, "the copy's report failed", -1);
            return;
        }
    }
    sqlite3_result_int(context, 1);
}

// jxc_backup_datetime(value): a datetime of the backup (checked before) in the one form both
// restores store (canonicalDateTime).
void restoredDateTime(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const QByteArray form =
        canonicalDateTime(QByteArray(text ? text : "", sqlite3_value_bytes(values[0])));
    if (form.isEmpty()) {
        sqlite3_result_error(context, "a datetime of the backup is none", -1);
        return;
    }
    sqlite3_result_text(context, form.constData(), int(form.size()), SQLITE_TRANSIENT);
}

// Copies the rows of `table` (its columns `columns`) from the backup attached to `out` as
// "backup" into the same, empty table of `out`, each row checked before it goes: one statement of
// SQLite's own, through which the values pass as they are but bytes in a text column as
// their text, a text in a bytes column as its bytes and a datetime in its one form, as the
// server's restore stores them. Returns the rows copied.
qint64 copyTableRows(SqliteWriter &out, const TableDef &table, const QStringList &columns,
                     const std::function<void(qint64)> &rowsCopied)
{
    sqlite3 *dest = out.handle();
    RowCheck check;
    check.table = &table;
    check.columns = columns;
    check.rowsCopied = rowsCopied;
    QStringList values;
    for (const QString &c : columns) {
        const ColumnDef *def = table.column(c);
        check.defs << def;
        if (def->kind == ColumnKind::DateTime)
            values << QStringLiteral("jxc_backup_datetime(%1)").arg(c);
        else if (isTextKind(def->kind))
            values << QStringLiteral("CAST(%1 AS TEXT)").arg(c);
        else if (def->kind == ColumnKind::Blob)
            values << QStringLiteral("CAST(%1 AS BLOB)").arg(c);
        else
            values << c;
    }
    // The check knows this table while the copy runs, and is gone after it. Only a
    // statement of the program calls it, never one of a file's own definitions.
    struct Registered
    {
        sqlite3 *db;
        ~Registered()
        {
            sqlite3_create_function_v2(db, "jxc_backup_row", -1, SQLITE_UTF8, nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
            sqlite3_create_function_v2(db, "jxc_backup_datetime", 1, SQLITE_UTF8, nullptr,
                                       nullptr, nullptr, nullptr, nullptr);
        }
    };
    if (sqlite3_create_function_v2(dest, "jxc_backup_row", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                   &check, checkRow, nullptr, nullptr, nullptr)
            != SQLITE_OK
        || sqlite3_create_function_v2(dest, "jxc_backup_datetime", 1,
                                      SQLITE_UTF8 | SQLITE_DIRECTONLY | SQLITE_DETERMINISTIC,
                                      nullptr, restoredDateTime, nullptr, nullptr, nullptr)
            != SQLITE_OK)
        throw databaseFailure(Backend::Sqlite, QString::fromUtf8(sqlite3_errmsg(dest)), {},
                              QString::number(sqlite3_extended_errcode(dest)));
    const Registered registered{dest};
    // Names come from the program's schema, never from the file.
    const QString list = columns.join(QLatin1Char(','));
    // A value longer than the table's values may be is refused unread (SQLITE_TOOBIG).
    const RowBytesLimit limit(dest, table, columns);
    try {
        // In the file's order (its rows' own), which a refusal counts the rows by.
        out.execute(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM backup.%1 "
                                   "NOT INDEXED WHERE jxc_backup_row(%2)")
                        .arg(table.name, list, values.join(QLatin1Char(','))));
    } catch (const DbError &) {
        // A refusal ends the statement as SQLite's error: told in its own words instead.
        if (!check.refused.isEmpty())
            throw BackupRefusedError(BackupCheck::BadValue, check.refused);
        // A value longer than any the program writes, refused by its length unread: the row
        // after the last one checked.
        if (sqlite3_errcode(dest) == SQLITE_TOOBIG)
            throw BackupRefusedError(BackupCheck::BadValue,
                                     oversizedBackupRow(dest, QStringLiteral("backup"), table,
                                                        columns, check.rows + 1));
        throw;
    }
    if (rowsCopied)
        rowsCopied(check.rows);
    return check.rows;
}

} // namespace

qint64 writeRestoredSet(BackupSource &backup, const QString &path, const CopyProgressReport &progress)
{
    const auto sqlite = makeDialect(Backend::Sqlite);
    SqliteWriter out(path);
    out.attachReadOnly(backup.path(), QStringLiteral("backup"));
    out.execute(QStringLiteral("BEGIN"));
    // What is copied is what was checked: the file read now is still the backup of the set.
    backup.requireSameIn(out.handle(), QStringLiteral("backup"));
    // The tables first, their indexes after their rows (one sort each instead of a tree walk
    // per row), the guards and triggers last of all.
    struct Indexes
    {
        QString table;
        QStringList statements;
    };
    QVector<Indexes> indexes;
    QSet<QString> rendered;
    for (const TableDef &t : accountTables()) {
        QStringList statements = renderTable(t, *sqlite);
        for (const QString &s : statements)
            rendered.insert(s);
        out.execute(statements.takeFirst());
        if (!statements.isEmpty())
            indexes.append({t.name, statements});
    }
    const QVector<BackupTable> tables = backupTables(backup.reader(), bool(progress));
    qint64 allTotal = 0;
    for (const BackupTable &t : tables)
        allTotal += t.rows;
    qint64 allDone = 0;
    for (const BackupTable &t : tables) {
        allDone += copyTableRows(out, *t.table, t.columns,
                                 rowProgress(progress, t.table->name, t.rows, allDone, allTotal));
    }
    for (const Indexes &i : indexes) {
        if (progress) {
            CopyProgress p;
            p.step = CopyProgress::Step::Indexes;
            p.table = i.table;
            p.allDone = p.allTotal = allDone;
            progress(p);
        }
        for (const QString &s : i.statements)
            out.execute(s);
    }
    for (const QString &s : renderAccountSchema(*sqlite)) {
        if (!rendered.contains(s))
            out.execute(s);
    }
    // The counts the triggers keep from now on, of the documents there are.
    out.execute(billCounterFillSql());
    out.execute(QStringLiteral("PRAGMA user_version = %1").arg(AccountSchemaVersion));
    out.execute(QStringLiteral("COMMIT"));
    const QString check = firstText(out.handle(), QStringLiteral("PRAGMA quick_check"));
    if (check != QLatin1String("ok"))
        throw DbError(QStringLiteral("恢复的帐套没有通过完整性检查：%1").arg(check));
    out.close();
    return allDone;
}

} // namespace db
