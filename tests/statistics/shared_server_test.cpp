#include "document_fixture.h"
#include "support/account_fixture.h"
#include "support/process_state.h"

#include "statistics/goods_sales_statistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A port nobody listens on now.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Threads that wait for each other: every workstation logged in before any starts work.
class Gate
{
public:
    void arrive()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
    }
    void waitForArrivals(int n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_arrived >= n; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void waitOpen()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_open = false;
};

// An account set on a throw-away server of its own that takes only 20 connections, as a
// small shop's server might: the workstations share them.
class SmallServer : public testsupport::DocumentTest
{
protected:
    static constexpr int MaxConnections = 20;

    void SetUp() override
    {
        if (testsupport::testBackend() != db::Backend::Postgres
            || !testsupport::testBackendAvailable())
            GTEST_SKIP() << "the connections of a server: PostgreSQL only";
        m_dir = QDir::temp().filePath(
            QStringLiteral("jxc-pg-small-%1").arg(QCoreApplication::applicationPid()));
        m_port = freePort();
        if (m_port == 0 || !serverScript({}).contains(QStringLiteral("JXC_PG_PORT=")))
            GTEST_SKIP() << "no throw-away server could be started";
        m_started = true;
        // The account set and every workstation below connect to it, until the tests after
        // this one go back to the shared server.
        m_environment.set("JXC_PG_HOST", "127.0.0.1");
        m_environment.set("JXC_PG_PORT", QByteArray::number(m_port));
        m_environment.set("JXC_PG_USER", "postgres");
        m_environment.set("JXC_PG_PASSWORD", "");
        DocumentTest::SetUp();
    }
    void TearDown() override
    {
        DocumentTest::TearDown();
        if (m_started)
            serverScript({QStringLiteral("--stop")});
        m_environment.putBack();
    }

    // The server's log: what it refused.
    QString serverLog() const
    {
        QFile f(QDir(m_dir).filePath(QStringLiteral("server.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The client connections to the account set's database now.
    int connectionsToTheSet()
    {
        conn().scalar(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
        return conn()
            .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                   "WHERE datname = current_database() "
                                   "AND backend_type = 'client backend'"))
            .toInt();
    }

private:
    QString serverScript(const QStringList &args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JXC_PG_PORT"), QString::number(m_port));
        env.insert(QStringLiteral("JXC_PG_DIR"), m_dir);
        env.insert(QStringLiteral("JXC_PG_MAX_CONNECTIONS"), QString::number(MaxConnections));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"),
                QStringList{QStringLiteral(JXC_SOURCE_DIR "/scripts/pg-test-server.sh")} + args);
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QString m_dir;
    int m_port = 0;
    bool m_started = false;
    testsupport::EnvironmentChange m_environment;
};

// Ten workstations loop a year's sales by month while four save purchases and a colleague
// logs in and out: every login is taken, every read gives the same answer, every save is
// saved, and once the reads are over each workstation holds its own connection only. The
// reads borrow no connection the server needs for a login.
TEST_F(SmallServer, TenReadersAndFourSaversAreAllServed)
{
    constexpr int Readers = 10;
    constexpr int Savers = 4;
    constexpr int ReadsEach = 12;
    constexpr int SavesEach = 8;
    constexpr int Logins = 20;

    // A sale in each month of 2024: what every read must find.
    for (int month = 1; month <= 12; ++month) {
        documents::Document sale = document(4, {line(QStringLiteral("SP01"), month, 10, 0)});
        sale.header.rq = QDate(2024, month, 10);
        checkAndSave(sale);
    }
    const auto answer = [](db::Connection &c) {
        const statistics::MonthlySalesStatistics s =
            statistics::MonthlySalesStatistics::read(c, 2024, {});
        const int row = s.table.find(QStringLiteral("SP01"));
        QStringList months;
        for (int m = 1; m <= 13; ++m) {
            months << QStringLiteral("%1/%2")
                          .arg(s.table.value(row, statistics::MonthlySalesStatistics::
                                                      quantityMeasure(m)))
                          .arg(s.table.value(row, statistics::MonthlySalesStatistics::
                                                      amountMeasure(m)));
        }
        return months.join(QLatin1Char(' ')).toStdString();
    };
    const std::string expected = answer(conn());
    ASSERT_EQ(expected.substr(0, 12), "1/10 2/20 3/");

    Gate loggedIn;
    Gate finished;  // the main thread has counted the connections
    std::atomic<int> working{Readers + Savers};
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    const auto fail = [&](const std::string &what) {
        std::lock_guard<std::mutex> lock(failuresMutex);
        failures.push_back(what);
    };
    const documents::DocumentSettings documentSettings = settings();

    std::vector<std::thread> threads;
    for (int r = 0; r < Readers; ++r) {
        threads.emplace_back([&, r] {
            std::unique_ptr<db::Connection> c;
            try {
                c = accountSet().openAnother();
            } catch (const std::exception &e) {
                fail("reader " + std::to_string(r) + " login: " + e.what());
            }
            loggedIn.arrive();
            loggedIn.waitOpen();
            for (int n = 0; c && n < ReadsEach; ++n) {
                try {
                    const std::string got = answer(*c);
                    if (got != expected)
                        fail("reader " + std::to_string(r) + " read " + got);
                } catch (const std::exception &e) {
                    fail("reader " + std::to_string(r) + ": " + e.what());
                }
            }
            --working;
            finished.waitOpen();
        });
    }
    for (int s = 0; s < Savers; ++s) {
        threads.emplace_back([&, s] {
            std::unique_ptr<db::Connection> c;
            try {
                c = accountSet().openAnother();
            } catch (const std::exception &e) {
                fail("saver " + std::to_string(s) + " login: " + e.what());
            }
            loggedIn.arrive();
            loggedIn.waitOpen();
            if (c) {
                documents::DocumentService service(*c, documentSettings);
                for (int n = 0; n < SavesEach; ++n) {
                    try {
                        documents::Document d = service.newDocument(1);
                        d.header.dwbm = QStringLiteral("CT001");
                        d.header.ckbm = QStringLiteral("CK001");
                        d.header.xjyhbm = QStringLiteral("YH001");
                        d.lines = {line(QStringLiteral("SP01"), 1, 5, 0)};
                        const documents::SaveResult saved = service.save(d);
                        if (!saved.saved())
                            fail("saver " + std::to_string(s) + ": "
                                 + saved.message.toStdString());
                    } catch (const std::exception &e) {
                        fail("saver " + std::to_string(s) + ": " + e.what());
                    }
                }
            }
            --working;
            finished.waitOpen();
        });
    }
    loggedIn.waitForArrivals(Readers + Savers);
    loggedIn.open();
    // A colleague starting the program while the others work.
    for (int n = 0; n < Logins && working.load() > 0; ++n) {
        try {
            auto colleague = accountSet().openAnother();
            EXPECT_EQ(colleague->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
        } catch (const std::exception &e) {
            fail("login " + std::to_string(n) + ": " + e.what());
        }
    }
    while (working.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // Every workstation and this set's own connection, and nothing more once the extra
    // connections of the reads have had their short idle. Waited for, not timed.
    constexpr int Workstations = Readers + Savers + 1;
    int connections = connectionsToTheSet();
    for (int wait = 0; connections != Workstations && wait < 600; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        connections = connectionsToTheSet();
    }
    EXPECT_EQ(connections, Workstations);
    finished.open();
    for (std::thread &t : threads)
        t.join();

    std::string all;
    for (const std::string &f : failures)
        all += f + "\n";
    EXPECT_EQ(all, "");
    EXPECT_FALSE(serverLog().contains(QStringLiteral("too many clients")))
        << serverLog().toStdString();
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE djlx = 1")),
                     Savers * SavesEach);
}

} // namespace
