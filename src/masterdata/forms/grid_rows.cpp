/*
 * Types the list columns of a flat master from its editor fields and loads a statement's rows into
 * a DataGrid in those columns' order. listColumnsOf takes each column's type from the field with
 * the same name. readGridRows finds each column in the result by name and converts its values by
 * that type. loadGridRows replaces the model's data, captions and amount formats only after a
 * successful read. locateRow then places the cursor.
 */
#include "masterdata/forms/grid_rows.h"

#include "core/formats.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "ui/data_grid.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

namespace masterdata::forms {

QList<GridColumn> listColumnsOf(const FlatMasterDef &def)
{
    QList<GridColumn> out;
    for (const auto &fc : def.listColumns) {
        // Matching is case-insensitive and the last matching field decides the type. Fields of
        // other kinds leave Plain, and Amount is never chosen here.
        GridColumn c{fc.first, fc.second, GridColumn::Type::Plain};
        for (const FieldDef &f : def.fields) {
            if (f.column.compare(fc.first, Qt::CaseInsensitive) != 0)
                continue;
            if (f.kind == FieldKind::Date)
                c.type = GridColumn::Type::Date;
            else if (f.kind == FieldKind::Flag)
                c.type = GridColumn::Type::Flag;
        }
        out << c;
    }
    return out;
}

namespace {

std::vector<ui::GridModel::Row> readGridRows(db::Connection &conn,
                                             const BoundStatement &statement,
                                             const QList<GridColumn> &columns)
{
    db::Rows q = conn.exec(statement.sql, statement.params);
    QVector<int> at;
    for (const GridColumn &c : columns)
        at << q.record().indexOf(c.field);
    std::vector<ui::GridModel::Row> rows;
    while (q.next()) {
        ui::GridModel::Row row;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = at[i] >= 0 ? q.value(at[i]) : QVariant();
            switch (columns[i].type) {
            case GridColumn::Type::Plain:
                row << v;
                break;
            case GridColumn::Type::Date: {
                const QDate d = db::toDate(v);
                // A value db::toDate cannot turn into a valid date is shown empty.
                row << (d.isValid() ? QVariant(d) : QVariant());
                break;
            }
            case GridColumn::Type::Flag:
                // Any non-zero integer shows the tick; a null converts to 0 and shows nothing.
                row << (v.toInt() != 0 ? QStringLiteral("√") : QString());
                break;
            case GridColumn::Type::Amount:
                // A null amount stays null rather than showing 0.
                row << (v.isNull() ? QVariant() : QVariant(v.toDouble()));
                break;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

void loadGridRows(ui::DataGrid &grid, db::Connection &conn, const BoundStatement &statement,
                  const QList<GridColumn> &columns)
{
    std::vector<ui::GridModel::Row> rows;
    try {
        rows = readGridRows(conn, statement, columns);
    } catch (...) {
        // The rows shown before are no answer of this read.
        grid.emptyRows();
        throw;
    }
    QStringList fields;
    for (const GridColumn &c : columns)
        fields << c.field;
    // Reached only after a successful read, so the model is replaced with complete rows.
    grid.gridModel()->setData(fields, std::move(rows));
    for (const GridColumn &c : columns) {
        grid.setCaption(c.field, c.caption);
        if (c.type == GridColumn::Type::Amount)
            grid.setDisplayFormat(c.field, core::FormatAmount);
    }
}

void locateRow(ui::DataGrid &grid, const QString &field, const QString &value)
{
    const ui::GridModel *model = grid.gridModel();
    // columnOf gives -1 for an unknown field, and then the cursor goes to the first shown row.
    const int column = model->columnOf(field);
    if (!value.isEmpty() && column >= 0) {
        // Searches every model row, not only those the proxy shows.
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->value(r, column).toString().compare(value, Qt::CaseInsensitive) == 0) {
                grid.setCurrentSourceRow(r);
                return;
            }
        }
    }
    if (grid.shownRowCount() > 0)
        grid.setCurrentSourceRow(grid.sourceRow(0));
}

} // namespace masterdata::forms
