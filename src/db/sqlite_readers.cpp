#include "db/sqlite_readers.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/server_copy.h"
#include "db/sqlite_functions.h"
#include "db/sqlite_log_bound.h"
#include "db/sqlite_statements.h"

#include <QFileInfo>

#include <sqlite3.h>


namespace db {

namespace {

// The busy time of a reader: a reader of a file in WAL mode waits only while a connection
// recovers the log.
constexpr int ReaderBusyMs = 10000;

} // namespace

std::shared_ptr<SqliteReaders> SqliteReaders::forFile(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:")
        || path.startsWith(QLatin1String("file:")))
        return {};
    sqlite3 *watcher = nullptr;
    try {
        watcher = openSqliteFile(path, SQLITE_OPEN_READONLY);
    } catch (const DbError &) {
        return {};
    }
    sqlite3_busy_timeout(watcher, ReaderBusyMs);
    sqlite3_stmt *count = nullptr;
    bool usable = false;
    try {
        // The count read first: the first read finds the file's journal mode.
        usable = sqlite3_prepare_v2(watcher, "PRAGMA data_version", -1, &count, nullptr)
                     == SQLITE_OK
                 && nextRow(count);
        sqlite3_reset(count);
        usable = usable
                 && firstText(watcher, QStringLiteral("PRAGMA journal_mode")).toLower()
                        == QLatin1String("wal");
    } catch (const DbError &) {
        usable = false;
    }
    if (!usable) {
        sqlite3_finalize(count);
        sqlite3_close(watcher);
        return {};
    }
    return std::shared_ptr<SqliteReaders>(new SqliteReaders(path, watcher, count));
}

SqliteReaders::SqliteReaders(const QString &path, sqlite3 *watcher, sqlite3_stmt *count)
    : m_path(path), m_watcher(watcher), m_count(count)
{
}

SqliteReaders::~SqliteReaders()
{
    for (Reader &r : m_idle)
        close(r);
    sqlite3_finalize(m_count);
    sqlite3_close(m_watcher);
    sqlite3_close(m_keeper);
}

std::optional<long long> SqliteReaders::changeCount() noexcept
{
    std::optional<long long> n;
    try {
        if (nextRow(m_count))
            n = sqlite3_column_int64(m_count, 0);
    } catch (const DbError &) {
        // No count: the readers are not used.
    }
    // Reset at once: a statement left at its row would hold a read transaction, and the
    // watcher must never be inside one.
    sqlite3_reset(m_count);
    return n;
}

void SqliteReaders::shortenLongLog() noexcept
{
    const qint64 size = QFileInfo(m_path + QLatin1String("-wal")).size();
    if (size <= m_tryFrom)
        return;
    if (!m_keeperOpened) {
        m_keeperOpened = true;
        try {
            m_keeper = openSqliteFile(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        } catch (const DbError &) {
            // A file this process may only read: its log is left to its writers.
            return;
        }
        sqlite3_busy_handler(m_keeper, SqliteLogBound::checkpointWait, nullptr);
        // A first read finds the file's log: before it the connection knows of none, and a
        // checkpoint does nothing.
        if (sqlite3_exec(m_keeper, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr,
                         nullptr)
            != SQLITE_OK) {
            sqlite3_close(m_keeper);
            m_keeper = nullptr;
        }
    }
    if (m_keeper) {
        // Most of the log copied back first beside the writers, who go on saving meanwhile:
        // the checkpoint that truncates it then keeps them waiting only for the rest.
        sqlite3_wal_checkpoint_v2(m_keeper, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
        // Busy when the writers or the readers did not let go in time: a snapshot tries
        // again once the log has grown by another quarter, so that a reader that holds on
        // long does not cost every snapshot the wait.
        const bool done = sqlite3_wal_checkpoint_v2(m_keeper, nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                                    nullptr, nullptr)
                          == SQLITE_OK;
        m_tryFrom = done ? LongLogBytes : size + LongLogBytes / 4;
    }
}

void SqliteReaders::markSnapshot() noexcept
{
    shortenLongLog();
    m_mark = changeCount();
}

bool SqliteReaders::unchangedSinceMark() noexcept
{
    if (!m_mark)
        return false;
    const std::optional<long long> now = changeCount();
    return now && *now == *m_mark;
}

std::optional<SqliteReaders::Reader> SqliteReaders::take()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idle.empty()) {
            Reader r = std::move(m_idle.back());
            m_idle.pop_back();
            return r;
        }
    }
    Reader r;
    try {
        r.db = openSqliteFile(m_path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        registerSqliteFunctions(r.db);
    } catch (const DbError &) {
        sqlite3_close(r.db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(r.db, ReaderBusyMs);
    // Read as the caller's own connection reads: through the file's memory map, with its
    // page cache.
    const QByteArray settings = "PRAGMA mmap_size=" + QByteArray::number(Connection::SqliteMapBytes)
                                + "; PRAGMA cache_size="
                                + QByteArray::number(Connection::SqliteCacheKib);
    if (sqlite3_exec(r.db, settings.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(r.db);
        return std::nullopt;
    }
    r.statements = std::make_shared<SqliteStatements>();
    return r;
}

void SqliteReaders::giveBack(Reader r)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle.push_back(std::move(r));
}

void SqliteReaders::close(Reader &r) noexcept
{
    // The kept statements go first: a database closes only without any.
    r.statements.reset();
    sqlite3_close_v2(r.db);
    r.db = nullptr;
}

} // namespace db
