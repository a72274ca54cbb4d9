/*
 * Tests how AllTextFilterModel filters the rows of a source model by a search text. The text is
 * trimmed and matched as literal characters without regard to case, and only the text columns are
 * searched unless columns are chosen. goodsModel builds a four-row goods table whose names and
 * notes hold '%', '_' and quotes. shownCodes reads column 0 of each visible row, so every check
 * compares the codes the filter let through. The free helpers allTextMatcher and rowContainsText
 * are checked against the same table.
 */
#include "core/all_text_filter.h"

#include "table_model.h"

#include <gtest/gtest.h>

using testsupport::TableModel;

namespace {

TableModel *goodsModel(QObject *parent = nullptr)
{
    // Column 2 (lsj) holds numbers and row 2 has a null note, so the cases can show that numbers
    // and nulls are not matched by default.
    auto *m = new TableModel({"spbm", "spmc", "lsj", "bz"},
                             {
                                 {"SP00001", "苹果 100%纯汁", 12.5, "含'引号'"},
                                 {"SP00002", "A_B 型号", 100, QVariant()},
                                 {"SP00003", "梨", 3, "ab"},
                                 {"SP00004", "葡萄", 1005, "AB%"},
                             });
    // When a parent is given, Qt's parent-child ownership deletes the model with that parent;
    // without one the caller must delete it.
    if (parent)
        m->setParent(parent);
    return m;
}

QStringList shownCodes(const QAbstractItemModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, 0)).toString();
    return out;
}

TEST(AllTextFilterTest, TypedCharactersAreMatchedAsThemselves)
{
    QObject owner;
    core::AllTextFilterModel proxy;
    proxy.setSourceModel(goodsModel(&owner));

    struct Case
    {
        QString text;
        QStringList expected;
    };
    // "%" keeps rows 1 and 4 because "100%纯汁" and "AB%" contain a real percent sign, so '%' is no
    // wildcard. "100" keeps only row 1 through its name, because lsj 100 and 1005 are numbers.
    const Case cases[] = {
        {"%", {"SP00001", "SP00004"}},
        {"100%", {"SP00001"}},
        {"_", {"SP00002"}},
        {"A_B", {"SP00002"}},
        {"'", {"SP00001"}},
        {"'引号'", {"SP00001"}},
        {"ab", {"SP00003", "SP00004"}},        // without regard to case
        {"  梨 ", {"SP00003"}},                // blanks at either end are dropped
        {"SP0000", {"SP00001", "SP00002", "SP00003", "SP00004"}},
        {"100", {"SP00001"}},                 // numbers are not searched: 100 and 1005 stay out
        {"没有", {}},
    };
    for (const Case &c : cases) {
        proxy.FilterAllText(c.text);
        EXPECT_EQ(shownCodes(proxy), c.expected) << c.text.toStdString();
    }
}

TEST(AllTextFilterTest, EmptyTextShowsEveryRowAgain)
{
    QObject owner;
    core::AllTextFilterModel proxy;
    proxy.setSourceModel(goodsModel(&owner));
    proxy.FilterAllText("苹果");
    EXPECT_EQ(proxy.rowCount(), 1);
    proxy.FilterAllText("   ");
    EXPECT_EQ(proxy.rowCount(), 4);
    // A search that hid every row can be cleared too.
    proxy.FilterAllText("没有这个");
    EXPECT_EQ(proxy.rowCount(), 0);
    proxy.FilterAllText("");
    EXPECT_EQ(proxy.rowCount(), 4);
}

// On a list without rows the search does nothing, as on a closed dataset.
TEST(AllTextFilterTest, EmptyListIsLeftAlone)
{
    // The source has a column but no rows, so searchText still reads empty after a search.
    TableModel empty({"spbm"}, {});
    core::AllTextFilterModel proxy;
    proxy.setSourceModel(&empty);
    proxy.FilterAllText("abc");
    EXPECT_EQ(proxy.searchText(), "");
}

TEST(AllTextFilterTest, ChosenColumnsAndRowMatcher)
{
    QObject owner;
    TableModel *model = goodsModel(&owner);
    core::AllTextFilterModel proxy;
    proxy.setSourceModel(model);
    // Limiting the search to column 1 (spmc) drops the note column, so "ab" finds nothing while
    // "a_b" finds "A_B 型号".
    proxy.setTextColumns({1});
    proxy.FilterAllText("ab");  // only in the note column, which is not searched now
    EXPECT_EQ(shownCodes(proxy), QStringList{});
    proxy.FilterAllText("a_b");
    EXPECT_EQ(shownCodes(proxy), QStringList{"SP00002"});

    // Blank text yields a matcher that tests false. For "%", row indices 0 and 3 match, the same
    // rows the proxy showed.
    EXPECT_FALSE(core::allTextMatcher(*model, "  "));
    const auto match = core::allTextMatcher(*model, "%");
    ASSERT_TRUE(match);
    EXPECT_TRUE(match(0));
    EXPECT_FALSE(match(1));
    EXPECT_FALSE(match(2));
    EXPECT_TRUE(match(3));
    // Row 2 holds lsj 3, so naming column 2 makes a numeric column searchable.
    EXPECT_TRUE(core::rowContainsText(*model, 2, "3", {2}));  // a chosen column is searched
}

} // namespace
