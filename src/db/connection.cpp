#include "db/connection.h"

#include "db/db_error.h"
#include "db/decimal_rounding.h"
#include "db/sqlite_functions.h"
#include "db/sqlite_statements.h"

#include <QAtomicInt>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace db {

namespace {

// jxc_round(x, decimals): Dialect::round on SQLite, rounding as the program does.
void sqlRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int decimals = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    sqlite3_result_double(ctx, roundDecimal(sqlite3_value_double(argv[0]), decimals));
}

// The SQLite handle under a Qt connection, or null.
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

void registerOnDriverHandle(const QSqlDatabase &db)
{
    if (sqlite3 *h = sqliteHandle(db))
        registerSqliteFunctions(h);
}

// SQLite's own busy wait sleeps the longer the longer a connection has waited (up to
// 100 ms a try), so a save that has waited a while keeps losing the write lock to saves
// that have just begun, whose first tries come after a millisecond or two: beside a long
// import some of eight workstations' saves waited seconds. Here every waiting connection
// tries again each millisecond, however long it has waited, until the busy time-out
// (`timeoutMs`, carried as the handler's argument) has passed.
int busyWait(void *timeoutMs, int tries)
{
    using Clock = std::chrono::steady_clock;
    // A thread waits for one lock at a time.
    static thread_local Clock::time_point since;
    const Clock::time_point now = Clock::now();
    if (tries == 0)
        since = now;
    if (now - since >= std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(timeoutMs)))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void setBusyWait(const QSqlDatabase &db, int timeoutMs)
{
    if (sqlite3 *h = sqliteHandle(db))
        sqlite3_busy_handler(h, busyWait, reinterpret_cast<void *>(std::intptr_t(timeoutMs)));
}

QString uniqueConnectionName()
{
    // The sync library carries its own copy of this layer, and so its own counter: a name
    // that the other copy holds already is skipped, so that neither closes the other's.
    static QAtomicInt counter;
    QString name;
    do {
        name = QStringLiteral("jxc_conn_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    } while (QSqlDatabase::contains(name));
    return name;
}

// Statements kept per connection before the whole set is dropped and prepared again: far
// more than the program's distinct statements, a bound for texts built from data.
constexpr std::size_t MaxKeptStatements = 500;
// SQLite's kept statements, the least recently used let go beyond these: the statements of
// a save and of a document's opening many times over, few enough to look up in a row.
constexpr std::size_t MaxKeptSqliteStatements = 128;

QString errorText(const QSqlError &e)
{
    QString text = e.databaseText();
    if (!e.driverText().isEmpty() && !text.contains(e.driverText()))
        text = text.isEmpty() ? e.driverText() : text + QStringLiteral(" (") + e.driverText() + QLatin1Char(')');
    return text;
}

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

// Whether Qt's drivers bind `v` as NULL: a null value, and a null text or bytes or an
// invalid date or time inside a value.
bool boundAsNull(const QVariant &v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate:
        return !static_cast<const QDate *>(v.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(v.constData())->isValid();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(v.constData())->isValid();
    default:
        return false;
    }
}

// SQLITE_BUSY and SQLITE_LOCKED with their extended codes: another connection held the
// database longer than the busy time-out.
bool isSqliteBusy(const QString &code)
{
    bool ok = false;
    const int primary = code.toInt(&ok) & 0xff;
    return ok && (primary == 5 || primary == 6);
}

} // namespace

sqlite3 *openSqliteFile(const QString &path, int flags)
{
    sqlite3 *handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &handle, flags, nullptr) != SQLITE_OK) {
        const QString why =
            handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("out of memory");
        sqlite3_close(handle);
        throw DbError(QStringLiteral("cannot open %1: %2").arg(path, why));
    }
    return handle;
}

void registerSqliteFunctions(sqlite3 *handle)
{
    if (sqlite3_create_function_v2(handle, "jxc_round", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, sqlRound, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw DbError(QStringLiteral("cannot register jxc_round: %1")
                          .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
}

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
            throw DbError(QStringLiteral("the result has no column %1").arg(name));
        numbers << found;
    }
    return numbers;
}

QVector<int> columnNumbers(const Rows &rows, const QStringList &names)
{
    return columnNumbers(rows.m_query, names);
}

QString dataBusyMessage()
{
    return QStringLiteral("数据正忙，请稍后再试。");
}

QString connectionRefusalMessage(const QString &serverText)
{
    // The server's refusals for want of a connection (SQLSTATE 53300), which a connection
    // refused does not carry: every slot taken, the rest reserved, or the login role's or
    // the database's own limit reached.
    static const char *const full[] = {
        "remaining connection slots are reserved",
        "too many clients already",
        "too many connections for role",
        "too many connections for database",
    };
    for (const char *text : full) {
        if (serverText.contains(QLatin1String(text), Qt::CaseInsensitive)) {
            return QStringLiteral(
                "数据库服务器的连接已经用完，现在不能登录。请稍后再试；经常出现时，请服务器"
                "管理员调大服务器的 max_connections：每台工作站一个，加上保留的连接，再加三个"
                "（每台工作站四个时，各工作站都能分段同时读取统计）。");
        }
    }
    return serverText;
}

DbError Connection::failure(const QSqlError &error, const QString &sql)
{
    if (m_inTransaction)
        m_transactionFailed = true;
    const QString code = error.nativeErrorCode();
    if (backend() == Backend::Sqlite && isSqliteBusy(code))
        return DbError(dataBusyMessage(), sql, code);
    return DbError(errorText(error), sql, code);
}

bool createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        return ::close(fd) == 0;
    return errno == EEXIST;
}

std::unique_ptr<Connection> Connection::openSqlite(const QString &path, int busyTimeoutMs,
                                                   OpenMode mode)
{
    if (mode == ReadWrite && path != QLatin1String(":memory:") && !path.isEmpty()
        && !createPrivateFile(path))
        throw DbError(QStringLiteral("cannot create %1").arg(path));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), uniqueConnectionName());
    db.setDatabaseName(path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (mode == ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        const QString msg = errorText(db.lastError());
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("cannot open %1: %2").arg(path, msg));
    }
    setBusyWait(db, busyTimeoutMs);
    auto conn = std::make_unique<Connection>(db, makeDialect(Backend::Sqlite));
    // Ledgers and statistics read a year of lines at a time: through the default 2 MB page
    // cache a large set is read again from the file by pread on every statement. A memory
    // map lets the reads share the system's file cache without a copy, and a 64 MB cache
    // keeps the indexes of the busiest tables in memory between statements.
    conn->scalar(QStringLiteral("PRAGMA mmap_size=%1").arg(SqliteMapBytes));
    conn->execute(QStringLiteral("PRAGMA cache_size=%1").arg(SqliteCacheKib));
    if (mode == ReadOnly)
        return conn;
    // WAL lets readers and one writer work side by side; FULL sync keeps every
    // committed save on disk even through a power cut.
    conn->scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
    conn->execute(QStringLiteral("PRAGMA synchronous=FULL"));
    return conn;
}

QString serverSessionSql()
{
    // Statistics group a year of lines by goods, partner or month; at the server's default
    // sort memory (4 MB) that grouping spills to disk and takes twice as long. 32 MB per
    // sort is still small beside the server's memory at a shop's few workstations.
    return QStringLiteral("SELECT set_config('client_min_messages', 'warning', false), "
                          "set_config('work_mem', '32MB', false), "
                          // The streamed reads fetch from a cursor in batches but read it
                          // whole: planned as a plain statement.
                          "set_config('cursor_tuple_fraction', '1', false), "
                          // A statement whose estimate passes the server's threshold is
                          // compiled to machine code first: 0.8 s of compiling measured for a
                          // grouped read of 0.12 s, paid again by every statement and every
                          // parallel worker. The reads here are short; a server without the
                          // setting (before version 11) is left alone.
                          "CASE WHEN current_setting('jit', true) IS NOT NULL "
                          "THEN set_config('jit', 'off', false) END");
}

QList<QPair<QString, QString>> serverConnectOptions(const ServerParams &server)
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"),
                                   QStringLiteral("prefer"), QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    const QString mode = server.sslMode.trimmed().isEmpty() ? QStringLiteral("prefer")
                                                            : server.sslMode.trimmed().toLower();
    // An unknown mode must not quietly become a weaker one.
    if (!modes.contains(mode))
        throw DbError(QStringLiteral("unknown TLS mode \"%1\"").arg(server.sslMode));
    QList<QPair<QString, QString>> options{{QStringLiteral("connect_timeout"), QStringLiteral("10")},
                                           {QStringLiteral("sslmode"), mode}};
    const QString rootCert = server.sslRootCert.trimmed();
    if (!rootCert.isEmpty()) {
        for (const QChar c : rootCert) {
            if (c.isSpace() || c == QLatin1Char(';') || c == QLatin1Char('\'')
                || c == QLatin1Char('\\'))
                throw DbError(QStringLiteral("the root certificate path \"%1\" cannot be used")
                                  .arg(rootCert));
        }
        options.append({QStringLiteral("sslrootcert"), rootCert});
    }
    return options;
}

QList<QPair<QString, QString>> connectOptionsOf(const QSqlDatabase &db)
{
    QList<QPair<QString, QString>> options;
    for (const QString &item : db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            options.append({item.left(eq).trimmed(), item.mid(eq + 1).trimmed()});
    }
    return options;
}

std::unique_ptr<Connection> Connection::openPostgres(const ServerParams &server,
                                                     const QString &database)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), uniqueConnectionName());
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setDatabaseName(database);
    QStringList options;
    for (const auto &option : serverConnectOptions(server))
        options << option.first + QLatin1Char('=') + option.second;
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        const QString msg = errorText(db.lastError());
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        const QString refusal = connectionRefusalMessage(msg);
        if (refusal != msg)
            throw DbError(refusal, {}, QStringLiteral("53300"));
        throw DbError(QStringLiteral("cannot connect to %1 on %2: %3").arg(database, server.host, msg));
    }
    auto conn = std::make_unique<Connection>(db, makeDialect(Backend::Postgres));
    conn->firstRow(serverSessionSql());
    return conn;
}

Connection::Connection(const QSqlDatabase &database, std::unique_ptr<Dialect> dialect)
    : m_db(database)
    , m_dialect(std::move(dialect))
{
    if (m_dialect->backend() == Backend::Sqlite)
        registerOnDriverHandle(m_db);
    if (m_dialect->backend() == Backend::Postgres && ServerPipeline::available(m_db))
        m_pipeline = std::make_unique<ServerPipeline>(m_db);
}

// Drops the rows read ahead (inside members only); the reads still to be sent stay.
#define dropRowsReadAhead() (m_readAhead.clear(), m_readAheadNext = 0)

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
    const std::vector<PipelinedStatement> &statements, std::vector<QByteArray> *commandTags)
{
    try {
        return m_pipeline->run(statements, commandTags);
    } catch (const DbError &) {
        if (m_inTransaction)
            m_transactionFailed = true;
        throw;
    }
}

void Connection::flushDeferred()
{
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
        throw DbError(QStringLiteral("runTogether outside a transaction"));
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
    m_kept.clear();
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

Rows Connection::exec(const QString &sql, const QVariantList &params)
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

KeptRows Connection::rows(const QString &sql, const QVariantList &params)
{
    if (backend() == Backend::Sqlite)
        return sqliteRows(sql, params);
    return KeptRows(runKept(sql, params), *this);
}

DbError Connection::sqliteFailure(int rc, const QByteArray &sql)
{
    if (m_inTransaction)
        m_transactionFailed = true;
    const QString code = QString::number(rc);
    if (isSqliteBusy(code))
        return DbError(dataBusyMessage(), QString::fromUtf8(sql), code);
    return DbError(QString::fromUtf8(sqlite3_errmsg(sqliteHandle(m_db))), QString::fromUtf8(sql),
                   code);
}

KeptRows Connection::sqliteRows(const QString &sql, const QVariantList &params)
{
    // The values first, which may refuse one, before a statement is taken.
    QVariantList values;
    values.reserve(params.size());
    for (const QVariant &p : params)
        values << m_dialect->toDb(p);
    dropRowsReadAhead();
    flushDeferred();
    sqlite3 *db = sqliteHandle(m_db);
    QByteArray text = sql.toUtf8();
    if (!m_sqliteKept)
        m_sqliteKept = std::make_shared<SqliteStatements>(MaxKeptSqliteStatements);
    sqlite3_stmt *st = m_sqliteKept->take(text);
    if (!st) {
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()),
                                          SQLITE_PREPARE_PERSISTENT, &st, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            throw sqliteFailure(rc, text);
        }
        // As Qt's driver: one statement at a time.
        if (!QByteArray(tail).trimmed().isEmpty()) {
            sqlite3_finalize(st);
            throw DbError(QStringLiteral("Unable to execute multiple statements at a time"), sql);
        }
    }
    KeptRows rows(st, std::move(text), m_sqliteKept, *this);
    if (sqlite3_bind_parameter_count(st) != values.size())
        throw DbError(QStringLiteral("Parameter count mismatch"), sql);
    // Bound as Qt's driver binds them.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        int rc;
        if (boundAsNull(v)) {
            rc = sqlite3_bind_null(st, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob64(st, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            default: {
                const QByteArray utf8 = v.toString().toUtf8();
                rc = sqlite3_bind_text64(st, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK)
            throw sqliteFailure(rc, sql.toUtf8());
    }
    return rows;
}

KeptRows::~KeptRows()
{
    if (m_query)
        m_query->finish();
    if (m_statement)
        m_kept->giveBack(std::move(m_sql), m_statement);
}

int KeptRows::columnCount() const
{
    return m_statement ? sqlite3_column_count(m_statement) : m_query->record().count();
}

bool KeptRows::next()
{
    if (m_statement) {
        // A statement stepped past its end would start over.
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        if (rc != SQLITE_DONE)
            throw m_conn->sqliteFailure(rc, m_sql);
        return false;
    }
    if (m_query->next())
        return true;
    const QSqlError error = m_query->lastError();
    if (error.isValid())
        throw m_conn->failure(error, m_query->lastQuery());
    return false;
}

QVariant KeptRows::value(int column) const
{
    if (!m_statement)
        return m_query->value(column);
    if (column < 0 || column >= sqlite3_column_count(m_statement))
        return {};
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
                          sqlite3_column_bytes(m_statement, column));
    default:
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
            sqlite3_column_bytes(m_statement, column));
    }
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
        return sqlite3_changes(sqliteHandle(m_db));
    }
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
        throw DbError(QStringLiteral("transaction already open"));
    if (m_readDepth > 0)
        throw DbError(QStringLiteral("a write inside a read snapshot"));
    m_transactionFailed = false;
    if (m_pipeline) {
        // Sent with the transaction's first statement.
        flushDeferred();
        m_deferred.push_back({m_dialect->beginWriteSql(), {}, false});
        m_beginDeferred = true;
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
        throw DbError(QStringLiteral("no transaction to commit"));
    if (m_transactionFailed) {
        rollback();
        throw DbError(QStringLiteral("保存没有完成：其中一步出错，全部改动已撤销。"),
                      QStringLiteral("COMMIT"));
    }
    if (m_pipeline && m_beginDeferred && m_deferred.size() == 1) {
        // Nothing but the BEGIN waits: nothing to commit.
        m_deferred.clear();
        m_beginDeferred = false;
        m_inTransaction = false;
        return;
    }
    if (m_pipeline && !m_deferred.empty()) {
        // The last writes and the COMMIT in one round trip. A COMMIT that the server turned
        // into a ROLLBACK (a transaction it had aborted) answers "ROLLBACK".
        std::vector<PipelinedStatement> statements = std::move(m_deferred);
        m_deferred.clear();
        statements.push_back({QStringLiteral("COMMIT"), {}, false});
        std::vector<QByteArray> tags;
        try {
            runPipeline(statements, &tags);
        } catch (const DbError &) {
            rollback();
            throw;
        }
        m_inTransaction = false;
        if (tags.back() != "COMMIT")
            throw DbError(QStringLiteral("保存没有完成：其中一步出错，全部改动已撤销。"),
                          QStringLiteral("COMMIT"));
        return;
    }
    if (backend() == Backend::Postgres) {
        // The driver reads the server's answer: a COMMIT that the server turned into a
        // ROLLBACK (a transaction it had aborted) fails here instead of passing silently.
        m_inTransaction = false;
        if (!m_db.commit()) {
            const QSqlError error = m_db.lastError();
            throw DbError(errorText(error), QStringLiteral("COMMIT"), error.nativeErrorCode());
        }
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
    const bool nothingSent = m_beginDeferred;
    m_deferred.clear();
    m_beginDeferred = false;
    if (nothingSent)
        return;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("ROLLBACK")))
        throw DbError(errorText(q.lastError()), QStringLiteral("ROLLBACK"));
}

bool Connection::beginReadSnapshot()
{
    if (m_inTransaction)
        return false;
    if (m_readDepth == 0)
        exec(m_dialect->beginReadSql());
    ++m_readDepth;
    return true;
}

void Connection::endReadSnapshot() noexcept
{
    if (m_readDepth == 0 || --m_readDepth > 0)
        return;
    // Nothing was written: the end only releases the snapshot. A failed statement may have
    // left the server's transaction aborted, which ROLLBACK ends as well.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT")))
        q.exec(QStringLiteral("ROLLBACK"));
}

void Connection::lockTable(const QString &table)
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("lockTable outside a transaction"));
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
        throw DbError(QStringLiteral("transaction already open"));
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
