#pragma once

#include "masterdata/master_defs.h"
#include "masterdata/sql_text.h"

#include <QList>
#include <QString>

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
}

namespace masterdata::forms {

// A column of a master list: field, caption and how its values show.
struct GridColumn
{
    enum class Type { Plain, Date, Flag, Amount };
    QString field;
    QString caption;
    Type type = Type::Plain;
};

// The list columns of a flat master, typed by its editor's fields.
QList<GridColumn> listColumnsOf(const FlatMasterDef &def);

// Fills the grid with the rows of `statement`, only the `columns` given and in their
// order: dates as dates, flags as a tick, amounts as numbers with two decimals. A read that
// fails throws its error and leaves the grid without rows (ui::DataGrid::emptyRows).
void loadGridRows(ui::DataGrid &grid, db::Connection &conn, const BoundStatement &statement,
                  const QList<GridColumn> &columns);

// Puts the cursor on the row whose `field` equals `value` (without regard to case), or
// on the first row shown when there is none.
void locateRow(ui::DataGrid &grid, const QString &field, const QString &value);

} // namespace masterdata::forms
