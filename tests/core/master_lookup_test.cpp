/*
 * Tests looking up master records by code, name or barcode. LookupCodeName and LookupGoods return
 * success and, on success only, write the record into core::shared() (Result1/Result2, or Goods);
 * lookupCodeName and lookupGoods return the record itself. A lookup succeeds only when exactly one
 * row matches the value taken literally: codes compare without regard to case, and '%', '_' and
 * leading blanks are not treated specially. A blank value fails before any query, while an unknown
 * kind or field name raises db::DbError once a query runs.
 */
#include "core/master_lookup.h"

#include "core/shared_state.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

using testsupport::AccountTest;

namespace {

// Codes, names and barcodes as people type them, with the characters that SQL text and
// LIKE patterns would take for their own.
const QStringList Awkward = {
    "O'Brien", "100%", "A_1", "x; DROP TABLE t", "a--b", "\"引号\"", "反斜杠\\",
};

class MasterLookupTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        // Marker values let the failure tests prove a failed lookup leaves the shared results
        // untouched.
        core::shared().Result1 = "before1";
        core::shared().Result2 = "before2";
        core::shared().Goods = core::GoodsRecord{};
    }
    void addPartner(const QString &code, const QString &name)
    {
        conn().execute("INSERT INTO wldwbm (dwbm, dwmc) VALUES (?, ?)", {code, name});
    }
    void addGoods(const QString &code, const QString &name, const QString &barcode,
                  double lsj = 0)
    {
        conn().execute("INSERT INTO spbm (spbm, spmc, sptm, lsj) VALUES (?, ?, ?, ?)",
                       {code, name, barcode, lsj});
    }
};

TEST_F(MasterLookupTest, CodeNameFindsOneRecordByCodeOrName)
{
    addPartner("CT00001", "甲公司");
    addPartner("CT00002", "乙公司");
    // "bm" looks up by code; Result1 receives the code and Result2 the name.
    ASSERT_TRUE(core::LookupCodeName(conn(), "wldw", "CT00002", "bm"));
    EXPECT_EQ(core::shared().Result1, "CT00002");
    EXPECT_EQ(core::shared().Result2, "乙公司");
    ASSERT_TRUE(core::LookupCodeName(conn(), "wldw", "甲公司", "mc"));
    EXPECT_EQ(core::shared().Result1, "CT00001");
    // Codes compare without regard to case.
    ASSERT_TRUE(core::LookupCodeName(conn(), "wldw", "ct00002", "bm"));
    EXPECT_EQ(core::shared().Result1, "CT00002");
}

TEST_F(MasterLookupTest, CodeNameFailureLeavesTheResults)
{
    addPartner("CT00001", "同名公司");
    addPartner("CT00002", "同名公司");
    // Two partners share the name, so no single record is meant and the lookup fails.
    EXPECT_FALSE(core::LookupCodeName(conn(), "wldw", "同名公司", "mc"));
    EXPECT_FALSE(core::LookupCodeName(conn(), "wldw", "CT00009", "bm"));
    // A code is taken whole, not as a pattern or with blanks cut off.
    EXPECT_FALSE(core::LookupCodeName(conn(), "wldw", "CT0000_", "bm"));
    EXPECT_FALSE(core::LookupCodeName(conn(), "wldw", "CT%", "bm"));
    EXPECT_FALSE(core::LookupCodeName(conn(), "wldw", " CT00001", "bm"));
    EXPECT_EQ(core::shared().Result1, "before1");
    EXPECT_EQ(core::shared().Result2, "before2");
}

TEST_F(MasterLookupTest, BlankValueRunsNoQuery)
{
    // An unknown kind would throw once a query ran: a blank value never gets that far.
    EXPECT_FALSE(core::LookupCodeName(conn(), "no-such-kind", "   ", "bm"));
    // A blank value fails before the field name "xx" is checked.
    EXPECT_FALSE(core::LookupCodeName(conn(), "wldw", "", "xx"));
    EXPECT_FALSE(core::LookupGoods(conn(), " ", "no-such-by"));
    EXPECT_THROW(core::LookupCodeName(conn(), "no-such-kind", "CT1", "bm"), db::DbError);
    // Kind and field names must match exactly, case included: "Wldw" and "BM" are unknown, as is
    // the goods field "code".
    EXPECT_THROW(core::LookupCodeName(conn(), "Wldw", "CT1", "bm"), db::DbError);
    EXPECT_THROW(core::LookupCodeName(conn(), "wldw", "CT1", "BM"), db::DbError);
    EXPECT_THROW(core::LookupGoods(conn(), "SP1", "code"), db::DbError);
}

// With the tables gone any query would fail: a blank value must not reach the database.
TEST_F(MasterLookupTest, BlankValueNeverReachesTheDatabase)
{
    db::Transaction tx(conn());
    conn().execute("DROP TABLE wldwbm");
    conn().execute("DROP TABLE spbm");
    // Whitespace alone, a tab included, counts as blank.
    for (const QString blank : {"", " ", "   ", "\t"}) {
        EXPECT_FALSE(core::LookupCodeName(conn(), "wldw", blank, "bm"));
        EXPECT_FALSE(core::LookupCodeName(conn(), "wldw", blank, "mc"));
        EXPECT_FALSE(core::LookupGoods(conn(), blank, "bm"));
        EXPECT_FALSE(core::LookupGoods(conn(), blank, "tm"));
        EXPECT_FALSE(core::LookupGoods(conn(), blank, "mc"));
    }
    // The same calls with a value do query, and fail.
    EXPECT_THROW(core::LookupCodeName(conn(), "wldw", "CT00001", "bm"), db::DbError);
    EXPECT_THROW(core::LookupGoods(conn(), "SP00001", "bm"), db::DbError);
    // Neither the blank lookups nor the throwing ones changed the shared result.
    EXPECT_EQ(core::shared().Result1, "before1");
}

TEST_F(MasterLookupTest, EveryKindReadsItsOwnTable)
{
    struct Kind
    {
        QString kind;
        QString insert;
    };
    // Each kind reads its own table, and the column names differ: ygbm uses upper case, and the
    // region, class and department tables also need PARENT.
    const Kind kinds[] = {
        {"dqbm", "INSERT INTO dqbm (PARENT, dqbm, dqmc) VALUES (0, ?, ?)"},
        {"flbm", "INSERT INTO flbm (PARENT, flbm, flmc) VALUES (0, ?, ?)"},
        {"bmbm", "INSERT INTO bmbm (PARENT, bmbm, bmmc) VALUES (0, ?, ?)"},
        {"ckbm", "INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)"},
        {"ygbm", "INSERT INTO ygbm (YGBM, YGMC) VALUES (?, ?)"},
        {"xjyhbm", "INSERT INTO xjyhbm (bm, mc) VALUES (?, ?)"},
        {"sybm", "INSERT INTO sybm (sybm, symc) VALUES (?, ?)"},
        {"fybm", "INSERT INTO fybm (fybm, fymc) VALUES (?, ?)"},
        {"wldw", "INSERT INTO wldwbm (dwbm, dwmc) VALUES (?, ?)"},
    };
    for (const Kind &k : kinds) {
        const QString code = "K-" + k.kind;
        const QString name = "名称" + k.kind;
        conn().execute(k.insert, {code, name});
        // byCode and byName show that "bm" and "mc" each return the same row.
        const auto byCode = core::lookupCodeName(conn(), k.kind, code, "bm");
        ASSERT_TRUE(byCode) << k.kind.toStdString();
        EXPECT_EQ(byCode->name, name);
        const auto byName = core::lookupCodeName(conn(), k.kind, name, "mc");
        ASSERT_TRUE(byName) << k.kind.toStdString();
        EXPECT_EQ(byName->code, code);
    }
}

TEST_F(MasterLookupTest, AwkwardValuesAreFoundLiterally)
{
    int n = 0;
    for (const QString &v : Awkward) {
        // Codes are "CT" plus the case number plus the awkward value, e.g. "CT1O'Brien" for the
        // first.
        const QString code = QString("CT%1").arg(++n) + v;
        addPartner(code, v);
        addGoods("SP" + v, "商品" + v, "TM" + v);
    }
    n = 0;
    for (const QString &v : Awkward) {
        const QString code = QString("CT%1").arg(++n) + v;
        const auto byName = core::lookupCodeName(conn(), "wldw", v, "mc");
        ASSERT_TRUE(byName) << v.toStdString();
        EXPECT_EQ(byName->code, code);
        const auto byCode = core::lookupCodeName(conn(), "wldw", code, "bm");
        ASSERT_TRUE(byCode) << v.toStdString();
        EXPECT_EQ(byCode->name, v);
        const auto goods = core::lookupGoods(conn(), "TM" + v, "tm");
        ASSERT_TRUE(goods) << v.toStdString();
        EXPECT_EQ(goods->GoodsCode, "SP" + v);
        const auto goodsByCode = core::lookupGoods(conn(), "SP" + v, "bm");
        ASSERT_TRUE(goodsByCode) << v.toStdString();
        EXPECT_EQ(goodsByCode->GoodsName, "商品" + v);
        const auto goodsByName = core::lookupGoods(conn(), "商品" + v, "mc");
        ASSERT_TRUE(goodsByName) << v.toStdString();
        EXPECT_EQ(goodsByName->GoodsCode, "SP" + v);
    }
    // '%' and '_' stand for no other characters: as patterns each of these would find one
    // record ("CT2100%", "SP100%", "SPA_1").
    EXPECT_FALSE(core::lookupCodeName(conn(), "wldw", "CT2100_", "bm"));
    EXPECT_FALSE(core::lookupCodeName(conn(), "wldw", "CT3A%", "bm"));
    EXPECT_FALSE(core::lookupGoods(conn(), "SP100_", "bm"));
    EXPECT_FALSE(core::lookupGoods(conn(), "SPA__", "bm"));
    // The goods table still holds exactly the seven goods added above.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM spbm").toInt(), Awkward.size());
}

TEST_F(MasterLookupTest, GoodsRecordFilledFromTheOneRow)
{
    // Column-to-field map checked below: spbm code, spmc name, spgg spec, spxh model (NULL gives
    // ""), spcd origin, jbdw unit, cbsf cost method, zxjj last cost, cbjj cost price, ysj1 to ysj3
    // the three preset prices, lsj retail, kcsl and kcje stock quantity and amount, zdsj minimum
    // price.
    conn().execute(
        "INSERT INTO spbm (spbm, spmc, spgg, spxh, spcd, jbdw, sptm, cbsf, zxjj, cbjj, ysj1, ysj2, "
        "ysj3, lsj, kcsl, kcje, zdsj) VALUES ('SP00001', '红富士苹果', '一级', NULL, '烟台', '公斤', "
        "'6901234567890', '加权平均法', 3.5, 3.25, 5.5, 5.2, 5, 6.8, 120, 390, 4.5)");
    const auto g = core::LookupGoods(conn(), "6901234567890", "tm");
    ASSERT_TRUE(g);
    const core::GoodsRecord &r = core::shared().Goods;
    EXPECT_EQ(r.GoodsCode, "SP00001");
    EXPECT_EQ(r.GoodsName, "红富士苹果");
    EXPECT_EQ(r.GoodsSpec, "一级");
    EXPECT_EQ(r.GoodsModel, "");
    EXPECT_EQ(r.GoodsOrigin, "烟台");
    EXPECT_EQ(r.GoodsUnit, "公斤");
    EXPECT_EQ(r.GoodsCostMethod, "加权平均法");
    EXPECT_DOUBLE_EQ(r.GoodsLastCost, 3.5);
    EXPECT_DOUBLE_EQ(r.GoodsCostPrice, 3.25);
    EXPECT_DOUBLE_EQ(r.GoodsPresetPrices[0], 5.5);
    EXPECT_DOUBLE_EQ(r.GoodsPresetPrices[1], 5.2);
    EXPECT_DOUBLE_EQ(r.GoodsPresetPrices[2], 5);
    EXPECT_DOUBLE_EQ(r.GoodsRetailPrice, 6.8);
    EXPECT_DOUBLE_EQ(r.GoodsStockQty, 120);
    EXPECT_DOUBLE_EQ(r.GoodsStockAmount, 390);
    EXPECT_DOUBLE_EQ(r.GoodsMinPrice, 4.5);
    // The returned record and the shared copy hold the same values.
    EXPECT_EQ(g->GoodsName, r.GoodsName);
    ASSERT_TRUE(core::LookupGoods(conn(), "红富士苹果", "mc"));
    // The goods code also compares without regard to case.
    ASSERT_TRUE(core::LookupGoods(conn(), "sp00001", "bm"));
}

TEST_F(MasterLookupTest, FailedGoodsLookupKeepsThePreviousRecord)
{
    addGoods("SP00001", "苹果", "111", 6.8);
    addGoods("SP00002", "梨", "222");
    addGoods("SP00003", "桃", "222");
    ASSERT_TRUE(core::LookupGoods(conn(), "SP00001", "bm"));
    // Two goods share the barcode: neither is meant.
    EXPECT_FALSE(core::LookupGoods(conn(), "222", "tm"));
    EXPECT_FALSE(core::LookupGoods(conn(), "SP00009", "bm"));
    EXPECT_FALSE(core::LookupGoods(conn(), "   ", "bm"));
    // After three failed lookups, shared().Goods is still the apple found first, retail price
    // included.
    EXPECT_EQ(core::shared().Goods.GoodsCode, "SP00001");
    EXPECT_EQ(core::shared().Goods.GoodsName, "苹果");
    EXPECT_DOUBLE_EQ(core::shared().Goods.GoodsRetailPrice, 6.8);
}

} // namespace
