#include "document_fixture.h"
#include "support/account_fixture.h"

#include "statistics/stock_statistics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using documents::Document;

// 全部取消 of the goods selection runs while other workstations save documents that change
// the same goods rows, each save taking its goods in the order of its lines.
class GoodsSelectionBesideSaves : public testsupport::DocumentTest
{
protected:
    static constexpr int Goods = 24;
    static QString code(int i) { return QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')); }

    void SetUp() override
    {
        DocumentTest::SetUp();
        if (IsSkipped())
            return;
        for (int i = 1; i <= Goods; ++i)
            addGoods(code(i), Average);
    }
};

// Clears and saves in two loops side by side end without a deadlock or busy error on
// either side; the flags end cleared and the stock adds up. Not timed: how many clears
// run beside the saves is left to the machine.
TEST_F(GoodsSelectionBesideSaves, ClearingNeverFailsASaveNorItself)
{
    constexpr int Saves = 40;
    constexpr int MinClears = 20;
    std::atomic<bool> saving{true};
    std::string saveFailure;
    std::string clearFailure;
    int clears = 0;

    std::thread saver([&] {
        try {
            auto c = accountSet().openAnother();
            documents::DocumentService other(*c, settings());
            for (int n = 0; n < Saves && saveFailure.empty(); ++n) {
                // Lines against the order of the codes; every other save the other way round.
                QVector<documents::DocumentLine> lines;
                for (int i = 0; i < Goods; ++i) {
                    const int k = n % 2 == 0 ? Goods - i : i + 1;
                    lines << line(code(k), 1, 2, 0);
                }
                Document d = document(1, lines);
                const documents::SaveResult r = other.save(d);
                if (!r.saved())
                    saveFailure = r.message.toStdString();
            }
        } catch (const std::exception &e) {
            saveFailure = e.what();
        }
        saving = false;
    });
    std::thread clearer([&] {
        try {
            auto c = accountSet().openAnother();
            // One goods at a time, as the window's clicks do.
            const auto selectAll = [&] {
                for (int i = 1; i <= Goods; ++i)
                    statistics::setGoodsSelected(*c, code(i), true);
            };
            // On a server the goods rows are locked one by one, so every round has rows to
            // clear; an embedded set has one write lock, which a clear with nothing left to
            // clear never takes, however often it runs.
            const bool everyRound = c->backend() == db::Backend::Postgres;
            selectAll();
            while ((saving.load() || clears < MinClears) && clearFailure.empty()) {
                if (everyRound)
                    selectAll();
                statistics::clearGoodsSelection(*c);
                ++clears;
            }
        } catch (const std::exception &e) {
            clearFailure = e.what();
        }
    });
    saver.join();
    clearer.join();
    EXPECT_EQ(saveFailure, "");
    EXPECT_EQ(clearFailure, "");
    statistics::clearGoodsSelection(conn());
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM spbm WHERE tjbz <> 0")), 0);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = ?"), {code(1)}),
              Saves);
}

// Ticks one goods at a time, as the window's clicks do, against the order in which two
// other workstations save documents over the same goods: neither the ticks nor the saves
// fail, and the flags end as last ticked.
TEST_F(GoodsSelectionBesideSaves, TickingNeverFailsASaveNorItself)
{
    constexpr int Saves = 20;
    constexpr int MinRounds = 4;
    std::atomic<int> saving{2};
    std::string failures;
    std::mutex failuresMutex;
    const auto fail = [&](const std::string &what) {
        std::lock_guard<std::mutex> lock(failuresMutex);
        failures += what + "\n";
    };
    const documents::DocumentSettings documentSettings = settings();
    std::vector<std::thread> savers;
    for (int saver = 0; saver < 2; ++saver) {
        savers.emplace_back([&] {
            try {
                auto c = accountSet().openAnother();
                documents::DocumentService other(*c, documentSettings);
                for (int n = 0; n < Saves; ++n) {
                    QVector<documents::DocumentLine> lines;
                    for (int i = 0; i < Goods; ++i)
                        lines << line(code(Goods - i), 1, 2, 0);
                    Document d = other.newDocument(1);
                    d.header.dwbm = QStringLiteral("CT001");
                    d.header.ckbm = QStringLiteral("CK001");
                    d.header.xjyhbm = QStringLiteral("YH001");
                    d.lines = lines;
                    const documents::SaveResult r = other.save(d);
                    if (!r.saved())
                        fail("save: " + r.message.toStdString());
                }
            } catch (const std::exception &e) {
                fail(std::string("save: ") + e.what());
            }
            --saving;
        });
    }
    int rounds = 0;
    try {
        auto c = accountSet().openAnother();
        for (; saving.load() > 0 || rounds < MinRounds; ++rounds) {
            for (int i = 1; i <= Goods; ++i)
                statistics::setGoodsSelected(*c, code(i), rounds % 2 == 0);
        }
    } catch (const std::exception &e) {
        fail(std::string("tick: ") + e.what());
    }
    for (std::thread &t : savers)
        t.join();
    EXPECT_EQ(failures, "");
    // The last round ticked every goods on (an even round) or off.
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM spbm WHERE tjbz <> 0 AND spbm LIKE 'G%'")),
              (rounds - 1) % 2 == 0 ? Goods : 0);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = ?"), {code(1)}),
              2 * Saves);
}

// The server ends a deadlock by failing one of its transactions, at times the tick's: the
// tick is run again, as a save is, and the operator never sees it. Only a tick that keeps
// failing reports the failure, and then its flag stays as it was. (The server's choice is
// forced here: the first updates of a goods row fail as a deadlock's victim does.)
TEST_F(GoodsSelectionBesideSaves, TickRunsAgainAfterADeadlock)
{
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "SQLite lets one writer in at a time: no deadlock to end";
    conn().executeScript(
        {QStringLiteral("CREATE SEQUENCE tick_failures"),
         QStringLiteral("CREATE TABLE tick_failing (n integer NOT NULL)"),
         QStringLiteral("CREATE FUNCTION fail_tick() RETURNS trigger LANGUAGE plpgsql AS $$ "
                        "BEGIN IF nextval('tick_failures') <= (SELECT n FROM tick_failing) "
                        "THEN RAISE EXCEPTION 'deadlock detected' "
                        "USING ERRCODE = 'deadlock_detected'; END IF; RETURN NEW; END $$"),
         QStringLiteral("CREATE TRIGGER tick_deadlock BEFORE UPDATE OF tjbz ON spbm "
                        "FOR EACH ROW EXECUTE FUNCTION fail_tick()"),
         QStringLiteral("INSERT INTO tick_failing VALUES (0)")});
    struct Case
    {
        int failures;
        bool ticked;
    };
    for (const Case &c : {Case{1, true}, Case{3, true}, Case{50, false}}) {
        SCOPED_TRACE(c.failures);
        conn().executeScript({QStringLiteral("UPDATE tick_failing SET n = 0"),
                              QStringLiteral("UPDATE spbm SET tjbz = 0"),
                              QStringLiteral("ALTER SEQUENCE tick_failures RESTART"),
                              QStringLiteral("UPDATE tick_failing SET n = %1").arg(c.failures)});
        if (c.ticked) {
            EXPECT_NO_THROW(statistics::setGoodsSelected(conn(), code(1), true));
        } else {
            try {
                statistics::setGoodsSelected(conn(), code(1), true);
                ADD_FAILURE() << "no failure reported";
            } catch (const db::DbError &e) {
                EXPECT_EQ(e.code(), QStringLiteral("40P01"));
            }
        }
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT tjbz FROM spbm WHERE spbm = ?"), {code(1)}),
                  c.ticked ? 1 : 0);
    }
}

} // namespace
