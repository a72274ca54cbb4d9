#include "db/schema.h"

namespace db {

const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const TableDef *findAccountTable(const QString &name)
{
    for (const TableDef &t : accountTables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

bool isDerivedTable(const QString &name)
{
    return name.compare(QLatin1String("djbhjs"), Qt::CaseInsensitive) == 0;
}

} // namespace db
