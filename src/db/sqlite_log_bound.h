#pragma once

#include <QtGlobal>

struct sqlite3;

namespace db {

// Keeps an SQLite file's log (<file>-wal) within tens of megabytes while workstations save
// and nobody reads.
//
// SQLite's own automatic checkpoint, after a commit once the log holds 1000 pages, copies
// the log back passively, beside the other savers: while they go on committing it never
// catches up with all of it at once, and a log is started over only once it was copied back
// whole with no reader left on it. Four workstations saving without a pause grew it to
// hundreds of megabytes, for good. After a commit that leaves the log longer than
// LongLogBytes, the committing connection checkpoints it whole and truncates it, waiting up
// to LogWaitMs for the other writers and the readers of an earlier state (as a read
// snapshot of a long log does); when they do not let go in that time the log is left as it
// is, for a commit to try again once it has grown by a quarter more.
class SqliteLogBound
{
public:
    static constexpr qint64 LongLogBytes = 16 * 1024 * 1024;
    static constexpr int LogWaitMs = 300;

    // Puts the checkpoints after each commit on `handle`, a writable connection of a file in
    // WAL mode, in place of SQLite's automatic one; its busy wait is `busyTimeoutMs` again
    // after each checkpoint that waited.
    static void install(sqlite3 *handle, int busyTimeoutMs);

    // The busy handler of a checkpoint that starts a long log over: another try each
    // millisecond (a writer's lock is let go between saves for moments only) until
    // LogWaitMs have passed.
    static int checkpointWait(void *, int tries);
};

// Sets the program's busy wait on `handle`: another try each millisecond until
// `timeoutMs` have passed (defined with the connections).
void setSqliteBusyWait(sqlite3 *handle, int timeoutMs);

} // namespace db
