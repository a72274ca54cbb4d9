#pragma once

#include "db/connection.h"
#include "support/answer_cutter.h"
#include "support/process_state.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

// A port of 127.0.0.1 that nothing listens on now.
int freePort();

// A throw-away PostgreSQL server of the test's own (scripts/pg-test-server.sh), on a free port
// of 127.0.0.1 in a folder of its own, for what the shared test server cannot be put through
// while every other test uses it: a server that takes few connections, one stopped and
// started again under open connections. available() is false, with why(), where none can
// be started. Removed with everything in it when this goes.
class OwnServer
{
public:
    // Fast: durability off, as the shared test server (a crash may then lose what the
    // server had called committed). Durable: the server's own defaults (fsync, synchronous
    // commit), for tests of crashes.
    enum class Durability { Fast, Durable };
    explicit OwnServer(int maxConnections = 30, Durability durability = Durability::Fast);
    ~OwnServer();
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    bool available() const { return m_running; }
    QString why() const { return m_why; }
    // Where the server is, as the program connects to it.
    db::ServerParams params() const;
    // Points the account sets the tests make (testsupport::AccountSet) at this server, until
    // this goes.
    void serveTheTests();
    // What the server wrote to its log.
    QString log() const;

    // Stops the server the way an administrator's restart does (its sessions are ended), and
    // starts it again on the same folder and port; each waits until it is done.
    bool stop();
    bool start();
    // Kills server process `pid` (a session's) as a crash would: the server ends every
    // session and recovers from its log before it takes connections again, which this waits
    // for.
    bool killSession(int pid);
    // Stops the server at once, as a power cut of its host would (no shutdown checkpoint),
    // and starts it again, recovering from its log.
    bool crashRestart();

private:
    // Runs the script with `arguments`, its output into `out`; false when it failed.
    bool script(const QStringList &arguments, QString *out = nullptr);

    QString m_dir;
    int m_port = 0;
    int m_maxConnections;
    Durability m_durability;
    bool m_made = false;
    bool m_running = false;
    QString m_why;
    EnvironmentChange m_environment;
};

// The ways a test crashes its server at the moment of a COMMIT: the saving connection's server
// process killed, or the whole server stopped at once and started again, each before or
// right after the COMMIT is sent.
struct CommitCrash
{
    const char *name;
    db::Connection::CommitStage stage;
    bool wholeServer;
};
extern const CommitCrash CommitCrashes[4];
// Crashes `server` as `crash` says at the next COMMIT of `conn`, once; *crashed tells whether
// it did. Until the hook is taken off `conn` (setCommitHook({})).
void crashAtCommit(db::Connection &conn, OwnServer &server, const CommitCrash &crash,
                   bool *crashed);

// The server of a test of its own, serving the tests' account sets: nothing, with why in
// `skip`, where the tests do not run on PostgreSQL or no server can be started.
std::unique_ptr<OwnServer> ownServerForTheTests(
    QString *skip, OwnServer::Durability durability = OwnServer::Durability::Fast);

// A server of the test's own that the account sets the tests make reach through an
// AnswerCutter, until this goes: for a network that drops or flaps between a window and the
// server.
struct OwnServerBehindCutter
{
    std::unique_ptr<OwnServer> server;
    std::unique_ptr<AnswerCutter> cutter;
    EnvironmentChange throughCutter;
};
// Nothing, with the reason in `skip`, where there can be none.
std::unique_ptr<OwnServerBehindCutter> ownServerBehindCutter(QString *skip);

} // namespace testsupport
