#include "db/set_identity.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/schema_upgrade.h"

#include <QUuid>

#include <algorithm>

namespace db {

namespace {

QString newSetIdentity()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

void beginLife(Connection &conn)
{
    const QString identity = newSetIdentity();
    // A set made without its code stamped (a copy of the template) keeps no code.
    if (conn.execute(QStringLiteral("UPDATE ztxx SET ztid = ?"), {identity}) == 0)
        conn.execute(QStringLiteral("INSERT INTO ztxx (code, ztid) VALUES ('', ?)"), {identity});
    // Lives that hold no document any more (every id from theirs on is gone: a reset, a
    // cleanup, a restore of an earlier backup) end here.
    const qint64 next = conn.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong() + 1;
    conn.execute(QStringLiteral("DELETE FROM ztbs WHERE qsid >= ?"), {next});
    // The first life covers whatever the set made before it kept its lives.
    const bool earlier = conn.scalar(QStringLiteral("SELECT count(*) FROM ztbs")).toInt() > 0;
    conn.execute(QStringLiteral("INSERT INTO ztbs (qsid, ztid) VALUES (?, ?)"),
                 {earlier ? next : qint64(1), identity});
}

} // namespace

QString accountSetIdentity(Connection &conn)
{
    const QString select = QStringLiteral("SELECT max(ztid) FROM ztxx");
    const QString identity = conn.scalar(select).toString();
    if (!identity.isEmpty())
        return identity;
    const auto make = [&] {
        // Read again under the write: another connection may have made it meanwhile.
        if (conn.scalar(select).toString().isEmpty())
            beginLife(conn);
    };
    if (conn.inTransaction()) {
        make();
    } else {
        Transaction tx(conn);
        make();
        tx.commit();
    }
    return conn.scalar(select).toString();
}

void renewAccountSetIdentity(Connection &conn)
{
    if (conn.inTransaction()) {
        beginLife(conn);
        return;
    }
    Transaction tx(conn);
    beginLife(conn);
    tx.commit();
}

std::optional<QStringList> lifeIdentitiesMadeHere(Connection &conn)
{
    QStringList identities;
    try {
        // A set of a version before its lives were kept has had the one life of its identity.
        const bool lives = conn.tableExists(QStringLiteral("ztbs"));
        const QString select =
            !lives ? QStringLiteral("SELECT ztid FROM ztxx WHERE ztid <> ''")
            : hasColumn(conn, QStringLiteral("ztbs"), QStringLiteral("gy"))
                ? QStringLiteral("SELECT ztid FROM ztbs WHERE gy = 0")
                : QStringLiteral("SELECT ztid FROM ztbs");
        if (lives || hasColumn(conn, QStringLiteral("ztxx"), QStringLiteral("ztid"))) {
            db::Rows q = conn.exec(select);
            while (q.next())
                identities << q.value(0).toString();
        }
    } catch (const DbError &) {
        return std::nullopt;
    }
    if (identities.isEmpty())
        return std::nullopt;
    return identities;
}

void beginRestoredLife(Connection &conn, const std::optional<QStringList> &before)
{
    const auto begin = [&] {
        if (before) {
            std::vector<std::pair<qint64, bool>> lives;
            db::Rows q = conn.exec(QStringLiteral("SELECT qsid, ztid FROM ztbs"));
            while (q.next())
                lives.emplace_back(q.value(0).toLongLong(),
                                   !before->contains(q.value(1).toString(), Qt::CaseInsensitive));
            for (const auto &[first, shared] : lives)
                conn.execute(QStringLiteral("UPDATE ztbs SET gy = ? WHERE qsid = ?"),
                             {shared ? 1 : 0, first});
        }
        beginLife(conn);
    };
    if (conn.inTransaction()) {
        begin();
        return;
    }
    Transaction tx(conn);
    begin();
    tx.commit();
}

SetIdentities::SetIdentities(Connection &conn)
{
    db::Rows q = conn.exec(QStringLiteral("SELECT qsid, ztid, gy FROM ztbs ORDER BY qsid"));
    while (q.next())
        m_lives.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt() != 0});
}

const SetIdentities::Life *SetIdentities::lifeOf(qint64 id) const
{
    const auto after = std::upper_bound(m_lives.begin(), m_lives.end(), id,
                                        [](qint64 v, const Life &l) { return v < l.first; });
    return after == m_lives.begin() ? nullptr : &*(after - 1);
}

QString SetIdentities::of(qint64 id) const
{
    const Life *life = lifeOf(id);
    return life ? life->identity : QString();
}

bool SetIdentities::isOwn(const QString &identity) const
{
    return !identity.isEmpty()
           && std::any_of(m_lives.begin(), m_lives.end(),
                          [&](const Life &l) { return l.identity == identity; });
}

bool SetIdentities::covers(const QString &identity, qint64 id) const
{
    const Life *life = lifeOf(id);
    return life && !identity.isEmpty() && life->identity == identity;
}

bool SetIdentities::claims(const QString &identity, qint64 id) const
{
    return covers(identity, id)
           || (!identity.isEmpty()
               && std::any_of(m_lives.begin(), m_lives.end(), [&](const Life &l) {
                      return !l.shared && l.identity == identity;
                  }));
}

} // namespace db
