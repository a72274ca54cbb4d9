/*
 * Caches one operator's grants in a hash keyed by the case-folded rights name, filled from a join
 * query or given directly, and answers rights tests from it. The administrator id skips the cache
 * in CheckRight and refusedOfAny.
 */
#include "core/rights_cache.h"

#include "core/prompt_port.h"
#include "db/connection.h"

#include <QSqlQuery>

namespace core {

QString RightsCache::rightsQuerySql()
{
    return QStringLiteral(
        "SELECT U.UserID, U.PromiseID, U.Enabled, P.PromiseName, P.ParentID, P.Description, P.ID"
        " FROM zltPromises P INNER JOIN UserPromis U ON P.ID = U.PromiseID"
        " WHERE U.UserID = ? ORDER BY P.ParentID, P.ID");
}

RightsCache::RightsCache(int operatorId, const QStringList &granted)
    : m_operatorId(operatorId)
{
    for (const QString &name : granted)
        m_granted.insert(name.toCaseFolded(), true);
}

void RightsCache::load(db::Connection &conn, int operatorId)
{
    // The grants are built in a local hash and moved in at the end. An exception from the query
    // therefore leaves the previous grants and operator in place.
    QHash<QString, bool> granted;
    db::Rows q = conn.exec(rightsQuerySql(), {operatorId});
    while (q.next()) {
        // Column 3 is PromiseName and column 2 is Enabled in rightsQuerySql's select list.
        // Changing that list means changing these indexes.
        const QString key = q.value(3).toString().toCaseFolded();
        const bool enabled = q.value(2).toLongLong() != 0;
        auto it = granted.find(key);
        if (it == granted.end())
            granted.insert(key, enabled);
        else
            *it = *it && enabled;
    }
    m_granted = std::move(granted);
    m_operatorId = operatorId;
}

void RightsCache::clear()
{
    m_granted.clear();
    // Operator 0 is not the administrator and has no grants, so after clear every test is refused.
    m_operatorId = 0;
}

bool RightsCache::HasRight(const QString &name) const
{
    // A name missing from the hash gives the default false.
    return m_granted.value(name.toCaseFolded(), false);
}

bool RightsCache::CheckRight(const QString &name, bool showRefusal) const
{
    if (m_operatorId == AdministratorId)
        return true;
    if (HasRight(name))
        return true;
    if (showRefusal) {
        prompts().message(QStringLiteral("权限检查"), rightRefusalText(name),
                          PromptPort::Icon::Information);
    }
    return false;
}

std::optional<QString> RightsCache::refusedOfAny(const QStringList &names) const
{
    if (m_operatorId == AdministratorId)
        return std::nullopt;
    QString first;
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        // CheckRight is called without showRefusal, so no box appears here. The first allowed name
        // ends the scan.
        if (CheckRight(name))
            return std::nullopt;
        if (first.isEmpty())
            first = name;
    }
    // Even when first is empty, an engaged optional is returned. For names {"", ""} the caller
    // gets an empty name, not nullopt.
    return first;
}

QString rightRefusalText(const QString &name)
{
    return QStringLiteral("您没有权限执行 \"") + name + QStringLiteral("\" 功能!");
}

} // namespace core
