// The save marks of a server connection: the mark each write transaction commits with, what
// goes with the COMMIT (the mark, the marks settled since, the old ones dropped), and the
// settling of a COMMIT whose answer was lost by looking its mark up.

#include "db/connection.h"

#include "db/db_error.h"
#include "db/server_limits.h"

#include <QRandomGenerator>

#include <chrono>

namespace db {

namespace {

// The table of save marks, outside the account tables (backups and restores never copy it).
const QString MarkTable = QStringLiteral("jxc_save_mark");

std::function<void(const QString &)> &cutWriteReport()
{
    static std::function<void(const QString &)> report;
    return report;
}

} // namespace

void setCutWriteReport(std::function<void(const QString &)> report)
{
    cutWriteReport() = std::move(report);
}

CommitUnresolvedError::CommitUnresolvedError(SaveMark mark, const DbError &lost,
                                             const QString &message)
    : DbError(!message.isEmpty()
                  ? message
                  : QStringLiteral("与数据库服务器的连接在提交时中断，无法确定改动是否已经保存。"
                                   "请等服务器恢复后再做一次：会先查明上次是否已经保存，不会重复保存。"),
              lost.sql(), QStringLiteral("08007"))
    , m_mark(std::move(mark))
{}

DbError Connection::lostWrite(const DbError &lost)
{
    return DbError(LostWriteMessage, lost.sql(), lost.code());
}

void Connection::startMark()
{
    m_markToken.clear();
    m_markNote.clear();
    if (backend() != Backend::Postgres || !m_saveMarks)
        return;
    // The mark this transaction commits with, by which a COMMIT cut off with the connection
    // is settled.
    const quint64 high = QRandomGenerator::system()->generate64();
    const quint64 low = QRandomGenerator::system()->generate64();
    m_markToken = QStringLiteral("%1%2")
                      .arg(high, 16, 16, QLatin1Char('0'))
                      .arg(low, 16, 16, QLatin1Char('0'));
}

SaveMark Connection::saveMark() const
{
    if (!m_inTransaction || m_markToken.isEmpty())
        return {};
    return SaveMark{m_markToken, m_markNote, m_sessionPid, m_sessionTag};
}

void Connection::lookUpSaveMarks()
{
    if (backend() != Backend::Postgres)
        return;
    m_saveMarks = scalar(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables "
                                        "WHERE schemaname = current_schema() AND tablename = ?"),
                         {MarkTable})
                      .toInt()
                  > 0;
}

void Connection::appendMarkStatements(std::vector<PipelinedStatement> &statements)
{
    if (m_markToken.isEmpty())
        return;
    statements.push_back({QStringLiteral("INSERT INTO jxc_save_mark (token, note) VALUES (?, ?)"),
                          {m_markToken, m_markNote.left(200)}, false});
    if (!m_settledMarks.isEmpty()) {
        statements.push_back(
            {QStringLiteral("DELETE FROM jxc_save_mark WHERE token = ANY (string_to_array(?, ','))"),
             {m_settledMarks.join(QLatin1Char(','))}, false});
    }
    // Each workstation drops the marks whose outcome it knows (answered commits and settled
    // cuts) with its next commit. What is left, the marks of saves whose answer was lost and
    // the stand-ins, is kept for weeks: a workstation that was switched off with a cut save
    // may come back days later and still be told the truth about it.
    const auto now = std::chrono::steady_clock::now();
    if (!m_marksPurgedAt || now - *m_marksPurgedAt > std::chrono::hours(1)) {
        m_marksPurgedAt = now;
        statements.push_back({QStringLiteral("DELETE FROM jxc_save_mark "
                                             "WHERE made < now() - interval '%1 days'")
                                  .arg(SaveMarkKeptDays),
                              {}, false});
    }
}

void Connection::settleCutCommit(const DbError &lost, const SaveMark &mark)
{
    switch (markOutcome(mark)) {
    case CommitOutcome::Committed:
        return;
    case CommitOutcome::RolledBack:
        throw lost;
    case CommitOutcome::Unknown:
        break;
    }
    throw CommitUnresolvedError(mark, lost);
}

CommitOutcome Connection::markOutcome(const SaveMark &mark, QString *note)
{
    if (backend() != Backend::Postgres || !mark.isValid() || !mayOpenAgain())
        return CommitOutcome::Unknown;
    // A mark older than the server surely keeps it may have been dropped for its age: its
    // absence then proves nothing, and no stand-in is stored for it.
    const bool absenceProves =
        std::chrono::steady_clock::now() - mark.made < std::chrono::hours(24 * SaveMarkTrustedDays);
    try {
        reopenIfLost();
        // The cut session may still hold the transaction open, waiting for a COMMIT that
        // never reached it, until the server notices the connection gone: it is ended, so
        // that the transaction ends one way or the other now.
        endLostSession(m_db, mark.session, mark.sessionTag);
        // Exactly one row can hold the token. A transaction still running with the mark makes
        // this insert wait for its end; one that committed keeps its mark; otherwise the
        // stand-in is stored, and a cut transaction that would still come to its COMMIT
        // fails on it. Harmless to repeat. The wait for a running one is bounded (the limit
        // set in the same statement, for its own transaction): past it, the server cannot
        // tell yet.
        if (absenceProves) {
            retryIfLost([&] {
                runKeptOnce(QStringLiteral("INSERT INTO jxc_save_mark (token, settled) "
                                           "SELECT CAST(? AS text), 1 FROM (SELECT set_config("
                                           "'lock_timeout', ?, true)) AS bounded "
                                           "ON CONFLICT (token) DO NOTHING"),
                            {mark.token,
                             QStringLiteral("%1ms").arg(serverLimits().settleWaitMs)})
                    .finish();
            });
        }
        const QVariantList row = firstRow(
            QStringLiteral("SELECT settled, note FROM jxc_save_mark WHERE token = ?"), {mark.token});
        if (row.isEmpty())
            return CommitOutcome::Unknown;
        if (row.at(0).toInt() != 0)
            return CommitOutcome::RolledBack;
        if (note)
            *note = row.at(1).toString();
        m_settledMarks << mark.token;
        return CommitOutcome::Committed;
    } catch (const DbError &) {
        // The server cannot be asked now.
    }
    return CommitOutcome::Unknown;
}

void Connection::committedWithMark()
{
    if (m_markToken.isEmpty())
        return;
    // The marks dropped with this commit are gone; its own, whose outcome is known now, goes
    // with the next one.
    m_settledMarks = QStringList{m_markToken};
    m_markToken.clear();
    m_markNote.clear();
}

void Connection::settleCutWrite()
{
    // Taken out first, so that the lookup's own statements find nothing to settle.
    UnsettledWrite cut = std::move(*m_unsettledWrite);
    m_unsettledWrite.reset();
    const CommitOutcome outcome = markOutcome(cut.mark);
    if (outcome == CommitOutcome::Unknown) {
        m_unsettledWrite = std::move(cut);
        return;
    }
    if (cutWriteReport())
        cutWriteReport()(outcome == CommitOutcome::Committed ? CutWriteStoredMessage
                                                             : CutWriteNotStoredMessage);
}

} // namespace db
