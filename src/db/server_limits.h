#pragma once

#include <QString>

namespace db {

// How long a server connection may hold what it holds, and how long the program waits for
// what another connection holds: no workstation that freezes, is suspended or loses its
// network can stop the others. The program uses the defaults; tests set short ones, since
// they cannot wait the real times.
//
// A shop's longest legitimate transaction is a till's day imported or a set restored, each
// sending statement after statement for minutes but never idling between them: the program
// never waits for a person inside a transaction, so the server ends a session that has sat
// in one for a minute (a frozen workstation's), rolling it back and freeing its locks. A
// vanished host's connection, which no statement may ever end, is probed by the server after
// a minute of silence and ended after six unanswered probes ten seconds apart.
struct ServerLimits
{
    int idleInTransactionMs = 60000;
    int keepAliveIdleSeconds = 60;
    int keepAliveIntervalSeconds = 10;
    int keepAliveCount = 6;
    // Data the server sent and its peer never acknowledged.
    int serverUserTimeoutMs = 60000;
    // A save's wait for the document id lock (and any table's lock taken so): longer than a
    // frozen holder can keep it (the idle limit above), so that a save behind one goes
    // through once the server ended it, and short enough that a save behind a long import is
    // told to try again rather than waiting on.
    int tableLockWaitMs = 75000;
    // The settling of a cut save waits this long for the cut transaction to end, then says
    // it cannot tell yet.
    int settleWaitMs = 15000;
    // A save's round trip whose answer has not come (db::BoundedAnswers): its id lock may
    // have waited the lock limit above; past half a minute more the server is taken as lost,
    // and the save is settled by its mark.
    int saveAnswerWaitMs = 105000;
};

ServerLimits serverLimits();
// For tests: the limits of the connections opened from now on.
void setServerLimits(const ServerLimits &limits);

// The SQL that sets `name` to `ms` milliseconds for the rest of the current transaction.
QString localTimeLimitSql(const char *name, int ms);

} // namespace db
