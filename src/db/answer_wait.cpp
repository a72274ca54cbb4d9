#include "db/answer_wait.h"

#include "db/db_error.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace db {

namespace {

using Clock = std::chrono::steady_clock;

thread_local int t_limitMs = 0;
thread_local QString t_operation;
// A bounded wait of this thread tells its notice: the thread runs what the notice lets run
// meanwhile, and its connection is at work on another thread.
thread_local bool t_telling = false;

const QString ConnectionAtWorkMessage
    = QStringLiteral("正在等候数据库服务器的回答，请等这一步完成后再做。");

// How often a told wait is told again.
constexpr auto NoticeSlice = std::chrono::milliseconds(100);

struct Notice
{
    std::mutex mutex;
    AnswerWaitNotice notice;
    std::thread::id thread;  // the thread that set it, the only one it is told on
};

Notice &notice()
{
    static Notice n;
    return n;
}

// Shuts the sockets of round trips whose deadline has passed. One thread for the whole
// program: arming and disarming a deadline costs a lock, no thread switch, since the thread
// sleeps until the earliest deadline and finds out only then which have been disarmed.
class Watchdog
{
public:
    static Watchdog &instance()
    {
        static Watchdog w;
        return w;
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake->notify_all();
        if (m_thread) {
            m_thread->join();
            delete m_thread;
        }
        delete m_wake;
    }

    quint64 arm(int socket, Clock::time_point deadline)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread)
            m_thread = new std::thread([this] { run(); });
        const bool earliest = m_armed.empty() || deadline < m_armed.begin()->first.first;
        const quint64 id = ++m_next;
        m_armed.emplace(std::make_pair(deadline, id), socket);
        if (earliest)
            m_wake->notify_all();
        return id;
    }

    // Shutting a socket happens under the lock this takes: once it returns, nothing is shut.
    void disarm(quint64 id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_armed.begin(); it != m_armed.end(); ++it) {
            if (it->first.second == id) {
                m_armed.erase(it);
                return;
            }
        }
    }

private:
    Watchdog()
    {
        // A process forked from one whose watchdog runs (a test's workstation) has its own:
        // the lock is not held across the fork, and the child starts a thread of its own.
        pthread_atfork([] { instance().m_mutex.lock(); }, [] { instance().m_mutex.unlock(); },
                       [] {
                           Watchdog &w = instance();
                           // The parent's thread is not in this process, and its wait on
                           // the condition would hold a broadcast here for good: both are
                           // left behind, made anew.
                           w.m_thread = nullptr;
                           w.m_wake = new std::condition_variable;
                           w.m_armed.clear();
                           w.m_mutex.unlock();
                       });
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (m_armed.empty()) {
                m_wake->wait(lock);
                continue;
            }
            const Clock::time_point first = m_armed.begin()->first.first;
            if (Clock::now() < first) {
                m_wake->wait_until(lock, first);
                continue;
            }
            // The answer has not come: the client library's wait ends as on a lost
            // connection. The entry goes; its owner disarms nothing then.
            ::shutdown(m_armed.begin()->second, SHUT_RDWR);
            m_armed.erase(m_armed.begin());
        }
    }

    std::mutex m_mutex;
    std::condition_variable *m_wake = new std::condition_variable;
    std::map<std::pair<Clock::time_point, quint64>, int> m_armed;
    quint64 m_next = 0;
    bool m_stop = false;
    std::thread *m_thread = nullptr;
};

// A thread of the waiting thread's own that reads a round trip's answers while the waiting
// thread tells its notice. Kept for the next round trip; ends with its thread.
class Reader
{
public:
    Reader()
    {
        // A process forked from a thread whose reader runs has none: the child makes its own
        // (the parent's thread and its wait on the condition are left behind).
        static std::once_flag registered;
        std::call_once(registered, [] {
            pthread_atfork([] { reader().m_mutex.lock(); }, [] { reader().m_mutex.unlock(); },
                           [] {
                               Reader &r = reader();
                               r.m_thread = nullptr;
                               r.m_changed = new std::condition_variable;
                               r.m_job = nullptr;
                               r.m_done = true;
                               r.m_mutex.unlock();
                           });
        });
    }

    ~Reader()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed->notify_all();
        if (m_thread) {
            m_thread->join();
            delete m_thread;
        }
        delete m_changed;
    }

    static Reader &reader()
    {
        thread_local Reader r;
        return r;
    }

    void start(const std::function<void()> &job)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread)
            m_thread = new std::thread([this] { run(); });
        m_job = &job;
        m_done = false;
        m_error = nullptr;
        m_changed->notify_all();
    }

    // True once the job has ended.
    bool waitFor(Clock::duration d)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed->wait_for(lock, d, [this] { return m_done; });
    }

    // What the job threw.
    std::exception_ptr error() const { return m_error; }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed->wait(lock, [this] { return m_stop || m_job; });
            if (m_stop)
                return;
            const std::function<void()> *job = m_job;
            m_job = nullptr;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*job)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_error = error;
            m_done = true;
            m_changed->notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable *m_changed = new std::condition_variable;
    const std::function<void()> *m_job = nullptr;
    bool m_done = true;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::thread *m_thread = nullptr;
};

// The notice, when it is told on this thread.
AnswerWaitNotice noticeHere()
{
    Notice &n = notice();
    std::lock_guard<std::mutex> lock(n.mutex);
    if (!n.notice || n.thread != std::this_thread::get_id())
        return {};
    return n.notice;
}

} // namespace

BoundedAnswers::BoundedAnswers(int limitMs, const QString &operation)
    : m_before(t_limitMs)
    , m_operationBefore(t_operation)
{
    t_limitMs = limitMs;
    t_operation = operation;
}

BoundedAnswers::~BoundedAnswers()
{
    t_limitMs = m_before;
    t_operation = m_operationBefore;
}

bool answerWaitTelling()
{
    return t_telling;
}

bool answersBounded()
{
    return t_limitMs > 0;
}

void setAnswerWaitNotice(AnswerWaitNotice told)
{
    Notice &n = notice();
    std::lock_guard<std::mutex> lock(n.mutex);
    n.notice = std::move(told);
    n.thread = std::this_thread::get_id();
}

void refuseWhileAnswerWait()
{
    if (t_telling)
        throw DbError(ConnectionAtWorkMessage);
}

void readAnswersBounded(AnswerDeadline &deadline, const std::function<void()> &read)
{
    const AnswerWaitNotice told = deadline.armed() ? noticeHere() : AnswerWaitNotice();
    if (!told) {
        read();
        return;
    }
    // The bound ends with the answers, not with the notice's last turn.
    const std::function<void()> job = [&deadline, &read] {
        try {
            read();
        } catch (...) {
            deadline.disarm();
            throw;
        }
        deadline.disarm();
    };
    Reader &r = Reader::reader();
    const Clock::time_point start = Clock::now();
    r.start(job);
    bool said = false;
    t_telling = true;
    while (!r.waitFor(NoticeSlice)) {
        said = true;
        try {
            told(t_operation,
                 int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                         .count()));
        } catch (...) {
            // A notice that fails shows nothing; the wait goes on.
        }
    }
    t_telling = false;
    if (said) {
        try {
            told(t_operation, -1);
        } catch (...) {
        }
    }
    if (const std::exception_ptr e = r.error())
        std::rethrow_exception(e);
}

AnswerDeadline::AnswerDeadline(int socket)
{
    if (t_limitMs <= 0 || socket < 0)
        return;
    refuseWhileAnswerWait();
    // The watchdog shuts a descriptor of its own for the socket: the client library closes
    // its own when it finds the connection gone, and that number may be another file's by
    // the time the deadline passes.
    const int own = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return;
    try {
        m_id = Watchdog::instance().arm(own, Clock::now() + std::chrono::milliseconds(t_limitMs));
    } catch (...) {
        // No thread for the watchdog: the round trip goes unbounded, as before there was one.
        ::close(own);
        return;
    }
    m_socket = own;
}

AnswerDeadline::~AnswerDeadline()
{
    if (m_socket < 0)
        return;
    disarm();
    ::close(m_socket);
}

void AnswerDeadline::disarm()
{
    if (m_socket >= 0)
        Watchdog::instance().disarm(m_id);
}

} // namespace db
