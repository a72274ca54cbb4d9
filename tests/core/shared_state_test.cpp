/*
 * Tests core::SharedState: the defaults a state built for a given day carries, the single
 * process-wide instance that core::shared() returns, and loadConfig, which copies one xtpz
 * settings row into the company texts, default cost method, tax rate, price format and switches.
 * Most loadConfig tests build that row in memory with xtpzRecord and override single columns. The
 * last two read the row from an account database through AccountTest's connection. Together they
 * pin down how NULLs, out-of-range decimals and values that are not numbers are handled, including
 * that a failing load leaves the earlier values in place.
 */
#include "core/shared_state.h"

#include "db/db_error.h"
#include "support/account_fixture.h"

#include <QSqlField>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

// A fixed day keeps the derived limits exact: 40000 days before 2024-01-15 is 1914-07-11, the date
// the limit checks expect.
const QDate Today(2024, 1, 15);

// An xtpz row as a query hands it over; `overrides` replace single columns.
QSqlRecord xtpzRecord(const QList<QPair<QString, QVariant>> &overrides = {})
{
    // The default row holds every column loadConfig reads; DJXS 3 gives the price format "0.###",
    // and SLL 17 gives the tax rate.
    QList<QPair<QString, QVariant>> values{
        {"ID", 1}, {"DWJC", "简称"}, {"DWQC", "某某商贸有限公司"}, {"DH", "010-12345678"},
        {"CZDH", "010-87654321"}, {"DZ", "北京市某路1号"}, {"SWDJH", "110101000000000"},
        {"KHH", "工行 6222000000000000"}, {"YB", "100000"}, {"CBHSFF", "指定批次法"},
        {"SLL", 17}, {"DJXS", 3}};
    // KG1 to KG11 are added as 0, so every switch column exists and reads as off unless an
    // override turns it on.
    for (int i = 1; i <= 11; ++i)
        values.append({QStringLiteral("KG%1").arg(i), 0});
    QSqlRecord record;
    for (const auto &[name, value] : values) {
        // Each field is typed from its value's meta type, so a QVariant that is null but typed
        // becomes a NULL column of that type.
        QSqlField field(name, value.metaType());
        field.setValue(value);
        record.append(field);
    }
    for (const auto &[name, value] : overrides) {
        const int index = record.indexOf(name);
        // The whole field is replaced before its value is set, so an override can change a
        // column's type, for example SLL to the text "abc", and keep its position in the record.
        record.replace(index, QSqlField(name, value.metaType()));
        record.setValue(index, value);
    }
    return record;
}

TEST(SharedState, StartsEmptyWithTheDefaultPeriod)
{
    // Built on 2024-03-31, the first date dialog range runs from 2024-03-01 to that day.
    const core::SharedState s(QDate(2024, 3, 31));
    // The first date dialogs offer the last 30 days, in the short date format.
    EXPECT_EQ(s.Param1, QStringLiteral("2024-03-01"));
    EXPECT_EQ(s.Param2, QStringLiteral("2024-03-31"));
    EXPECT_TRUE(s.Param3.isEmpty());
    EXPECT_TRUE(s.Param8.isEmpty());
    EXPECT_TRUE(s.Result1.isEmpty());
    EXPECT_TRUE(s.RefreshKey.isEmpty());
    EXPECT_TRUE(s.PriceFormat.isEmpty());
    EXPECT_TRUE(s.OperatorName.isEmpty());
    EXPECT_EQ(s.OpenMode, 0);
    EXPECT_EQ(s.OpenId, 0);
    EXPECT_EQ(s.MinBillId, 0);
    EXPECT_EQ(s.DialogResult, 0);
    EXPECT_EQ(s.OperatorId, 0);
    EXPECT_EQ(s.ResultFloat, 0.0);
    EXPECT_FALSE(s.BusinessDate.isValid());
    EXPECT_FALSE(s.OpenAccountDate.isValid());
    EXPECT_FALSE(s.ResultDate.isValid());
    EXPECT_FALSE(s.PurchasePriceFromGoods);
    EXPECT_FALSE(s.ShowBatchCostOnSale);
    // Among the switches checked here, this is the only one that starts on.
    EXPECT_TRUE(s.AllowNegativeStock);
    EXPECT_TRUE(s.Goods.GoodsCode.isEmpty());
    EXPECT_EQ(s.Goods.GoodsPresetPrices[2], 0.0);
    EXPECT_EQ(s.PrintVarCount, 0);
    // The name and value arrays always have 31 slots, even though PrintVarCount is still 0.
    EXPECT_EQ(s.PrintVarNames.size(), 31u);
    EXPECT_EQ(s.PrintVarValues.size(), 31u);
    EXPECT_TRUE(s.PrintVarValues[30].isEmpty());
}

TEST(SharedState, OneInstancePerProcess)
{
    // Every call returns the same object, so a change made through one call is seen by the next;
    // RefreshKey is cleared afterwards so that later tests find it empty.
    EXPECT_EQ(&core::shared(), &core::shared());
    core::shared().RefreshKey = QStringLiteral("hc");
    EXPECT_EQ(core::shared().RefreshKey, QStringLiteral("hc"));
    core::shared().RefreshKey.clear();
}

TEST(LoadConfig, CompanyDefaultsAndDateLimits)
{
    core::SharedState s(Today);
    s.loadConfig(xtpzRecord(), Today);
    EXPECT_EQ(s.CompanyName, QStringLiteral("某某商贸有限公司"));
    EXPECT_EQ(s.CompanyPhone, QStringLiteral("010-12345678"));
    EXPECT_EQ(s.CompanyAddress, QStringLiteral("北京市某路1号"));
    EXPECT_EQ(s.CompanyTaxNo, QStringLiteral("110101000000000"));
    EXPECT_EQ(s.CompanyBank, QStringLiteral("工行 6222000000000000"));
    EXPECT_EQ(s.CompanyPostcode, QStringLiteral("100000"));
    EXPECT_EQ(s.DefaultCostMethod, QStringLiteral("指定批次法"));
    EXPECT_EQ(s.DefaultTaxRate, 17.0);
    EXPECT_EQ(s.PriceFormat, QStringLiteral("0.###"));
    // No column holds the two limits: both lie 40000 days back.
    EXPECT_EQ(s.OpenAccountDate, QDate(1914, 7, 11));
    EXPECT_EQ(s.LastCloseDate, QDate(1914, 7, 11));
    // A document dated a year ago passes both limits.
    EXPECT_GE(Today.addYears(-1), s.OpenAccountDate);
}

TEST(LoadConfig, NullTextsReadAsEmpty)
{
    core::SharedState s(Today);
    s.CompanyName = QStringLiteral("old");
    // Typed NULL strings in DWQC and CBHSFF clear the texts: the name set beforehand does not
    // survive.
    s.loadConfig(xtpzRecord({{"DWQC", QVariant(QMetaType::fromType<QString>())},
                             {"CBHSFF", QVariant(QMetaType::fromType<QString>())}}),
                 Today);
    EXPECT_TRUE(s.CompanyName.isEmpty());
    EXPECT_TRUE(s.DefaultCostMethod.isEmpty());
}

TEST(LoadConfig, PriceFormatFromDjxs)
{
    // DJXS n from 0 to 6 gives "0", then a point and n '#' signs when n is above 0; for example, 4
    // gives "0.####".
    const std::pair<int, const char *> cases[] = {
        {0, "0"}, {1, "0.#"}, {2, "0.##"}, {3, "0.###"}, {4, "0.####"}, {5, "0.#####"},
        {6, "0.######"}};
    core::SharedState s(Today);
    for (const auto &[djxs, format] : cases) {
        s.loadConfig(xtpzRecord({{"DJXS", djxs}}), Today);
        EXPECT_EQ(s.PriceFormat, QString::fromLatin1(format)) << djxs;
    }
    // Any other value keeps the format already loaded.
    s.loadConfig(xtpzRecord({{"DJXS", 3}}), Today);
    for (const int other : {7, -1, 100}) {
        s.loadConfig(xtpzRecord({{"DJXS", other}}), Today);
        EXPECT_EQ(s.PriceFormat, QStringLiteral("0.###")) << other;
    }
    // ... and before the first good load it stays empty.
    core::SharedState fresh(Today);
    fresh.loadConfig(xtpzRecord({{"DJXS", 7}}), Today);
    EXPECT_TRUE(fresh.PriceFormat.isEmpty());
}

TEST(LoadConfig, EachSwitchComesFromItsColumn)
{
    using Flag = bool core::SharedState::*;
    const Flag flags[] = {&core::SharedState::PurchasePriceFromGoods,
                          &core::SharedState::SalesPriceFromGoods,
                          &core::SharedState::SalesPriceUpdatesGoods,
                          &core::SharedState::WarnBelowMinPrice,
                          &core::SharedState::ShowStockInPicker,
                          &core::SharedState::ShowBalanceInPicker,
                          &core::SharedState::HandlerRequired,
                          &core::SharedState::DeptRequired,
                          &core::SharedState::ShowBatchCostOnSale};
    // KG1 to KG9 map in order onto the flags array: turning on one column must turn on exactly its
    // own flag and leave the other eight off.
    for (int kg = 1; kg <= 9; ++kg) {
        SCOPED_TRACE(kg);
        core::SharedState s(Today);
        s.loadConfig(xtpzRecord({{QStringLiteral("KG%1").arg(kg), 1}}), Today);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(s.*flags[i], i + 1 == kg) << "variable " << i + 1;
    }
    // A switch that is off again after a reload is off.
    core::SharedState s(Today);
    // A bool true counts as on, just like the int 1 used above.
    s.loadConfig(xtpzRecord({{"KG4", true}}), Today);
    EXPECT_TRUE(s.WarnBelowMinPrice);
    // Reloading the default row, where every switch is 0, turns the flag off again, so loadConfig
    // assigns each switch rather than only setting it.
    s.loadConfig(xtpzRecord(), Today);
    EXPECT_FALSE(s.WarnBelowMinPrice);
}

TEST(LoadConfig, NegativeStockAlwaysAllowed)
{
    core::SharedState s(Today);
    s.AllowNegativeStock = false;
    // KG10 at 0 still leaves AllowNegativeStock true, and it is set back to true even after being
    // set false before the load.
    s.loadConfig(xtpzRecord({{"KG10", 0}}), Today);
    EXPECT_TRUE(s.AllowNegativeStock);
}

// A NULL in the settings row must not stop the load half way: switches read as off, the tax
// rate as 0, and the price decimals keep the format in use.
TEST(LoadConfig, NullNumberOrSwitchReadsAsOffAndLoadsTheRest)
{
    core::SharedState s(Today);
    s.loadConfig(xtpzRecord({{"KG1", 1}, {"KG9", 1}}), Today);
    ASSERT_TRUE(s.PurchasePriceFromGoods);
    // A NULL of int type, used for the numeric and switch columns.
    const QVariant null(QMetaType::fromType<int>());
    s.loadConfig(xtpzRecord({{"DWQC", "新名称"}, {"SLL", null}, {"DJXS", null}, {"KG1", null},
                             {"KG9", null}}),
                 Today);
    EXPECT_EQ(s.CompanyName, QStringLiteral("新名称"));
    EXPECT_EQ(s.DefaultTaxRate, 0.0);
    // The NULL in DJXS keeps the format from the first load, while DWQC in the same row is still
    // applied.
    EXPECT_EQ(s.PriceFormat, QStringLiteral("0.###"));
    EXPECT_FALSE(s.PurchasePriceFromGoods);
    EXPECT_FALSE(s.ShowBatchCostOnSale);
}

TEST(LoadConfig, ValueThatIsNoNumberChangesNothing)
{
    core::SharedState s(Today);
    s.loadConfig(xtpzRecord(), Today);
    // SLL "abc" cannot be read as a number, so loadConfig throws db::DbError; DWQC and DJXS,
    // although valid in the same row, are not applied either.
    const QSqlRecord bad = xtpzRecord({{"DWQC", "新名称"}, {"DJXS", 5}, {"SLL", "abc"}});
    EXPECT_THROW(s.loadConfig(bad, Today.addDays(1)), db::DbError);
    EXPECT_EQ(s.CompanyName, QStringLiteral("某某商贸有限公司"));
    EXPECT_EQ(s.PriceFormat, QStringLiteral("0.###"));
}

// Gives the tests below a connection to an account database.
class LoadConfigFromAccountSet : public testsupport::AccountTest
{};

TEST_F(LoadConfigFromAccountSet, TemplateRow)
{
    db::Rows q = conn().exec(QStringLiteral("select * from xtpz "));
    ASSERT_TRUE(q.next());
    core::SharedState s(Today);
    s.loadConfig(q.record(), Today);
    // The template row has no company name, 2 price decimals, a tax rate of 0 and every switch
    // off; the close-date limit still lies 40000 days back.
    EXPECT_EQ(s.DefaultCostMethod, QStringLiteral("加权平均法"));
    EXPECT_EQ(s.PriceFormat, QStringLiteral("0.##"));
    EXPECT_EQ(s.DefaultTaxRate, 0.0);
    EXPECT_FALSE(s.PurchasePriceFromGoods);
    EXPECT_FALSE(s.ShowBatchCostOnSale);
    EXPECT_TRUE(s.AllowNegativeStock);
    EXPECT_TRUE(s.CompanyName.isEmpty());
    EXPECT_EQ(s.LastCloseDate, QDate(1914, 7, 11));
}

TEST_F(LoadConfigFromAccountSet, SwitchesWrittenByTheConfigurationWindow)
{
    // Writes the row the way the configuration window does. By the order shown in
    // EachSwitchComesFromItsColumn, KG2 and KG7 map to SalesPriceFromGoods and HandlerRequired.
    conn().execute(QStringLiteral("update xtpz set KG2=?, KG7=?, DJXS=?, SLL=?, DWQC=? "
                                  "where ID=1"),
                   {true, true, 4, 13, QStringLiteral("本公司")});
    db::Rows q = conn().exec(QStringLiteral("select * from xtpz "));
    ASSERT_TRUE(q.next());
    core::SharedState s(Today);
    s.loadConfig(q.record(), Today);
    EXPECT_TRUE(s.SalesPriceFromGoods);
    EXPECT_TRUE(s.HandlerRequired);
    EXPECT_FALSE(s.DeptRequired);
    EXPECT_EQ(s.PriceFormat, QStringLiteral("0.####"));
    EXPECT_EQ(s.DefaultTaxRate, 13.0);
    EXPECT_EQ(s.CompanyName, QStringLiteral("本公司"));
}

} // namespace
