/*
 * Checks the code rules of master data. Tree codes are built from two-character segments up to
 * five levels, and the tree editor starts from a prefix, segment and parent set by its edit mode
 * and the current node. Flat masters on a real account get their next free code from a fixed
 * prefix and a running number.
 */
#include "masterdata/flat_master_store.h"
#include "masterdata/tree_codes.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

namespace {

namespace tree = masterdata::tree;

TEST(TreeCodes, SegmentsAndLevels)
{
    // Each case gives a code's parent prefix, last segment and level, one per two characters, and
    // whether the node may get children, which a fifth-level node may not.
    const struct
    {
        const char *code;
        const char *prefix;
        const char *segment;
        int level;
        bool mayHaveChildren;
    } cases[] = {
        {"01", "", "01", 1, true},
        {"0102", "01", "02", 2, true},
        {"01020304", "010203", "04", 4, true},
        {"0102030405", "01020304", "05", 5, false},
        {"A1", "", "A1", 1, true},
        {"0102 ", "01", "02", 2, true},  // trailing blanks are not part of the code
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(tree::prefixOf(code), QString::fromLatin1(c.prefix));
        EXPECT_EQ(tree::segmentOf(code), QString::fromLatin1(c.segment));
        EXPECT_EQ(tree::levelOf(code), c.level);
        EXPECT_EQ(tree::mayHaveChildren(code), c.mayHaveChildren);
    }
}

TEST(TreeCodes, SegmentMustHaveTwoCharactersAfterTrimming)
{
    // A segment is exactly two characters once blanks are trimmed; letters and Chinese characters
    // count like digits.
    EXPECT_TRUE(tree::isValidSegment(QStringLiteral("01")));
    EXPECT_TRUE(tree::isValidSegment(QStringLiteral("A1")));
    EXPECT_TRUE(tree::isValidSegment(QStringLiteral(" A1 ")));
    EXPECT_TRUE(tree::isValidSegment(QStringLiteral("华东")));
    EXPECT_FALSE(tree::isValidSegment(QStringLiteral("1")));
    EXPECT_FALSE(tree::isValidSegment(QStringLiteral("1 ")));
    EXPECT_FALSE(tree::isValidSegment(QStringLiteral("")));
    EXPECT_FALSE(tree::isValidSegment(QStringLiteral("012")));
}

TEST(TreeCodes, EditorStartsBesideUnderOrOnTheCurrentNode)
{
    // The first two fields are the id and the parent id: top is 7 at the top level, mid is 9 under
    // 7.
    const tree::Node top{7, tree::NoParent, QStringLiteral("01"), {}, {}};
    const tree::Node mid{9, 7, QStringLiteral("0102"), {}, {}};

    // An empty list: a top-level node.
    auto s = tree::startEdit(tree::EditMode::AddSibling, nullptr);
    EXPECT_EQ(s.parent, tree::NoParent);
    EXPECT_TRUE(s.prefix.isEmpty());

    // A sibling of a top-level node is again top-level, with no prefix.
    s = tree::startEdit(tree::EditMode::AddSibling, &top);
    EXPECT_EQ(s.parent, tree::NoParent);
    EXPECT_TRUE(s.prefix.isEmpty());
    EXPECT_TRUE(s.segment.isEmpty());

    s = tree::startEdit(tree::EditMode::AddSibling, &mid);
    EXPECT_EQ(s.parent, 7);
    EXPECT_EQ(s.prefix, QStringLiteral("01"));

    // A child hangs under the node itself and takes its whole code as prefix.
    s = tree::startEdit(tree::EditMode::AddChild, &mid);
    EXPECT_EQ(s.parent, 9);
    EXPECT_EQ(s.prefix, QStringLiteral("0102"));
    EXPECT_TRUE(s.segment.isEmpty());

    // Editing splits the node's own code into prefix and segment.
    s = tree::startEdit(tree::EditMode::EditNode, &mid);
    EXPECT_EQ(s.prefix, QStringLiteral("01"));
    EXPECT_EQ(s.segment, QStringLiteral("02"));
    s = tree::startEdit(tree::EditMode::EditNode, &top);
    EXPECT_TRUE(s.prefix.isEmpty());
    EXPECT_EQ(s.segment, QStringLiteral("01"));
}

class FlatCodes : public testsupport::AccountTest
{};

TEST_F(FlatCodes, FirstCodeOfEveryMember)
{
    const struct
    {
        const masterdata::FlatMasterDef &def;
        const char *first;
    } cases[] = {
        {masterdata::warehouseMaster(), "CK001"},  {masterdata::employeeMaster(), "YG0001"},
        {masterdata::accountMaster(), "YH001"},    {masterdata::expenseItemMaster(), "FY001"},
        {masterdata::incomeItemMaster(), "SR001"},
    };
    // Each flat master starts at 1, padded to its own width after its prefix, both from nextCode
    // and in a new record.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        masterdata::FlatMasterStore store(conn(), c.def);
        EXPECT_EQ(store.nextCode(), QString::fromLatin1(c.first));
        EXPECT_EQ(store.newRecord().value(c.def.codeColumn).toString(),
                  QString::fromLatin1(c.first));
    }
}

TEST_F(FlatCodes, NextCodeIsOneAboveTheHighestOfThePrefix)
{
    masterdata::FlatMasterStore store(conn(), masterdata::warehouseMaster());
    for (const char *code : {"CK001", "CK009", "XX999"})
        conn().execute(QStringLiteral("insert into ckbm (ckbm, ckmc) values (?, ?)"),
                       {QString::fromLatin1(code), QStringLiteral("仓")});
    // Only codes with the CK prefix count: CK009 is the highest, so the next is CK010, and XX999
    // is ignored.
    EXPECT_EQ(store.nextCode(), QStringLiteral("CK010"));
}

} // namespace
