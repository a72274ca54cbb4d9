/*
 * Runs a loopback TCP proxy whose own thread forwards bytes between each accepted client and a
 * fresh connection to the server port, and treats one client round trip specially once a test arms
 * it. The arming methods write the pattern and mode flags under m_mutex, and run() reads them for
 * each chunk. When a client chunk holds the pattern, the pattern is cleared and that pair's server
 * answer is cut, held, or passed and then dropped, after which m_cut is set. The destructor stops
 * and joins the thread before closing any socket.
 */
#include "support/answer_cutter.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Opens a loopback connection with Nagle's delay off, so each small protocol message is forwarded
// at once; returns -1, closing the socket, when creating it or connecting fails.
int connectTo(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        const int yes = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        return s;
    }
    if (s >= 0)
        ::close(s);
    return -1;
}

// Loops over partial sends. MSG_NOSIGNAL turns a closed peer into a failed send instead of
// SIGPIPE, and a zero or negative result returns false so the caller closes the pair.
bool sendAll(int s, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(s, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The server's ready-for-query message: the end of its answer to a round trip.
const QByteArray ReadyForQuery("Z\0\0\0\x05", 5);

} // namespace

// Tries at most 101 times: attempts 0 to 99 swallow the DbError, serve events and sleep 100 ms, so
// about ten seconds pass before the failure at attempt 100 is rethrown.
QVariant scalarOnceReachable(db::Connection &conn, const QString &sql)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return conn.scalar(sql);
        } catch (const db::DbError &) {
            if (attempt >= 100)
                throw;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// Binding port 0 lets the kernel choose a free port, which getsockname reads back into m_port. Any
// failed step leaves m_listen at -1, so listening() is false, m_port stays 0 and no thread starts.
AnswerCutter::AnswerCutter(int serverPort)
    : m_serverPort(serverPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), size) != 0
        || ::listen(m_listen, 16) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

AnswerCutter::~AnswerCutter()
{
    // run() sees the flag within one 20 ms poll timeout. The sockets are closed only after the
    // join, because until then the thread still uses m_pairs.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (Pair &p : m_pairs)
        closePair(p);
    for (const int s : m_held)
        ::close(s);
    if (m_listen >= 0)
        ::close(m_listen);
}

db::ServerParams AnswerCutter::through(db::ServerParams server) const
{
    server.host = QStringLiteral("127.0.0.1");
    server.port = m_port;
    return server;
}

// Each arming method sets the pattern and every mode flag together under the lock and clears
// m_cut, so arming again replaces the previous arming.
void AnswerCutter::cutAnswerTo(const QByteArray &pattern, bool holdServerSide)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pattern = pattern;
    m_holdServerSide = holdServerSide;
    m_dropAfter = false;
    m_keepClient = false;
    m_cut = false;
}

// m_refuseUntil is not set here; it is set only when the answer's idle ready-for-query arrives, so
// refusal starts from that moment.
void AnswerCutter::dropAfterAnswerTo(const QByteArray &pattern,
                                     std::chrono::milliseconds refuseFor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pattern = pattern;
    m_holdServerSide = false;
    m_dropAfter = true;
    m_keepClient = false;
    m_refuseFor = refuseFor;
    m_cut = false;
}

void AnswerCutter::holdAnswerTo(const QByteArray &pattern)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pattern = pattern;
    m_holdServerSide = false;
    m_dropAfter = false;
    m_keepClient = true;
    m_cut = false;
}

void AnswerCutter::closePair(Pair &pair)
{
    if (pair.client >= 0)
        ::close(pair.client);
    if (pair.server >= 0)
        ::close(pair.server);
    pair.client = pair.server = -1;
}

void AnswerCutter::run()
{
    std::vector<char> buffer(1 << 16);
    while (!m_stop) {
        // Rebuilt on each pass because pairs come and go. Index 0 is the listener; pair i sits at
        // 1 + 2i (client) and 2 + 2i (server).
        std::vector<pollfd> fds;
        fds.push_back({m_listen, POLLIN, 0});
        for (const Pair &p : m_pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), nfds_t(fds.size()), 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            bool refused = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Inside the refusal window a new client is accepted and closed at once, so it
                // sees its connection drop instead of a refused connect.
                refused = std::chrono::steady_clock::now() < m_refuseUntil;
            }
            if (client >= 0 && refused) {
                ::close(client);
            } else if (client >= 0) {
                const int server = connectTo(m_serverPort);
                if (server < 0) {
                    ::close(client);
                } else {
                    const int yes = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                    m_pairs.push_back({client, server, false, {}});
                }
            }
        }
        // The second test skips pairs accepted in this pass, which have no fds entries yet. For
        // example, with one older pair fds holds 3 entries, so a new pair at i = 1 would need
        // index 4 and waits for the next pass.
        for (std::size_t i = 0; i < m_pairs.size() && 1 + 2 * i + 1 < fds.size(); ++i) {
            Pair &p = m_pairs[i];
            const pollfd &fromClient = fds[1 + 2 * i];
            const pollfd &fromServer = fds[2 + 2 * i];
            if (fromClient.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(p.client, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    closePair(p);
                    continue;
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Matched against this one received chunk. Clearing the pattern on a match
                    // means only the first matching round trip of any client is marked.
                    if (!m_pattern.isEmpty()
                        && QByteArray::fromRawData(buffer.data(), qsizetype(n)).contains(m_pattern)) {
                        m_pattern.clear();
                        p.awaiting = true;
                    }
                }
                if (!sendAll(p.server, buffer.data(), n)) {
                    closePair(p);
                    continue;
                }
            }
            if (p.server >= 0 && (fromServer.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(p.server, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    closePair(p);
                    continue;
                }
                bool dropAfter = false;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    dropAfter = m_dropAfter;
                }
                if (p.awaiting && dropAfter) {
                    // Passed up to the end of the transaction's answer; then the connection
                    // goes, and new ones are refused for a while.
                    p.dropped.append(buffer.data(), qsizetype(n));
                    if (!sendAll(p.client, buffer.data(), n)) {
                        closePair(p);
                        continue;
                    }
                    // Searched in all collected bytes, so a ready-for-query split across two reads
                    // is still found.
                    if (p.dropped.contains(ReadyForQuery + 'I')) {
                        {
                            std::lock_guard<std::mutex> lock(m_mutex);
                            m_refuseUntil = std::chrono::steady_clock::now() + m_refuseFor;
                        }
                        closePair(p);
                        m_cut = true;
                    }
                    continue;
                }
                if (p.awaiting) {
                    // Dropped up to the end of the answer; then the client's connection goes.
                    p.dropped.append(buffer.data(), qsizetype(n));
                    bool keepClient = false;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        keepClient = m_keepClient;
                    }
                    // Held mode: the chunk is collected but not forwarded, and the pair stays
                    // open, so the client waits with no answer.
                    if (keepClient) {
                        // Everything the server sends from now on is held back.
                        m_cut = true;
                        continue;
                    }
                    if (p.dropped.contains(ReadyForQuery)) {
                        bool hold = false;
                        {
                            std::lock_guard<std::mutex> lock(m_mutex);
                            hold = m_holdServerSide;
                        }
                        // Moving the server socket to m_held and setting it to -1 keeps closePair
                        // from closing it, so only the client side goes.
                        if (hold) {
                            m_held.push_back(p.server);
                            p.server = -1;
                        }
                        closePair(p);
                        m_cut = true;
                    }
                    continue;
                }
                if (!sendAll(p.client, buffer.data(), n))
                    closePair(p);
            }
        }
        // closePair marks the client -1, so this test removes every pair closed during the pass.
        m_pairs.erase(std::remove_if(m_pairs.begin(), m_pairs.end(),
                                     [](const Pair &p) { return p.client < 0; }),
                      m_pairs.end());
    }
}

} // namespace testsupport
