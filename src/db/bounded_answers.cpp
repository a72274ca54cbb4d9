#include "db/bounded_answers.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include <poll.h>
#include <sys/socket.h>

namespace db {

namespace {

thread_local int t_limitMs = 0;
thread_local QString t_operation;

AnswerWaitNotice &waitNotice()
{
    static AnswerWaitNotice notice;
    return notice;
}

// How often a waiting round trip looks at its deadline and tells how long it has waited.
constexpr int WaitSliceMs = 250;

// Waits until a result of `conn` can be read without blocking, or the limit has passed;
// then the connection's socket is shut, and the read that follows finds the connection
// gone. A failure of the connection itself is left to that read.
void awaitAnswer(PGconn *conn, int limitMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(limitMs);
    const AnswerWaitNotice &notice = waitNotice();
    bool told = false;
    for (;;) {
        if (!PQconsumeInput(conn) || !PQisBusy(conn))
            break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ::shutdown(PQsocket(conn), SHUT_RDWR);
            break;
        }
        pollfd p{PQsocket(conn), POLLIN, 0};
        if (poll(&p, 1, int(std::min<long long>(left.count(), WaitSliceMs))) < 0
            && errno != EINTR)
            break;
        if (notice && p.revents == 0) {
            told = true;
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            notice(t_operation, int(waited.count()));
        }
    }
    if (told)
        notice(t_operation, -1);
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

void setAnswerWaitNotice(AnswerWaitNotice notice)
{
    waitNotice() = std::move(notice);
}

PGresult *nextAnswer(PGconn *conn)
{
    if (t_limitMs > 0 && PQsocket(conn) >= 0)
        awaitAnswer(conn, t_limitMs);
    return PQgetResult(conn);
}

} // namespace db
