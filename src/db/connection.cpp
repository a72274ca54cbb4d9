#include "db/connection.h"

#include "db/answer_wait.h"
#include "db/connection_driver.h"
#include "db/db_error.h"
#include "db/sqlite_statements.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

#include <sqlite3.h>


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
    refuseWhileAnswerWait();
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
    refuseWhileAnswerWait();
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

void Connection::deferCopy(const QString &copy, std::string rows)
{
    refuseWhileAnswerWait();
    if (!takesCopy())
        throw DbError(QStringLiteral("只有服务器上的事务中才能成批写入。"), copy);
    gatherWrites();
    dropRowsReadAhead();
    m_deferred.push_back({copy, {}, false, std::make_shared<const std::string>(std::move(rows))});
}

void Connection::noteServerFailure(const DbError &e)
{
    if (e.isConnectionLost())
        m_lost = true;
    if (m_inTransaction)
        m_transactionFailed = true;
}

template<typename Step>
auto Connection::notingServerFailure(Step &&step) -> decltype(step())
{
    try {
        return step();
    } catch (const DbError &e) {
        noteServerFailure(e);
        throw;
    }
}

void Connection::replanKeptStatements()
{
    if (m_pipeline)
        notingServerFailure([this] { m_pipeline->dropPrepared(); });
}

quint64 Connection::openCopyWhileFree(const QString &copy)
{
    if (!takesCopy() || m_transactionFailed || !m_deferred.empty() || m_pipeline->copyBusy())
        return 0;
    dropRowsReadAhead();
    return notingServerFailure([&] { return m_pipeline->openCopy(copy); });
}

bool Connection::feedOpenedCopy(quint64 opened, std::string &rows, bool wait)
{
    if (!m_pipeline || m_transactionFailed || !m_deferred.empty())
        return false;
    return notingServerFailure([&] { return m_pipeline->feedOpenedCopy(opened, rows, wait); });
}

bool Connection::copyOpen(quint64 opened) const
{
    return m_pipeline && m_pipeline->copyOpen(opened);
}

void Connection::finishCopy()
{
    refuseWhileAnswerWait();
    if (m_pipeline && m_pipeline->copyInFlight())
        notingServerFailure([this] { m_pipeline->finishCopy(); });
}

std::vector<std::vector<QVariantList>> Connection::runPipeline(
    const std::vector<PipelinedStatement> &statements, std::vector<QByteArray> *commandTags,
    const std::function<void()> &afterSend)
{
    refuseWhileAnswerWait();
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
    finishCopy();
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
    refuseWhileAnswerWait();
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
    if (m_inTransaction || m_readDepth > 0)
        sendOnDriver(QStringLiteral("ROLLBACK"));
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

// The first word of `sql`.
QStringView firstWord(const QString &sql)
{
    qsizetype begin = 0;
    while (begin < sql.size() && (sql.at(begin).isSpace() || sql.at(begin) == QLatin1Char('(')))
        ++begin;
    qsizetype end = begin;
    while (end < sql.size() && sql.at(end).isLetter())
        ++end;
    return QStringView(sql).mid(begin, end - begin);
}

bool isOneOf(QStringView word, std::initializer_list<QLatin1String> words)
{
    for (const QLatin1String &w : words) {
        if (word.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool Connection::changesData(const QString &sql)
{
    const QStringView word = firstWord(sql);
    if (isOneOf(word, {QLatin1String("INSERT"), QLatin1String("UPDATE"), QLatin1String("DELETE"),
                       QLatin1String("MERGE"), QLatin1String("TRUNCATE")}))
        return true;
    if (word.compare(QLatin1String("WITH"), Qt::CaseInsensitive) != 0)
        return false;
    // A common table expression may write.
    static const QRegularExpression writing(QStringLiteral("\\b(INSERT|UPDATE|DELETE|MERGE)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return writing.match(sql).hasMatch();
}

bool Connection::harmlessToRepeat(const QString &sql)
{
    // BEGIN and the cursor's statements belong to a read snapshot, begun anew on the new
    // session; ANALYZE and VACUUM only tidy.
    return isOneOf(firstWord(sql),
                   {QLatin1String("SELECT"), QLatin1String("SHOW"), QLatin1String("SET"),
                    QLatin1String("VALUES"), QLatin1String("EXPLAIN"), QLatin1String("TABLE"),
                    QLatin1String("WITH"), QLatin1String("PRAGMA"), QLatin1String("ANALYZE"),
                    QLatin1String("VACUUM"), QLatin1String("BEGIN"), QLatin1String("START"),
                    QLatin1String("DECLARE"), QLatin1String("FETCH"), QLatin1String("CLOSE"),
                    QLatin1String("DEALLOCATE"), QLatin1String("DISCARD"), QLatin1String("RESET")})
           && !changesData(sql);
}

Rows Connection::exec(const QString &sql, const QVariantList &params)
{
    if (backend() == Backend::Postgres && !m_inTransaction && m_readDepth == 0
        && m_saveMarks && changesData(sql)) {
        // A write: in a marked transaction of its own; it returns no rows.
        writeOutsideTransaction(sql, params);
        return Rows(QSqlQuery(m_db), *this);
    }
    return retryIfLost([&] { return execOnce(sql, params); }, &sql);
}

Rows Connection::execOnce(const QString &sql, const QVariantList &params)
{
    dropRowsReadAhead();
    flushDeferred();
    QSqlQuery q(m_db);
    if (params.isEmpty()) {
        q.setForwardOnly(true);
        const AnswerDeadline deadline(boundedSocket());
        if (!q.exec(sql))
            throw failure(q.lastError(), sql);
        return Rows(std::move(q), *this);
    }
    prepareAndBind(q, sql, params);
    const AnswerDeadline deadline(boundedSocket());
    if (!q.exec())
        throw failure(q.lastError(), sql);
    return Rows(std::move(q), *this);
}

QSqlQuery &Connection::runKept(const QString &sql, const QVariantList &params)
{
    return retryIfLost([&]() -> QSqlQuery & { return runKeptOnce(sql, params); }, &sql);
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
    const AnswerDeadline deadline(boundedSocket());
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

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    const QVariantList row = firstRow(sql, params);
    return row.isEmpty() ? QVariant() : row.at(0);
}

QVariantList Connection::firstRow(const QString &sql, const QVariantList &params)
{
    refuseWhileAnswerWait();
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

QSqlError Connection::sendOnDriver(const QString &sql)
{
    // The end of the transaction: a COPY still unanswered only needs its answer read.
    try {
        finishCopy();
    } catch (const DbError &) {
    }
    // Not while a connection of this thread is at work elsewhere (a wait telling its notice).
    if (answerWaitTelling())
        return QSqlError(QString(), QStringLiteral("connection at work"),
                         QSqlError::ConnectionError);
    QSqlQuery q(m_db);
    const AnswerDeadline deadline(boundedSocket());
    return q.exec(sql) ? QSqlError() : q.lastError();
}

int Connection::boundedSocket() const
{
    return answersBounded() ? serverSocket(m_db) : -1;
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

bool Connection::tableExists(const QString &table)
{
    db::Rows q = exec(m_dialect->tableListSql());
    while (q.next()) {
        if (q.value(0).toString().compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace db
