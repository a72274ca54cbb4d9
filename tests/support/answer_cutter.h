#pragma once

#include "db/connection.h"

#include <QByteArray>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// A proxy on 127.0.0.1 between the program and a server, passing everything both ways, that
// loses one answer on request: once armed with cutAnswerTo(pattern), the first round trip of
// a client whose bytes hold `pattern` reaches the server whole, the server's whole answer to
// it (up to its ready-for-query) is dropped, and the client's connection is closed. The
// server has then done what it was sent (a COMMIT committed) and the client never hears it:
// an answer lost on its way back. New connections pass as before.
class AnswerCutter;

// The first value of `sql` on `conn`, asked again every tenth of a second, the program's
// events served between, while the connection cannot be made (a proxy refusing connections
// for a while after dropAfterAnswerTo); the last failure is thrown after ten seconds.
QVariant scalarOnceReachable(db::Connection &conn, const QString &sql);

class AnswerCutter
{
public:
    explicit AnswerCutter(int serverPort);
    ~AnswerCutter();
    AnswerCutter(const AnswerCutter &) = delete;
    AnswerCutter &operator=(const AnswerCutter &) = delete;

    bool listening() const { return m_listen >= 0; }
    int port() const { return m_port; }
    // `server` reached through this proxy.
    db::ServerParams through(db::ServerParams server) const;
    // Arms the proxy for one cut (see above). `holdServerSide`: the server's side of the cut
    // connection stays open until the proxy goes, as after a network cut that the server does
    // not notice: its session goes on, holding what it locked.
    void cutAnswerTo(const QByteArray &pattern, bool holdServerSide = false);
    // Arms the proxy to let the first round trip of a client whose bytes hold `pattern` pass
    // with its whole answer up to the end of its transaction (a ready-for-query that finds
    // the session idle), and then to close that client's connection and every new one at
    // once for `refuseFor`: a network that drops right after a COMMIT was answered, and
    // flaps for a while.
    void dropAfterAnswerTo(const QByteArray &pattern, std::chrono::milliseconds refuseFor);
    // Arms the proxy to hold the answer back instead: the first round trip whose bytes hold
    // `pattern` reaches the server whole, and nothing the server sends on that connection
    // afterwards reaches the client, whose connection stays open and silent, as behind a
    // network device that stopped passing one way.
    void holdAnswerTo(const QByteArray &pattern);
    // Whether the armed cut has happened (for a held answer: whether it was held back).
    bool hasCut() const { return m_cut.load(); }

private:
    struct Pair
    {
        int client = -1;
        int server = -1;
        bool awaiting = false;   // the answer to the round trip that held the pattern
        QByteArray dropped;      // what was dropped (or passed, dropping after) of it so far
    };
    void run();
    void closePair(Pair &pair);

    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cut{false};
    std::mutex m_mutex;
    QByteArray m_pattern;
    bool m_holdServerSide = false;
    // dropAfterAnswerTo: the answer passes, then the connection goes; new ones are closed
    // until m_refuseUntil.
    bool m_dropAfter = false;
    std::chrono::milliseconds m_refuseFor{0};
    std::chrono::steady_clock::time_point m_refuseUntil;
    bool m_keepClient = false;
    std::vector<Pair> m_pairs;
    std::vector<int> m_held;
    std::thread m_thread;
};

} // namespace testsupport
