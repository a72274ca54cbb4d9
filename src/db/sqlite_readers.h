#pragma once

#include <QString>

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
class SqliteReaders
{
public:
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

    // Reads the change count as the mark of a snapshot that is about to begin; when it
    // cannot be read there is no mark, and no helper reads for that snapshot.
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

    QString m_path;
    sqlite3 *m_watcher = nullptr;
    sqlite3_stmt *m_count = nullptr;
    std::optional<long long> m_mark;
    std::mutex m_mutex;
    std::vector<Reader> m_idle;
};

} // namespace db
