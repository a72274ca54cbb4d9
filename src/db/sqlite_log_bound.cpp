#include "db/sqlite_log_bound.h"

#include <QFileInfo>
#include <QHash>
#include <QString>

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace db {

namespace {

// As SQLite's automatic checkpoint, which a hook of its own replaces.
constexpr int AutoCheckpointPages = 1000;

// The log's size past which the next try comes, per file: one for every connection of this
// process to it, so that a reader that holds on does not cost each of them the wait.
std::mutex triesMutex;
QHash<QString, qint64> &tryFrom()
{
    static QHash<QString, qint64> sizes;
    return sizes;
}

int afterCommit(void *busyTimeoutMs, sqlite3 *handle, const char *schema, int pages)
{
    if (pages < AutoCheckpointPages)
        return SQLITE_OK;
    sqlite3_wal_checkpoint_v2(handle, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    const QString log = QString::fromUtf8(sqlite3_db_filename(handle, schema))
                        + QLatin1String("-wal");
    const qint64 size = QFileInfo(log).size();
    {
        const std::lock_guard<std::mutex> lock(triesMutex);
        if (size <= tryFrom().value(log, SqliteLogBound::LongLogBytes))
            return SQLITE_OK;
    }
    sqlite3_busy_handler(handle, SqliteLogBound::checkpointWait, nullptr);
    // Busy when the writers or the readers did not let go in time.
    const bool done = sqlite3_wal_checkpoint_v2(handle, schema, SQLITE_CHECKPOINT_TRUNCATE,
                                                nullptr, nullptr)
                      == SQLITE_OK;
    setSqliteBusyWait(handle, int(reinterpret_cast<std::intptr_t>(busyTimeoutMs)));
    const std::lock_guard<std::mutex> lock(triesMutex);
    if (done)
        tryFrom().remove(log);
    else
        tryFrom().insert(log, size + SqliteLogBound::LongLogBytes / 4);
    return SQLITE_OK;
}

} // namespace

void SqliteLogBound::install(sqlite3 *handle, int busyTimeoutMs)
{
    sqlite3_wal_hook(handle, afterCommit,
                     reinterpret_cast<void *>(std::intptr_t(busyTimeoutMs)));
}

int SqliteLogBound::checkpointWait(void *, int tries)
{
    using Clock = std::chrono::steady_clock;
    static thread_local Clock::time_point since;
    const Clock::time_point now = Clock::now();
    if (tries == 0)
        since = now;
    if (now - since >= std::chrono::milliseconds(LogWaitMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

} // namespace db
