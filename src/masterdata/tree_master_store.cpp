/*
 * Reads and writes one tree master's nodes; the table, name column and labels come from its
 * definition, and the code column carries the table's own name. save settles the segment, runs
 * check, then inserts a node or conditionally updates one. hasDescendants and isInUse decide
 * whether a segment may change, and isInUse also tells remove why a delete failed.
 */
#include "masterdata/tree_master_store.h"

#include "core/like_pattern.h"
#include "masterdata/code_use.h"
#include "masterdata/master_texts.h"
#include "masterdata/sql_text.h"
#include "masterdata/value_checks.h"
#include "db/connection.h"
#include "db/db_error.h"

#include <QSqlQuery>

namespace masterdata {

TreeMasterStore::TreeMasterStore(db::Connection &conn, const TreeMasterDef &def)
    : m_conn(conn)
    , m_def(def)
{}

QVector<tree::Node> TreeMasterStore::nodes()
{
    // Both %1 uses are the table name, because the code column is named after its table.
    db::Rows q = m_conn.exec(QStringLiteral("select ID, PARENT, %1, %2, BZ from %1 order by %1")
                                  .arg(m_def.table, m_def.nameColumn));
    QVector<tree::Node> out;
    while (q.next()) {
        out.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                       q.value(3).toString(), q.value(4).toString()});
    }
    return out;
}

std::optional<tree::Node> TreeMasterStore::node(int id)
{
    db::Rows q = m_conn.exec(
        QStringLiteral("select ID, PARENT, %1, %2, BZ from %1 where ID = ?")
            .arg(m_def.table, m_def.nameColumn),
        {id});
    if (!q.next())
        return std::nullopt;
    return tree::Node{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                      q.value(3).toString(), q.value(4).toString()};
}

bool TreeMasterStore::hasDescendants(const QString &code)
{
    const QString c = code.trimmed();
    // An empty code would make the pattern '%', matching every row, so it counts as having no
    // descendants.
    if (c.isEmpty())
        return false;
    const QString sql = QStringLiteral("select count(*) from %1 where %1 like ?")
                        + core::LikeEscape + QStringLiteral(" and %1 <> ?");
    // Example: code "01" counts rows like "01%" other than "01" itself, such as "0102".
    return m_conn.scalar(sql.arg(m_def.table), {prefixPattern(c), c}).toLongLong() > 0;
}

bool TreeMasterStore::isInUse(const QString &code)
{
    return isCodeInUse(m_conn, m_def.table, code.trimmed());
}

bool TreeMasterStore::segmentEditable(const QString &code)
{
    return !hasDescendants(code) && !isInUse(code);
}

QString TreeMasterStore::codeOf(const Save &s) const
{
    // The prefix is used as given; only the typed segment is trimmed.
    return s.prefix + s.segment.trimmed();
}

CheckResult TreeMasterStore::check(const Save &s)
{
    // The order of the checks decides which refusal is shown: segment length first, then the name,
    // the field texts, and whether the code is taken.
    if (!tree::isValidSegment(s.segment))
        return Refusal{texts::SegmentLength, SegmentField};
    if (s.name.trimmed().isEmpty())
        return Refusal{texts::TreeNameMissing, NameField};

    const QString code = codeOf(s);
    if (CheckResult r = checkTexts(m_def.table,
                                   {{m_def.table, m_def.codeLabel, code, SegmentField},
                                    {m_def.nameColumn, m_def.nameLabel, s.name, NameField},
                                    {QStringLiteral("BZ"), QStringLiteral("备注"), s.note,
                                     QStringLiteral("note")}}))
        return r;
    qint64 taken = 0;
    if (s.isNew) {
        // A new node's code must match no row at all.
        taken = m_conn.scalar(QStringLiteral("select count(*) from %1 where %1 = ?")
                                  .arg(m_def.table),
                              {code})
                    .toLongLong();
    } else {
        // An edited node excludes its own code at opening, so saving it unchanged does not find
        // its code taken.
        taken = m_conn.scalar(QStringLiteral("select count(*) from %1 where %1 = ? and %1 <> ?")
                                  .arg(m_def.table),
                              {code, s.prefix + s.startSegment})
                    .toLongLong();
    }
    if (taken > 0)
        return Refusal{texts::TreeCodeTaken, SegmentField};
    return std::nullopt;
}

TreeMasterStore::SaveResult TreeMasterStore::save(const Save &s)
{
    Save checked = s;
    // A changed segment of a node that has descendants or references is replaced by the segment at
    // opening, and the save goes on with the other fields.
    if (!s.isNew && s.segment.trimmed() != s.startSegment
        && !segmentEditable(s.prefix + s.startSegment)) {
        checked.segment = s.startSegment;
    }

    SaveResult result;
    result.refusal = check(checked);
    if (result.refusal)
        return result;

    result.code = codeOf(checked);
    if (checked.isNew) {
        m_conn.execute(QStringLiteral("insert into %1 (PARENT, %1, %2, BZ) values (?, ?, ?, ?)")
                           .arg(m_def.table, m_def.nameColumn),
                       {checked.parent, result.code, checked.name, checked.note});
        // The new ID is read back by code, which check has just found free.
        result.id = m_conn.scalar(QStringLiteral("select ID from %1 where %1 = ?").arg(m_def.table),
                                  {result.code})
                        .toInt();
    } else {
        // Keyed by ID, the write passes the opening code, name and note as the values the row must
        // still hold.
        result.written = core::writeChangedColumns(
            m_conn, {m_def.table,
                     QStringLiteral("ID"),
                     checked.id,
                     {m_def.table, m_def.nameColumn, QStringLiteral("BZ")},
                     {checked.prefix + checked.startSegment, checked.startName, checked.startNote},
                     {result.code, checked.name, checked.note}});
        result.id = checked.id;
    }
    return result;
}

bool TreeMasterStore::remove(int id)
{
    try {
        m_conn.execute(QStringLiteral("delete from %1 where ID = ?").arg(m_def.table), {id});
    } catch (const db::DbError &) {
        // After a refused delete the node is read again; the refusal becomes false only when the
        // node still exists and its code is in use, and any other case rethrows the error.
        const std::optional<tree::Node> n = node(id);
        if (n && isInUse(n->code))
            return false;
        throw;
    }
    return true;
}

} // namespace masterdata
