/*
 * Shared row operations for master editors: inserting or conditionally updating an editor's row,
 * uniqueness checks, deleting unless the row is referenced, and reading a category's code and
 * name. saveEditorRow is the path editors take: it stops on a refusal, builds the values only
 * after that, calls writeEditorRow and reports the stored code. Table and column names are spliced
 * into the SQL text, while values are bound as parameters.
 */
#include "masterdata/master_rows.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "masterdata/code_use.h"
#include "masterdata/sql_text.h"

#include <QSqlQuery>
#include <QStringList>

namespace masterdata {

QString textOrEmpty(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

core::RowWrite writeEditorRow(db::Connection &conn, const EditorRowTable &table,
                              EditorMode mode, const QVariantList &values,
                              const QVariantList &read, const QString &oldCode)
{
    const QString separator = QStringLiteral(", ");
    // The split is on ", " exactly, so EditorRowTable::columns must use that separator. The
    // resulting count sets the number of placeholders, which must equal values.size().
    const QStringList columns = table.columns.split(separator);
    if (mode != EditorMode::Add) {
        // Edit and any other non-Add mode update the row found under oldCode, comparing read
        // against values column by column.
        return core::writeChangedColumns(
            conn, {table.table, table.codeColumn, oldCode, columns, read, values});
    }
    // The whole columns string enters as one item and the join supplies the separators. For
    // example, columns "a, b" plus the constant ("c", "0") gives "insert into t (a, b, c) values
    // (?, ?, 0)".
    QStringList names{table.columns};
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    // Constants are SQL text placed into the statement; they consume no bound value.
    for (const auto &c : table.insertConstants) {
        names << c.first;
        marks << c.second;
    }
    conn.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(table.table, names.join(separator), marks.join(separator)),
                 values);
    return core::RowWrite::Written;
}

EditorSave saveEditorRow(db::Connection &conn, const EditorRowTable &table, EditorMode mode,
                         CheckResult refusal, const EditorValues &values, const QString &code,
                         const QString &oldCode)
{
    EditorSave result;
    result.refusal = std::move(refusal);
    // Returning here before values() runs means the value builder never sees input the checks
    // refused.
    if (result.refusal)
        return result;
    const auto [typed, read] = values();
    result.written = writeEditorRow(conn, table, mode, typed, read, oldCode);
    // code is set only for a Written outcome; any other outcome leaves it empty.
    if (result.written == core::RowWrite::Written)
        result.code = codeAsStored(code);
    return result;
}

bool isValueTaken(db::Connection &conn, const QString &table, const QString &column,
                  const QString &value, bool adding, const QString &codeColumn,
                  const QString &oldCode)
{
    const QString sql = QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, column);
    if (adding)
        return conn.scalar(sql, {value}).toLongLong() > 0;
    // When editing, the row of oldCode is excluded, so a row that keeps its own value does not
    // count as taken.
    return conn.scalar(sql + QStringLiteral(" and %1 <> ?").arg(codeColumn), {value, oldCode})
               .toLongLong()
           > 0;
}

bool removeUnlessInUse(db::Connection &conn, const QString &table, const QString &codeColumn,
                       const QString &code)
{
    try {
        conn.execute(QStringLiteral("delete from %1 where %2 = ?").arg(table, codeColumn),
                     {code});
    } catch (const db::DbError &) {
        // When the failed delete is explained by references, false is returned; otherwise the
        // original error is rethrown.
        if (isCodeInUse(conn, table, code))
            return false;
        throw;
    }
    return true;
}

std::optional<CategoryRow> findCategory(db::Connection &conn, const QString &table,
                                        const QString &codeColumn, const QString &nameColumn,
                                        const QString &code)
{
    // The dialect supplies the clause limiting the result to one row; a NULL name comes back as
    // ''.
    db::Rows q = conn.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?")
                                    .arg(codeColumn, nameColumn, table)
                                + conn.dialect().limitClause(1),
                            {code});
    if (!q.next())
        return std::nullopt;
    return CategoryRow{q.value(0).toString(), textOrEmpty(q.value(1))};
}

QString categoryNameOf(db::Connection &conn, const QString &table, const QString &codeColumn,
                       const QString &nameColumn, const QString &code)
{
    // An empty code returns '' without querying.
    if (code.isEmpty())
        return {};
    return textOrEmpty(
        conn.scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(nameColumn, table,
                                                                         codeColumn),
                    {code}));
}

} // namespace masterdata
