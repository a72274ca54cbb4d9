#pragma once

#include "core/row_changes.h"
#include "masterdata/flat_master_store.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <utility>

namespace db {
class Connection;
}

namespace masterdata {

// The part of a master table an editor writes: the table, its code column and the
// editor's columns in the order of their values.
struct EditorRowTable
{
    QString table;
    QString codeColumn;
    QString columns;  // "a, b, c"
    // Columns a new row starts with whatever the editor holds: column and SQL constant.
    QList<QPair<QString, QString>> insertConstants;
};

// A nullable text column's value: '' for NULL.
QString textOrEmpty(const QVariant &value);

// Inserts (Add) the editor's `values` as a new row, or writes (Edit) to the row of
// `oldCode` those of them that differ from `read`, the values the editor read, on the
// condition that the row still holds these (core::writeChangedColumns). `values` and
// `read` are in the form they are stored in. Database errors are db::DbError.
core::RowWrite writeEditorRow(db::Connection &conn, const EditorRowTable &table,
                              EditorMode mode, const QVariantList &values,
                              const QVariantList &read, const QString &oldCode);

// The editor's values and those it read, as writeEditorRow takes them.
using EditorValues = std::function<std::pair<QVariantList, QVariantList>()>;

// An editor's save: nothing written when its checks refused (`refusal`), else its row
// written as writeEditorRow does and, when it was, `code` as it is stored. `values` are
// made only once the checks passed: a value they refuse cannot be made.
EditorSave saveEditorRow(db::Connection &conn, const EditorRowTable &table, EditorMode mode,
                         CheckResult refusal, const EditorValues &values, const QString &code,
                         const QString &oldCode);

// Whether another row of `table` than the one of `oldCode` (when `adding` is false)
// holds `value` in `column`.
bool isValueTaken(db::Connection &conn, const QString &table, const QString &column,
                  const QString &value, bool adding, const QString &codeColumn,
                  const QString &oldCode);

// Deletes the row of `code`; false, deleting nothing, when the database refuses since
// other records name it. Other errors are db::DbError.
bool removeUnlessInUse(db::Connection &conn, const QString &table, const QString &codeColumn,
                       const QString &code);

// A category master's row: its code and name.
struct CategoryRow
{
    QString code;
    QString name;
};

// The row of category `code` of `table` (its code and name columns as given), if any.
std::optional<CategoryRow> findCategory(db::Connection &conn, const QString &table,
                                        const QString &codeColumn, const QString &nameColumn,
                                        const QString &code);

// The name of category `code` of `table` ('' when there is none or `code` is empty).
QString categoryNameOf(db::Connection &conn, const QString &table, const QString &codeColumn,
                       const QString &nameColumn, const QString &code);

} // namespace masterdata
