#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace pos::detail {

// One kind of work on a file's bytes (a digest, a copy) done on a thread of its own, a piece
// at a time in the order the pieces are read, a few pieces behind the reading at most: so
// that the file's digests and its copy go on side by side with the reading, every byte read
// once. The pieces are shared, not copied.
class PieceLane
{
public:
    // `work` takes each piece's bytes; false stops the lane (a copy that cannot be written),
    // which passes over the pieces after.
    explicit PieceLane(std::function<bool(QByteArrayView)> work);
    ~PieceLane();
    PieceLane(const PieceLane &) = delete;
    PieceLane &operator=(const PieceLane &) = delete;

    // `bytes` from `from` on, after the pieces added before; waits while the lane is
    // MaxPending pieces behind.
    void add(QByteArray bytes, qsizetype from);
    // Waits for every piece added: whether the work took them all.
    bool finish();

    static constexpr size_t MaxPending = 4;  // as ExportLayoutScanner::MaxPieces

private:
    void run();

    std::function<bool(QByteArrayView)> m_work;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<QByteArray, qsizetype>> m_pending;
    bool m_closed = false;
    bool m_failed = false;
    std::thread m_thread;
};

} // namespace pos::detail
