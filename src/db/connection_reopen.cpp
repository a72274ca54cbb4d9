#include "db/connection.h"

#include "db/connection_driver.h"
#include "db/failure_text.h"

#include <QSqlError>
#include <QStringList>

#include <libpq-fe.h>

#include <thread>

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

// How long a transaction whose session was cut is waited for to end on the server, in
// pauses of OutcomePauseMs.
constexpr int OutcomeChecks = 60;
constexpr int OutcomePauseMs = 50;

} // namespace

CommitUnresolvedError::CommitUnresolvedError(qint64 transaction, const DbError &lost)
    : DbError(QStringLiteral("与数据库服务器的连接在提交时中断，无法确定改动是否已经保存。")
                  + QLatin1Char('\n') + lost.message().section(QLatin1Char('\n'), -1),
              lost.sql(), QStringLiteral("08007"))
    , m_transaction(transaction)
{}

int Connection::serverSession() const
{
    pg_conn *h = serverHandle(m_db);
    return h ? PQbackendPID(h) : 0;
}

void Connection::settleCutCommit(const DbError &lost, int session)
{
    const qint64 transaction = m_transactionId;
    m_transactionId = 0;
    switch (outcomeAfterLoss(transaction, session)) {
    case CommitOutcome::Committed:
        return;
    case CommitOutcome::RolledBack:
        throw lost;
    case CommitOutcome::Unknown:
        break;
    }
    throw CommitUnresolvedError(transaction, lost);
}

CommitOutcome Connection::commitOutcome(qint64 transactionId)
{
    return outcomeAfterLoss(transactionId, 0);
}

CommitOutcome Connection::outcomeAfterLoss(qint64 transactionId, int session)
{
    if (backend() != Backend::Postgres || transactionId <= 0 || !mayOpenAgain())
        return CommitOutcome::Unknown;
    try {
        reopenIfLost();
        if (session > 0) {
            // The cut session may still hold the transaction open, waiting for a COMMIT that
            // never reached it, until the server notices the connection gone: it is ended,
            // so that the transaction ends one way or the other now. Only while it still
            // runs this very transaction: its process id may be another session's later.
            try {
                scalar(QStringLiteral("SELECT count(pg_terminate_backend(pid)) "
                                      "FROM pg_stat_activity "
                                      "WHERE pid = ? AND backend_xid::text = ?"),
                       {session, QString::number(transactionId & 0xFFFFFFFFLL)});
            } catch (const DbError &e) {
                if (e.isConnectionLost())
                    throw;
                // Not allowed to end it: it ends when the server notices.
            }
        }
        for (int check = 0; check < OutcomeChecks; ++check) {
            // Null when the server no longer keeps the outcome of so old a transaction.
            const QVariant status
                = scalar(QStringLiteral("SELECT txid_status(?)"), {transactionId});
            if (status.isNull())
                break;
            if (status.toString() == QLatin1String("committed"))
                return CommitOutcome::Committed;
            if (status.toString() == QLatin1String("aborted"))
                return CommitOutcome::RolledBack;
            std::this_thread::sleep_for(std::chrono::milliseconds(OutcomePauseMs));
        }
    } catch (const DbError &) {
        // The server cannot be asked now.
    }
    return CommitOutcome::Unknown;
}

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
    bool ready = fresh.open();
    if (!ready)
        error = fresh.lastError();
    else
        ready = setUpServerSession(fresh, &error);  // as every connection's session is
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
}

} // namespace db
