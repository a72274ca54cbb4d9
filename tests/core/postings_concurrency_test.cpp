#include "core/balance_postings.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

// Two workstations save documents against the same goods, warehouse, batch, partner and
// account at the same time, each on its own connection and in its own transactions.
class PostingsConcurrency : public testsupport::AccountTest
{
protected:
    static constexpr int Rounds = 60;

    // One workstation: `Rounds` times a receipt of 3 and an issue of 1 of both goods, a
    // lending of 1, a receivable of 0.10 and cash of 0.10. The first rounds of both
    // workstations race to create the warehouse, batch and loan rows. On a server the
    // second workstation reads rows that the first is changing, so any balance written
    // back from a value read earlier would lose amounts.
    // The goods costed by average go into the workstation's own warehouse `ckbm`, so that
    // their goods row is the first row both workstations change.
    static void workstation(const testsupport::AccountSet &set, const char *ckbm,
                            std::atomic<int> &go, std::string &failure)
    {
        try {
            auto conn = set.openAnother();
            go.fetch_add(1);
            while (go.load() < 2)
                std::this_thread::yield();
            const QDate made(2024, 3, 1);
            // One transaction for each kind of row, so that each posting is the first
            // writer of its transaction and the workstations never wait for each other
            // in opposite orders.
            const std::function<bool()> postings[] = {
                [&] { return core::AddCashBalance(*conn, "YH001", 0.1); },
                [&] { return core::AddPartnerBalance(*conn, "CT00001", "ys", 0.1); },
                [&] { return core::LoanLedgerIn(*conn, "SP00001", "CT00001", "jc", 0.5, 1); },
                [&] {
                    return core::StockIn(*conn, "SP00001", ckbm, "", QDate(), 2.0 / 3.0, 3)
                        && core::StockOut(*conn, "SP00001", ckbm, "", QDate(), 2.0 / 3.0, 1);
                },
                [&] {
                    return core::StockIn(*conn, "SP00002", "CK001", "P1", made, 1.1, 3)
                        && core::StockOut(*conn, "SP00002", "CK001", "P1", made, 1.1, 1);
                },
            };
            for (int i = 0; i < Rounds; ++i) {
                for (const auto &post : postings) {
                    db::Transaction tx(*conn);
                    if (!post()) {
                        failure = "a posting refused";
                        return;
                    }
                    tx.commit();
                }
            }
        } catch (const std::exception &e) {
            failure = e.what();
        }
    }
};

TEST_F(PostingsConcurrency, TwoWorkstationsLoseNothing)
{
    db::Connection &c = conn();
    c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
    c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
    c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00001', '甲公司')"));
    c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc) VALUES ('YH001', '现金')"));
    c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES ('SP00001', 'a', ?)"),
              {QStringLiteral("加权平均法")});
    c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES ('SP00002', 'b', ?)"),
              {QStringLiteral("指定批次法")});

    std::atomic<int> go{0};
    std::string failureA, failureB;
    std::thread a(workstation, std::cref(accountSet()), "CK001", std::ref(go),
                  std::ref(failureA));
    std::thread b(workstation, std::cref(accountSet()), "CK002", std::ref(go),
                  std::ref(failureB));
    a.join();
    b.join();
    ASSERT_EQ(failureA, "");
    ASSERT_EQ(failureB, "");

    const int docs = 2 * Rounds;  // rounds of both workstations
    const auto value = [&](const char *sql) {
        return c.scalar(QString::fromLatin1(sql)).toDouble();
    };
    // Each round: +3 x 0.666667 = 2.00, -1 x 0.666667 = 0.67 of value.
    EXPECT_EQ(value("SELECT kcsl FROM spbm WHERE spbm = 'SP00001'"), 2.0 * docs);
    EXPECT_EQ(value("SELECT kcje FROM spbm WHERE spbm = 'SP00001'"),
              core::roundAmount(1.33 * docs));
    EXPECT_EQ(value("SELECT cbjj FROM spbm WHERE spbm = 'SP00001'"), 0.665);
    EXPECT_EQ(value("SELECT kcsl FROM spbm WHERE spbm = 'SP00002'"), 2.0 * docs);
    EXPECT_EQ(value("SELECT kcje FROM spbm WHERE spbm = 'SP00002'"),
              core::roundAmount(2.2 * docs));
    EXPECT_EQ(value("SELECT count(*) FROM sptz"), 3);
    EXPECT_EQ(value("SELECT sl FROM sptz WHERE spbm = 'SP00001' AND ckbm = 'CK001'"), 2.0 * Rounds);
    EXPECT_EQ(value("SELECT sl FROM sptz WHERE spbm = 'SP00001' AND ckbm = 'CK002'"), 2.0 * Rounds);
    EXPECT_EQ(value("SELECT sl FROM sptz WHERE spbm = 'SP00002'"), 2.0 * docs);
    EXPECT_EQ(value("SELECT count(*) FROM sppctz"), 1);
    EXPECT_EQ(value("SELECT SL FROM sppctz"), 2.0 * docs);
    EXPECT_EQ(value("SELECT sl FROM jcsptz"), 1.0 * docs);
    EXPECT_EQ(value("SELECT cbje FROM jcsptz"), 0.5 * docs);
    EXPECT_EQ(value("SELECT qmys FROM wldwbm"), 12.0);
    EXPECT_EQ(value("SELECT qmye FROM xjyhbm"), 12.0);
}

} // namespace
