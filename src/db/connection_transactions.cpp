// The transactions of a connection: a write transaction begun, committed with its save mark
// (and settled by it when the COMMIT's answer was lost) or rolled back; a write outside a
// transaction run in a marked transaction of its own; read snapshots; the id lock; and the
// transaction that runs again after a deadlock.

#include "db/connection.h"

#include "db/answer_wait.h"
#include "db/connection_driver.h"
#include "db/db_error.h"
#include "db/sqlite_readers.h"

#include <QRandomGenerator>
#include <QSqlError>

#include <chrono>
#include <thread>

namespace db {

using detail::boundAsNull;

namespace {

const QString TransactionOpenMessage = QStringLiteral("已经有一个没有结束的事务。");

} // namespace

void Connection::beginWrite()
{
    dropReadAhead();
    if (m_inTransaction)
        throw DbError(TransactionOpenMessage);
    if (m_readDepth > 0)
        throw DbError(QStringLiteral("只读的快照中不能写入。"));
    // The transaction's first statement goes with its first round trip: a session the
    // server has ended since the last statement is found out and made again before, so
    // that a save after a server's restart does not fail once for nothing.
    if (backend() == Backend::Postgres) {
        noticeHangUp();
        // A write cut before is settled before anything else is written.
        if (m_unsettledWrite)
            settleCutWrite();
        reopenIfLost();
    }
    m_transactionFailed = false;
    startMark();
    if (m_pipeline) {
        // Sent with the transaction's first statement.
        flushDeferred();
        m_deferred.push_back({m_dialect->beginWriteSql(), {}, false});
        m_beginDeferred = true;
        m_firstRoundTrip = true;
        m_inTransaction = true;
        return;
    }
    execute(m_dialect->beginWriteSql());
    m_inTransaction = true;
}

void Connection::commit()
{
    dropReadAhead();
    if (!m_inTransaction)
        throw DbError(QStringLiteral("没有可以提交的事务。"));
    if (m_transactionFailed) {
        rollback();
        throw DbError(QStringLiteral("保存没有完成：其中一步出错，全部改动已撤销。"),
                      QStringLiteral("COMMIT"));
    }
    gatherWrites();
    if (m_pipeline && m_beginDeferred && m_deferred.size() == 1) {
        // Nothing but the BEGIN waits: nothing to commit.
        m_deferred.clear();
        m_beginDeferred = false;
        m_firstRoundTrip = false;
        m_inTransaction = false;
        return;
    }
    const SaveMark mark = saveMark();
    if (m_pipeline) {
        // The last writes, the mark and the COMMIT in one round trip. A COMMIT that the
        // server turned into a ROLLBACK (a transaction it had aborted) answers "ROLLBACK".
        std::vector<PipelinedStatement> statements = std::move(m_deferred);
        m_deferred.clear();
        m_beginDeferred = false;
        appendMarkStatements(statements);
        statements.push_back({QStringLiteral("COMMIT"), {}, false});
        std::vector<QByteArray> tags;
        std::function<void()> afterSend;
        if (m_commitHook) {
            m_commitHook(CommitStage::BeforeSend);
            afterSend = [this] { m_commitHook(CommitStage::AfterSend); };
        }
        try {
            runPipeline(statements, &tags, afterSend);
        } catch (const DbError &e) {
            rollback();
            if (!e.isConnectionLost())
                throw;
            // The server may have committed before the connection went: its mark says.
            settleCutCommit(e, mark);
            committedWithMark();
            return;
        }
        m_inTransaction = false;
        if (tags.back() != "COMMIT")
            throw DbError(QStringLiteral("保存没有完成：其中一步出错，全部改动已撤销。"),
                          QStringLiteral("COMMIT"));
        committedWithMark();
        return;
    }
    if (backend() == Backend::Postgres) {
        std::vector<PipelinedStatement> marks;
        appendMarkStatements(marks);
        try {
            for (const PipelinedStatement &s : marks)
                execute(s.sql, s.params);
        } catch (const DbError &) {
            rollback();
            throw;
        }
        // The driver reads the server's answer: a COMMIT that the server turned into a
        // ROLLBACK (a transaction it had aborted) fails here instead of passing silently.
        m_inTransaction = false;
        const AnswerDeadline deadline(boundedSocket());
        if (!m_db.commit()) {
            const DbError e = failure(m_db.lastError(), QStringLiteral("COMMIT"));
            if (!e.isConnectionLost())
                throw e;
            settleCutCommit(e, mark);
        }
        committedWithMark();
        return;
    }
    try {
        execute(QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        // SQLite keeps the transaction open when COMMIT fails (busy): end it, nothing saved.
        rollback();
        throw;
    }
    m_inTransaction = false;
}

void Connection::rollback()
{
    dropReadAhead();
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    m_transactionFailed = false;
    m_firstRoundTrip = false;
    const bool nothingSent = m_beginDeferred;
    m_deferred.clear();
    m_beginDeferred = false;
    if (nothingSent)
        return;
    const QSqlError rolledBack = sendOnDriver(QStringLiteral("ROLLBACK"));
    if (rolledBack.isValid()) {
        const DbError error = failure(rolledBack, QStringLiteral("ROLLBACK"));
        // A lost session's transaction is undone with it: nothing is left to roll back.
        if (!m_lost)
            throw error;
    }
}

int Connection::executeInTransaction(const QString &sql, const QVariantList &params)
{
    dropReadAhead();
    std::vector<PipelinedStatement> statements = std::move(m_deferred);
    m_deferred.clear();
    m_beginDeferred = false;
    // Bound as the driver binds a statement outside a transaction (a null text is NULL).
    QVariantList values;
    values.reserve(params.size());
    for (const QVariant &v : params) {
        QVariant value = m_dialect->toDb(v);
        values << (boundAsNull(value) ? QVariant() : std::move(value));
    }
    statements.push_back({sql, values, false});
    std::vector<QByteArray> tags;
    runPipeline(statements, &tags);
    // "INSERT 0 n", "UPDATE n", "DELETE n": the count is the last word.
    const QByteArray &tag = tags.back();
    return tag.mid(tag.lastIndexOf(' ') + 1).toInt();
}

int Connection::writeOutsideTransaction(const QString &sql, const QVariantList &params)
{
    if (m_unsettledWrite && m_unsettledWrite->sql == sql && m_unsettledWrite->params == params) {
        // The same write sent right after its COMMIT was cut (the operator doing it once more,
        // as told): its mark says first whether the earlier one is stored. Any other
        // statement settles the cut write first, and the same write after it is a new one.
        // Taken out while its mark is asked, so that the lookup's own statements do not
        // settle it once more.
        UnsettledWrite cut = std::move(*m_unsettledWrite);
        m_unsettledWrite.reset();
        switch (markOutcome(cut.mark)) {
        case CommitOutcome::Committed:
            return cut.changed;
        case CommitOutcome::RolledBack:
            break;
        case CommitOutcome::Unknown: {
            const SaveMark mark = cut.mark;
            m_unsettledWrite = std::move(cut);
            throw CommitUnresolvedError(mark, DbError(LostWriteMessage, sql), LostWriteMessage);
        }
        }
    }
    for (int attempt = 0;; ++attempt) {
        beginWrite();
        int changed = 0;
        try {
            changed = executeInTransaction(sql, params);
        } catch (const DbError &e) {
            rollback();
            // Nothing of it can have committed: no COMMIT was sent. Sent once more on a new
            // session, the lost one ended first.
            if (attempt == 0 && e.isConnectionLost() && mayOpenAgain()) {
                m_lost = true;
                continue;
            }
            throw;
        }
        try {
            commit();
            return changed;
        } catch (const CommitUnresolvedError &e) {
            // The same write sent again asks the mark first; one whose values are made anew
            // (a next number) cannot be recognised: the operator is to look before redoing it.
            m_unsettledWrite = UnsettledWrite{sql, params, e.mark(), changed};
            throw CommitUnresolvedError(e.mark(), e, LostWriteMessage);
        } catch (const DbError &e) {
            // Its mark says it did not commit: it is sent once more.
            if (attempt == 0 && e.isConnectionLost() && mayOpenAgain())
                continue;
            throw;
        }
    }
}

SqliteReaders *Connection::sqliteReaders()
{
    if (!m_sqliteReadersMade && backend() == Backend::Sqlite) {
        m_sqliteReadersMade = true;
        m_sqliteReaders = SqliteReaders::forFile(m_db.databaseName());
    }
    return m_sqliteReaders.get();
}

bool Connection::beginReadSnapshot()
{
    if (m_inTransaction)
        return false;
    if (m_readDepth == 0) {
        // The file's change count before the snapshot's first read: readers of their own
        // that read later see the same state while the count stays.
        if (SqliteReaders *readers = sqliteReaders())
            readers->markSnapshot();
        exec(m_dialect->beginReadSql());
    }
    ++m_readDepth;
    return true;
}

void Connection::endReadSnapshot() noexcept
{
    if (m_readDepth == 0 || --m_readDepth > 0)
        return;
    if (m_sqliteReaders)
        m_sqliteReaders->clearMark();
    // Nothing was written: the end only releases the snapshot. A failed statement may have
    // left the server's transaction aborted, which ROLLBACK ends as well.
    if (sendOnDriver(QStringLiteral("COMMIT")).isValid())
        sendOnDriver(QStringLiteral("ROLLBACK"));
}

void Connection::lockTable(const QString &table)
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("只有事务中才能锁定表。"));
    for (const QString &s : m_dialect->lockTableSql(table))
        defer(s);
}

qint64 Connection::nextId(const QString &table, const QString &column)
{
    // Table and column names come from the program, never from input.
    const QString sql = QStringLiteral("SELECT max(%1) FROM %2").arg(column, table);
    if (m_pipeline && m_inTransaction && !m_deferred.empty()) {
        // With the transaction's start and the table lock, in one round trip.
        const auto rows = runTogether({{sql, {}, true}});
        const QVariant v = rows.front().empty() ? QVariant() : rows.front().front().value(0);
        return v.isNull() ? 1 : v.toLongLong() + 1;
    }
    const QVariant v = scalar(sql);
    return v.isNull() ? 1 : v.toLongLong() + 1;
}

Transaction::Transaction(Connection &conn)
    : m_conn(conn)
{
    m_conn.beginWrite();
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_conn.rollback();
        } catch (...) {
            // A failed rollback leaves nothing committed; the connection's own
            // teardown rolls back again.
        }
    }
}

void Transaction::commit()
{
    m_conn.commit();
    m_done = true;
}

bool runInWriteTransaction(Connection &conn, const std::function<bool()> &body, int attempts)
{
    if (conn.inTransaction())
        throw DbError(TransactionOpenMessage);
    for (int run = 1;; ++run) {
        try {
            Transaction tx(conn);
            if (!body())
                return false;  // the refusal rolls back with tx
            tx.commit();
            return true;
        } catch (const DbError &e) {
            if (!e.isTransient() || run >= attempts)
                throw;
        }
        // The other transaction of the deadlock goes on; a short random pause keeps the
        // two from meeting again at once.
        const int pauseMs = 5 + int(QRandomGenerator::global()->bounded(20 * run));
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

} // namespace db
