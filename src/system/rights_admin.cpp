/*
 * Reads and changes the rights items of zltPromises and the per-operator grants of UserPromis. The
 * reads return flat rows ordered by parent, which buildRightsTree nests through collect. Each
 * writer except addMissingRights first checks OperatorsRight through mayAdminister and, without
 * it, returns false or 0 having written nothing. Writes of more than one statement share a
 * db::Transaction.
 */
#include "system/rights_admin.h"

#include "core/rights_cache.h"
#include "db/connection.h"
#include "system/admin_rights.h"

#include <QHash>
#include <QSqlQuery>

namespace core {

namespace {

// Appends the rows whose parent is `parent`, each with its own children found by recursing on its
// id. `used` is shared across the whole tree, so a row reached twice stays at its first place.
void collect(const QHash<int, QVector<int>> &childrenOf, const QVector<RightsItem> &rows,
             int parent, QVector<RightsNode> &out, QVector<bool> &used)
{
    for (int index : childrenOf.value(parent)) {
        if (used[index])
            continue; // an item that names itself as an ancestor is shown once
        used[index] = true;
        RightsNode node{rows[index], {}};
        collect(childrenOf, rows, rows[index].id, node.children, used);
        out << node;
    }
}

// The item designer's and the grants' test of the operator's right.
bool mayAdminister(const RightsCache &rights)
{
    return rights.CheckRight(OperatorsRight, true);
}

int insertItem(db::Connection &conn, int parentId, const QString &name)
{
    // The insert returns no id, so the new id is read back as the highest ID with this parent and
    // name, within the same transaction.
    db::Transaction tx(conn);
    conn.execute(QStringLiteral("INSERT INTO zltPromises (ParentID, PromiseName) VALUES (?, ?)"),
                 {parentId, name});
    const int id = conn.scalar(QStringLiteral("SELECT max(ID) FROM zltPromises WHERE ParentID = ? "
                                              "AND PromiseName = ?"),
                               {parentId, name})
                       .toInt();
    tx.commit();
    return id;
}

} // namespace

void addMissingRights(db::Connection &conn, int userId)
{
    // One statement adds an Enabled 0 row for each item the user has no UserPromis row for.
    // Existing rows, granted or not, stay as they are, so a second call adds nothing.
    conn.execute(
        QStringLiteral("INSERT INTO UserPromis (UserID, PromiseID, Enabled) "
                       "SELECT ?, ID, 0 FROM zltPromises WHERE NOT EXISTS "
                       "(SELECT * FROM UserPromis WHERE UserPromis.PromiseID = zltPromises.ID "
                       "AND UserID = ?)"),
        {userId, userId});
}

QVector<RightsItem> operatorRights(db::Connection &conn, int userId)
{
    // The query of the rights cache: the window shows what the login loads.
    QVector<RightsItem> out;
    db::Rows q = conn.exec(RightsCache::rightsQuerySql(), {userId});
    // Column positions follow RightsCache::rightsQuerySql: 6 is the item id, 4 its parent, 3 the
    // name, 5 the description and 2 the grant. Any nonzero grant counts as granted.
    while (q.next())
        out << RightsItem{q.value(6).toInt(), q.value(4).toInt(), q.value(3).toString(),
                          q.value(5).toString(), q.value(2).toLongLong() != 0};
    return out;
}

QVector<RightsItem> allRightsItems(db::Connection &conn)
{
    QVector<RightsItem> out;
    db::Rows q
        = conn.exec(QStringLiteral("SELECT ID, ParentID, PromiseName, Description FROM zltPromises "
                                   "ORDER BY ParentID, ID"));
    while (q.next())
        out << RightsItem{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                          q.value(3).toString(), false};
    return out;
}

QVector<RightsNode> buildRightsTree(const QVector<RightsItem> &rows)
{
    QVector<RightsNode> out;
    if (rows.isEmpty())
        return out;
    QHash<int, QVector<int>> childrenOf;
    for (int i = 0; i < rows.size(); ++i)
        childrenOf[rows[i].parentId] << i;
    QVector<bool> used(rows.size(), false);
    // Rows come ordered by parent, so the first row carries the smallest parent and its siblings
    // form the top level. E.g. parents 0, 0, 5, 7 give two top nodes, and rows of parent 7 appear
    // only below a reachable row with id 7.
    const int rootParent = rows.first().parentId;
    for (int index : childrenOf.value(rootParent)) {
        if (used[index])
            continue;
        used[index] = true;
        RightsNode node{rows[index], {}};
        collect(childrenOf, rows, rows[index].id, node.children, used);
        out << node;
    }
    return out;
}

bool saveOperatorRights(db::Connection &conn, int userId, const QVector<RightsGrant> &grants,
                        const RightsCache &rights)
{
    if (!mayAdminister(rights))
        return false;
    db::Transaction tx(conn);
    // Delete-then-insert replaces all of the user's grants, so items missing from `grants` lose
    // their row. The commit makes both steps take effect together.
    conn.execute(QStringLiteral("DELETE FROM UserPromis WHERE UserID = ?"), {userId});
    for (const RightsGrant &g : grants)
        conn.execute(
            QStringLiteral("INSERT INTO UserPromis (UserID, PromiseID, Enabled) VALUES (?, ?, ?)"),
            {userId, g.id, g.granted ? -1 : 0});
    tx.commit();
    return true;
}

int addRightsGroup(db::Connection &conn, const QString &name, const RightsCache &rights)
{
    return mayAdminister(rights) ? insertItem(conn, 0, name) : 0;
}

int addRightsItem(db::Connection &conn, int groupId, const QString &name,
                  const RightsCache &rights)
{
    return mayAdminister(rights) ? insertItem(conn, groupId, name) : 0;
}

bool renameRightsItem(db::Connection &conn, int id, const QString &name,
                      const RightsCache &rights)
{
    if (!mayAdminister(rights))
        return false;
    conn.execute(QStringLiteral("UPDATE zltPromises SET PromiseName = ? WHERE ID = ?"), {name, id});
    return true;
}

bool describeRightsItem(db::Connection &conn, int id, const QString &description,
                        const RightsCache &rights)
{
    if (!mayAdminister(rights))
        return false;
    conn.execute(QStringLiteral("UPDATE zltPromises SET Description = ? WHERE ID = ?"),
                 {description, id});
    return true;
}

bool deleteRightsGroup(db::Connection &conn, int id, const RightsCache &rights)
{
    if (!mayAdminister(rights))
        return false;
    // Removes the group and the items whose ParentID is the group, one level down. UserPromis rows
    // for them are left in place.
    conn.execute(QStringLiteral("DELETE FROM zltPromises WHERE ParentID = ? OR ID = ?"), {id, id});
    return true;
}

bool deleteRightsItem(db::Connection &conn, int id, const RightsCache &rights)
{
    if (!mayAdminister(rights))
        return false;
    conn.execute(QStringLiteral("DELETE FROM zltPromises WHERE ID = ?"), {id});
    return true;
}

} // namespace core
