#include "db/connection.h"

#include "db/connection_driver.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "db/decimal_rounding.h"
#include "db/server_limits.h"
#include "db/sqlite_functions.h"
#include "db/sqlite_log_bound.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlDriver>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace db {

namespace detail {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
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

} // namespace detail

using namespace detail;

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
        setSqliteBusyWait(h, timeoutMs);
}

} // namespace

void setSqliteBusyWait(sqlite3 *handle, int timeoutMs)
{
    sqlite3_busy_handler(handle, busyWait, reinterpret_cast<void *>(std::intptr_t(timeoutMs)));
}

sqlite3 *openSqliteFile(const QString &path, int flags)
{
    sqlite3 *handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString why =
            handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("out of memory");
        sqlite3_close(handle);
        throw databaseFailure(Backend::Sqlite, QStringLiteral("%1: %2").arg(path, why), {},
                              QString::number(rc));
    }
    return handle;
}

void registerSqliteFunctions(sqlite3 *handle)
{
    if (sqlite3_create_function_v2(handle, "jxc_round", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, sqlRound, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw DbError(QStringLiteral("数据库不能加上取舍函数 jxc_round：%1")
                          .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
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
        throw DbError(QStringLiteral("帐套文件“%1”不能建立，请检查文件夹的权限和磁盘空间。")
                          .arg(path));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), uniqueConnectionName());
    db.setDatabaseName(path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (mode == ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw databaseFailure(Backend::Sqlite,
                              QStringLiteral("%1: %2").arg(path, errorText(error)), {},
                              error.nativeErrorCode());
    }
    setBusyWait(db, busyTimeoutMs);
    auto conn = std::make_unique<Connection>(db, makeDialect(Backend::Sqlite));
    // The connection alone holds it: one that fails below is removed with nothing left on it.
    db = QSqlDatabase();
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
    // Saves fold the log back too, not only reads.
    if (sqlite3 *h = sqliteHandle(conn->database()))
        SqliteLogBound::install(h, busyTimeoutMs);
    return conn;
}

namespace {

// What a session may hold (see ServerLimits): a transaction left idle by a frozen
// workstation is ended by the server and rolled back, and the connection of a host that
// vanished is ended within minutes instead of the system's two hours. Keep-alives mean
// nothing on a local socket, where the server reads them as 0; the user time-out needs a
// server of version 12 or later, the idle limit one of 9.6 or later.
QString boundedHoldingSql()
{
    const ServerLimits limits = serverLimits();
    return QStringLiteral(
               "CASE WHEN current_setting('idle_in_transaction_session_timeout', true) "
               "IS NOT NULL THEN set_config('idle_in_transaction_session_timeout', '%1ms', "
               "false) END, "
               "set_config('tcp_keepalives_idle', '%2', false), "
               "set_config('tcp_keepalives_interval', '%3', false), "
               "set_config('tcp_keepalives_count', '%4', false), "
               "CASE WHEN current_setting('tcp_user_timeout', true) IS NOT NULL "
               "THEN set_config('tcp_user_timeout', '%5', false) END")
        .arg(limits.idleInTransactionMs)
        .arg(limits.keepAliveIdleSeconds)
        .arg(limits.keepAliveIntervalSeconds)
        .arg(limits.keepAliveCount)
        .arg(limits.serverUserTimeoutMs);
}

} // namespace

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
                          "THEN set_config('jit', 'off', false) END, ")
        + boundedHoldingSql();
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
        throw DbError(QStringLiteral("加密方式“%1”无效，可用的有：%2。")
                          .arg(server.sslMode, modes.join(QStringLiteral("、"))));
    QList<QPair<QString, QString>> options{
        {QStringLiteral("connect_timeout"), QStringLiteral("10")},
        // A server host that stops answering (switched off, its cable pulled) would leave a
        // workstation waiting for the system's retransmissions, a quarter of an hour: an idle
        // connection is probed after 30 s, every 10 s, three times; a statement sent stays
        // unacknowledged for 30 s at most. A live server's system answers both at once,
        // however long the statement runs.
        {QStringLiteral("keepalives"), QStringLiteral("1")},
        {QStringLiteral("keepalives_idle"), QStringLiteral("30")},
        {QStringLiteral("keepalives_interval"), QStringLiteral("10")},
        {QStringLiteral("keepalives_count"), QStringLiteral("3")},
        {QStringLiteral("tcp_user_timeout"), QStringLiteral("30000")},
        {QStringLiteral("sslmode"), mode}};
    const QString rootCert = server.sslRootCert.trimmed();
    if (!rootCert.isEmpty()) {
        for (const QChar c : rootCert) {
            if (c.isSpace() || c == QLatin1Char(';') || c == QLatin1Char('\'')
                || c == QLatin1Char('\\'))
                throw DbError(QStringLiteral("根证书的路径“%1”不能用：其中不能有空格、分号、"
                                             "引号或反斜杠。")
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
        throw databaseFailure(Backend::Postgres, msg);
    }
    auto conn = std::make_unique<Connection>(db, makeDialect(Backend::Postgres));
    db = QSqlDatabase();
    conn->firstRow(serverSessionSql());
    QSqlError error;
    if (!conn->identifySession(conn->m_db, &error))
        throw databaseFailure(Backend::Postgres, errorText(error));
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

} // namespace db
