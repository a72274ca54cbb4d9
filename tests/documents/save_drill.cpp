/*
 * Stocks a shop for drills, builds checked sale and return documents, and tests that saving
 * survives a killed process. crashDrill forks a child that runs saveForever, which writes one byte
 * down a pipe after each committed save. The parent waits for the first byte, pauses at random,
 * kills the child with SIGKILL and counts the bytes with drain. It then reopens through the given
 * factory, waits for any Postgres session still running and runs drillDamage: SQLite's integrity
 * check, the invariant checker and a stock reconciliation. stockDrillShop must run first, since
 * every drill document names its warehouse, customer, account and goods.
 */
#include "save_drill.h"
#include "support/account_fixture.h"

#include "core/balance_postings.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"

#include <QSqlQuery>

#include <cmath>
#include <cstdio>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

const QString BatchGoods = QStringLiteral("SB01");
constexpr double DrillCost = 2.5;

QString averageGoods(int i)
{
    // Pads i + 1 to two digits, so i = 0 gives "SP01" and i = 8 gives "SP09".
    return QStringLiteral("SP%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

// Reads the acknowledgements the child wrote until it is gone; -1 on a read error.
long long drain(int fd)
{
    // A read of 0 means every write end is closed: the child is dead and the parent closed its own
    // end. EINTR is retried, and any other error gives -1.
    long long n = 0;
    char buf[256];
    for (;;) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got > 0)
            n += got;
        else if (got == 0)
            return n;
        else if (errno != EINTR)
            return -1;
    }
}

} // namespace

void stockDrillShop(db::Connection &conn)
{
    // The commit is reached only after every goods was stocked; a refused stock-in throws first.
    db::Transaction tx(conn);
    conn.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
    conn.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                "VALUES ('CT001', '甲公司', 1000000000)"));
    conn.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc) VALUES ('YH001', '现金')"));
    QStringList goods;
    for (int i = 0; i < 9; ++i)
        goods << averageGoods(i);
    // Nine moving-average goods and then the batch goods, ten in all.
    goods << BatchGoods;
    for (const QString &spbm : goods) {
        const bool batch = spbm == BatchGoods;
        conn.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES (?, ?, ?)"),
                     {spbm, QStringLiteral("商品") + spbm,
                      batch ? QStringLiteral("指定批次法") : QStringLiteral("加权平均法")});
        // Only the batch goods gets batch P1 and its date; the others pass an empty batch and a
        // null date.
        if (!core::StockIn(conn, spbm, QStringLiteral("CK001"),
                           batch ? QStringLiteral("P1") : QString(),
                           batch ? DrillBatchDate : QDate(), DrillCost, StockPerGoods))
            throw std::runtime_error("opening stock refused");
    }
    tx.commit();
}

documents::DocumentSettings drillSettings()
{
    documents::DocumentSettings s;
    s.businessDate = DrillDate;
    s.operatorName = QStringLiteral("张三");
    return s;
}

documents::Document drillDocument(documents::DocumentService &service, int djlx, int lines,
                                  double paid)
{
    documents::Document doc = service.newDocument(djlx);
    doc.header.dwbm = QStringLiteral("CT001");
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.xjyhbm = QStringLiteral("YH001");
    doc.header.sfje = paid;
    for (int i = 0; i < lines; ++i) {
        documents::DocumentLine l;
        // The last line is always the batch goods, so 2 lines give SP01 and SB01, and 10 lines
        // give SP01..SP09 and SB01.
        const bool batch = i == lines - 1;
        l.spbm = batch ? BatchGoods : averageGoods(i);
        if (batch) {
            l.ph = QStringLiteral("P1");
            l.scrq = DrillBatchDate;
        }
        l.sl = 1;
        l.dj = 4;
        l.zk = 1;
        l.cbjj = DrillCost;
        // Derives the line's amounts from quantity, price and discount. The concurrency test
        // counts two such lines as 8 in all.
        documents::recalcLine(l, QStringLiteral("0.##"));
        doc.lines << l;
    }
    if (const auto failure = service.check(doc))
        throw std::runtime_error("check refused: " + failure->message.toStdString());
    return doc;
}

QStringList drillDamage(db::Connection &conn)
{
    QStringList damage;
    if (conn.backend() == db::Backend::Sqlite) {
        const QString verdict = conn.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (verdict != QLatin1String("ok"))
            damage << QStringLiteral("integrity check: ") + verdict;
    }
    damage << documents::checkInvariants(conn);
    // Goods leave by the sales' lines and come back by the returns' (reversals carry
    // negated quantities), and by nothing else.
    db::Rows q = conn.exec(QStringLiteral(
        "SELECT g.spbm, g.kcsl, "
        "coalesce((SELECT sum(sl) FROM xsd l WHERE l.spbm = g.spbm), 0), "
        "coalesce((SELECT sum(sl) FROM xsthd l WHERE l.spbm = g.spbm), 0) FROM spbm g"));
    while (q.next()) {
        // Example: 3 units sold and 1 returned give 1e6 - 3 + 1 = 999998. The 1e-6 tolerance
        // absorbs floating-point sums.
        const double expected = StockPerGoods - q.value(2).toDouble() + q.value(3).toDouble();
        if (std::fabs(q.value(1).toDouble() - expected) > 1e-6)
            damage << QStringLiteral("goods %1: %2 in stock, the documents explain %3")
                          .arg(q.value(0).toString())
                          .arg(q.value(1).toDouble(), 0, 'f', 6)
                          .arg(expected, 0, 'f', 6);
    }
    return damage;
}

void saveForever(db::Connection &conn, const std::function<void()> &saved)
{
    documents::DocumentService service(conn, drillSettings());
    // A failed save throws, so the child ends with status 3 and the parent reports it as stopping
    // by itself. saved runs only after a save succeeds. The id is returned so the sale can be
    // reversed.
    const auto require = [&](const documents::SaveResult &r) {
        if (!r.saved())
            throw std::runtime_error("not saved: " + r.message.toStdString());
        saved();
        return r.id;
    };
    for (int round = 0;; ++round) {
        // round % 9 cycles the sale from 2 to 10 lines, with 3 paid each time.
        documents::Document sale = drillDocument(service, 4, 2 + round % 9, 3);
        const qint64 id = require(service.save(sale));
        // Rounds 0, 3, 6 and so on also save a two-line return.
        if (round % 3 == 0) {
            documents::Document ret = drillDocument(service, 5, 2, 0);
            require(service.save(ret));
        }
        // Odd rounds reverse the sale just saved.
        if (round % 2 == 1)
            require(service.reverse(id, testsupport::administratorRights()));
    }
}

// A PostgreSQL server goes on with a killed client's last statement (a COMMIT already sent)
// until it notices the closed socket. Reading the balances before that session has ended
// would see its commit land between two reads of the checker, which is not damage.
static void awaitKilledSession(db::Connection &conn)
{
    if (conn.backend() != db::Backend::Postgres)
        return;
    // Polls every 10 ms for about 10 s, then goes on to check anyway.
    for (int i = 0; i < 1000; ++i) {
        const long long busy = conn.scalar(QStringLiteral(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
            "AND pid <> pg_backend_pid() AND backend_type = 'client backend' "
            "AND state IS DISTINCT FROM 'idle'")).toLongLong();
        if (busy == 0)
            return;
        usleep(10000);
    }
}

CrashRun crashDrill(const std::function<std::unique_ptr<db::Connection>()> &open, int kills,
                    std::mt19937 &random)
{
    CrashRun run;
    std::uniform_int_distribution<int> pauseUs(0, 20000);
    for (int k = 0; k < kills; ++k) {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        // Flushes stdio before fork, so buffered output is not written by both processes.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            close(fds[0]);
            try {
                auto conn = open();
                saveForever(*conn, [&] {
                    const char ack = 1;
                    // If the ack cannot be written, the child leaves with status 4.
                    if (write(fds[1], &ack, 1) != 1)
                        _exit(4);
                });
            } catch (const std::exception &e) {
                std::fprintf(stderr, "save drill child: %s\n", e.what());
            } catch (...) {
            }
            // _exit skips atexit handlers and stdio flushing inherited from the parent.
            _exit(3);
        }
        // The parent must close its write end, or drain would never see end of file.
        close(fds[1]);
        // Killed once it has saved something, at a random moment of what follows.
        pollfd p{fds[0], POLLIN, 0};
        // ready is set only if the first ack arrives within 60 s.
        const bool ready = poll(&p, 1, 60000) == 1;
        // Waits 0 to 20 ms, so the kill lands at varying points of a save.
        usleep(useconds_t(pauseUs(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        const long long acks = drain(fds[0]);
        close(fds[0]);
        ++run.kills;
        // Stops the drill if there was no ack in time, the child exited or died by another signal,
        // or the pipe read failed.
        if (!ready || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL || acks < 0) {
            run.damage << QStringLiteral("kill %1: the child stopped by itself (status %2)")
                              .arg(k + 1)
                              .arg(status);
            return run;
        }
        // Acks add up across kills because documents persist between kills.
        run.acknowledged += acks;

        auto conn = open();
        awaitKilledSession(*conn);
        QStringList damage = drillDamage(*conn);
        const long long kept = conn->scalar(QStringLiteral("SELECT count(*) FROM prindx"))
                                   .toLongLong();
        // More documents than acks is allowed, since a save can commit before its ack is written.
        // Fewer means a reported save was lost.
        if (kept < run.acknowledged)
            damage << QStringLiteral("%1 documents kept, %2 reported saved")
                          .arg(kept)
                          .arg(run.acknowledged);
        if (!damage.isEmpty()) {
            run.damage << QStringLiteral("after kill %1:").arg(k + 1) << damage;
            return run;
        }
    }
    return run;
}

} // namespace testsupport
