#include "db/connection.h"

#include "db/connection_driver.h"
#include "db/db_error.h"
#include "db/sqlite_readers.h"
#include "db/sqlite_statements.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace db {

namespace detail {

QString errorText(const QSqlError &e)
{
    QString text = e.databaseText();
    if (!e.driverText().isEmpty() && !text.contains(e.driverText()))
        text = text.isEmpty() ? e.driverText() : text + QStringLiteral(" (") + e.driverText() + QLatin1Char(')');
    return text;
}

bool setUpServerSession(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery setup(db);
    if (setup.exec(serverSessionSql()))
        return true;
    *error = setup.lastError();
    return false;
}

} // namespace detail

using namespace detail;

namespace {

const QString TransactionOpenMessage = QStringLiteral("已经有一个没有结束的事务。");

// Statements kept per connection before the whole set is dropped and prepared again: far
// more than the program's distinct statements, a bound for texts built from data.
constexpr std::size_t MaxKeptStatements = 500;

int columnCountOf(const Rows &rows)
{
    return rows.record().count();
}

int columnCountOf(const KeptRows &rows)
{
    return rows.columnCount();
}

// The first row's columns (Rows or KeptRows); the query is finished afterwards, since a
// kept statement left open would hold its read snapshot (SQLite) or its result.
template <typename CheckedRows>
QVariantList takeFirstRow(CheckedRows &&rows)
{
    QVariantList row;
    if (rows.next()) {
        const int n = columnCountOf(rows);
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << rows.value(i);
    }
    return row;
}

} // namespace

QVector<int> columnNumbers(const QSqlQuery &query, const QStringList &names)
{
    const QSqlRecord record = query.record();
    QVector<int> numbers;
    numbers.reserve(names.size());
    for (const QString &name : names) {
        int found = -1;
        for (int i = 0; i < record.count() && found < 0; ++i) {
            if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0)
            throw DbError(QStringLiteral("查询结果中没有列 %1。").arg(name));
        numbers << found;
    }
    return numbers;
}

QVector<int> columnNumbers(const Rows &rows, const QStringList &names)
{
    return columnNumbers(rows.m_query, names);
}

DbError Connection::failure(const QSqlError &error, const QString &sql)
{
    if (m_inTransaction)
        m_transactionFailed = true;
    if (backend() == Backend::Sqlite)
        return databaseFailure(Backend::Sqlite, errorText(error), sql, error.nativeErrorCode());
    DbError e = serverFailure(serverHandle(m_db), errorText(error), sql, error.nativeErrorCode());
    if (e.isConnectionLost())
        m_lost = true;
    return e;
}

void Connection::readAhead(std::vector<PipelinedStatement> statements)
{
    dropReadAhead();
    if (!m_pipeline || !m_inTransaction)
        return;
    m_readAheadPending = std::move(statements);
}

bool Connection::takeReadAhead(const QString &sql, const QVariantList &params,
                               std::vector<QVariantList> *rows)
{
    gatherWrites();
    if (m_readAheadNext >= m_readAhead.size() || m_readAhead[m_readAheadNext].sql != sql
        || m_readAhead[m_readAheadNext].params != params) {
        dropRowsReadAhead();
        return false;
    }
    ReadAhead &next = m_readAhead[m_readAheadNext];
    *rows = std::move(next.rows);
    ++m_readAheadNext;
    return true;
}

void Connection::defer(const QString &sql, const QVariantList &params)
{
    gatherWrites();
    // The reads still to be sent go after this write, as they would run after it.
    dropRowsReadAhead();
    if (m_pipeline && m_inTransaction) {
        // Converted now, so that a value that cannot be stored is refused here as before.
        QVariantList values;
        values.reserve(params.size());
        for (const QVariant &v : params)
            values << m_dialect->toDb(v);
        m_deferred.push_back({sql, values, false});
        return;
    }
    if (params.isEmpty())
        exec(sql);
    else
        execute(sql, params);
}

std::vector<std::vector<QVariantList>> Connection::runPipeline(
    const std::vector<PipelinedStatement> &statements, std::vector<QByteArray> *commandTags,
    const std::function<void()> &afterSend)
{
    // The round trip that carries the BEGIN.
    const bool opening = m_firstRoundTrip && m_inTransaction;
    m_firstRoundTrip = false;
    for (int attempt = 0;; ++attempt) {
        try {
            return m_pipeline->run(statements, commandTags, afterSend);
        } catch (const DbError &e) {
            if (e.isConnectionLost())
                m_lost = true;
            // A session the server ended while it was idle may be found gone only here, at
            // the transaction's first round trip: nothing of the transaction can commit on
            // the server, and it begins again on a new session, once the old one is ended
            // (reopen), should the server still run it. Not with its COMMIT: what that
            // round trip did is for its mark to say.
            if (e.isConnectionLost() && opening && attempt == 0 && m_readDepth == 0
                && statements.back().sql != QLatin1String("COMMIT")) {
                try {
                    reopen();
                    continue;
                } catch (const DbError &) {
                    m_transactionFailed = true;
                    throw;
                }
            }
            if (m_inTransaction)
                m_transactionFailed = true;
            throw;
        }
    }
}

void Connection::flushDeferred()
{
    gatherWrites();
    if (m_deferred.empty())
        return;
    const std::vector<PipelinedStatement> statements = std::move(m_deferred);
    m_deferred.clear();
    m_beginDeferred = false;
    runPipeline(statements);
}

std::vector<std::vector<QVariantList>> Connection::runTogether(
    const std::vector<PipelinedStatement> &statements)
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("只有事务中的语句才能一起发送。"));
    gatherWrites();
    if (!m_readAhead.empty()) {
        // Every statement read ahead already, in this order: no round trip.
        std::vector<std::vector<QVariantList>> kept(statements.size());
        std::size_t i = 0;
        while (i < statements.size()
               && takeReadAhead(statements[i].sql, statements[i].params, &kept[i]))
            ++i;
        if (i == statements.size())
            return kept;
        // Those taken already are asked again below, with the rest.
        dropRowsReadAhead();
    }
    if (m_pipeline) {
        std::vector<PipelinedStatement> ahead = std::move(m_readAheadPending);
        dropReadAhead();
        const auto convert = [&](const PipelinedStatement &s) {
            QVariantList values;
            values.reserve(s.params.size());
            for (const QVariant &v : s.params)
                values << m_dialect->toDb(v);
            return PipelinedStatement{s.sql, values, s.wantsRows};
        };
        std::vector<PipelinedStatement> all = std::move(m_deferred);
        m_deferred.clear();
        m_beginDeferred = false;
        const std::size_t first = all.size();
        all.reserve(first + statements.size() + ahead.size());
        for (const PipelinedStatement &s : statements)
            all.push_back(convert(s));
        const std::size_t aheadFirst = all.size();
        for (const PipelinedStatement &s : ahead)
            all.push_back(convert(s));
        std::vector<std::vector<QVariantList>> rows = runPipeline(all);
        for (std::size_t k = 0; k < ahead.size(); ++k) {
            m_readAhead.push_back(
                {ahead[k].sql, ahead[k].params, std::move(rows[aheadFirst + k])});
        }
        return {std::make_move_iterator(rows.begin() + std::ptrdiff_t(first)),
                std::make_move_iterator(rows.begin() + std::ptrdiff_t(aheadFirst))};
    }
    std::vector<std::vector<QVariantList>> rows(statements.size());
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const PipelinedStatement &s = statements[i];
        if (backend() == Backend::Sqlite) {
            KeptRows run = sqliteRows(s.sql, s.params);
            const int n = run.columnCount();
            while (run.next()) {
                if (!s.wantsRows)
                    continue;
                QVariantList row;
                row.reserve(n);
                for (int c = 0; c < n; ++c)
                    row << run.value(c);
                rows[i].push_back(std::move(row));
            }
            continue;
        }
        KeptRows q(runKept(s.sql, s.params), *this);
        if (s.wantsRows) {
            const int n = q.columnCount();
            while (q.next()) {
                QVariantList row;
                row.reserve(n);
                for (int c = 0; c < n; ++c)
                    row << q.value(c);
                rows[i].push_back(std::move(row));
            }
        }
    }
    return rows;
}

Connection::~Connection()
{
    m_serverHelpers.reset();
    // A lost session's statements go with its driver, below: freeing each on the session
    // would only fail, with a warning each.
    if (!isLost())
        m_kept.clear();
    // The lost sessions' drivers go before their statements, which then have no server
    // session left to free theirs on.
    for (Retired &retired : m_retired) {
        const QString name = retired.db.connectionName();
        retired.db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    m_retired.clear();
    // A statement left unfinalized keeps SQLite from closing the database.
    m_sqliteStatements.reset();
    m_sqliteKept.reset();
    if (m_inTransaction || m_readDepth > 0) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    // The pipeline holds its own handle on the driver's connection: released first, so
    // that the connection is removed with no handle left on it.
    m_deferred.clear();
    m_pipeline.reset();
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    m_sqliteHandle = nullptr;
    QSqlDatabase::removeDatabase(name);
}

std::shared_ptr<SqliteStatements> Connection::sqliteStatements()
{
    if (!m_sqliteStatements)
        m_sqliteStatements = std::make_shared<SqliteStatements>();
    return m_sqliteStatements;
}

void Connection::prepareAndBind(QSqlQuery &q, const QString &sql, const QVariantList &params)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(q.lastError(), sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, m_dialect->toDb(params.at(i)));
}

namespace {

// The first word of `sql`, upper-cased.
QString firstWord(const QString &sql)
{
    int begin = 0;
    while (begin < sql.size() && (sql.at(begin).isSpace() || sql.at(begin) == QLatin1Char('(')))
        ++begin;
    int end = begin;
    while (end < sql.size() && sql.at(end).isLetter())
        ++end;
    return sql.mid(begin, end - begin).toUpper();
}

// Whether `sql` changes rows: a write that must never be sent twice.
bool changesData(const QString &sql)
{
    static const QStringList writes{QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                    QStringLiteral("DELETE"), QStringLiteral("MERGE"),
                                    QStringLiteral("TRUNCATE")};
    const QString word = firstWord(sql);
    if (writes.contains(word))
        return true;
    if (word != QLatin1String("WITH"))
        return false;
    // A common table expression may write.
    static const QRegularExpression writing(
        QStringLiteral("\\b(INSERT|UPDATE|DELETE|MERGE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return writing.match(sql).hasMatch();
}

// Whether `sql` is harmless to send again after its answer was lost: a read, or a setting
// of the session (which a new session needs anyway).
bool harmlessToRepeat(const QString &sql)
{
    // BEGIN and the cursor's statements belong to a read snapshot, begun anew on the new
    // session; ANALYZE and VACUUM only tidy.
    static const QStringList reads{
        QStringLiteral("SELECT"),  QStringLiteral("SHOW"),    QStringLiteral("SET"),
        QStringLiteral("VALUES"),  QStringLiteral("EXPLAIN"), QStringLiteral("TABLE"),
        QStringLiteral("WITH"),    QStringLiteral("PRAGMA"),  QStringLiteral("ANALYZE"),
        QStringLiteral("VACUUM"),  QStringLiteral("BEGIN"),   QStringLiteral("START"),
        QStringLiteral("DECLARE"), QStringLiteral("FETCH"),   QStringLiteral("CLOSE"),
        QStringLiteral("DEALLOCATE"), QStringLiteral("DISCARD"), QStringLiteral("RESET")};
    return reads.contains(firstWord(sql)) && !changesData(sql);
}

} // namespace

Rows Connection::exec(const QString &sql, const QVariantList &params)
{
    if (backend() == Backend::Postgres && !m_inTransaction && m_readDepth == 0
        && m_saveMarks && changesData(sql)) {
        // A write: in a marked transaction of its own; it returns no rows.
        writeOutsideTransaction(sql, params);
        return Rows(QSqlQuery(m_db), *this);
    }
    return retryIfLost([&] { return execOnce(sql, params); }, harmlessToRepeat(sql));
}

Rows Connection::execOnce(const QString &sql, const QVariantList &params)
{
    dropRowsReadAhead();
    flushDeferred();
    QSqlQuery q(m_db);
    if (params.isEmpty()) {
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw failure(q.lastError(), sql);
        return Rows(std::move(q), *this);
    }
    prepareAndBind(q, sql, params);
    if (!q.exec())
        throw failure(q.lastError(), sql);
    return Rows(std::move(q), *this);
}

QSqlQuery &Connection::runKept(const QString &sql, const QVariantList &params)
{
    return retryIfLost([&]() -> QSqlQuery & { return runKeptOnce(sql, params); },
                       harmlessToRepeat(sql));
}

QSqlQuery &Connection::runKeptOnce(const QString &sql, const QVariantList &params)
{
    dropRowsReadAhead();
    flushDeferred();
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        if (m_kept.size() >= MaxKeptStatements)
            m_kept.clear();
        auto q = std::make_unique<QSqlQuery>(m_db);
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            throw failure(q->lastError(), sql);
        it = m_kept.emplace(sql, std::move(q)).first;
    }
    QSqlQuery &q = *it->second;
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, m_dialect->toDb(params.at(i)));
    // A failed run leaves the statement prepared: the next call binds and runs it again.
    if (!q.exec())
        throw failure(q.lastError(), sql);
    return q;
}

bool Rows::next()
{
    if (m_query.next())
        return true;
    const QSqlError error = m_query.lastError();
    if (error.isValid())
        throw m_conn->failure(error, m_query.lastQuery());
    return false;
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    if (backend() == Backend::Sqlite) {
        KeptRows run = sqliteRows(sql, params);
        while (run.next()) {
        }
        return sqlite3_changes(sqliteDb());
    }
    if (!m_inTransaction && m_readDepth == 0 && m_saveMarks && changesData(sql))
        return writeOutsideTransaction(sql, params);
    if (params.isEmpty())
        return exec(sql).numRowsAffected();
    QSqlQuery &q = runKept(sql, params);
    const int changed = q.numRowsAffected();
    q.finish();
    return changed;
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
        // The same write again after its COMMIT was cut: its mark says first whether the
        // earlier one is stored.
        switch (markOutcome(m_unsettledWrite->mark)) {
        case CommitOutcome::Committed: {
            const int changed = m_unsettledWrite->changed;
            m_unsettledWrite.reset();
            return changed;
        }
        case CommitOutcome::RolledBack:
            m_unsettledWrite.reset();
            break;
        case CommitOutcome::Unknown:
            throw CommitUnresolvedError(m_unsettledWrite->mark, DbError(LostWriteMessage, sql),
                                        LostWriteMessage);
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

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    const QVariantList row = firstRow(sql, params);
    return row.isEmpty() ? QVariant() : row.at(0);
}

QVariantList Connection::firstRow(const QString &sql, const QVariantList &params)
{
    if (!m_readAhead.empty()) {
        std::vector<QVariantList> rows;
        if (takeReadAhead(sql, params, &rows))
            return rows.empty() ? QVariantList() : rows.front();
    }
    if (backend() == Backend::Sqlite) {
        // The statement is reset when `rows` goes, so that it holds no read snapshot.
        KeptRows rows = sqliteRows(sql, params);
        QVariantList row;
        if (rows.next()) {
            const int n = rows.columnCount();
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row << rows.value(i);
        }
        return row;
    }
    if (params.isEmpty())
        return takeFirstRow(exec(sql));
    return takeFirstRow(KeptRows(runKept(sql, params), *this));
}

void Connection::executeScript(const QStringList &statements)
{
    for (const QString &s : statements)
        exec(s);
}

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
        reopenIfLost();
    }
    m_transactionFailed = false;
    m_markToken.clear();
    m_markNote.clear();
    if (backend() == Backend::Postgres && m_saveMarks) {
        // The mark this transaction commits with, by which a COMMIT cut off with the
        // connection is settled.
        const quint64 high = QRandomGenerator::system()->generate64();
        const quint64 low = QRandomGenerator::system()->generate64();
        m_markToken = QStringLiteral("%1%2")
                          .arg(high, 16, 16, QLatin1Char('0'))
                          .arg(low, 16, 16, QLatin1Char('0'));
    }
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

void Connection::committedWithMark()
{
    if (m_markToken.isEmpty())
        return;
    m_markToken.clear();
    m_markNote.clear();
    m_settledMarks.clear();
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
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("ROLLBACK"))) {
        const DbError error = failure(q.lastError(), QStringLiteral("ROLLBACK"));
        // A lost session's transaction is undone with it: nothing is left to roll back.
        if (!m_lost)
            throw error;
    }
}

bool Connection::identifySession(const QSqlDatabase &db, QSqlError *error)
{
    // A tag of the workstation's own names the session among the server's: a process id alone
    // may be another session's after the server restarted.
    const QString tag = QStringLiteral("jxc-%1").arg(
        QString::number(QRandomGenerator::system()->generate64(), 16));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT pg_backend_pid(), set_config('application_name', ?, "
                                  "false), (SELECT count(*) FROM pg_catalog.pg_tables WHERE "
                                  "schemaname = current_schema() AND tablename = ?)"))) {
        *error = q.lastError();
        return false;
    }
    q.addBindValue(tag);
    q.addBindValue(QStringLiteral("jxc_save_mark"));
    if (!q.exec() || !q.next()) {
        *error = q.lastError();
        return false;
    }
    m_sessionPid = q.value(0).toInt();
    m_sessionTag = tag;
    m_saveMarks = q.value(2).toInt() > 0;
    return true;
}

void Connection::endLostSession(const QSqlDatabase &db, int pid, const QString &tag)
{
    if (pid <= 0 || tag.isEmpty())
        return;
    QSqlQuery q(db);
    if (q.prepare(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM "
                                 "pg_stat_activity WHERE pid = ? AND application_name = ?"))) {
        q.addBindValue(pid);
        q.addBindValue(tag);
        // Not allowed, or gone meanwhile: it ends when the server notices.
        q.exec();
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
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT")))
        q.exec(QStringLiteral("ROLLBACK"));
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

bool Connection::tableExists(const QString &table)
{
    db::Rows q = exec(m_dialect->tableListSql());
    while (q.next()) {
        if (q.value(0).toString().compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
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
