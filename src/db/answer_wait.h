#pragma once

#include <QString>

#include <functional>

namespace db {

// While one lives, on its thread, a server round trip whose answer has not come within
// `limitMs` is given up: the connection's socket is shut under the client library, so that
// the wait ends as a lost connection does, and a COMMIT cut so is settled by its mark. A
// server that stops answering on a connection that stays open (a proxy or a network device
// holding its answer back, a server that hangs) would otherwise hold the window for good.
// Scopes nest; 0 sets no limit. `operation` names the work for the wait notice
// ("保存单据").
class BoundedAnswers
{
public:
    explicit BoundedAnswers(int limitMs, const QString &operation = {});
    ~BoundedAnswers();
    BoundedAnswers(const BoundedAnswers &) = delete;
    BoundedAnswers &operator=(const BoundedAnswers &) = delete;

private:
    int m_before;
    QString m_operationBefore;
};

// Whether a bound is at work on this thread.
bool answersBounded();

// Told, on the waiting thread, while a bounded round trip waits for its answer: the
// operation's name and how long it has waited so far, every tenth of a second or so, and -1
// once the wait has ended (only after a wait that was told). Set by the program at its start
// (a window that says what it waits for, painted meanwhile); none: nothing is told.
using AnswerWaitNotice = std::function<void(const QString &operation, int waitedMs)>;
void setAnswerWaitNotice(AnswerWaitNotice notice);

// Whether this thread's bounded wait is telling its notice, its connection at work elsewhere.
bool answerWaitTelling();

// Holds the bound over a round trip on the connection whose socket is `socket`, from its
// sending to its last answer: the socket is shut when the limit passes, and the client
// library's wait (or send) ends as on a lost connection. Does nothing without a bound or
// without a socket; refused (DbError) while answerWaitTelling().
class AnswerDeadline
{
public:
    explicit AnswerDeadline(int socket);
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline &) = delete;
    AnswerDeadline &operator=(const AnswerDeadline &) = delete;

    bool armed() const { return m_socket >= 0; }
    // Ends the bound before the scope does (the answers are in); from any thread.
    void disarm();

private:
    int m_socket = -1;  // a descriptor of its own for the socket while armed
    unsigned long long m_id = 0;
};

// Runs `read`, the client library's reading of the answers of the round trip `deadline`
// bounds: on a thread of the bound's own while this one tells the wait notice, so that the
// program stays painted; past the limit the socket is shut and `read` ends as on a lost
// connection. Without a notice told on this thread, or without a bound, `read` simply runs
// here. Nothing else may use a connection of this thread meanwhile (refuseWhileAnswerWait).
void readAnswersBounded(AnswerDeadline &deadline, const std::function<void()> &read);

// Throws (DbError, "正在等候数据库服务器的回答……") while this thread's bounded wait tells its
// notice: whatever the notice let run (a queued call, a timer) may not touch a connection
// whose answers another thread is reading. Called before anything reaches the client library.
void refuseWhileAnswerWait();

} // namespace db
