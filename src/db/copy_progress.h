#pragma once

#include <QString>

#include <algorithm>
#include <functional>

namespace db {

// How far a backup or a restore has come, reported while it works.
struct CopyProgress
{
    enum class Step {
        Rows,        // copying the rows of `table`
        Pages,       // copying a whole database file page by page (no tables to tell)
        Indexes,     // building the indexes of `table` after its rows
        Statistics,  // refreshing the server's planner statistics
        Check,       // checking a backup file before its rows are read
        Committed,   // a restore is in place: whatever stops the program now, the set is the backup's
    };
    Step step = Step::Rows;
    QString table;
    // Rows: rows of `table` copied so far and its rows in all. Pages: pages copied and
    // the file's pages. Check: the work done and the most it may take.
    qint64 done = 0;
    qint64 total = 0;
    // Rows of every table copied so far, and to copy in all (Rows and Indexes only).
    qint64 allDone = 0;
    qint64 allTotal = 0;
};

using CopyProgressReport = std::function<void(const CopyProgress &)>;

// Tells `progress` that a restore of `rows` rows in all is in place (Step::Committed): what
// it does on hearing so stops nothing, the set has been replaced.
inline void reportCommitted(const CopyProgressReport &progress, qint64 rows)
{
    if (!progress)
        return;
    CopyProgress p;
    p.step = CopyProgress::Step::Committed;
    p.allDone = p.allTotal = rows;
    try {
        progress(p);
    } catch (...) {
        // Done all the same.
    }
}

// What a copy of table `table` (of `rows` rows, counted before, after `allBefore` rows of the
// tables before it, `allTotal` in all) reports as its rows go: the rows copied so far, with
// those of every table before it. Nothing when nobody hears `progress`.
inline std::function<void(qint64)> rowProgress(const CopyProgressReport &progress,
                                               const QString &table, qint64 rows,
                                               qint64 allBefore, qint64 allTotal)
{
    if (!progress)
        return {};
    return [=](qint64 done) {
        CopyProgress p;
        p.step = CopyProgress::Step::Rows;
        p.table = table;
        p.done = done;
        p.total = std::max(rows, done);
        p.allDone = allBefore + done;
        p.allTotal = std::max(allTotal, p.allDone);
        progress(p);
    };
}

} // namespace db
