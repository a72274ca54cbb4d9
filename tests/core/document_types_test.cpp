/*
 * Pins the static catalogue of document types in core. It holds thirty-one entries numbered 1 to
 * 31, each with a caption, a number prefix, a line table, a line kind, an entry form, a Param1
 * text, an optional print layout, a report key, a menu item and a right. Lookup by int through
 * documentTypeInfo returns a pointer that is null outside the range, while lookup by DocumentType
 * returns a reference, and djlx maps the enum back to its number. Further tests cover the
 * two-entry order-type table and the three codes accepted by documentOpenMode.
 */
#include "core/document_types.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using core::DocumentType;
using core::documentTypeInfo;

// value, caption, number prefix, line table ("" for none)
struct Expected
{
    // Numeric type code: both the key passed to documentTypeInfo(int) and what djlx must return
    // for the found entry.
    int value;
    const char *caption;
    const char *prefix;
    // Only type 23 has an empty table name here, matching the header-only check in the third test.
    const char *lineTable;
};

// Rows are ordered by value so the loop walks 1 through 31; a new type needs a row here and a
// change to the size asserted below.
const Expected ExpectedTypes[] = {
    {1, "进货单", "JH-", "jhd"},          {2, "进货退货单", "JT-", "jhthd"},
    {3, "付款单", "FK-", "fkd"},          {4, "销售单", "XS-", "xsd"},
    {5, "销售退货单", "XT-", "xsthd"},    {6, "收款单", "SK-", "skd"},
    {7, "零售单", "LS-", "lsd"},          {8, "零售退货单", "LT-", "lsthd"},
    {9, "领料单", "LL-", "lld"},          {10, "退料单", "TL-", "tld"},
    {11, "产成品入库", "CC-", "ccprk"},   {12, "报损单", "BS-", "bsd"},
    {13, "报溢单", "BY-", "byd"},         {14, "存货移库", "YK-", "chyk"},
    {15, "存货调价", "TJ-", "chtj"},      {16, "组装拆卸单", "ZC-", "zzcx"},
    {17, "借进", "JJ-", "jjd"},           {18, "借进还出", "JJH-", "jjhcd"},
    {19, "借出", "JC-", "jcd"},           {20, "借出还入", "JCH-", "jchrd"},
    {21, "费用支出单", "FY-", "fyzc"},    {22, "其他收入", "SR-", "qtsy"},
    {23, "银行存取款单", "YX-", ""},      {24, "应付款增加", "YFZ-", "yfkzj"},
    {25, "应付款减少", "YFJ-", "yfkjs"},  {26, "应收款增加", "YSZ-", "yskzj"},
    {27, "应收款减少", "YSJ-", "yskjs"},  {28, "委托发货单", "WF-", "wtfh"},
    {29, "委托结算单", "WJ-", "wtjs"},    {30, "委托退货单", "WT-", "wtth"},
    {31, "委托调价单", "WTJ-", "wttj"},
};

TEST(DocumentTypes, CaptionsPrefixesAndLineTables)
{
    // ASSERT rather than EXPECT: if the count changes, the per-row checks below would cover only
    // part of the table, so the test stops.
    ASSERT_EQ(core::documentTypes().size(), 31u);
    for (const Expected &e : ExpectedTypes) {
        // Tags every failure with the type number, since all thirty-one rows share one set of
        // EXPECTs.
        SCOPED_TRACE(e.value);
        const core::DocumentTypeInfo *info = documentTypeInfo(e.value);
        // A null here ends the test before the dereferences below could crash it.
        ASSERT_NE(info, nullptr);
        // Looking up by number and reading the stored enum back proves the lookup returns the
        // entry of that number and not a neighbour.
        EXPECT_EQ(core::djlx(info->type), e.value);
        EXPECT_EQ(info->caption, QString::fromUtf8(e.caption));
        EXPECT_EQ(info->prefix, QString::fromUtf8(e.prefix));
        EXPECT_EQ(info->lineTable, QString::fromUtf8(e.lineTable));
    }
}

TEST(DocumentTypes, PrefixShapeAndTheSevenThreeLetterOnes)
{
    // Two or three capital letters and a trailing dash, so every valid prefix is three or four
    // characters long.
    const QRegularExpression shape(QStringLiteral("^[A-Z]{2,3}-$"));
    QSet<QString> threeLetter;
    QSet<QString> all;
    for (const core::DocumentTypeInfo &info : core::documentTypes()) {
        EXPECT_TRUE(shape.match(info.prefix).hasMatch()) << info.prefix.toStdString();
        all.insert(info.prefix);
        // Given the shape check above, a length of 4 means exactly three letters.
        if (info.prefix.size() == 4)
            threeLetter.insert(info.prefix);
    }
    // The set collapses duplicates, so a count below 31 means two types share a prefix.
    EXPECT_EQ(all.size(), 31) << "prefixes must be distinct";
    const QSet<QString> expected{"JJH-", "JCH-", "YFZ-", "YFJ-", "YSZ-", "YSJ-", "WTJ-"};
    // Set equality catches both a missing and an unexpected three-letter prefix.
    EXPECT_EQ(threeLetter, expected);
}

TEST(DocumentTypes, LinesLiveInOneTablePerTypeExceptBankTransfer)
{
    QSet<QString> tables;
    for (const core::DocumentTypeInfo &info : core::documentTypes()) {
        // Type 23 is the one type without lines: no table name, kind HeaderOnly and no print
        // layout.
        if (info.type == DocumentType::CashBankTransfer) {
            EXPECT_TRUE(info.lineTable.isEmpty());
            EXPECT_EQ(info.lines, core::LinesKind::HeaderOnly);
            EXPECT_FALSE(info.layout.has_value());
            continue;
        }
        EXPECT_FALSE(info.lineTable.isEmpty());
        EXPECT_NE(info.lines, core::LinesKind::HeaderOnly);
        tables.insert(info.lineTable);
    }
    // Thirty distinct names for the thirty types with lines, so no two types share a line table.
    EXPECT_EQ(tables.size(), 30) << "each type has a line table of its own";
    // One sample for each non-header kind, pinning how types map to Settlement, Goods, Stock and
    // Item lines.
    EXPECT_EQ(documentTypeInfo(DocumentType::SupplierPayment).lines, core::LinesKind::Settlement);
    EXPECT_EQ(documentTypeInfo(DocumentType::Sale).lines, core::LinesKind::Goods);
    EXPECT_EQ(documentTypeInfo(DocumentType::StockTransfer).lines, core::LinesKind::Stock);
    EXPECT_EQ(documentTypeInfo(DocumentType::PayableIncrease).lines, core::LinesKind::Item);
}

TEST(DocumentTypes, RetailTypesOpenInTheSalesForms)
{
    // The retail types reuse the sale and sales-return forms and report keys and pass their own
    // number in Param1, yet keep layouts numbered after themselves.
    const core::DocumentTypeInfo &retail = documentTypeInfo(DocumentType::RetailSale);
    EXPECT_EQ(retail.entryForm, QStringLiteral("Txsd"));
    EXPECT_EQ(retail.param1, QStringLiteral("7"));
    // layout is an optional, and comparing it with 7 also fails when it holds no value.
    EXPECT_EQ(retail.layout, 7);
    EXPECT_EQ(retail.reportKey, QStringLiteral("xsd"));
    EXPECT_TRUE(retail.menuItem.isEmpty());
    EXPECT_TRUE(retail.right.isEmpty());

    const core::DocumentTypeInfo &back = documentTypeInfo(DocumentType::RetailReturn);
    EXPECT_EQ(back.entryForm, QStringLiteral("Txsthd"));
    EXPECT_EQ(back.param1, QStringLiteral("8"));
    EXPECT_EQ(back.layout, 8);
    EXPECT_EQ(back.reportKey, QStringLiteral("xsthd"));
}

TEST(DocumentTypes, FormsParamsLayoutsAndReportKeys)
{
    // Multi-type forms take the type as text in Param1; the others ignore it.
    const QSet<int> noParam{1, 2, 3, 6, 16, 23};
    // Each type not in noParam must carry its own number as decimal text, for example type 7 gives
    // "7". Types in noParam must carry an empty QString.
    for (const core::DocumentTypeInfo &info : core::documentTypes()) {
        const int v = core::djlx(info.type);
        SCOPED_TRACE(v);
        EXPECT_EQ(info.param1, noParam.contains(v) ? QString() : QString::number(v));
    }
    // A multi-type form uses the layout of its first type; some have no layout at all.
    const std::pair<int, int> layouts[] = {{1, 1}, {5, 5}, {10, 9}, {13, 9}, {15, 14},
                                           {16, 16}, {20, 17}, {31, 28}};
    // Each pair reads as type then layout, for example {10, 9} means type 10 prints with layout 9,
    // and {31, 28} means type 31 prints with layout 28.
    for (const auto &[type, layout] : layouts)
        EXPECT_EQ(documentTypeInfo(type)->layout, layout) << type;
    // For these nine types has_value() must be false, rather than the optional holding a zero.
    for (const int type : {3, 6, 21, 22, 23, 24, 25, 26, 27})
        EXPECT_FALSE(documentTypeInfo(type)->layout.has_value()) << type;

    // Several types open in a form whose name follows another type's line table, for example type
    // 11 opens Tlld and table lld belongs to type 9.
    EXPECT_EQ(documentTypeInfo(11)->entryForm, QStringLiteral("Tlld"));
    EXPECT_EQ(documentTypeInfo(15)->entryForm, QStringLiteral("Tchyk"));
    EXPECT_EQ(documentTypeInfo(23)->entryForm, QStringLiteral("Tyhcq"));
    EXPECT_EQ(documentTypeInfo(29)->entryForm, QStringLiteral("Twtfh"));
    // A report key need not equal the type's own line table. For example, type 15 uses chtj, which
    // is also its table, while type 22 uses fyzc, which is type 21's table.
    EXPECT_EQ(documentTypeInfo(15)->reportKey, QStringLiteral("chtj"));
    EXPECT_EQ(documentTypeInfo(18)->reportKey, QStringLiteral("jjjc"));
    EXPECT_EQ(documentTypeInfo(22)->reportKey, QStringLiteral("fyzc"));
    EXPECT_EQ(documentTypeInfo(27)->reportKey, QStringLiteral("yfys"));
    EXPECT_EQ(documentTypeInfo(29)->reportKey, QStringLiteral("wtjs"));
}

TEST(DocumentTypes, MenuItemsAndRightsDifferWhereTheyDo)
{
    // Menu item and right are stored per type and can differ from the caption and from each other.
    // These samples pin the irregular ones.
    const core::DocumentTypeInfo &returns = documentTypeInfo(DocumentType::SalesReturn);
    EXPECT_EQ(returns.menuItem, QStringLiteral("销售退货"));
    EXPECT_EQ(returns.right, QStringLiteral("销售退货单"));
    EXPECT_EQ(documentTypeInfo(1)->right, QStringLiteral("采购进货单"));
    EXPECT_EQ(documentTypeInfo(11)->menuItem, QStringLiteral("产品进仓"));
    EXPECT_EQ(documentTypeInfo(14)->right, QStringLiteral("调拨管理"));
    EXPECT_EQ(documentTypeInfo(15)->right, QStringLiteral("调价管理"));
    EXPECT_EQ(documentTypeInfo(16)->menuItem, QStringLiteral("组装/拆卸"));
    EXPECT_EQ(documentTypeInfo(16)->right, QStringLiteral("商品拆装"));
    // caption 其他 but right 其它
    EXPECT_EQ(documentTypeInfo(22)->menuItem, QStringLiteral("其他收入"));
    EXPECT_EQ(documentTypeInfo(22)->right, QStringLiteral("其它收入"));
    EXPECT_EQ(documentTypeInfo(23)->menuItem, QStringLiteral("银行存取款"));
    EXPECT_EQ(documentTypeInfo(29)->right, QStringLiteral("委托结算"));
    EXPECT_EQ(documentTypeInfo(31)->right, QStringLiteral("委托调价"));
}

TEST(DocumentTypes, ValueOutsideTheRangeIsNoType)
{
    // Zero, a negative value and values past 31 all give null rather than an entry.
    for (const int v : {0, -1, 32, 111})
        EXPECT_EQ(documentTypeInfo(v), nullptr) << v;
}

TEST(OrderTypes, Table)
{
    // Order types have a table of their own numbered from 1, independent of document type numbers,
    // with four-character prefixes and layouts 111 and 112.
    ASSERT_EQ(core::orderTypes().size(), 2u);
    const core::OrderTypeInfo *purchase = core::orderTypeInfo(1);
    ASSERT_NE(purchase, nullptr);
    EXPECT_EQ(purchase->type, core::OrderType::PurchaseOrder);
    EXPECT_EQ(purchase->caption, QStringLiteral("采购订单"));
    EXPECT_EQ(purchase->prefix, QStringLiteral("JHD-"));
    EXPECT_EQ(purchase->lineTable, QStringLiteral("jhdd"));
    EXPECT_EQ(purchase->entryForm, QStringLiteral("Tjhdd"));
    EXPECT_EQ(purchase->layout, 111);
    EXPECT_EQ(purchase->reportKey, QStringLiteral("jhdd"));

    const core::OrderTypeInfo &sales = core::orderTypeInfo(core::OrderType::SalesOrder);
    EXPECT_EQ(sales.caption, QStringLiteral("销售订单"));
    EXPECT_EQ(sales.prefix, QStringLiteral("XSD-"));
    EXPECT_EQ(sales.lineTable, QStringLiteral("xsdd"));
    EXPECT_EQ(sales.entryForm, QStringLiteral("Txsdd"));
    EXPECT_EQ(sales.layout, 112);
    EXPECT_EQ(sales.reportKey, QStringLiteral("xsdd"));

    // The value 3 is past the two entries, and 0 and -1 are below them.
    for (const int v : {0, 3, -1})
        EXPECT_EQ(core::orderTypeInfo(v), nullptr) << v;
}

TEST(DocumentOpenModes, Values)
{
    // Open modes are the codes 1 to 3; outside them documentOpenMode returns an empty optional
    // instead of a mode.
    EXPECT_EQ(core::documentOpenMode(1), core::OpenNew);
    EXPECT_EQ(core::documentOpenMode(2), core::OpenSaved);
    EXPECT_EQ(core::documentOpenMode(3), core::OpenViewOnly);
    EXPECT_FALSE(core::documentOpenMode(0).has_value());
    EXPECT_FALSE(core::documentOpenMode(4).has_value());
}

} // namespace
