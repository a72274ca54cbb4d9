#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace db {

namespace {

QString lengthOf(const Connection &conn, const QString &column)
{
    return QStringLiteral("%1(%2)").arg(conn.backend() == Backend::Postgres
                                            ? QStringLiteral("char_length")
                                            : QStringLiteral("length"),
                                        column);
}

// The name the server gives a column's check in a new set.
QString checkName(const TableDef &table, const ColumnDef &column)
{
    return QStringLiteral("%1_%2_check").arg(table.name.toLower(), column.name.toLower());
}

// `table` as the set holds it while it is upgraded: without the columns a later step adds.
TableDef asHeld(Connection &conn, const TableDef &table)
{
    db::Rows q = conn.backend() == Backend::Sqlite
                      ? conn.exec(QStringLiteral("SELECT name FROM pragma_table_info(?)"),
                                  {table.name})
                      : conn.exec(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                 "WHERE table_schema = current_schema() "
                                                 "AND table_name = ?"),
                                  {table.name.toLower()});
    QStringList present;
    while (q.next())
        present << q.value(0).toString();
    TableDef held = table;
    held.columns.erase(std::remove_if(held.columns.begin(), held.columns.end(),
                                      [&](const ColumnDef &c) {
                                          return !present.contains(c.name, Qt::CaseInsensitive);
                                      }),
                       held.columns.end());
    return held;
}

// The columns of `table` that the database should hold to their widths.
QVector<const ColumnDef *> widthColumns(const TableDef &table)
{
    QVector<const ColumnDef *> out;
    for (const ColumnDef &c : table.columns) {
        if (c.checksWidth())
            out << &c;
    }
    return out;
}

// How many rows of `table` overrun each of `columns`: one pass over the table. The names are
// the schema source's own.
QVector<qint64> overrunCounts(Connection &conn, const TableDef &table,
                              const QVector<const ColumnDef *> &columns)
{
    QStringList sums;
    for (const ColumnDef *c : columns) {
        sums << QStringLiteral("coalesce(sum(CASE WHEN %1 > %2 THEN 1 ELSE 0 END), 0)")
                    .arg(lengthOf(conn, c->name))
                    .arg(c->width);
    }
    db::Rows q = conn.exec(QStringLiteral("SELECT %1 FROM %2")
                                .arg(sums.join(QStringLiteral(", ")), table.name));
    QVector<qint64> counts(columns.size(), 0);
    if (q.next()) {
        for (int i = 0; i < columns.size(); ++i)
            counts[i] = q.value(i).toLongLong();
    }
    return counts;
}

// The rows of `table` whose `column` overruns its width, by key, at most `limit` of them.
QStringList overrunRows(Connection &conn, const TableDef &table, const ColumnDef &column,
                        int limit)
{
    const QStringList keys = table.primaryKey;
    const QString length = lengthOf(conn, column.name);
    const QString shown = keys.isEmpty() ? QStringLiteral("substr(%1, 1, 10)").arg(column.name)
                                         : keys.join(QStringLiteral(", "));
    db::Rows q = conn.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 > %4 ORDER BY %1")
                                .arg(shown, length, table.name)
                                .arg(column.width)
                                + QStringLiteral(" LIMIT %1").arg(limit));
    const int lengthColumn = keys.isEmpty() ? 1 : int(keys.size());
    QStringList out;
    while (q.next()) {
        QStringList parts;
        if (keys.isEmpty()) {
            parts << QStringLiteral("“%1…”").arg(q.value(0).toString());
        } else {
            for (int i = 0; i < keys.size(); ++i)
                parts << QStringLiteral("%1=%2").arg(keys.at(i), q.value(i).toString());
        }
        out << QStringLiteral("%1.%2 %3 (%4 个字)")
                   .arg(table.name, column.name, parts.join(QLatin1Char(' ')))
                   .arg(q.value(lengthColumn).toLongLong());
    }
    return out;
}

// Tells the shop in the operation log what the upgrade left unchecked: one row per text
// that does not fit, its title held to the log's own width.
void logOverruns(Connection &conn, const QStringList &lines)
{
    const TableDef *log = findAccountTable(QStringLiteral("sjlog"));
    const ColumnDef *title = log ? log->column(QStringLiteral("title")) : nullptr;
    const int width = title ? title->width : 100;
    QDateTime at = QDateTime::currentDateTime();
    at.setTime(QTime(at.time().hour(), at.time().minute()));
    for (const QString &line : lines) {
        QString text = QStringLiteral("升级: 文本超过列宽, 该列未加长度检查: ") + line;
        if (text.size() > width)
            text = text.left(width - 1) + QChar(0x2026);
        conn.execute(QStringLiteral("INSERT INTO sjlog (id, czy, title, rq) "
                                    "SELECT coalesce(max(id), 0) + 1, ?, ?, ? FROM sjlog"),
                     {QStringLiteral("系统"), text, at});
    }
}

} // namespace

QStringList textWidthOverruns(Connection &conn, int limit)
{
    QStringList out;
    for (const TableDef &source : accountTables()) {
        if (widthColumns(source).isEmpty() || !conn.tableExists(source.name))
            continue;
        const TableDef table = asHeld(conn, source);
        const QVector<const ColumnDef *> columns = widthColumns(table);
        if (columns.isEmpty())
            continue;
        const QVector<qint64> counts = overrunCounts(conn, table, columns);
        for (int i = 0; i < columns.size(); ++i) {
            if (counts.at(i) > 0)
                out << overrunRows(conn, table, *columns.at(i), limit);
        }
    }
    return out;
}

// Every text column with a width gets a check that holds it to that width, as a new set has
// it: on the server a constraint on the column, on SQLite by building the table anew (its
// checks cannot be added in place). A column with a text that does not fit keeps its rows
// whole and goes without the check; the operation log lists those rows.
void addTextWidthChecks(Connection &conn)
{
    const bool server = conn.backend() == Backend::Postgres;
    // SQLite drops a table's triggers with it: they are made again after the rebuild.
    QHash<QString, QString> triggers;
    if (!server) {
        db::Rows q = conn.exec(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND sql IS NOT NULL"));
        while (q.next())
            triggers.insert(q.value(0).toString(), q.value(1).toString());
    }

    QStringList unchecked;
    for (const TableDef &source : accountTables()) {
        if (widthColumns(source).isEmpty() || !conn.tableExists(source.name))
            continue;
        const TableDef def = asHeld(conn, source);
        QVector<const ColumnDef *> columns = widthColumns(def);
        if (columns.isEmpty())
            continue;
        if (server) {
            // A table an earlier step created from the schema source has its checks already.
            db::Rows q = conn.exec(QStringLiteral("SELECT conname FROM pg_constraint "
                                                   "WHERE conrelid = to_regclass(?) "
                                                   "AND contype = 'c'"),
                                    {def.name.toLower()});
            QStringList present;
            while (q.next())
                present << q.value(0).toString();
            columns.erase(std::remove_if(columns.begin(), columns.end(),
                                         [&](const ColumnDef *c) {
                                             return present.contains(checkName(def, *c));
                                         }),
                          columns.end());
            if (columns.isEmpty())
                continue;
        }
        const QVector<qint64> counts = overrunCounts(conn, def, columns);
        TableDef wanted = def;
        QStringList constraints;
        for (int i = 0; i < columns.size(); ++i) {
            const ColumnDef &c = *columns.at(i);
            if (counts.at(i) > 0) {
                unchecked << overrunRows(conn, def, c, 200);
                for (ColumnDef &w : wanted.columns) {
                    if (w.name == c.name)
                        w.widthChecked = false;
                }
                continue;
            }
            constraints << QStringLiteral("ADD CONSTRAINT %1 %2")
                               .arg(checkName(def, c), widthCheckSql(c, conn.dialect()));
        }
        if (constraints.isEmpty())
            continue;
        if (server)
            conn.execute(QStringLiteral("ALTER TABLE %1 ").arg(def.name)
                         + constraints.join(QStringLiteral(", ")));
        else
            rebuildSqliteTable(conn, wanted);
    }
    for (auto it = triggers.cbegin(); it != triggers.cend(); ++it) {
        if (conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master "
                                       "WHERE type = 'trigger' AND name = ?"),
                        {it.key()})
                .toInt()
            == 0)
            conn.execute(it.value());
    }
    logOverruns(conn, unchecked);
}

} // namespace db
