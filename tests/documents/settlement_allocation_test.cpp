#include "documents/settlement_allocation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using documents::allocateSettlement;

std::string joined(const QVector<double> &values)
{
    std::string text;
    for (double v : values)
        text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

TEST(SettlementAllocation, ReturnsFirstThenDebtsThenReleasesReturns)
{
    struct Case
    {
        double amount;
        QVector<double> balances;  // shown sign: returns negative
        QVector<double> settled;
        double unsettled;
    };
    const Case cases[] = {
        // one return of -30 listed before a debt of 100
        {50, {-30, 100}, {-30, 80}, 0},
        {80, {-30, 100}, {-20, 100}, 0},
        {120, {-30, 100}, {0, 100}, 20},
        {200, {-30, 100}, {0, 100}, 100},
        // nothing paid: the return still settles part of the debt
        {0, {-30, 100}, {-30, 30}, 0},
        // debts in list order, the later one gets what is left, the last nothing
        {150, {100, 80, 40}, {100, 50, 0}, 0},
        // every debt settled, two returns released in order as far as needed
        {90, {-20, 100, -50}, {0, 100, -10}, 0},
        {130, {-20, 100, -50}, {0, 100, 0}, 30},
        {300, {-20, 100, -50}, {0, 100, 0}, 200},
        // no open documents: everything stays unsettled
        {75, {}, {}, 75},
        // decimals stay exact through the passes
        {0.3, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, 0},
        {10.05, {-0.35, 10.4}, {-0.35, 10.4}, 0},
    };
    for (const Case &c : cases) {
        const auto got = allocateSettlement(c.amount, c.balances);
        ASSERT_EQ(got.settled.size(), c.settled.size());
        for (int i = 0; i < c.settled.size(); ++i)
            EXPECT_DOUBLE_EQ(got.settled.at(i), c.settled.at(i))
                << "amount " << c.amount << " balances " << joined(c.balances) << " line " << i;
        EXPECT_DOUBLE_EQ(got.unsettled, c.unsettled)
            << "amount " << c.amount << " balances " << joined(c.balances);
    }
}

TEST(SettlementAllocation, ReturnsSettleWithTheirSignReversed)
{
    struct Case
    {
        int paymentType;
        int settledType;
        double stored;  // stored balance of the settled document
        double shown;
        double settled;  // in the shown sign
        double takenOff; // from the stored balance
    };
    const Case cases[] = {
        {3, 1, 100, 100, 40, 40},   // payment against a purchase receipt
        {3, 2, 30, -30, -30, 30},   // payment against a purchase return
        {6, 4, 100, 100, 40, 40},   // receipt against a sale
        {6, 5, 30, -30, -10, 10},   // receipt against a sales return
        {6, 29, 60, 60, 60, 60},    // receipt against a consignment settlement
        {6, 2, 30, 30, 30, 30},     // a purchase return is no return of a receipt
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(documents::shownBalance(c.stored, c.settledType, c.paymentType), c.shown)
            << c.paymentType << "/" << c.settledType;
        EXPECT_DOUBLE_EQ(documents::storedSettlement(c.settled, c.settledType, c.paymentType),
                         c.takenOff)
            << c.paymentType << "/" << c.settledType;
    }
}

} // namespace
