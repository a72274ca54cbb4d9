// A workstation whose program stops inside a save, right before its COMMIT, as a machine
// that freezes, is suspended or loses its network without closing the connection does. The
// server ends its idle session, and the other workstations and tills of the set go on
// saving; the stopped one, when it comes back, is told the truth about its save.
#include "pos_fixture.h"
#include "support/limits_change.h"
#include "support/own_server_fixture.h"

#include "documents/document_service.h"
#include "documents/invariant_checker.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using FrozenWorkstation = testsupport::OnOwnServer<testsupport::PosTest,
                                                   testsupport::OwnServer::Durability::Durable>;

const QDate SaleDay{2026, 12, 12};

// Saves a back-office sale of one B on `conn`: "saved" when it was saved, else what the
// save said.
QString saveSaleOfB(db::Connection &conn)
{
    documents::DocumentSettings settings;
    settings.businessDate = SaleDay;
    documents::DocumentService service(conn, settings);
    documents::Document doc = testsupport::backOfficeSaleOfB(service);
    if (service.check(doc))
        return QStringLiteral("refused by the check");
    const documents::SaveResult r = service.save(doc);
    return r.saved() ? QStringLiteral("saved") : r.message;
}

// A workstation process that saves a sale of B and stops itself (SIGSTOP) right before the
// save's COMMIT, its transaction open on the server holding the id lock. Continued, it
// writes what its save said on the pipe and ends.
class StoppedSave
{
public:
    explicit StoppedSave(testsupport::AccountSet &set)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            QByteArray said;
            try {
                auto conn = set.openAnother();
                conn->setCommitHook([](db::Connection::CommitStage stage) {
                    if (stage == db::Connection::CommitStage::BeforeSend)
                        std::raise(SIGSTOP);
                });
                said = saveSaleOfB(*conn).toUtf8();
            } catch (const std::exception &e) {
                said = QByteArray("failed: ") + e.what();
            }
            const bool written = write(fds[1], said.constData(), size_t(said.size()))
                                 == ssize_t(said.size());
            _exit(written ? 0 : 4);
        }
        close(fds[1]);
        m_pipe = fds[0];
    }
    ~StoppedSave()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            kill(m_pid, SIGCONT);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_pipe >= 0)
            close(m_pipe);
    }

    // Waits until the process has stopped at its COMMIT; false when it ended instead.
    bool waitUntilStopped()
    {
        int status = 0;
        if (m_pid <= 0 || waitpid(m_pid, &status, WUNTRACED) != m_pid || !WIFSTOPPED(status)) {
            m_pid = -1;
            return false;
        }
        return true;
    }
    // Continues the process and returns what its save said.
    QString continueAndHear()
    {
        kill(m_pid, SIGCONT);
        QByteArray said;
        pollfd p{m_pipe, POLLIN, 0};
        // Generous: the continued save settles its cut COMMIT by its mark at once.
        while (poll(&p, 1, 120000) == 1) {
            char buffer[512];
            const ssize_t n = read(m_pipe, buffer, sizeof buffer);
            if (n <= 0)
                break;
            said.append(buffer, int(n));
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return QString::fromUtf8(said);
    }

private:
    pid_t m_pid = -1;
    int m_pipe = -1;
};

struct Beside
{
    const char *name;
    bool till;
};

// Beside the stopped save, another workstation saves a sale of B, or a till checks a sale of
// A out: it goes through within 90 s. The stopped save, continued, says it was not saved,
// and it is not; the set holds every document once and checks clean.
TEST_F(FrozenWorkstation, AStoppedSaveHoldsNoOtherWorkstationOrTill)
{
    // The server ends a session idle inside a transaction after two seconds here (a minute
    // in a shop), for the connections opened from now on, the stopped one's too.
    testsupport::LimitsChange limits([](db::ServerLimits &l) { l.idleInTransactionMs = 2000; });
    int otherSales = 0;
    for (const Beside &beside : {Beside{"a workstation", false}, Beside{"a till", true}}) {
        SCOPED_TRACE(beside.name);
        StoppedSave stopped(accountSet());
        ASSERT_TRUE(stopped.waitUntilStopped());
        std::future<QString> other = std::async(std::launch::async, [&]() -> QString {
            if (!beside.till) {
                auto conn = accountSet().openAnother();
                return saveSaleOfB(*conn);
            }
            pos::PosDataModule till(accountSet().openAnother(), m_settings);
            pos::PosSaleEngine &e = till.engine();
            e.setToday([] { return SaleDay; });
            e.NewInvoice();
            e.AddByBarcode(QStringLiteral("690001"));
            e.FillCheckoutHeader(e.amountDue());
            const pos::PosPostResult r = e.PostUnlessPractice();
            return r.posted ? QStringLiteral("saved") : r.message;
        });
        const bool inTime = other.wait_for(std::chrono::seconds(90)) == std::future_status::ready;
        EXPECT_TRUE(inTime) << "the other save waited for the stopped one";
        const QString stoppedSaid = stopped.continueAndHear();
        EXPECT_EQ(other.get(), QStringLiteral("saved"));
        ++otherSales;
        EXPECT_EQ(stoppedSaid, documents::NotSavedMessage);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), otherSales);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(DISTINCT djbh) FROM prindx")).toInt(),
              otherSales);
    // One B sold by the other workstation, one A by the till; none by the stopped saves.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'B'")).toDouble(),
              4);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'A'")).toDouble(),
              9);
    EXPECT_EQ(documents::checkInvariants(conn()).join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
