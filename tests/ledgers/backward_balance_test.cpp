#include "ledgers/backward_balance.h"

#include <gtest/gtest.h>

namespace {

using ledgers::BackwardBalance;
using ledgers::RollBack;

const QDate D1{2024, 3, 1};
const QDate D2{2024, 3, 2};
const QDate End{2024, 3, 31};
const QDate Later{2024, 4, 2};

using Rows = std::vector<BackwardBalance::Movement>;

std::vector<double> column(const BackwardBalance &b, int measure)
{
    std::vector<double> v;
    for (size_t r = 0; r < b.rows().size(); ++r)
        v.push_back(b.running(int(r)).at(size_t(measure)));
    return v;
}

// Opening = today's balances less everything moved since the start; rows after the end
// count in the opening and are not shown, so the closing is the balance at the end.
TEST(BackwardBalance, OpeningFromTodayAndRowsUpToTheEnd)
{
    struct Case
    {
        const char *name;
        std::vector<double> current;
        Rows movements;
        std::vector<double> opening;
        std::vector<int> rows;
        std::vector<double> running0;  // measure 0 after each shown row
        std::vector<double> closing;
    };
    const Case cases[] = {
        {"one measure", {100}, {{D1, {10}}, {D2, {-5}}, {Later, {20}}}, {75}, {0, 1},
         {85, 80}, {80}},
        {"after the end only", {100}, {{Later, {20}}, {Later, {-50}}}, {130}, {}, {}, {130}},
        {"empty period", {12.5}, {}, {12.5}, {}, {}, {12.5}},
        {"quantity and amount", {10, 50}, {{D1, {2, 10}}, {Later, {-1, -5}}}, {9, 45}, {0},
         {11}, {11, 55}},
        // 0.1 + 0.2 steps give the decimal answers, no binary residue.
        {"residue", {0.3}, {{D1, {0.1}}, {D2, {0.2}}}, {0}, {0, 1}, {0.1, 0.3}, {0.3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BackwardBalance b(std::vector<int>(c.current.size(), 2));
        b.load(c.current, c.movements, End);
        EXPECT_EQ(b.opening(), c.opening);
        EXPECT_EQ(b.rows(), c.rows);
        EXPECT_EQ(column(b, 0), c.running0);
        EXPECT_EQ(b.closing(), c.closing);
    }
}

// 不显示红冲 leaves the reversed document and its reversal out and runs again from the same
// opening: the pair cancels, so the last running value stays. Showing them again restores
// the first run.
TEST(BackwardBalance, HiddenReversalPairKeepsOpeningAndLastValue)
{
    const Rows rows{{D1, {30}}, {D1, {-30}}, {D2, {5}}, {D2, {-2}}};
    const std::vector<bool> reversed{true, true, false, false};
    BackwardBalance b({2});
    b.load({103}, rows, End);
    EXPECT_EQ(column(b, 0), (std::vector<double>{130, 100, 105, 103}));

    const std::vector<double> last = b.runForward([&](int i) { return !reversed[size_t(i)]; });
    EXPECT_EQ(b.opening(), std::vector<double>{100});
    EXPECT_EQ(last, std::vector<double>{103});
    EXPECT_EQ(column(b, 0), (std::vector<double>{100, 100, 105, 103}));

    b.runForward();
    EXPECT_EQ(column(b, 0), (std::vector<double>{130, 100, 105, 103}));
}

// The reconciliation filter keeps the closing fixed and works backwards: the first kept
// row's predecessor is the opening shown for the selection.
TEST(BackwardBalance, BackwardsFromTheFixedClosing)
{
    const Rows rows{{D1, {100}}, {D1, {-40}}, {D2, {25}}, {Later, {7}}};
    BackwardBalance b({2});
    b.load({92}, rows, End);  // opening 0, closing 85
    ASSERT_EQ(b.closing(), std::vector<double>{85});

    struct Case
    {
        const char *name;
        std::vector<bool> keep;
        std::vector<double> running;
        double before;
    };
    const Case cases[] = {
        {"all", {true, true, true}, {100, 60, 85}, 0},
        {"first and last", {true, false, true}, {60, 60, 85}, -40},
        {"none", {false, false, false}, {85, 85, 85}, 85},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> before =
            b.runBackward([&](int i) { return c.keep[size_t(i)]; });
        EXPECT_EQ(column(b, 0), c.running);
        EXPECT_EQ(before, std::vector<double>{c.before});
    }
}

// Closing = today less the movements after the end; opening = closing less the period's
// in plus its out.
TEST(RollBack, ClosingAndOpeningFromToday)
{
    struct Move
    {
        RollBack::Position position;
        int sign;
        double amount;
    };
    struct Case
    {
        const char *name;
        double current;
        std::vector<Move> moves;
        double closing;
        double opening;
    };
    const Case cases[] = {
        {"nothing moved", 50, {}, 50, 50},
        {"later only", 50, {{RollBack::After, 1, 10}, {RollBack::After, -1, 3}}, 43, 43},
        {"period and later", 50,
         {{RollBack::Within, 1, 20}, {RollBack::Within, -1, 5}, {RollBack::After, 1, 10},
          {RollBack::After, -1, 3}},
         43, 28},
        {"before the start ignored", 50, {{RollBack::Before, 1, 99}}, 50, 50},
        // A reversal pair in the period: in 8 and in -8 cancel.
        {"reversal pair", 10, {{RollBack::Within, 1, 8}, {RollBack::Within, 1, -8}}, 10, 10},
        {"residue", 0.3, {{RollBack::After, 1, 0.1}, {RollBack::After, 1, 0.2}}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RollBack r;
        r.current = c.current;
        for (const Move &m : c.moves)
            r.add(m.position, m.sign, m.amount);
        EXPECT_EQ(r.closing(6), c.closing);
        EXPECT_EQ(r.opening(6), c.opening);
    }
}

} // namespace
