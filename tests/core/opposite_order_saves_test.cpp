/*
 * Runs eight threads, each on its own connection, that save purchase documents at the same time.
 * Afterwards it checks that every save committed and that document count, ids, numbers, stock and
 * the partner balance add up exactly. The threads spin on a shared atomic counter so that all
 * saves start together. Each thread records its error in its own string, which the main thread
 * reads only after join.
 */
#include "core/balance_postings.h"
#include "core/bill_numbering.h"
#include "db/connection.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

#include <QSet>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Eight workstations save two-line purchase documents at the same time; half of them list
// the two goods in one order, half in the other. Each save takes the document id first,
// which makes the saves of the same table wait for each other instead of locking goods
// rows in opposite orders, and runs in the retried write transaction. Every save commits
// and every balance is exact.
class OppositeOrderSaves : public testsupport::AccountTest
{
protected:
    // Workstations is also the count the start barrier waits for; the checks expect Workstations x
    // SavesEach = 96 documents.
    static constexpr int Workstations = 8;
    static constexpr int SavesEach = 12;

    // Runs on its own thread with its own connection; failure is written only by this thread and
    // read after join, so it needs no lock.
    static void workstation(const testsupport::AccountSet &set, int number,
                            std::atomic<int> &ready, std::string &failure)
    {
        try {
            auto conn = set.openAnother();
            // A thread counts itself in only once its connection is open, so no thread starts
            // saving while another is still connecting.
            ++ready;
            while (ready.load() < Workstations)
                std::this_thread::yield();
            const QDate day(2024, 5, 6);
            // Odd numbers reverse the goods order, so four workstations touch SP00002 first and
            // four touch SP00001 first.
            const bool reversed = number % 2 == 1;
            for (int i = 0; i < SavesEach; ++i) {
                const bool saved = db::runInWriteTransaction(*conn, [&] {
                    const qint64 id = core::NextBillId(*conn);  // the lock, before any posting
                    // The number is drawn inside the same transaction, after the id; the checks
                    // expect 96 distinct numbers, the highest ending in the save count.
                    const QString djbh = core::NewBillNo(*conn, 1, day);
                    conn->execute("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, je, hcd) "
                                  "VALUES (?, 1, ?, ?, 'CT00001', 4, 0)",
                                  {id, djbh, day});
                    const char *first = reversed ? "SP00002" : "SP00001";
                    const char *second = reversed ? "SP00001" : "SP00002";
                    // Each save receives 1 unit of each goods at a cost of 2 and adds 4 to the
                    // partner's yf balance, matching je = 4 in the header row.
                    return core::StockIn(*conn, first, "CK001", "", {}, 2, 1)
                        && core::StockIn(*conn, second, "CK001", "", {}, 2, 1)
                        && core::AddPartnerBalance(*conn, "CT00001", "yf", 4);
                });
                // A refused save stops this workstation, so its failure string holds that first
                // cause.
                if (!saved) {
                    failure = "a save was refused";
                    return;
                }
            }
        } catch (const std::exception &e) {
            failure = e.what();
        }
    }
};

TEST_F(OppositeOrderSaves, EverySaveCommitsWithExactBalances)
{
    // Masters go in on the fixture's own connection before any thread starts, so every workstation
    // finds them.
    for (const char *sql : {
             "INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')",
             "INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00001', '甲公司')",
             "INSERT INTO spbm (spbm, spmc, cbsf) VALUES ('SP00001', 'a', '加权平均法')",
             "INSERT INTO spbm (spbm, spmc, cbsf) VALUES ('SP00002', 'b', '加权平均法')",
         })
        conn().execute(QString::fromUtf8(sql));

    std::atomic<int> ready{0};
    std::vector<std::string> failures(Workstations);
    std::vector<std::thread> threads;
    for (int w = 0; w < Workstations; ++w)
        threads.emplace_back(workstation, std::cref(accountSet()), w, std::ref(ready),
                             std::ref(failures[w]));
    for (std::thread &t : threads)
        t.join();
    for (int w = 0; w < Workstations; ++w)
        EXPECT_EQ(failures[w], "") << "workstation " << w;

    const int saves = Workstations * SavesEach;
    db::Connection &c = conn();
    EXPECT_EQ(c.scalar("SELECT count(*) FROM prindx").toInt(), saves);
    // With 96 rows, a max id of 96 shows the ids were handed out from 1 without gaps.
    EXPECT_EQ(c.scalar("SELECT max(id) FROM prindx").toInt(), saves);
    QSet<QString> numbers;
    db::Rows q = c.exec("SELECT djbh FROM prindx");
    while (q.next())
        numbers.insert(q.value(0).toString());
    EXPECT_EQ(numbers.size(), saves) << "every document has its own number";
    EXPECT_TRUE(numbers.contains(QStringLiteral("JH-2024-05-06-%1").arg(saves)));
    for (const char *spbm : {"SP00001", "SP00002"}) {
        SCOPED_TRACE(spbm);
        // 96 receipts of 1 unit at 2 give kcsl 96 and kcje 192, and the average cost stays at 2.
        EXPECT_EQ(c.scalar("SELECT kcsl FROM spbm WHERE spbm = ?", {spbm}).toDouble(), saves);
        EXPECT_EQ(c.scalar("SELECT kcje FROM spbm WHERE spbm = ?", {spbm}).toDouble(), 2.0 * saves);
        EXPECT_EQ(c.scalar("SELECT cbjj FROM spbm WHERE spbm = ?", {spbm}).toDouble(), 2.0);
        EXPECT_EQ(c.scalar("SELECT sl FROM sptz WHERE spbm = ?", {spbm}).toDouble(), saves);
    }
    // 4 per save over 96 saves gives 384.
    EXPECT_EQ(c.scalar("SELECT qmyf FROM wldwbm").toDouble(), 4.0 * saves);
}

} // namespace
