/*
 * Looks up account tables in the schema and gives their column names in lower case, making the
 * names once for each account table and reusing them on later calls.
 */
#include "documents/document_tables.h"

#include "db/schema.h"

#include <stdexcept>
#include <unordered_map>

namespace documents::detail {

const db::TableDef &tableDef(const QString &name)
{
    const db::TableDef *t = db::findAccountTable(name);
    if (!t)
        throw std::logic_error("unknown table " + name.toStdString());
    return *t;
}

namespace {

QStringList lowerCaseNamesOf(const db::TableDef &table)
{
    QStringList names;
    names.reserve(table.columns.size());
    for (const db::ColumnDef &col : table.columns)
        names << col.name.toLower();
    return names;
}

} // namespace

QStringList lowerCaseNames(const db::TableDef &table)
{
    // Built on first use from db::accountTables() and keyed by each table's address, so only those
    // very TableDef objects hit; any other table has its names made afresh on every call.
    static const std::unordered_map<const db::TableDef *, QStringList> accountTables = [] {
        std::unordered_map<const db::TableDef *, QStringList> names;
        for (const db::TableDef &t : db::accountTables())
            names.emplace(&t, lowerCaseNamesOf(t));
        return names;
    }();
    const auto it = accountTables.find(&table);
    return it != accountTables.end() ? it->second : lowerCaseNamesOf(table);
}

} // namespace documents::detail
