#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

namespace core {

// The rights of the operator who logged in last: one grant flag per rights item, looked up
// by the item's name without regard to case. Loaded at every login; changes made in the
// rights window take effect at the operator's next login.
class RightsCache
{
public:
    // The administrator, who passes every rights test whatever the grants say.
    static constexpr int AdministratorId = 1;

    RightsCache() = default;
    // The rights of `operatorId` holding exactly the grants `granted`, for logic run without
    // a login (tools, tests); the administrator needs none.
    RightsCache(int operatorId, const QStringList &granted);

    // The rights of one operator: every rights item joined with the operator's grant row,
    // groups first (ordered by parent). One bound parameter: the operator id. The rights
    // window opens the same query to show an operator's tree.
    static QString rightsQuerySql();

    // Replaces the cache with the grants of `operatorId` (`UserPromis` joined with
    // `zltPromises`); a non-zero `Enabled` is a grant.
    void load(db::Connection &conn, int operatorId);
    void clear();

    // The operator whose rights are loaded; 0 before the first load.
    int operatorId() const { return m_operatorId; }

    // Whether the loaded grants allow `name`. A name without a rights item is refused.
    // Where several items carry the same name, every one of them must be granted: a
    // refusal set on any of them is never overridden.
    bool HasRight(const QString &name) const;

    // The rights test: true at once for the administrator, else HasRight. When refused
    // and `showRefusal` is set, the information box "权限检查" says so; the caller then
    // stops what it was doing.
    bool CheckRight(const QString &name, bool showRefusal = false) const;
    // The rights test of a command that any of `names` enables (empty names are skipped):
    // nothing when one allows it or the operator is the administrator, else the first name
    // refused (empty when there was none to hold).
    std::optional<QString> refusedOfAny(const QStringList &names) const;

private:
    int m_operatorId = 0;
    QHash<QString, bool> m_granted;  // case-folded name -> granted
};

// The refusal text of CheckRight for `name`.
QString rightRefusalText(const QString &name);

} // namespace core
