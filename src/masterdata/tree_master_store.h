#pragma once

#include "core/row_changes.h"
#include "masterdata/master_defs.h"
#include "masterdata/save_refusal.h"
#include "masterdata/tree_codes.h"

#include <QVector>

#include <optional>

namespace db {
class Connection;
}

namespace masterdata {

// The rows of one tree master (regions, departments or goods categories) and the rules
// of its node editor and list.
class TreeMasterStore
{
public:
    TreeMasterStore(db::Connection &conn, const TreeMasterDef &def);

    const TreeMasterDef &def() const { return m_def; }

    // Every node, ordered by code.
    QVector<tree::Node> nodes();
    std::optional<tree::Node> node(int id);

    // Whether rows lie below the node with this code.
    bool hasDescendants(const QString &code);
    // Whether other records name this code.
    bool isInUse(const QString &code);
    // Whether the editor may change the node's segment: only while no node lies below it
    // and nothing names it, so that codes, prefixes and references stay one tree.
    bool segmentEditable(const QString &code);

    // One save of the node editor.
    struct Save
    {
        bool isNew = true;
        int id = 0;              // existing node
        int parent = tree::NoParent;
        QString prefix;          // the parent's code
        QString startSegment;    // the segment at opening ('' for a new node)
        QString segment;         // as typed
        QString name;
        QString note;
        QString startName = {};  // the name and note at opening
        QString startNote = {};
    };
    // The refusal boxes, by field name.
    static inline const QString SegmentField = QStringLiteral("segment");
    static inline const QString NameField = QStringLiteral("name");

    // The editor's checks, in their order: segment length, name, code free.
    CheckResult check(const Save &s);

    struct SaveResult
    {
        CheckResult refusal;  // set when a check failed; nothing was written then
        // Whether an edit was written or found its node changed or gone meanwhile.
        core::RowWrite written = core::RowWrite::Written;
        int id = 0;
        QString code;
    };
    // Checks, then inserts the node, or writes to an existing one what differs from its
    // values at opening, on the condition that the node still holds these
    // (core::writeChangedColumns). The segment of a node whose segment is not editable
    // stays as it was. Database errors throw db::DbError.
    SaveResult save(const Save &s);

    // Deletes a node without descendants. False, deleting nothing, when the database
    // refuses because other records name it.
    bool remove(int id);

private:
    QString codeOf(const Save &s) const;

    db::Connection &m_conn;
    const TreeMasterDef &m_def;
};

} // namespace masterdata
