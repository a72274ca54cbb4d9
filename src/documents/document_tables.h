#pragma once

#include <QString>
#include <QStringList>

namespace db {
struct TableDef;
}

// What the reading and the writing of document rows both ask of the schema.
namespace documents::detail {

// The account table `name`; a table the schema lacks is a fault of the program.
const db::TableDef &tableDef(const QString &name);

// The column names of `table` in lower case, as the rows' values are asked for by them:
// made once for the account tables, which every save writes and every opening reads.
QStringList lowerCaseNames(const db::TableDef &table);

} // namespace documents::detail
