#include "db/connection.h"

#include "db/connection_driver.h"
#include "db/failure_text.h"

#include <QSqlError>
#include <QStringList>

#include <libpq-fe.h>

#include <chrono>

namespace db {

using namespace detail;

namespace {

using Clock = std::chrono::steady_clock;

// An attempt that took this long waited for a server that did not answer; one refused at
// once (the server stopped, its host up) costs nothing to repeat.
constexpr auto SlowAttempt = std::chrono::seconds(1);
// The lost sessions kept for rows a caller may still hold of them: more than any caller
// holds across connections made again.
constexpr std::size_t KeptRetired = 2;

// `options` (QSqlDatabase::connectOptions) with the connect timeout `seconds`.
QString withConnectTimeout(const QString &options, int seconds)
{
    QStringList items;
    for (const QString &item : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!item.trimmed().startsWith(QLatin1String("connect_timeout=")))
            items << item;
    }
    items.prepend(QStringLiteral("connect_timeout=%1").arg(seconds));
    return items.join(QLatin1Char(';'));
}

} // namespace

bool Connection::isLost() const
{
    if (backend() != Backend::Postgres)
        return false;
    if (m_lost)
        return true;
    pg_conn *h = serverHandle(m_db);
    return !h || PQstatus(h) == CONNECTION_BAD;
}

void Connection::reopenIfLost()
{
    if (mayOpenAgain() && isLost())
        reopen();
}

bool Connection::openedAgainAfter(const DbError &failure)
{
    if (!mayOpenAgain())
        return false;
    if (failure.isConnectionLost())
        m_lost = true;
    if (!isLost())
        return false;
    reopen();
    return true;
}

void Connection::noticeHangUp()
{
    pg_conn *h = serverHandle(m_db);
    // The server's last words and the end of the stream may come apart: read twice. A read
    // that finds the stream ended marks the connection bad. Nothing waits.
    for (int i = 0; h && i < 2 && PQstatus(h) == CONNECTION_OK; ++i)
        PQconsumeInput(h);
}

void Connection::reopen()
{
    if (m_reopenRefusal && Clock::now() < m_reopenPausedUntil)
        throw *m_reopenRefusal;
    m_reopenRefusal.reset();

    // The same server, user, password, database and options, with a shorter wait.
    const QString name = uniqueConnectionName();
    QSqlDatabase fresh = QSqlDatabase::cloneDatabase(m_db, name);
    fresh.setConnectOptions(withConnectTimeout(m_db.connectOptions(), ReopenTimeoutSeconds));
    const Clock::time_point started = Clock::now();
    QSqlError error;
    const int lostPid = m_sessionPid;
    const QString lostTag = m_sessionTag;
    bool ready = fresh.open();
    if (!ready)
        error = fresh.lastError();
    else
        ready = setUpServerSession(fresh, &error)  // as every connection's session is
                && identifySession(fresh, &error);
    if (!ready) {
        fresh = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        DbError refusal = databaseFailure(Backend::Postgres, errorText(error));
        if (!refusal.isConnectionLost())
            refusal = DbError(refusal.message(), {}, QStringLiteral("08001"));
        if (Clock::now() - started >= SlowAttempt) {
            m_reopenRefusal = refusal;
            m_reopenPausedUntil = Clock::now() + std::chrono::milliseconds(ReopenPauseMs);
        }
        throw refusal;
    }

    // What belonged to the lost session goes: the extra connections of its reads (made anew
    // from the new session when next needed), its pipeline with the statements prepared on
    // it, what waited to be sent or was read ahead. Its driver and kept statements are kept
    // a while (Retired).
    m_serverHelpers.reset();
    m_pipeline.reset();
    m_deferred.clear();
    m_beginDeferred = false;
    dropReadAhead();
    m_retired.push_back({m_db, std::move(m_kept)});
    m_kept.clear();
    m_db = fresh;
    m_sqliteHandle = nullptr;
    fresh = QSqlDatabase();
    while (m_retired.size() > KeptRetired) {
        Retired &oldest = m_retired.front();
        const QString oldName = oldest.db.connectionName();
        oldest.db = QSqlDatabase();
        QSqlDatabase::removeDatabase(oldName);
        m_retired.pop_front();
    }
    if (ServerPipeline::available(m_db))
        m_pipeline = std::make_unique<ServerPipeline>(m_db);
    m_lost = false;
    // What is sent again goes on the new session only once the lost one, should the server
    // still run it for a connection that is gone, can no longer hold locks or commit.
    endLostSession(m_db, lostPid, lostTag);
}

} // namespace db
