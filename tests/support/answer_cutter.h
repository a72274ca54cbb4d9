#pragma once

#include "db/connection.h"

#include <QByteArray>

#include <algorithm>

#include <atomic>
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
    // Whether the armed cut has happened.
    bool hasCut() const { return m_cut.load(); }

private:
    struct Pair
    {
        int client = -1;
        int server = -1;
        bool awaiting = false;   // the answer to the round trip that held the pattern
        QByteArray dropped;      // what was dropped of it so far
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
    std::vector<Pair> m_pairs;
    std::vector<int> m_held;
    std::thread m_thread;
};

} // namespace testsupport
