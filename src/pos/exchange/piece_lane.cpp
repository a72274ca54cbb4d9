/*
 * Runs one work function over byte pieces on a worker thread: add queues a piece, blocking while
 * MaxPending are queued, and run takes pieces in order and calls the work outside the lock. A
 * failure is recorded once, and later pieces are dropped unworked. finish closes the queue, joins,
 * and reports the failure.
 */
#include "pos/exchange/piece_lane.h"

#include <system_error>

namespace pos::detail {

PieceLane::PieceLane(std::function<bool(QByteArrayView)> work) : m_work(std::move(work))
{
    try {
        // If starting the thread throws, m_thread stays unjoinable, and add then runs the work
        // inline.
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // No thread to be had: the pieces are worked on as they are added.
    }
}

PieceLane::~PieceLane()
{
    // Joins the thread before the members it uses are destroyed.
    finish();
}

void PieceLane::add(QByteArray bytes, qsizetype from)
{
    if (!m_thread.joinable()) {
        m_failed = m_failed || !m_work(QByteArrayView(bytes).sliced(from));
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.size() < MaxPending; });
    m_pending.emplace_back(std::move(bytes), from);
    lock.unlock();
    m_changed.notify_all();
}

bool PieceLane::finish()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    return !m_failed;
}

void PieceLane::run()
{
    for (;;) {
        std::pair<QByteArray, qsizetype> piece;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_closed || !m_pending.empty(); });
            // Returns only when closed and drained, so pieces queued before finish still run.
            if (m_pending.empty())
                return;
            piece = std::move(m_pending.front());
            m_pending.pop_front();
        }
        // Wakes an add waiting for room.
        m_changed.notify_all();
        bool failed = false;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            failed = m_failed;
        }
        if (!failed && !m_work(QByteArrayView(piece.first).sliced(piece.second))) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
        }
    }
}

} // namespace pos::detail
