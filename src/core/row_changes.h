#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace db {
class Connection;
}

namespace core {

// What became of an editor's changes to one stored row.
enum class RowWrite {
    Written,           // the columns the operator changed are stored (none may have changed)
    ChangedMeanwhile,  // another workstation changed one of them since it was read: nothing
                       // was written
    Gone,              // the row is no longer there: nothing was written
};

// The house's words for a save that found the row changed or gone meanwhile.
inline const QString RowChangedMeanwhileQuestion = QStringLiteral(
    "该记录已被其他用户修改，本次修改没有保存。\n"
    "是否重新读取该记录？（您已输入的修改会保留）");
inline const QString RowGoneMessage =
    QStringLiteral("该记录已被其他用户删除，本次修改没有保存。");

// One stored row as an editor read it and as the operator left it: the values of
// `columns`, in their order, each in the form it is stored in: a QString for a text, a
// number, a bool for a flag, a QDate for a date, and a null QVariant (or a null date)
// for NULL. A text read from NULL is the empty text.
struct EditedRow
{
    QString table;
    QString keyColumn;
    QVariant key;
    QStringList columns;
    QVariantList read;
    QVariantList typed;

    // The columns whose typed value differs from the one read.
    QStringList changedColumns() const;
};

// Writes the columns of `row` the operator changed, and only on the condition that each of
// them still holds the value read, in one statement: a change that another workstation
// made meanwhile to another column stays, and one made to a changed column is reported
// instead of undone. A text read as empty still holds its value while NULL; a flag holds
// it while it is (non-)zero. Database errors are db::DbError.
RowWrite writeChangedColumns(db::Connection &conn, const EditedRow &row);

// The values an editor shows after reading its row again once it was changed meanwhile:
// `fresh` (the row as stored now) where the operator changed nothing (`typed` equals
// `read`), what the operator typed where he did.
QVariantList keepTypedChanges(const QVariantList &read, const QVariantList &typed,
                              const QVariantList &fresh);

// Asks through the prompt port what to do after a save that did not write (`outcome` not
// Written): true when the operator wants the row read again (ChangedMeanwhile and 是).
// A row gone is only told.
bool askToReread(RowWrite outcome);

} // namespace core
