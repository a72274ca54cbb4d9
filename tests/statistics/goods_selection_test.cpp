#include "document_fixture.h"
#include "support/account_fixture.h"

#include "statistics/stock_statistics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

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

} // namespace
