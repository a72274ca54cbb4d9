#pragma once

#include "db/sqlite_log_bound.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SqliteStatements;

// The read-only connections to an SQLite file that a large read runs on beside the caller's
// own connection, each in a thread of its own (db::ConcurrentReads::readInParts), and the
// watcher that tells whether they read the same state of the file as the caller's snapshot.
//
// The SQLite library here cannot hand a read snapshot from one connection to another: a
// helper begins a read transaction of its own, which sees the file's latest state. The
// watcher, a connection of its own that is never inside a transaction, reads the file's
// change count (PRAGMA data_version, which moves with every commit of any other
// connection): once when the caller's snapshot begins, before its first read, and again
// once every helper has begun its read. The same count both times means that nothing was
// committed in between, so that every helper reads exactly the caller's state; another
// count, and the helpers' reads are not used.
//
// Reads that follow each other closely beside writers leave the file's log (<file>-wal) no
// moment without a read transaction that still needs part of it, so that no checkpoint
// copies all of it back and no writer starts it over: it would grow for as long as the reads
// go on. When it has grown past LongLogBytes, the next snapshot first checkpoints it whole
// and truncates it, through a connection of its own that waits up to LogWaitMs for the
// writers and for the readers of an earlier state; when they do not let go in that time the
// log is left as it is, for a snapshot to try again once it has grown by a quarter more.
class SqliteReaders
{
public:
    // The log's size from which a snapshot starts it over first, and how long it waits.
    // (as after a commit: SqliteLogBound).
    static constexpr qint64 LongLogBytes = SqliteLogBound::LongLogBytes;
    static constexpr int LogWaitMs = SqliteLogBound::LogWaitMs;

    struct Reader
    {
        sqlite3 *db = nullptr;
        std::shared_ptr<SqliteStatements> statements;
    };

    // The readers of the file `path`; none for a database in memory, a file not in WAL mode
    // (its readers and writers lock each other out instead) and a file the watcher cannot
    // open.
    static std::shared_ptr<SqliteReaders> forFile(const QString &path);
    ~SqliteReaders();
    SqliteReaders(const SqliteReaders &) = delete;
    SqliteReaders &operator=(const SqliteReaders &) = delete;

    // Reads the change count as the mark of a snapshot that is about to begin, the log
    // started over first when it has grown long; when the count cannot be read there is no
    // mark, and no helper reads for that snapshot. Called outside any read of the caller's.
    void markSnapshot() noexcept;
    void clearMark() noexcept { m_mark.reset(); }
    bool marked() const { return m_mark.has_value(); }
    // Whether nothing was committed to the file since the mark (false without one).
    bool unchangedSinceMark() noexcept;

    // An idle reader, opened when none is; none when the file cannot be opened. Safe from
    // any thread.
    std::optional<Reader> take();
    // `r` is idle again (its read transaction ended), for the next read.
    void giveBack(Reader r);
    // `r` is closed: its read transaction could not be ended.
    static void close(Reader &r) noexcept;

private:
    SqliteReaders(const QString &path, sqlite3 *watcher, sqlite3_stmt *count);
    // The change count now; none when it cannot be read.
    std::optional<long long> changeCount() noexcept;
    // Checkpoints the whole log and truncates it when it is longer than LongLogBytes.
    void shortenLongLog() noexcept;

    QString m_path;
    sqlite3 *m_watcher = nullptr;
    sqlite3_stmt *m_count = nullptr;
    // The writable connection that checkpoints, opened the first time the log is long.
    sqlite3 *m_keeper = nullptr;
    bool m_keeperOpened = false;
    qint64 m_tryFrom = LongLogBytes;  // the log's size past which the next try comes
    std::optional<long long> m_mark;
    std::mutex m_mutex;
    std::vector<Reader> m_idle;
};

} // namespace db
