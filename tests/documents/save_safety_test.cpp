#include "documents/invariant_checker.h"
#include "save_drill.h"
#include "support/account_fixture.h"

#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <tuple>

namespace {

using testsupport::drillDocument;

class SaveSafety : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        testsupport::stockDrillShop(conn());
    }
};

// A workstation killed at any moment of saving sales, returns and reversals leaves whole
// documents or none, balances that agree with them, every save it reported, and a sound
// database file.
TEST_F(SaveSafety, KilledWorkstationLeavesNoPartialDocument)
{
    std::mt19937 random(19);
    const testsupport::CrashRun run = testsupport::crashDrill(
        [this] { return accountSet().openAnother(); }, 30, random);
    EXPECT_EQ(run.damage.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(run.kills, 30);
    EXPECT_GT(run.acknowledged, 0);
}

// Eight workstations each save 50 sales and 10 returns of the same goods from and into the
// same warehouse at the same time. Every save goes through (on SQLite a workstation waits
// for the write lock), and the totals are exact.
TEST_F(SaveSafety, EightWorkstationsSaveTheSameGoodsAtOnce)
{
    constexpr int Stations = 8;
    constexpr int Sales = 50;
    constexpr int Returns = 10;
    std::atomic<int> started{0};
    std::mutex failuresLock;
    QStringList failures;
    const auto station = [&] {
        try {
            auto c = accountSet().openAnother();
            documents::DocumentService service(*c, testsupport::drillSettings());
            ++started;
            while (started.load() < Stations)
                std::this_thread::yield();
            for (int i = 0; i < Sales; ++i) {
                // Two lines (SP01 and the batch goods SB01), 8 in all, 3 paid.
                documents::Document sale = drillDocument(service, 4, 2, 3);
                documents::SaveResult r = service.save(sale);
                if (r.saved() && i % 5 == 4) {
                    documents::Document ret = drillDocument(service, 5, 2, 0);
                    r = service.save(ret);
                }
                if (!r.saved()) {
                    std::lock_guard<std::mutex> lock(failuresLock);
                    failures << r.message;
                }
            }
        } catch (const std::exception &e) {
            std::lock_guard<std::mutex> lock(failuresLock);
            failures << QString::fromUtf8(e.what());
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < Stations; ++i)
        threads.emplace_back(station);
    for (std::thread &t : threads)
        t.join();
    ASSERT_EQ(failures.join(QLatin1Char('\n')).toStdString(), "");

    const double sold = Stations * Sales;
    const double returned = Stations * Returns;
    for (const char *spbm : {"SP01", "SB01"}) {
        SCOPED_TRACE(spbm);
        EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = ?"),
                                       {QString::fromLatin1(spbm)})
                             .toDouble(),
                         testsupport::StockPerGoods - sold + returned);
        EXPECT_DOUBLE_EQ(
            conn().scalar(QStringLiteral("SELECT sl FROM sptz WHERE spbm = ?"),
                          {QString::fromLatin1(spbm)})
                .toDouble(),
            testsupport::StockPerGoods - sold + returned);
    }
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("SELECT SL FROM sppctz")).toDouble(),
                     testsupport::StockPerGoods - sold + returned);
    // Each sale leaves 5 owing, each return takes 8 off; the cash took 3 a sale.
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("SELECT qmys FROM wldwbm")).toDouble(),
                     sold * 5 - returned * 8);
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("SELECT qmye FROM xjyhbm")).toDouble(),
                     sold * 3);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(DISTINCT id) FROM prindx")).toInt(),
              Stations * (Sales + Returns));
    // The day's numbers of each type are unique and run 1..n without a gap.
    for (const auto &[djlx, prefix, n] : {std::tuple{4, "XS-2024-03-05-", Stations * Sales},
                                          std::tuple{5, "XT-2024-03-05-", Stations * Returns}}) {
        QSet<QString> expected;
        for (int i = 1; i <= n; ++i)
            expected.insert(QString::fromLatin1(prefix) + QString::number(i));
        QSet<QString> found;
        db::Rows q = conn().exec(QStringLiteral("SELECT djbh FROM prindx WHERE djlx = ?"),
                                  {djlx});
        int rows = 0;
        while (q.next()) {
            found.insert(q.value(0).toString());
            ++rows;
        }
        EXPECT_EQ(rows, n) << "type " << djlx;
        EXPECT_TRUE(found == expected) << "type " << djlx;
    }
    EXPECT_EQ(testsupport::drillDamage(conn()).join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
