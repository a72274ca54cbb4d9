#include "masterdata/picker_protocol.h"

#include <gtest/gtest.h>

namespace {

using masterdata::PickerRows;
using masterdata::codeNamePickerSpec;
using masterdata::openPicker;

const PickerRows Accounts{
    {QStringLiteral("YH001"), QStringLiteral("现金")},
    {QStringLiteral("YH002"), QStringLiteral("工商银行")},
    {QStringLiteral("YH003"), QStringLiteral("建设银行")},
    {QStringLiteral("AB"), QStringLiteral("Abc 50%_off")},
    {QStringLiteral("YH005"), QStringLiteral("YH001")},
};

struct OpeningCase
{
    const char *typed;
    int codeWidth;
    int nameWidth;
    int currentRow;
    const char *searchText;
    const char *filter;
    int shown;  // rows passing the filter
};

TEST(PickerProtocol, OpeningLandsOnCodeThenNameElseFiltersElseShowsAllWithTextKept)
{
    const OpeningCase cases[] = {
        // nothing typed: whole list, first row, empty box
        {"", 10, 30, 0, "", "", 5},
        // a code, in another letter case: that row, no filter
        {"yh002", 10, 30, 1, "", "", 5},
        // the code wins over a name that equals the text
        {"YH001", 10, 30, 0, "", "", 5},
        // a whole name, without regard to case
        {"abc 50%_OFF", 10, 30, 3, "", "", 5},
        // the beginning of a name is no whole-value match: filtered by "contains"
        {"银行", 10, 30, 1, "银行", "银行", 2},
        // matching nothing: whole list, text kept in the box
        {"邮政", 10, 30, 0, "邮政", "", 5},
        // typed wildcards are plain characters: only the row holding "%_" is left
        {"%_", 10, 30, 3, "%_", "%_", 1},
        {"_", 10, 30, 3, "_", "_", 1},
        {"'", 10, 30, 0, "'", "", 5},
        // the code is compared on its first characters only (width 5)
        {"YH003xyz", 5, 30, 2, "", "", 5},
        // the name on its first characters only (width 2): "现金" of "现金账户"
        {"现金账户", 10, 2, 0, "", "", 5},
        // longer than the name width and not cut to it: no match, filter by the whole text
        {"建设银行", 10, 3, 2, "建设银行", "建设银行", 1},
        // the filter uses the trimmed text; the box keeps it as typed
        {" 工商 ", 10, 30, 1, " 工商 ", "工商", 1},
    };
    for (const OpeningCase &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto spec = codeNamePickerSpec(c.codeWidth, c.nameWidth);
        const auto opening = openPicker(spec, Accounts, QString::fromUtf8(c.typed));
        EXPECT_EQ(opening.currentRow, c.currentRow);
        EXPECT_EQ(opening.searchText, QString::fromUtf8(c.searchText));
        EXPECT_EQ(opening.filter, QString::fromUtf8(c.filter));
        EXPECT_EQ(masterdata::shownRows(spec, Accounts, opening.filter).size(), c.shown);
    }
}

TEST(PickerProtocol, EmptyListHasNoCurrentRowAndChoosingGivesZero)
{
    const auto spec = codeNamePickerSpec(10, 60);
    const auto opening = openPicker(spec, {}, QStringLiteral("CK001"));
    EXPECT_EQ(opening.currentRow, -1);
    EXPECT_EQ(opening.searchText, QStringLiteral("CK001"));
    EXPECT_TRUE(opening.filter.isEmpty());

    EXPECT_EQ(masterdata::choosePickerRow(nullptr).dialogResult, 0);
    const QStringList row{QStringLiteral("CK001"), QStringLiteral("总仓")};
    const auto choice = masterdata::choosePickerRow(&row);
    EXPECT_EQ(choice.dialogResult, 2);
    EXPECT_EQ(choice.code, QStringLiteral("CK001"));
    EXPECT_EQ(choice.name, QStringLiteral("总仓"));
}

TEST(PickerProtocol, SpecWithoutSearchLeavesTheListWholeAndTriesEveryMatchColumn)
{
    // As the goods picker: code, barcode, name; nothing matching leaves the list as it is.
    masterdata::PickerSpec spec;
    spec.matches = {{0, 30}, {2, 30}, {1, 60}};
    spec.searchColumns = {0, 1};
    spec.searchWhenUnmatched = false;
    const PickerRows goods{
        {QStringLiteral("SP00001"), QStringLiteral("螺丝"), QStringLiteral("6901")},
        {QStringLiteral("SP00002"), QStringLiteral("螺母"), QStringLiteral("6902")}};
    EXPECT_EQ(openPicker(spec, goods, QStringLiteral("6902")).currentRow, 1);
    EXPECT_EQ(openPicker(spec, goods, QStringLiteral("螺母")).currentRow, 1);
    const auto none = openPicker(spec, goods, QStringLiteral("螺"));
    EXPECT_EQ(none.currentRow, 0);
    EXPECT_TRUE(none.searchText.isEmpty());
    EXPECT_TRUE(none.filter.isEmpty());
}

// A typed text that always filters (the item pickers): it stands in the box, the rows
// holding it are shown with the one it names whole current, and none leaves none.
TEST(PickerProtocol, TypedTextThatAlwaysFiltersLeavesNothingWhenNothingHoldsIt)
{
    auto spec = codeNamePickerSpec(10, 30);
    spec.typedTextFilters = true;
    const OpeningCase cases[] = {
        {"", 10, 30, 0, "", "", 5},
        {"yh001", 10, 30, 0, "yh001", "yh001", 2},
        {"YH00", 10, 30, 0, "YH00", "YH00", 4},
        {"建设银行", 10, 30, 2, "建设银行", "建设银行", 1},
        {"邮政", 10, 30, -1, "邮政", "邮政", 0},
        {" ", 10, 30, 0, " ", "", 5},
    };
    for (const OpeningCase &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto opening = openPicker(spec, Accounts, QString::fromUtf8(c.typed));
        EXPECT_EQ(opening.currentRow, c.currentRow);
        EXPECT_EQ(opening.searchText, QString::fromUtf8(c.searchText));
        EXPECT_EQ(opening.filter, QString::fromUtf8(c.filter));
        EXPECT_EQ(masterdata::shownRows(spec, Accounts, opening.filter).size(), c.shown);
    }
}

TEST(PickerProtocol, SearchBoxFilterIsTheTrimmedTextAndEmptyShowsAll)
{
    const auto spec = codeNamePickerSpec(10, 60);
    EXPECT_EQ(masterdata::searchFilter(QStringLiteral("  ")), QString());
    const QString blank = masterdata::searchFilter(QStringLiteral("  "));
    EXPECT_EQ(masterdata::shownRows(spec, Accounts, blank).size(), 5);
    EXPECT_EQ(masterdata::shownRows(spec, Accounts, QStringLiteral("yh00")),
              (QVector<int>{0, 1, 2, 4}));
}

} // namespace
