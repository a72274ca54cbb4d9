#include "db/concurrent_reads.h"

#include "db/connection.h"
#include "db/sqlite_readers.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace db {

namespace {

std::mutex beginHookMutex;
std::function<void()> beginHook;

void runBeginHook()
{
    std::function<void()> act;
    {
        std::lock_guard<std::mutex> lock(beginHookMutex);
        act = beginHook;
    }
    if (act)
        act();
}

// Every statement on the caller's connection, in turn, as part 0.
void readInTurn(Connection &conn, std::vector<ConcurrentReads::Statement> statements,
                const ConcurrentReads::PartVisit &visit, RowStream::Format format)
{
    ConcurrentReads reads(conn, std::move(statements), format);
    for (int i = 0; i < reads.size(); ++i) {
        RowStream rows = reads.rows(i);
        visit(0, i, rows);
    }
}

// A reader's read transaction: begun, and its state taken by a first read, at once.
bool beginRead(sqlite3 *db)
{
    return sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr,
                        nullptr)
           == SQLITE_OK;
}

bool endRead(sqlite3 *db)
{
    if (sqlite3_get_autocommit(db))
        return true;
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK
           || (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK
               && sqlite3_get_autocommit(db));
}

// The readers of one readInParts in their threads; the destructor stops them (a failure
// on the caller's side) and waits for them, so that nothing of the call outlives it.
class ReaderThreads
{
public:
    ReaderThreads(SqliteReaders &readers, std::atomic<bool> &stop)
        : m_readers(readers), m_stop(stop)
    {
    }
    ~ReaderThreads() { stopAndJoin(); }

    // Starts `work(part, reader)` for a reader of its own in a thread of its own: false when
    // no reader could be had.
    template<typename Work>
    bool start(int part, Work work)
    {
        std::optional<SqliteReaders::Reader> r = m_readers.take();
        if (!r)
            return false;
        m_taken.push_back(std::move(*r));
        sqlite3 *db = m_taken.back().db;
        std::shared_ptr<SqliteStatements> kept = m_taken.back().statements;
        m_threads.emplace_back([work, part, db, kept] { work(part, db, kept); });
        return true;
    }

    // Makes every reader stop at once: the statement it reads ends with an error.
    void interrupt()
    {
        for (const SqliteReaders::Reader &r : m_taken)
            sqlite3_interrupt(r.db);
    }

    void stopAndJoin()
    {
        if (m_joined)
            return;
        m_joined = true;
        if (m_stop)
            interrupt();
        for (std::thread &t : m_threads)
            t.join();
        // Idle again when the read transaction ended, else closed.
        for (SqliteReaders::Reader &r : m_taken) {
            if (endRead(r.db))
                m_readers.giveBack(std::move(r));
            else
                SqliteReaders::close(r);
        }
        m_taken.clear();
    }

    int size() const { return int(m_threads.size()); }

private:
    SqliteReaders &m_readers;
    std::atomic<bool> &m_stop;
    std::vector<SqliteReaders::Reader> m_taken;
    std::vector<std::thread> m_threads;
    bool m_joined = false;
};

} // namespace

int ConcurrentReads::parts(Connection &conn)
{
    return conn.backend() == Backend::Sqlite && !conn.inTransaction() && conn.sqliteReaders()
               ? MostAtOnce
               : 1;
}

void ConcurrentReads::whileReadersBegin(std::function<void()> act)
{
    std::lock_guard<std::mutex> lock(beginHookMutex);
    beginHook = std::move(act);
}

std::vector<bool> ConcurrentReads::readInParts(Connection &conn, std::vector<Statement> statements,
                                               const PartVisit &visit, RowStream::Format format)
{
    const int parts = ConcurrentReads::parts(conn);
    std::vector<bool> counts(size_t(parts), false);
    counts[0] = true;
    if (parts < 2 || statements.size() < 2) {
        readInTurn(conn, std::move(statements), visit, format);
        return counts;
    }
    // The caller's snapshot, begun here when none is open, marks the file's state first.
    struct OwnSnapshot
    {
        Connection &conn;
        bool open;
        ~OwnSnapshot()
        {
            if (open)
                conn.endReadSnapshot();
        }
    } own{conn, !conn.inReadSnapshot() && conn.beginReadSnapshot()};
    SqliteReaders &readers = *conn.sqliteReaders();
    if (!readers.marked()) {
        readInTurn(conn, std::move(statements), visit, format);
        return counts;
    }
    // The caller's snapshot takes its state now, if it has read nothing yet, so that the
    // readers can only begin after it.
    conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema"));

    const int n = int(statements.size());
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    // Per statement the part that took it; per part whether it began and whether it failed.
    std::vector<int> takenBy(size_t(n), -1);
    std::vector<char> began(size_t(parts), 0);
    std::vector<char> failed(size_t(parts), 0);
    std::mutex beginMutex;
    std::condition_variable begun;
    int answered = 0;
    const Dialect &dialect = conn.dialect();

    const auto work = [&](int part, sqlite3 *db, std::shared_ptr<SqliteStatements> kept) {
        const bool ok = beginRead(db);
        {
            std::lock_guard<std::mutex> lock(beginMutex);
            began[size_t(part)] = ok ? 1 : 0;
            ++answered;
        }
        begun.notify_all();
        if (!ok)
            return;
        try {
            while (!stop) {
                const int i = next++;
                if (i >= n)
                    break;
                takenBy[size_t(i)] = part;
                RowStream rows = RowStream::onSqlite(db, kept, dialect, statements[size_t(i)].sql,
                                                     statements[size_t(i)].params);
                visit(part, i, rows);
            }
        } catch (...) {
            // Its statements are read again on the caller's connection, where a failure
            // that is the statement's own fails again.
            failed[size_t(part)] = 1;
        }
        // Done reading: its hold on the file's log ends now, not when the slowest part ends.
        endRead(db);
    };

    ReaderThreads threads(readers, stop);
    for (int part = 1; part < parts && part < n; ++part) {
        if (!threads.start(part, work))
            break;
    }
    runBeginHook();
    {
        std::unique_lock<std::mutex> lock(beginMutex);
        begun.wait(lock, [&] { return answered == threads.size(); });
    }
    // Nothing committed since the caller's snapshot began: every reader reads its state.
    const bool sameState = readers.unchangedSinceMark();
    if (!sameState) {
        stop = true;
        threads.interrupt();
    }
    try {
        for (int i = next++; i < n; i = next++) {
            takenBy[size_t(i)] = 0;
            RowStream rows(conn, statements[size_t(i)].sql, statements[size_t(i)].params, format);
            visit(0, i, rows);
        }
    } catch (...) {
        stop = true;
        throw;
    }
    threads.stopAndJoin();
    for (int part = 1; part < parts; ++part)
        counts[size_t(part)] = sameState && began[size_t(part)] && !failed[size_t(part)];
    // What the parts that do not count read, or did not read at all, read again here.
    for (int i = 0; i < n; ++i) {
        const int part = takenBy[size_t(i)];
        if (part == 0 || (part > 0 && counts[size_t(part)]))
            continue;
        RowStream rows(conn, statements[size_t(i)].sql, statements[size_t(i)].params, format);
        visit(0, i, rows);
    }
    return counts;
}

} // namespace db
