/*
 * Checks that typed numbers and master texts are refused before any write when their columns
 * cannot hold them. parseTypedNumber reads a typed box strictly against an upper limit. The goods,
 * partner, flat, tree and member-card stores each answer a bad value with a refusal naming the
 * field key and the box, and the row counts after each table confirm nothing was saved. Character
 * positions in messages count whole characters, so one beyond the basic plane counts once.
 */
#include "masterdata/flat_master_store.h"
#include "masterdata/goods_store.h"
#include "masterdata/master_defs.h"
#include "masterdata/member_cards.h"
#include "masterdata/partner_store.h"
#include "masterdata/tree_master_store.h"
#include "masterdata/value_checks.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using masterdata::EditorMode;

TEST(TypedNumbers, AreReadStrictly)
{
    struct Case
    {
        const char *text;
        std::optional<double> expected;
    };
    // Blank text reads as 0 and surrounding spaces are trimmed. Exponents, hex, thousands
    // separators, inf and nan are all refused.
    const Case cases[] = {
        {"", 0.0},          {"  ", 0.0},       {" 12.5 ", 12.5},  {"-3", -3.0},
        {".5", 0.5},        {"7.", 7.0},       {"12abc", {}},     {"abc", {}},
        {"inf", {}},        {"nan", {}},       {"1e5", {}},       {"0x10", {}},
        {"1,000", {}},      {"--1", {}},       {"99999999999", {}}, {"2147483647", {}},
        {"2147483646", 2147483646.0},
    };
    // The limit is exclusive: 2147483647 equal to it is refused, while 2147483646 passes.
    const double intLimit = std::numeric_limits<int>::max();
    for (const Case &c : cases)
        EXPECT_EQ(masterdata::parseTypedNumber(QString::fromLatin1(c.text), intLimit), c.expected)
            << c.text;
}

class MasterValues : public testsupport::AccountTest
{
protected:
    static QString repeated(const QString &s, int n) { return s.repeated(n); }
};

// A NUL character, a high surrogate with no low half, and one character beyond the basic plane
// made of two UTF-16 units.
const QString Nul = QString(QChar(0));
const QString LoneHigh = QString(QChar(0xD83D));
const QString Smile = QString::fromUcs4(U"\U0001F600");

// What a master's columns cannot hold is refused with a message that names the box, and
// nothing is written.
TEST_F(MasterValues, GoodsRefuseWhatTheirColumnsCannotHold)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *what;
        std::function<void(masterdata::GoodsItem &)> change;
        QString message;
        QString field;
    };
    // Each case starts from a valid item and breaks one value. The expected field is the column
    // key, lowercase "bzq" even for the BZQ member.
    const Case cases[] = {
        {"NaN price", [&](auto &g) { g.ysj1 = nan; }, "预售价1不是有效的数值。   ", "ysj1"},
        {"infinite retail price", [&](auto &g) { g.lsj = inf; }, "零售价不是有效的数值。   ", "lsj"},
        {"huge price", [&](auto &g) { g.ysj3 = 1e13; }, "预售价3不是有效的数值。   ", "ysj3"},
        {"shelf life beyond its column", [&](auto &g) { g.BZQ = 40000; },
         "保质期不是有效的数值。   ", "bzq"},
        {"code of 10000 characters", [&](auto &g) { g.spbm = QString(10000, 'S'); },
         "商品编码最多30个字符。   ", "spbm"},
        {"name one too long", [&](auto &g) { g.spmc = QString(61, QChar(0x87BA)); },
         "商品名称最多60个字符。   ", "spmc"},
        {"NUL in the name", [&](auto &g) { g.spmc = "螺" + Nul + "丝"; },
         "商品名称含有不能保存的字符：第2个字符是空字符。   ", "spmc"},
        {"line break in the name", [&](auto &g) { g.spmc = "螺丝\n"; },
         "商品名称含有不能保存的字符：第3个字符是换行。   ", "spmc"},
        {"line break in the model", [&](auto &g) { g.spxh = "M6\r\nM8"; },
         "商品型号含有不能保存的字符：第3个字符是回车。   ", "spxh"},
        {"escape after a character beyond the basic plane",
         [&](auto &g) { g.spgg = Smile + "\x1b"; },
         "商品规格含有不能保存的字符：第2个字符是控制字符U+001B。   ", "spgg"},
        {"half a surrogate pair in the note", [&](auto &g) { g.bz = "好" + LoneHigh; },
         "备注含有不能保存的字符：第2个字符是不完整的字符。   ", "bz"},
    };
    // One store serves every case; a refused save must leave it able to save the next.
    masterdata::GoodsStore store(conn());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        masterdata::GoodsItem g;
        g.spbm = "SP00001";
        g.spmc = "螺丝";
        // The item also needs a cbsf value to be saved, so every case sets it.
        g.cbsf = masterdata::CostMovingAverage;
        c.change(g);
        const auto r = store.save(EditorMode::Add, g, {});
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(r.refusal->message, c.message);
        EXPECT_EQ(r.refusal->field, c.field);
    }
    // Every case was refused, so spbm must still be empty.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM spbm").toInt(), 0);

    // At the limits everything is kept as typed: 60 characters, one beyond the basic plane.
    masterdata::GoodsItem g;
    g.spbm = QString(30, 'S');
    // 59 characters plus one beyond the basic plane is 61 UTF-16 units but 60 characters, so
    // length is counted in characters.
    g.spmc = QString(59, QChar(0x87BA)) + Smile;
    // A tab is accepted in the note, unlike the line breaks and escapes refused above.
    g.bz = "一\t二";
    // 999999999999.5 is accepted while 1e13 was refused above.
    g.ysj1 = 999999999999.5;
    g.cbsf = masterdata::CostMovingAverage;
    const auto r = store.save(EditorMode::Add, g, {});
    ASSERT_FALSE(r.refusal) << r.refusal->message.toStdString();
    EXPECT_EQ(conn().scalar("SELECT spmc FROM spbm").toString(), g.spmc);
    EXPECT_EQ(conn().scalar("SELECT ysj1 FROM spbm").toDouble(), 999999999999.5);
}

TEST_F(MasterValues, PartnerNumbersAreTypedStrictly)
{
    struct Case
    {
        const char *term;
        const char *credit;
        QString message;  // empty: saved
        QString field;
    };
    // skqx must be a whole number, so "12.5" is refused, while ysksx takes decimals. "1e20" is
    // refused for its exponent before any range check.
    const Case cases[] = {
        {"30", "inf", "受信额度不是有效的数值。   ", "ysksx"},
        {"30", "12abc", "受信额度不是有效的数值。   ", "ysksx"},
        {"30", "1e20", "受信额度不是有效的数值。   ", "ysksx"},
        {"30", "99999999999999999", "受信额度不是有效的数值。   ", "ysksx"},
        {"99999999999", "0", "收款期限不是有效的数值。   ", "skqx"},
        {"12abc", "0", "收款期限不是有效的数值。   ", "skqx"},
        {"12.5", "0", "收款期限不是有效的数值。   ", "skqx"},
        {"45", "5000.5", "", ""},
    };
    masterdata::PartnerStore store(conn());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.credit);
        masterdata::Partner p;
        p.dwbm = "CT00001";
        p.dwmc = "甲公司";
        p.skqx = QString::fromLatin1(c.term);
        p.ysksx = QString::fromLatin1(c.credit);
        const auto r = store.save(EditorMode::Add, p, {});
        if (c.message.isEmpty()) {
            ASSERT_FALSE(r.refusal) << r.refusal->message.toStdString();
        } else {
            ASSERT_TRUE(r.refusal);
            EXPECT_EQ(r.refusal->message, c.message);
            EXPECT_EQ(r.refusal->field, c.field);
        }
    }
    // Only the last case was saved, so the table holds exactly that partner.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM wldwbm").toInt(), 1);
    EXPECT_EQ(conn().scalar("SELECT skqx FROM wldwbm").toInt(), 45);
    EXPECT_EQ(conn().scalar("SELECT ysksx FROM wldwbm").toDouble(), 5000.5);

    masterdata::Partner p;
    p.dwbm = "CT00002";
    // NUL is refused in partner names as in goods names, at the same second position.
    p.dwmc = "乙" + Nul;
    const auto r = store.save(EditorMode::Add, p, {});
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->message, "单位名称含有不能保存的字符：第2个字符是空字符。   ");
}

TEST_F(MasterValues, FlatAndTreeMastersRefuseTextsTheirColumnsCannotHold)
{
    masterdata::FlatMasterStore warehouses(conn(), masterdata::warehouseMaster());
    // The warehouse code column holds 10 characters, so 11 is refused; the message end is checked
    // since its start names the box.
    const auto longCode = warehouses.save(
        EditorMode::Add, {{"ckbm", QString(11, 'C')}, {"ckmc", "总仓"}, {"bz", ""}}, {});
    ASSERT_TRUE(longCode.refusal);
    EXPECT_EQ(longCode.refusal->field, "ckbm");
    EXPECT_TRUE(longCode.refusal->message.endsWith("最多10个字符。   "));
    const auto nul = warehouses.save(
        EditorMode::Add, {{"ckbm", "CK001"}, {"ckmc", "总仓"}, {"bz", "a" + Nul}}, {});
    ASSERT_TRUE(nul.refusal);
    EXPECT_EQ(nul.refusal->field, "bz");
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM ckbm").toInt(), 0);

    const int regionCount = conn().scalar("SELECT count(*) FROM dqbm").toInt();
    masterdata::TreeMasterStore regions(conn(), masterdata::regionMaster());
    masterdata::TreeMasterStore::Save s;
    s.segment = "01";
    // A 61-character name, one beyond the region name column.
    s.name = QString(61, QChar(0x5317));
    auto r = regions.save(s);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->message, "地区名称最多60个字符。   ");
    EXPECT_EQ(r.refusal->field, masterdata::TreeMasterStore::NameField);
    // Six levels make a code of 12 characters, beyond the code column of 10.
    s.name = "华北";
    // Ten characters of prefix plus a two-character segment give a 12-character code.
    s.prefix = "0101010101";
    r = regions.save(s);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->message, "地区编码最多10个字符。   ");
    // The table count is taken first, so this holds no matter what rows the fixture put into dqbm.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM dqbm").toInt(), regionCount);
}

TEST_F(MasterValues, MemberCardsRefuseTextsTheirColumnsCannotHold)
{
    masterdata::MemberCardStore store(conn());
    const auto fresh = [] {
        // Starts from newMemberCard for a fixed date, so every field other than those set here has
        // its default value.
        masterdata::MemberCard c = masterdata::newMemberCard(QDate(2024, 1, 15));
        c.kh = "HY0001";
        c.xm = "张三";
        c.zjhm = "110101199001011234";
        return c;
    };
    masterdata::MemberCard longNumber = fresh();
    longNumber.kh = QString(31, '8');
    masterdata::MemberCard brokenNote = fresh();
    brokenNote.bz = "VIP" + LoneHigh;
    // "VIP" plus a lone high surrogate puts the broken character fourth.
    const std::pair<masterdata::MemberCard, QString> cases[] = {
        {longNumber, "卡号最多30个字符。   "},
        {brokenNote, "备注含有不能保存的字符：第4个字符是不完整的字符。   "},
    };
    for (const auto &c : cases) {
        const auto r = store.save(EditorMode::Add, c.first, {});
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(r.refusal->message, c.second);
    }
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM hyk").toInt(), 0);
}

} // namespace
