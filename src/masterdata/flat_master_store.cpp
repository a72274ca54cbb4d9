/*
 * Keeps the rules of one flat master described by a FlatMasterDef: building new records, reading a
 * row by code, checking and saving editor input, merging typed changes over a fresh read, and
 * deleting. Records travel between editor and database through values(), which gives the stored
 * form in field order, and recordFromValues(), which turns field-ordered values back into a
 * record. save() runs check() and passes its result, with both records' values, to saveEditorRow.
 * The store keeps references to the connection and the definition, so both must outlive it.
 */
#include "masterdata/flat_master_store.h"

#include "core/data_module.h"
#include "masterdata/code_use.h"
#include "masterdata/master_rows.h"
#include "masterdata/master_texts.h"
#include "masterdata/sql_text.h"
#include "masterdata/value_checks.h"
#include "db/connection.h"
#include "db/db_error.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

namespace masterdata {

FlatMasterStore::FlatMasterStore(db::Connection &conn, const FlatMasterDef &def)
    : m_conn(conn)
    , m_def(def)
{}

QString FlatMasterStore::nextCode()
{
    core::DataModule dm(&m_conn);
    return dm.GetNextCode(m_def.table, m_def.codeColumn, m_def.codePrefix, m_def.codeDigits);
}

MasterRecord FlatMasterStore::newRecord()
{
    MasterRecord r;
    for (const FieldDef &f : m_def.fields) {
        switch (f.kind) {
        case FieldKind::Text:
            r.insert(f.column, QString());
            break;
        case FieldKind::Date:
            r.insert(f.column, QDate());
            break;
        case FieldKind::Flag:
            r.insert(f.column, 0);
            break;
        }
    }
    // The code column is also one of the fields, so setting it after the loop replaces the empty
    // text the loop put there.
    r.insert(m_def.codeColumn, nextCode());
    return r;
}

std::optional<MasterRecord> FlatMasterStore::read(const QString &code)
{
    const QStringList cols = m_def.columns();
    db::Rows q = m_conn.exec(QStringLiteral("select %1 from %2 where %3 = ?")
                                  .arg(cols.join(QStringLiteral(", ")), m_def.table,
                                       m_def.codeColumn),
                              {code});
    // No row for the code gives nullopt. Values are then taken by position, so the first columns
    // of columns() must be the fields in their order.
    if (!q.next())
        return std::nullopt;
    QVariantList values;
    for (int i = 0; i < m_def.fields.size(); ++i)
        values << q.value(i);
    return recordFromValues(values);
}

MasterRecord FlatMasterStore::recordFromValues(const QVariantList &values) const
{
    MasterRecord r;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        const FieldDef &f = m_def.fields[i];
        // QVariantList::value gives a null QVariant past the end, so a short list leaves text
        // fields empty and flags at 0.
        const QVariant v = values.value(i);
        switch (f.kind) {
        case FieldKind::Text:
            r.insert(f.column, v.isNull() ? QString() : v.toString());
            break;
        case FieldKind::Date:
            r.insert(f.column, db::toDate(v));
            break;
        case FieldKind::Flag:
            // Any nonzero stored value reads as 1.
            r.insert(f.column, v.toInt() != 0 ? 1 : 0);
            break;
        }
    }
    return r;
}

bool FlatMasterStore::isInUse(const QString &code)
{
    return isCodeInUse(m_conn, m_def.table, code);
}

CheckResult FlatMasterStore::check(EditorMode mode, const MasterRecord &record,
                                   const QString &oldCode)
{
    const QString typed = record.value(m_def.codeColumn).toString();
    // A code of only blanks counts as missing.
    if (typed.trimmed().isEmpty())
        return Refusal{texts::CodeMissing, m_def.codeColumn};

    QList<TextField> boxes;
    for (const FieldDef &f : m_def.fields) {
        if (f.kind == FieldKind::Text)
            boxes.append({f.column, f.label, record.value(f.column).toString()});
    }
    // Every text field, the code included, goes through checkTexts before the code is looked up,
    // and its refusal is returned as it is.
    if (CheckResult r = checkTexts(m_def.table, boxes))
        return r;

    // The lookup uses the code in its stored form, the same form values() writes.
    const QString code = codeAsStored(typed);
    qint64 taken = 0;
    if (mode == EditorMode::Add) {
        taken = m_conn.scalar(QStringLiteral("select count(*) from %1 where %2 = ?")
                                  .arg(m_def.table, m_def.codeColumn),
                              {code})
                    .toLongLong();
    } else {
        // Edit and View both exclude the row's own old code, so keeping the code is no clash.
        // Example: editing A01 with oldCode A01 counts rows where the code is A01 and is not A01,
        // which is zero.
        taken = m_conn.scalar(QStringLiteral("select count(*) from %1 where %2 = ? and %2 <> ?")
                                  .arg(m_def.table, m_def.codeColumn),
                              {code, oldCode})
                    .toLongLong();
    }
    if (taken > 0)
        return Refusal{texts::CodeTaken, m_def.codeColumn};

    if (record.value(m_def.nameColumn).toString().trimmed().isEmpty())
        return Refusal{m_def.nameMissing, m_def.nameColumn};
    return std::nullopt;
}

QVariantList FlatMasterStore::values(const MasterRecord &record) const
{
    QVariantList out;
    for (const FieldDef &f : m_def.fields) {
        const QVariant v = record.value(f.column);
        // The code column goes through codeAsStored whatever its kind; dates are stored as QDate,
        // flags as bool and everything else as text.
        if (f.column == m_def.codeColumn)
            out << codeAsStored(v.toString());
        else if (f.kind == FieldKind::Date)
            out << QVariant(v.toDate());
        else if (f.kind == FieldKind::Flag)
            out << (v.toInt() != 0);
        else
            out << v.toString();
    }
    return out;
}

FlatMasterStore::SaveResult FlatMasterStore::save(EditorMode mode, const MasterRecord &record,
                                                  const MasterRecord &read)
{
    // The old code comes from the record as read, so an edit that changes the code still finds its
    // row.
    const QString oldCode = read.value(m_def.codeColumn).toString();
    const EditorRowTable table{m_def.table, m_def.codeColumn,
                               m_def.columns().join(QStringLiteral(", ")), {}};
    // check() has already run when saveEditorRow is called; the value lists are built only when
    // saveEditorRow calls the lambda.
    return saveEditorRow(
        m_conn, table, mode, check(mode, record, oldCode),
        [&] { return std::pair{values(record), values(read)}; },
        record.value(m_def.codeColumn).toString(), oldCode);
}

MasterRecord FlatMasterStore::keepTypedChanges(const MasterRecord &read,
                                               const MasterRecord &typed,
                                               const MasterRecord &fresh) const
{
    // The merge compares the stored forms in field order, and its result is turned back into a
    // record.
    return recordFromValues(
        core::keepTypedChanges(values(read), values(typed), values(fresh)));
}

bool FlatMasterStore::remove(const QString &code)
{
    try {
        m_conn.execute(QStringLiteral("delete from %1 where %2 = ?").arg(m_def.table,
                                                                           m_def.codeColumn),
                       {code});
    } catch (const db::DbError &) {
        // After a failed delete the use guards decide: a code in use gives false, and any other
        // failure is rethrown.
        if (isInUse(code))
            return false;
        throw;
    }
    return true;
}

} // namespace masterdata
