/*
 * Checks price handling in three layers: the pure margin and formula arithmetic, the formula and
 * one-by-one price writes of PriceStore against a live account database, and the SQL that lists
 * goods for the price window. Each database test first puts goods rows into spbm through the
 * fixture's addGoods, then builds a PriceStore from the connection and a RightsCache and reads
 * single columns back through price(). The one-by-one tests also open a second connection to the
 * same account set, to change rows between the read and the write.
 */
#include "masterdata/price_management.h"
#include "core/rights_cache.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

using masterdata::PriceFormula;
using Op = masterdata::PriceFormula::Op;

// Traced: (10 - 8) / 10 gives 20, (8 - 10) / 8 gives -25, and a price of 0 gives 0 instead of
// dividing by zero.
TEST(PriceMargin, IsTheShareOfThePriceAboveCost)
{
    EXPECT_DOUBLE_EQ(masterdata::grossMargin(10, 8), 20);
    EXPECT_DOUBLE_EQ(masterdata::grossMargin(0, 8), 0);
    EXPECT_DOUBLE_EQ(masterdata::grossMargin(8, 10), -25);
}

TEST(PriceFormulaRule, MultipliesAndDividesRoundedButAddsUnrounded)
{
    // Each row sets the operation, constant and decimals, and gives both the expected result and
    // the display pattern, which has one "#" per decimal and is a bare "0" at zero decimals.
    const struct
    {
        Op op;
        double source;
        double constant;
        int decimals;
        double expected;
        const char *pattern;
    } cases[] = {
        {Op::Multiply, 8.333, 1.2, 2, 10, "0.##"},       // 9.9996
        {Op::Multiply, 8.333, 1.2, 3, 10, "0.###"},      // 9.9996 -> 10.000
        {Op::Multiply, 8.333, 1.2, 4, 9.9996, "0.####"},
        {Op::Multiply, 2.5, 1, 0, 3, "0"},              // half away from zero
        {Op::Multiply, -2.5, 1, 0, -3, "0"},
        {Op::Divide, 10, 3, 2, 3.33, "0.##"},
        {Op::Divide, 10, 3, 6, 3.333333, "0.######"},
        {Op::Add, 1.23, 0.005, 2, 1.235, "0.##"},       // sums are not rounded
        {Op::Subtract, 5, -1, 0, 6, "0"},
        {Op::Add, 5, -1, 2, 4, "0.##"},                 // a negative constant as any other
    };
    for (const auto &c : cases) {
        PriceFormula f;
        f.op = c.op;
        f.constant = c.constant;
        f.decimals = c.decimals;
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(f.roundingPattern(), QString::fromLatin1(c.pattern));
        EXPECT_DOUBLE_EQ(f.apply(c.source), c.expected);
    }
    // A default-built formula is expected to report that it would change nothing.
    PriceFormula zero;
    EXPECT_TRUE(zero.changesNothing());
}

class Prices : public testsupport::AccountTest
{
protected:
    // Writes the code into both spbm and spmc, so rows differ only in code and the given prices;
    // zz defaults to 0.
    void addGoods(const char *code, double cbjj, double ysj1, int zz = 0)
    {
        conn().execute(QStringLiteral("insert into spbm (spbm, spmc, cbjj, ysj1, zz) "
                                      "values (?, ?, ?, ?, ?)"),
                       {QString::fromLatin1(code), QString::fromLatin1(code), cbjj, ysj1, zz});
    }
    // The column name is put into the SQL text and only the goods code is bound, so callers pass
    // literal column names.
    double price(const char *column, const char *code)
    {
        return conn()
            .scalar(QStringLiteral("select %1 from spbm where spbm = ?").arg(QLatin1String(column)),
                    {QString::fromLatin1(code)})
            .toDouble();
    }
};

TEST_F(Prices, FormulaChangesTheGivenGoodsFromTheirStoredSource)
{
    addGoods("SP00001", 8.333, 1);
    addGoods("SP00002", 4, 2);
    addGoods("SP00003", 5, 3);
    masterdata::PriceStore store(conn(), testsupport::administratorRights());
    PriceFormula f;
    f.target = QStringLiteral("ysj1");
    f.source = QStringLiteral("cbjj");
    f.op = Op::Multiply;
    f.constant = 1.2;
    f.decimals = 2;
    // The return value is the count of goods written. Traced: 8.333 * 1.2 = 9.9996 rounds to 10 at
    // two decimals, and 4 * 1.2 = 4.8.
    EXPECT_EQ(store.applyFormula(f, {QStringLiteral("SP00001"), QStringLiteral("SP00002")}), 2);
    EXPECT_DOUBLE_EQ(price("ysj1", "SP00001"), 10);
    EXPECT_DOUBLE_EQ(price("ysj1", "SP00002"), 4.8);
    EXPECT_DOUBLE_EQ(price("ysj1", "SP00003"), 3);  // not listed, not changed

    f.target = QStringLiteral("lsj");
    f.source = QStringLiteral("ysj1");
    f.op = Op::Add;
    f.constant = 0.005;
    store.applyFormula(f, {QStringLiteral("SP00001")});
    // The source is now ysj1, which the first call set to 10, so 10 + 0.005 stays 10.005 even with
    // decimals at 2.
    EXPECT_DOUBLE_EQ(price("lsj", "SP00001"), 10.005);

    // A constant of 0 changes nothing.
    f.constant = 0;
    // The store skips a formula that changes nothing and reports 0 goods written.
    EXPECT_EQ(store.applyFormula(f, {QStringLiteral("SP00002")}), 0);
    EXPECT_DOUBLE_EQ(price("lsj", "SP00002"), 0);

    // Only the program's own price columns are accepted.
    f.constant = 1;
    f.target = QStringLiteral("kcsl");
    // kcsl is not one of the accepted target columns, so the call throws DbError.
    EXPECT_THROW(store.applyFormula(f, {QStringLiteral("SP00002")}), db::DbError);
}

// The price writes check the right of the price windows themselves, whatever a window
// lets through: without it nothing is written.
TEST_F(Prices, WritesNeedThePriceRight)
{
    addGoods("SP00001", 5, 6);
    PriceFormula f;
    f.op = Op::Add;
    f.constant = 1;
    // Every row but the administrator one uses id 2; only the PriceRight text or the administrator
    // id should allow writes.
    const struct
    {
        const char *what;
        core::RightsCache rights;
        bool allowed;
    } cases[] = {
        {"none", core::RightsCache(2, {}), false},
        {"another right", core::RightsCache(2, {QStringLiteral("商品管理")}), false},
        {"price right", core::RightsCache(2, {masterdata::PriceRight}), true},
        {"administrator", core::RightsCache(core::RightsCache::AdministratorId, {}), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Resets all goods before each case so a write left by an allowed case cannot pass for the
        // next one.
        conn().execute(QStringLiteral("update spbm set ysj1 = 9, ysj2 = 0"));
        masterdata::PriceStore store(conn(), c.rights);
        // shown and edited differ only in ysj2, 0 to 7, so an allowed write sets that one column.
        const auto edited =
            store.writeChangedPrices(QStringLiteral("SP00001"), {9, 0, 0, 0, 0}, {9, 7, 0, 0, 0});
        // The formula is left at its defaults apart from Add 1; the expected 6 comes from cbjj 5 +
        // 1 written into ysj1. It runs after the edit and overwrites the ysj1 of 9.
        const std::optional<int> formula = store.applyFormula(f, {QStringLiteral("SP00001")});
        // A refused write is an empty optional, both from writeChangedPrices and from
        // applyFormula.
        EXPECT_EQ(edited.has_value(), c.allowed);
        EXPECT_EQ(formula.has_value(), c.allowed);
        EXPECT_DOUBLE_EQ(price("ysj2", "SP00001"), c.allowed ? 7 : 0);
        EXPECT_DOUBLE_EQ(price("ysj1", "SP00001"), c.allowed ? 6 : 9);  // cbjj 5 + 1
    }
}

TEST_F(Prices, AFailedFormulaChangesNoGoods)
{
    addGoods("SP00001", 1, 1);
    addGoods("SP00002", 2, 2);
    // The second goods item refuses every change.
    if (conn().backend() == db::Backend::Sqlite) {
        conn().executeScript({QStringLiteral(
            "CREATE TRIGGER refuse_sp2 BEFORE UPDATE ON spbm WHEN NEW.spbm = 'SP00002' "
            "BEGIN SELECT RAISE(ABORT, 'no'); END")});
    } else {
        conn().executeScript(
            {QStringLiteral("CREATE FUNCTION refuse_sp2() RETURNS trigger AS $$ BEGIN "
                            "IF NEW.spbm = 'SP00002' THEN RAISE EXCEPTION 'no'; END IF; "
                            "RETURN NEW; END $$ LANGUAGE plpgsql"),
             QStringLiteral("CREATE TRIGGER refuse_sp2 BEFORE UPDATE ON spbm FOR EACH ROW "
                            "EXECUTE FUNCTION refuse_sp2()")});
    }
    masterdata::PriceStore store(conn(), testsupport::administratorRights());
    PriceFormula f;
    f.op = Op::Add;
    f.constant = 5;
    // SP00001 is updated first and SP00002 then fails, so this passes only if both updates run in
    // one transaction that is rolled back.
    EXPECT_THROW(store.applyFormula(f, {QStringLiteral("SP00001"), QStringLiteral("SP00002")}),
                 db::DbError);
    EXPECT_DOUBLE_EQ(price("ysj1", "SP00001"), 1);
    // After the failure the connection must not be left inside an open transaction.
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(Prices, OneByOneKeepsWhatAnotherWorkstationChangedMeanwhile)
{
    using masterdata::GoodsPrices;
    // Each goods item was listed with ysj1 10 and the other prices 0; meanwhile another
    // workstation set its lsj to 12 and zdsj to 9.
    const GoodsPrices shown{10, 0, 0, 0, 0};
    using core::RowWrite;
    // The GoodsPrices fields run in the order ysj1, ysj2, ysj3, lsj, zdsj, as the stored checks
    // below read them.
    const struct
    {
        GoodsPrices edited;
        int written;
        RowWrite outcome;
        GoodsPrices stored;
    } cases[] = {
        {{10, 0, 0, 0, 0}, 0, RowWrite::Written, {10, 0, 0, 12, 9}},  // nothing changed
        {{10.0000001, 0, 0, 0, 0}, 0, RowWrite::Written, {10, 0, 0, 12, 9}},  // at 6 decimals
        {{11, 0, 0, 0, 0}, 1, RowWrite::Written, {11, 0, 0, 12, 9}},
        {{10, 2, 3, 0, 0}, 2, RowWrite::Written, {10, 2, 3, 12, 9}},
        // A price changed there too: refused, nothing written, the other's prices stay.
        {{10, 2, 0, 0, 8}, 0, RowWrite::ChangedMeanwhile, {10, 0, 0, 12, 9}},
        {{0, 0, 3, 5, 0}, 0, RowWrite::ChangedMeanwhile, {10, 0, 0, 12, 9}},
    };
    // A second connection to the same account set, standing for the other workstation.
    const auto other = accountSet().openAnother();
    masterdata::PriceStore store(conn(), testsupport::administratorRights());
    int n = 0;
    for (const auto &c : cases) {
        // Gives each case a fresh goods row, SP00001 to SP00006, so the cases cannot affect each
        // other.
        const QString code = QStringLiteral("SP%1").arg(++n, 5, 10, QLatin1Char('0'));
        addGoods(code.toLatin1().constData(), 8, 10);
        // Runs after addGoods and before the write, so stored lsj and zdsj are 12 and 9 while
        // shown still has 0.
        other->execute(QStringLiteral("update spbm set lsj = 12, zdsj = 9 where spbm = ?"),
                       {code});
        SCOPED_TRACE(code.toStdString());
        // Only columns where edited differs from shown are written, and only if the stored value
        // still equals shown. In the two refused cases zdsj 0 to 8 and lsj 0 to 5 touch columns
        // now holding 9 and 12, so the whole row is left unwritten, ysj2 and ysj3 included.
        const auto r = store.writeChangedPrices(code, shown, c.edited);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->outcome, c.outcome);
        EXPECT_EQ(r->columns, c.written);
        const QByteArray key = code.toLatin1();
        EXPECT_DOUBLE_EQ(price("ysj1", key.constData()), c.stored.ysj1);
        EXPECT_DOUBLE_EQ(price("ysj2", key.constData()), c.stored.ysj2);
        EXPECT_DOUBLE_EQ(price("ysj3", key.constData()), c.stored.ysj3);
        EXPECT_DOUBLE_EQ(price("lsj", key.constData()), c.stored.lsj);
        EXPECT_DOUBLE_EQ(price("zdsj", key.constData()), c.stored.zdsj);
    }
}

// Prices stored with more decimals than the window shows (as an older set or a central set
// may hold them): a change of such a price is written, not refused as changed meanwhile by
// the decimals the window leaves off; a price the operator left as shown keeps every
// decimal it had; a change made meanwhile at another workstation, however small, is still
// told.
TEST_F(Prices, PricesWithMoreDecimalsThanShownAreChangedAsAnyOther)
{
    using core::RowWrite;
    using masterdata::GoodsPrices;
    // Values with more decimals than the window's six; the edited prices hold them rounded to
    // 3.333333 and 1.234568.
    const double third = 3.3333333333, fine = 1.23456789;
    const struct
    {
        const char *label;
        GoodsPrices edited;  // as the window gives them back, at six decimals
        double meanwhile;    // ysj1 as another workstation set it after the read; 0: untouched
        RowWrite outcome;
        int written;
        GoodsPrices stored;
    } cases[] = {
        {"a long price changed", {4, 0, 0, 1.234568, 0}, 0, RowWrite::Written, 1,
         {4, 0, 0, fine, 0}},
        {"both long prices changed", {3.5, 0, 0, 1.5, 0}, 0, RowWrite::Written, 2,
         {3.5, 0, 0, 1.5, 0}},
        {"another price changed", {3.333333, 2, 0, 1.234568, 0}, 0, RowWrite::Written, 1,
         {third, 2, 0, fine, 0}},
        {"nothing changed", {3.333333, 0, 0, 1.234568, 0}, 0, RowWrite::Written, 0,
         {third, 0, 0, fine, 0}},
        {"changed there too", {4, 0, 0, 1.234568, 0}, 3.3333333334, RowWrite::ChangedMeanwhile,
         0, {3.3333333334, 0, 0, fine, 0}},
    };
    const auto other = accountSet().openAnother();
    masterdata::PriceStore store(conn(), testsupport::administratorRights());
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString code = QStringLiteral("SP%1").arg(++n, 5, 10, QLatin1Char('0'));
        const QByteArray key = code.toLatin1();
        addGoods(key.constData(), 1, 0);
        conn().execute(QStringLiteral("update spbm set ysj1 = ?, lsj = ? where spbm = ?"),
                       {third, fine, code});
        // shown is read from the database, so it holds the full stored values and not the rounded
        // ones.
        const auto shown = store.readPrices(code);
        ASSERT_TRUE(shown);
        // The last case moves ysj1 from 3.3333333333 to 3.3333333334 after the read; a difference
        // that small must still refuse the write.
        if (c.meanwhile != 0)
            other->execute(QStringLiteral("update spbm set ysj1 = ? where spbm = ?"),
                           {c.meanwhile, code});
        // An edited value equal to shown at six decimals counts as unchanged and keeps its stored
        // decimals, as lsj does in the first case. A changed value is written even though shown
        // has more decimals.
        const auto r = store.writeChangedPrices(code, *shown, c.edited);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->outcome, c.outcome);
        EXPECT_EQ(r->columns, c.written);
        EXPECT_DOUBLE_EQ(price("ysj1", key.constData()), c.stored.ysj1);
        EXPECT_DOUBLE_EQ(price("ysj2", key.constData()), c.stored.ysj2);
        EXPECT_DOUBLE_EQ(price("ysj3", key.constData()), c.stored.ysj3);
        EXPECT_DOUBLE_EQ(price("lsj", key.constData()), c.stored.lsj);
        EXPECT_DOUBLE_EQ(price("zdsj", key.constData()), c.stored.zdsj);
    }
}

TEST_F(Prices, OneByOneAndTheListOfActiveGoods)
{
    addGoods("SP00001", 8, 10);
    // zz of 1 marks SP00002, which the list statements below must leave out.
    addGoods("SP00002", 1, 1, 1);
    // The name holds a quote and an underscore, used below to check that the name filter takes
    // them literally.
    conn().execute(QStringLiteral("update spbm set spmc = 'O''Brien_1' where spbm = 'SP00001'"));
    addGoods("SP00003", 1, 1);
    masterdata::PriceStore store(conn(), testsupport::administratorRights());
    // shown ysj1 of 1 matches what addGoods stored, so every differing price is written without
    // range checks.
    store.writeChangedPrices(QStringLiteral("SP00003"), {1, 0, 0, 0, 0}, {-1, 2.1234567, 3, 4, 5});
    EXPECT_DOUBLE_EQ(price("ysj1", "SP00003"), -1);  // no checks on these prices
    // 2.1234567 is stored rounded to six decimals.
    EXPECT_DOUBLE_EQ(price("ysj2", "SP00003"), 2.123457);
    EXPECT_DOUBLE_EQ(price("zdsj", "SP00003"), 5);

    // Runs a BoundStatement and collects its first column, here the goods codes, in result order.
    const auto codes = [this](const masterdata::BoundStatement &s) {
        QStringList out;
        db::Rows q = conn().exec(s.sql, s.params);
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    // With no filter and with a default GoodsFilter the list is the same: every goods row with zz
    // 0.
    EXPECT_EQ(codes(masterdata::priceListStatement()),
              (QStringList{QStringLiteral("SP00001"), QStringLiteral("SP00003")}));
    masterdata::GoodsFilter all;
    EXPECT_EQ(codes(masterdata::priceListStatement(all)),
              (QStringList{QStringLiteral("SP00001"), QStringLiteral("SP00003")}));
    masterdata::GoodsFilter f;
    // The quote and underscore are matched as part of a plain substring of the name.
    f.name = QStringLiteral("'Brien_");
    EXPECT_EQ(codes(masterdata::priceListStatement(f)), QStringList{QStringLiteral("SP00001")});
    // "%" is no wildcard in the name filter, so no name matches.
    f.name = QStringLiteral("Brien%");
    EXPECT_TRUE(codes(masterdata::priceListStatement(f)).isEmpty());
}

} // namespace
