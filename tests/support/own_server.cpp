/*
 * Starts and controls a private PostgreSQL server for tests by running a bash script, which gets
 * its port, folder, connection limit and durability from the environment and its action from the
 * flags given. The constructor picks a free loopback port and starts the server, and the
 * destructor stops it. crashAtCommit kills the session's backend process or restarts the whole
 * server from inside a connection's commit hook. The factory functions return null and set a skip
 * reason when the server or its proxy cannot be had.
 */
#include "support/own_server.h"

#include "support/account_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace testsupport {

// Binds port 0 on loopback so the kernel picks a free port, reads it back and closes the socket;
// returns 0 when creating the socket, binding or reading the port fails.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), size) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

OwnServer::OwnServer(int maxConnections, Durability durability)
    : m_maxConnections(maxConnections)
    , m_durability(durability)
{
    // Counts servers made in this process, so that two servers in one test run get different
    // folders named after the process id and this count.
    static std::atomic<int> made{0};
    m_dir = QDir::temp().filePath(QStringLiteral("jxc-pg-own-%1-%2")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(++made));
    m_port = freePort();
    if (m_port <= 0) {
        m_why = QStringLiteral("no free port");
        return;
    }
    m_made = true;
    QString out;
    // Counted as running only if the script succeeds and prints a JXC_PG_PORT= line. A failed
    // script leaves its stderr in m_why, and the fixed text fills m_why only when that is empty.
    m_running = script({}, &out) && out.contains(QStringLiteral("JXC_PG_PORT="));
    if (!m_running && m_why.isEmpty())
        m_why = QStringLiteral("no PostgreSQL server is installed");
}

OwnServer::~OwnServer()
{
    // m_made is set only once a port was found, so no stop is run for a server that never got one.
    if (m_made)
        script({QStringLiteral("--stop")});
}

db::ServerParams OwnServer::params() const
{
    db::ServerParams p;
    p.host = QStringLiteral("127.0.0.1");
    p.port = m_port;
    p.user = QStringLiteral("postgres");
    // It has no TLS to offer: a connection that would ask for it first waits for nothing.
    p.sslMode = QStringLiteral("disable");
    return p;
}

void OwnServer::serveTheTests()
{
    m_environment.set("JXC_PG_HOST", "127.0.0.1");
    m_environment.set("JXC_PG_PORT", QByteArray::number(m_port));
    m_environment.set("JXC_PG_USER", "postgres");
    m_environment.set("JXC_PG_PASSWORD", "");
}

QString OwnServer::log() const
{
    QFile f(QDir(m_dir).filePath(QStringLiteral("server.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool OwnServer::stop()
{
    // A failed halt leaves the server counted as running.
    m_running = !script({QStringLiteral("--halt")});
    return !m_running;
}

bool OwnServer::start()
{
    m_running = script({QStringLiteral("--resume")});
    return m_running;
}

bool OwnServer::killSession(int pid)
{
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
        return false;
    // After the kill, waits for the server to be ready again; that wait decides the result.
    return script({QStringLiteral("--wait-ready")});
}

bool OwnServer::crashRestart()
{
    m_running = script({QStringLiteral("--crash-restart")});
    return m_running;
}

bool OwnServer::script(const QStringList &arguments, QString *out)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JXC_PG_PORT"), QString::number(m_port));
    env.insert(QStringLiteral("JXC_PG_DIR"), m_dir);
    env.insert(QStringLiteral("JXC_PG_MAX_CONNECTIONS"), QString::number(m_maxConnections));
    env.insert(QStringLiteral("JXC_PG_DURABLE"),
               m_durability == Durability::Durable ? QStringLiteral("1") : QString());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(JXC_PG_SERVER_SCRIPT)} + arguments);
    // Waits up to three minutes. A timeout, a crash or a non-zero exit counts as failure, and the
    // script's stderr is kept as the reason.
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_why = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

const CommitCrash CommitCrashes[4] = {
    {"its process killed before the COMMIT was sent", db::Connection::CommitStage::BeforeSend,
     false},
    {"its process killed right after the COMMIT was sent",
     db::Connection::CommitStage::AfterSend, false},
    {"the server stopped at once before the COMMIT was sent",
     db::Connection::CommitStage::BeforeSend, true},
    {"the server stopped at once right after the COMMIT was sent",
     db::Connection::CommitStage::AfterSend, true},
};

void crashAtCommit(db::Connection &conn, OwnServer &server, const CommitCrash &crash,
                   bool *crashed)
{
    *crashed = false;
    // The backend pid is read now, while the session still answers, because the hook runs in the
    // middle of a commit.
    const int session = conn.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    conn.setCommitHook([&server, crash, crashed, session](db::Connection::CommitStage stage) {
        // *crashed makes the crash happen only once: later commits and the other stage do nothing.
        // `server` and `crashed` are captured by reference and by pointer, so both must outlive
        // the hook.
        if (stage != crash.stage || *crashed)
            return;
        *crashed = crash.wholeServer ? server.crashRestart() : server.killSession(session);
    });
}

std::unique_ptr<OwnServer> ownServerForTheTests(QString *skip, OwnServer::Durability durability)
{
    if (testBackend() != db::Backend::Postgres || !testBackendAvailable()) {
        *skip = QStringLiteral("a server's restart: PostgreSQL only");
        return nullptr;
    }
    auto server = std::make_unique<OwnServer>(30, durability);
    if (!server->available()) {
        *skip = server->why();
        return nullptr;
    }
    server->serveTheTests();
    return server;
}

std::unique_ptr<OwnServerBehindCutter> ownServerBehindCutter(QString *skip)
{
    auto behind = std::make_unique<OwnServerBehindCutter>();
    behind->server = ownServerForTheTests(skip);
    if (!behind->server)
        return nullptr;
    behind->cutter = std::make_unique<AnswerCutter>(behind->server->params().port);
    if (!behind->cutter->listening()) {
        *skip = QStringLiteral("no port for the proxy");
        return nullptr;
    }
    behind->throughCutter.set("JXC_PG_PORT", QByteArray::number(behind->cutter->port()));
    return behind;
}

} // namespace testsupport
