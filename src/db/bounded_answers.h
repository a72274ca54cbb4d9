#pragma once

#include <QString>

#include <functional>

struct pg_conn;
struct pg_result;

namespace db {

// While one lives, on its thread, a round trip of a server pipeline (a save's statements, its
// COMMIT) whose answer has not come within `limitMs` is given up: the connection is put out
// of use under the client library, so that the wait ends as a lost connection does, and a
// COMMIT cut so is settled by its mark. A server that stops answering on a connection that
// stays open (a proxy or a network device holding its answer back) would otherwise hold the
// window for good. Scopes nest; 0 sets no limit. `operation` names the work for the wait
// notice ("保存单据").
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

// Told, on the waiting thread, while a bounded round trip waits for its answer: the
// operation's name and how long it has waited so far, every quarter of a second or so, and
// -1 once the wait has ended (only after a wait that was told). Set by the program at its
// start (a window that says what it waits for); none: nothing is told.
using AnswerWaitNotice = std::function<void(const QString &operation, int waitedMs)>;
void setAnswerWaitNotice(AnswerWaitNotice notice);

// The first result of the statement at hand on `conn` (PQgetResult), waiting at most the
// limit of the BoundedAnswers at work for the server to send it. Only for the first: the
// wait reads what has come, which the client library of some versions drops as unexpected
// between a statement's last result and the end of its results in a pipeline; the rest of
// a statement's results are read by PQgetResult itself.
pg_result *nextAnswer(pg_conn *conn);

} // namespace db
