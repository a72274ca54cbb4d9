/*
 * Saves one edited row optimistically. Only columns whose typed value differs from the read one
 * are written, in a single UPDATE guarded so that each of those columns still holds its read
 * value. When no row is updated, a count on the key tells "changed meanwhile" apart from "gone".
 * keepTypedChanges and askToReread serve the editor's reread after such a miss, using the
 * message-box helpers.
 */
#include "core/row_changes.h"

#include "core/message_boxes.h"
#include "db/connection.h"
#include "db/dialect.h"

namespace core {

namespace {

bool isNull(const QVariant &v)
{
    // An invalid QDate counts as NULL, so a date left empty compares equal to a NULL read.
    return v.isNull() || (v.typeId() == QMetaType::QDate && !v.toDate().isValid());
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // NULL equals only NULL. Otherwise QVariant's own equality decides.
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    return a == b;
}

// The condition that `column` still holds `read`, and the value it binds, if any.
QString stillHolds(const db::Dialect &dialect, const QString &column, const QVariant &read,
                   QVariantList &params)
{
    if (isNull(read))
        return column + QStringLiteral(" IS NULL");
    switch (read.typeId()) {
    case QMetaType::QString: {
        // Texts compare without regard to case; a change of case is a change here. An
        // empty text is written out: a null one would be bound as NULL.
        const QString held = dialect.caseSensitive(QStringLiteral("coalesce(%1, '')").arg(column));
        if (read.toString().isEmpty())
            return held + QStringLiteral(" = ''");
        params << read;
        return held + QStringLiteral(" = ?");
    }
    case QMetaType::Bool:
        return read.toBool() ? column + QStringLiteral(" <> 0")
                             : QStringLiteral("coalesce(%1, 0) = 0").arg(column);
    case QMetaType::QDate:
    // Dates and times compare exactly, with no coalesce, so a column that has become NULL fails
    // the condition.
    case QMetaType::QDateTime:
        params << read;
        return column + QStringLiteral(" = ?");
    // Numbers read NULL as 0: a read value of 0 still holds when the column is NULL now, and 5
    // holds only while the column is 5.
    default:
        params << read;
        return QStringLiteral("coalesce(%1, 0) = ?").arg(column);
    }
}

} // namespace

QStringList EditedRow::changedColumns() const
{
    QStringList out;
    // read and typed are matched by position. value(i) past the end of either list gives a null
    // QVariant, so a short list counts as NULL there.
    for (int i = 0; i < columns.size(); ++i) {
        if (!sameValue(read.value(i), typed.value(i)))
            out << columns[i];
    }
    return out;
}

RowWrite writeChangedColumns(db::Connection &conn, const EditedRow &row)
{
    QStringList sets;
    QVariantList params;
    // The key condition comes first and its value leads conditionParams. stillHolds then appends
    // each guard's value in the same order as its placeholder.
    QStringList conditions{row.keyColumn + QStringLiteral(" = ?")};
    QVariantList conditionParams{row.key};
    for (int i = 0; i < row.columns.size(); ++i) {
        const QVariant &read = row.read.value(i);
        const QVariant &typed = row.typed.value(i);
        if (sameValue(read, typed))
            continue;
        sets << row.columns[i] + QStringLiteral(" = ?");
        params << typed;
        conditions << stillHolds(conn.dialect(), row.columns[i], read, conditionParams);
    }
    // When nothing changed, no statement runs and the row is reported Written without checking
    // that it still exists.
    if (sets.isEmpty())
        return RowWrite::Written;
    const int n = conn.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                   .arg(row.table, sets.join(QStringLiteral(", ")),
                                        conditions.join(QStringLiteral(" AND "))),
                               params + conditionParams);
    if (n > 0)
        return RowWrite::Written;
    // No row updated means either the key or a guard failed. A second query on the key alone tells
    // the two apart. A delete between the two statements is reported as Gone.
    const bool there = conn.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                                       .arg(row.table, row.keyColumn),
                                   {row.key})
                           .toLongLong()
                       > 0;
    return there ? RowWrite::ChangedMeanwhile : RowWrite::Gone;
}

QVariantList keepTypedChanges(const QVariantList &read, const QVariantList &typed,
                              const QVariantList &fresh)
{
    // Starts from fresh, so untouched columns take the stored values. With read 5, typed 7 and
    // fresh 6 the result is 7; with read 5, typed 5 and fresh 6 it is 6.
    QVariantList out = fresh;
    for (int i = 0; i < out.size(); ++i) {
        if (!sameValue(read.value(i), typed.value(i)))
            out[i] = typed.value(i);
    }
    return out;
}

bool askToReread(RowWrite outcome)
{
    switch (outcome) {
    case RowWrite::Written:
        return false;
    case RowWrite::ChangedMeanwhile:
        return Confirm(RowChangedMeanwhileQuestion);
    case RowWrite::Gone:
        ShowInfo(RowGoneMessage);
        return false;
    }
    // Reached only for a value outside the enum's three cases.
    return false;
}

} // namespace core
