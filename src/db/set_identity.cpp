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

// The id after the highest the set holds: where a life begun now starts.
qint64 nextDocumentId(Connection &conn)
{
    return conn.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong() + 1;
}

void beginLife(Connection &conn)
{
    const QString identity = newSetIdentity();
    // A set made without its code stamped (a copy of the template) keeps no code.
    if (conn.execute(QStringLiteral("UPDATE ztxx SET ztid = ?"), {identity}) == 0)
        conn.execute(QStringLiteral("INSERT INTO ztxx (code, ztid) VALUES ('', ?)"), {identity});
    // Lives that hold no document any more (every id from theirs on is gone: a reset, a
    // cleanup) end here. A restore has moved those of its backup out of the way first.
    const qint64 next = nextDocumentId(conn);
    conn.execute(QStringLiteral("DELETE FROM ztbs WHERE qsid >= ?"), {next});
    // The first life covers whatever the set made before it kept its lives.
    const bool earlier =
        conn.scalar(QStringLiteral("SELECT count(*) FROM ztbs WHERE qsid > 0")).toInt() > 0;
    conn.execute(QStringLiteral("INSERT INTO ztbs (qsid, ztid) VALUES (?, ?)"),
                 {earlier ? next : qint64(1), identity});
}

// The lives of a backup just restored that hold none of its documents (begun after the
// backup's last one, or the backup of a set that had made none yet) still made documents
// after the backup, and lost them with the restore: they stay the set's, each under a first
// id below 1, where they cover no document and no life begun later takes their place.
void keepLivesWithoutDocuments(Connection &conn)
{
    const qint64 next = nextDocumentId(conn);
    std::vector<qint64> empty;
    db::Rows q = conn.exec(QStringLiteral("SELECT qsid FROM ztbs WHERE qsid >= ? ORDER BY qsid"),
                           {next});
    while (q.next())
        empty.push_back(q.value(0).toLongLong());
    qint64 below = std::min<qint64>(
        0, conn.scalar(QStringLiteral("SELECT min(qsid) FROM ztbs")).toLongLong());
    for (const qint64 first : empty)
        conn.execute(QStringLiteral("UPDATE ztbs SET qsid = ? WHERE qsid = ?"), {--below, first});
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
    const auto renew = [&] {
        // The documents were thrown away (a reset, a cleanup), not lost: the lives a restore
        // kept without documents end with the others.
        conn.execute(QStringLiteral("DELETE FROM ztbs WHERE qsid < 1"));
        beginLife(conn);
    };
    if (conn.inTransaction()) {
        renew();
        return;
    }
    Transaction tx(conn);
    renew();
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
        keepLivesWithoutDocuments(conn);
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
