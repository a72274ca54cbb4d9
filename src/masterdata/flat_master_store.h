#pragma once

#include "core/row_changes.h"
#include "masterdata/master_defs.h"
#include "masterdata/save_refusal.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace db {
class Connection;
}

namespace masterdata {

// The editable values of one master row, by column name as the master's fields name
// them: texts as QString, dates as QDate (null for none), flags as int 0 or 1.
using MasterRecord = QVariantMap;

// Add and edit modes of the master editors (the values of OpenMode).
enum class EditorMode { Add = 1, Edit = 2, View = 3 };

// The rules of one flat-coded master (warehouses, employees, accounts, expense and
// income items): its next code, the editor's checks and saving, and deleting.
class FlatMasterStore
{
public:
    FlatMasterStore(db::Connection &conn, const FlatMasterDef &def);

    const FlatMasterDef &def() const { return m_def; }

    // The master's next free code (GetNextCode with its prefix and digits).
    QString nextCode();
    // A new row: the next code, flags 0, everything else empty.
    MasterRecord newRecord();
    std::optional<MasterRecord> read(const QString &code);

    // Whether other records name this code: it can then be neither deleted nor changed.
    bool isInUse(const QString &code);

    // The editor's checks in their order: code empty, code taken (by another row in edit
    // mode), name empty. The refusal names the box by its column.
    CheckResult check(EditorMode mode, const MasterRecord &record, const QString &oldCode);

    using SaveResult = EditorSave;
    // Checks, then inserts (Add), or writes (Edit) to the row the editor read as `read`
    // the columns that differ from it, on the condition that they still hold what was
    // read (core::writeChangedColumns). The code is saved as typed but for trailing
    // blanks. Changing a code that is in use is refused by the database (db::DbError), as
    // any other database error.
    SaveResult save(EditorMode mode, const MasterRecord &record, const MasterRecord &read);

    // What the editor shows after reading its row again as `fresh`: the operator's
    // changes (`typed` against `read`) over `fresh`.
    MasterRecord keepTypedChanges(const MasterRecord &read, const MasterRecord &typed,
                                  const MasterRecord &fresh) const;

    // Deletes the row. False, deleting nothing, when the database refuses because other
    // records name it.
    bool remove(const QString &code);

private:
    // The row's values in the form they are stored in, in the order of the fields.
    QVariantList values(const MasterRecord &record) const;
    MasterRecord recordFromValues(const QVariantList &values) const;

    db::Connection &m_conn;
    const FlatMasterDef &m_def;
};

} // namespace masterdata
