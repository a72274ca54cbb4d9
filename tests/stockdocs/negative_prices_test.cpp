#include "document_fixture.h"
#include "support/account_fixture.h"

#include "documents/document_policy.h"
#include "pos/pos_sales_policy.h"
#include "stockdocs/retail_policy.h"
#include "stockdocs/stock_policies.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using documents::Document;
using documents::Field;
using documents::SaveResult;

// Every document that puts goods into stock, or sells them at the desk or the till, at the
// unit price typed: a price below 0 is refused on the line, by the check and again by the
// save, and nothing is written. A price of 0 (goods received or given free) passes.
class NegativePrices : public testsupport::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (IsSkipped())
            return;
        stockdocs::registerStockPolicies();
    }
};

TEST_F(NegativePrices, AreRefusedOnTheLineOfEveryTypeThatPostsThePrice)
{
    const QString belowZero = QStringLiteral("单价不能小于0。  ");
    const QString notAbove = QStringLiteral("单价不能小于等于0。  ");
    const QString named = documents::negativePriceMessage(2, QStringLiteral("SP01"));
    const struct
    {
        const char *what;
        int djlx;
        // The rules of the retail desk or the till; nullptr: the type's registered ones.
        std::shared_ptr<const documents::DocumentPolicy> policy;
        QString message;
        bool zeroPasses;
    } cases[] = {
        {"purchase receipt", 1, nullptr, named, true},
        {"purchase return", 2, nullptr, named, true},
        {"material return", 10, nullptr, belowZero, true},
        {"finished goods receipt", 11, nullptr, belowZero, true},
        {"stock overage", 13, nullptr, belowZero, true},
        {"borrowing in", 17, nullptr, belowZero, true},
        {"lending returned", 20, nullptr, belowZero, true},
        {"consignment dispatch", 28, nullptr, belowZero, true},
        {"consignment return", 30, nullptr, belowZero, true},
        {"retail sale", 7, std::make_shared<stockdocs::RetailPolicy>(7), notAbove, false},
        {"retail return", 8, std::make_shared<stockdocs::RetailPolicy>(8), notAbove, false},
        {"till sale", 4, std::make_shared<pos::PosSalesPolicy>(4), named, true},
        {"till return", 5, std::make_shared<pos::PosSalesPolicy>(5), named, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const documents::DocumentPolicy *policy =
            c.policy ? c.policy.get() : documents::policyFor(c.djlx);
        ASSERT_NE(policy, nullptr);
        const QStringList before = balances();
        const int documents = int(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")));
        // The price on the second row, after a blank one.
        Document doc = document(c.djlx, {{}, line(QStringLiteral("SP01"), 60, -2, 5)});
        const auto f = service().check(doc, *policy);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->message, c.message);
        EXPECT_EQ(f->field, Field::Lines);
        EXPECT_EQ(f->line, 1);

        const SaveResult r = service().save(doc, *policy);
        EXPECT_EQ(r.status, SaveResult::Status::Refused);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(balances(), before);
        EXPECT_EQ(int(scalarOf(QStringLiteral("SELECT count(*) FROM prindx"))), documents);

        Document free = document(c.djlx, {{}, line(QStringLiteral("SP01"), 60, 0, 5)});
        const auto zero = service().check(free, *policy);
        const bool priceRefused = zero && zero->line == 1
            && (zero->message == c.message || zero->message == notAbove);
        EXPECT_EQ(!priceRefused, c.zeroPasses) << (zero ? zero->message.toStdString() : "");
    }
}

// The receipt whose price was typed as -2 would have given the goods a negative stock value
// and a later sale a cost of 0: refused, the goods' value and cost stay as they were, and
// the same receipt at 0 is taken in at no value.
TEST_F(NegativePrices, APurchaseAtANegativePriceLeavesTheStockValueAlone)
{
    const auto value = [this] {
        return conn().firstRow(QStringLiteral("SELECT kcsl, kcje FROM spbm WHERE spbm = 'SP01'"));
    };
    const QVariantList before = value();
    Document doc = document(1, {line(QStringLiteral("SP01"), 60, -2, 0)});
    const SaveResult r = service().save(doc);
    EXPECT_EQ(r.status, SaveResult::Status::Refused);
    EXPECT_EQ(r.message, documents::negativePriceMessage(1, QStringLiteral("SP01")));
    EXPECT_EQ(value(), before);

    Document free = document(1, {line(QStringLiteral("SP01"), 60, 0, 0)});
    checkAndSave(free);
    const QVariantList after = value();
    EXPECT_DOUBLE_EQ(after.at(0).toDouble(), before.at(0).toDouble() + 60);
    EXPECT_DOUBLE_EQ(after.at(1).toDouble(), before.at(1).toDouble());
}

} // namespace
