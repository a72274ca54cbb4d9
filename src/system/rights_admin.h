#pragma once

#include <QString>
#include <QVector>

namespace db {
class Connection;
}

namespace core {

class RightsCache;

// One rights item as the rights tree holds it (tables `zltPromises` and `UserPromis`).
struct RightsItem
{
    int id = 0;
    int parentId = 0;
    QString name;
    QString description;
    bool enabled = false; // the operator's grant; false in design mode
};

// A node of the rights tree: the item and its children.
struct RightsNode
{
    RightsItem item;
    QVector<RightsNode> children;
};

// Gives the operator a not-granted row for every rights item that has none yet (it grants
// nothing, so it needs no right).
void addMissingRights(db::Connection &conn, int userId);

// The rights of one operator, joined with their items, ordered by parent (then id).
QVector<RightsItem> operatorRights(db::Connection &conn, int userId);
// Every rights item, ordered by parent (then id), for the item designer.
QVector<RightsItem> allRightsItems(db::Connection &conn);

// Builds the tree from rows ordered by parent: the rows sharing the first row's parent
// are the top level, each with the rows whose parent is its id below it, to any depth.
QVector<RightsNode> buildRightsTree(const QVector<RightsItem> &rows);

// Replaces the operator's grants by `grants` (item id and whether granted), in one
// transaction: an error leaves the grants as they were. Granted is stored as -1.
// The grants and the item designer's changes need the right OperatorsRight in `rights`:
// without it nothing is written, the refusal is shown and they return false (the adds 0).
struct RightsGrant
{
    int id;
    bool granted;
};
bool saveOperatorRights(db::Connection &conn, int userId, const QVector<RightsGrant> &grants,
                        const RightsCache &rights);

// The item designer. Names are stored as typed (the window trims and refuses empty ones).
int addRightsGroup(db::Connection &conn, const QString &name, const RightsCache &rights);
int addRightsItem(db::Connection &conn, int groupId, const QString &name,
                  const RightsCache &rights);
bool renameRightsItem(db::Connection &conn, int id, const QString &name,
                      const RightsCache &rights);
bool describeRightsItem(db::Connection &conn, int id, const QString &description,
                        const RightsCache &rights);
// A group goes with its items; an item alone. Grants of deleted items stay.
bool deleteRightsGroup(db::Connection &conn, int id, const RightsCache &rights);
bool deleteRightsItem(db::Connection &conn, int id, const RightsCache &rights);

} // namespace core
