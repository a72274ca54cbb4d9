/*
 * Builds the default print templates of the document windows as JSON and writes them into the
 * `report` table. A static list of key rows gives each print key its title, its header captions
 * with their report variables, and a kind of lines. `build` turns one row into a page: a title
 * band with the company name, the title and the header pairs in two columns, a detail grid from
 * that kind's column set, and a page-number footer. The public functions list the keys, build one
 * template by key, or insert the templates of keys that have no row yet.
 */
#include "db/seed_reports.h"

#include "db/connection.h"
#include "db/report_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVector>

namespace db::seed {

namespace {

using reportjson::font;
using reportjson::item;

// A text of the header: its caption and the report variable it shows.
struct Pair
{
    const char *caption;
    const char *variable;
};

// One column of the detail grid. A `number` column is right-aligned with a thousands format, and a
// `sum` column is added up in the subtotal and total lines.
struct Column
{
    const char *field;
    const char *caption;
    double width;  // millimetres
    bool number;
    bool sum;
};

// Chooses the column set of the detail grid. `None` gives a grid with no columns at all.
enum class Lines { Goods, Stock, Settlement, Items, None };

// One print key of a document window. Its header pairs print in order: the even-indexed ones in
// the left half, the odd-indexed ones in the right.
struct KeyRow
{
    const char *form;
    const char *title;  // nullptr: the window passes it as "标题"
    Lines lines;
    QVector<Pair> header;
};

// The goods of a purchase or sale: the amount printed is the one posted (after discount
// and tax); the note is wide enough for the order number a pulled line carries.
const QVector<Column> GoodsColumns{
    {"spbm", "商品编码", 24, false, false}, {"spmc", "商品名称", 42, false, false},
    {"spgg", "规格", 22, false, false},     {"jbdw", "单位", 12, false, false},
    {"ph", "批号", 22, false, false},       {"sl", "数量", 18, true, true},
    {"dj", "单价", 20, true, false},        {"zk", "折扣", 14, true, false},
    {"hsje", "金额", 26, true, true},       {"bz", "备注", 46, false, false}};
// Same as the goods grid without the discount column, and the amount is read from `je` instead of
// `hsje`.
const QVector<Column> StockColumns{
    {"spbm", "商品编码", 24, false, false}, {"spmc", "商品名称", 42, false, false},
    {"spgg", "规格", 22, false, false},     {"jbdw", "单位", 12, false, false},
    {"ph", "批号", 22, false, false},       {"sl", "数量", 18, true, true},
    {"dj", "单价", 20, true, false},        {"je", "金额", 26, true, true},
    {"bz", "备注", 46, false, false}};
// Only the settled amount is summed. The document amounts of the settled bills are shown but not
// totalled.
const QVector<Column> SettlementColumns{
    {"rq", "日期", 24, false, false},       {"djbh", "单据编号", 46, false, false},
    {"zy", "摘要", 50, false, false},       {"je", "票据金额", 30, true, false},
    {"jsje", "结算金额", 30, true, true}};
// Item lines have only a code, a name, a summed amount and a note.
const QVector<Column> ItemColumns{
    {"bm", "项目编码", 30, false, false},   {"mc", "项目名称", 60, false, false},
    {"je", "金额", 30, true, true},         {"bz", "备注", 60, false, false}};

// The captions of a trade document's header follow its window: money paid out on a
// receipt and a sales return, received on a sale and a purchase return.
QVector<Pair> tradeHeader(const char *partner, const char *warehouse, bool paid)
{
    // Ten pairs, an even count, so the header always ends on a full row of two.
    return {{partner, "单位名称"},
            {"单据编号", "单据编号"},
            {warehouse, "仓库"},
            {"制单日期", "制单日期"},
            {paid ? "付款账户" : "收款账户", "收付款账户"},
            {paid ? "付款金额" : "收款金额", "收付金额"},
            {"单位地址", "单位地址"},
            {"单位电话", "单位电话"},
            {"经手人", "单据经办人"},
            {"备注", "备注"}};
}

const QVector<KeyRow> &keyRows()
{
    // Built once, on the first call. Its order is the order of `documentReportKeys` and of the
    // inserts in `insertDefaultReports`.
    static const QVector<KeyRow> rows{
        {"jhd", "进货单", Lines::Goods, tradeHeader("供货单位", "收货仓库", true)},
        {"jhthd", "进货退货单", Lines::Goods, tradeHeader("供货单位", "出货仓库", false)},
        {"xsd", "销售单", Lines::Goods, tradeHeader("购货单位", "出货仓库", false)},
        {"xsthd", "销售退货单", Lines::Goods, tradeHeader("退货单位", "收货仓库", true)},
        {"fkd", "付款单", Lines::Settlement,
         {{"收款单位", "单位名称"}, {"单据编号", "单据编号"}, {"付款账户", "收付款账户"},
          {"制单日期", "制单日期"}, {"付款金额", "收付金额"}}},
        {"skd", "收款单", Lines::Settlement,
         {{"付款单位", "单位名称"}, {"单据编号", "单据编号"}, {"收款账户", "收付款账户"},
          {"制单日期", "制单日期"}, {"收款金额", "收付金额"}}},
        {"lld", nullptr, Lines::Stock,
         {{"仓库", "仓库"}, {"单据编号", "单据编号"}, {"摘要", "摘要"}, {"制单日期", "制单日期"}}},
        {"chyk", "存货移库", Lines::Stock,
         {{"发货仓库", "仓库1"}, {"单据编号", "单据编号"}, {"收货仓库", "仓库2"},
          {"制单日期", "制单日期"}, {"摘要", "摘要"}}},
        {"chtj", "存货调价", Lines::Stock,
         {{"仓库", "仓库1"}, {"单据编号", "单据编号"}, {"摘要", "摘要"},
          {"制单日期", "制单日期"}}},
        {"zzcx", "组装拆卸单", Lines::Stock,
         {{"出货仓库", "出货仓库"}, {"单据编号", "单据编号"}, {"入货仓库", "入货仓库"},
          {"制单日期", "制单日期"}, {"摘要", "摘要"}}},
        {"jjjc", nullptr, Lines::Stock,
         {{"单位", "单位"}, {"单据编号", "单据编号"}, {"摘要", "摘要"}, {"制单日期", "制单日期"}}},
        {"fyzc", nullptr, Lines::Items,
         {{"账户", "账户"}, {"单据编号", "单据编号"}, {"摘要", "摘要"}, {"制单日期", "制单日期"}}},
        {"yhcq", "银行存取款单", Lines::None,
         {{"取款账户", "取款账户"}, {"单据编号", "单据编号"}, {"存款账户", "存款账户"},
          {"制单日期", "制单日期"}, {"金额", "金额"}, {"摘要", "摘要"}}},
        {"yfys", nullptr, Lines::Items,
         {{"单位", "单位"}, {"单据编号", "单据编号"}, {"摘要", "摘要"}, {"制单日期", "制单日期"}}},
        {"wtfh", "委托发货单", Lines::Stock,
         {{"单位名称", "单位名称"}, {"单据编号", "单据编号"}, {"制单日期", "制单日期"}}},
        {"wtjs", "委托结算单", Lines::Stock,
         {{"单位名称", "单位名称"}, {"单据编号", "单据编号"}, {"收款账户", "收付款账户"},
          {"制单日期", "制单日期"}, {"收款金额", "收付金额"}}},
        {"wtth", "委托退货单", Lines::Stock,
         {{"单位名称", "单位名称"}, {"单据编号", "单据编号"}, {"制单日期", "制单日期"}}},
        {"wttj", "委托调价单", Lines::Stock,
         {{"单位名称", "单位名称"}, {"单据编号", "单据编号"}, {"制单日期", "制单日期"}}},
        {"jhdd", "采购订单", Lines::Goods,
         {{"供货单位", "单位名称"}, {"单据编号", "单据编号"}, {"单位地址", "单位地址"},
          {"制单日期", "制单日期"}, {"单位电话", "单位电话"}, {"交货日期", "交货日期"},
          {"联系人", "经手人"}, {"经手人", "经办人"}, {"备注", "备注"}}},
        {"xsdd", "销售订单", Lines::Goods,
         {{"购货单位", "单位名称"}, {"单据编号", "单据编号"}, {"单位地址", "单位地址"},
          {"制单日期", "制单日期"}, {"单位电话", "单位电话"}, {"交货日期", "交货日期"},
          {"联系人", "客户联系人"}, {"经手人", "单据经办人"}, {"备注", "备注"}}},
    };
    return rows;
}

const QVector<Column> &columnsOf(Lines lines)
{
    // A static empty vector, so that `Lines::None` can still return a reference.
    static const QVector<Column> none;
    switch (lines) {
    case Lines::Goods: return GoodsColumns;
    case Lines::Stock: return StockColumns;
    case Lines::Settlement: return SettlementColumns;
    case Lines::Items: return ItemColumns;
    case Lines::None: break;
    }
    return none;
}

QByteArray build(const KeyRow &row)
{
    // Goods and stock grids are the widest, so they print landscape. That gives a width of 267 mm,
    // and 180 mm in portrait.
    const bool landscape = row.lines == Lines::Goods || row.lines == Lines::Stock;
    // A4 less margins of 15 mm at either side.
    const double width = landscape ? 297 - 30 : 210 - 30;
    QJsonArray title;
    double y = 0;
    // Bracketed text names a report variable, in the same way as the header pairs below.
    title.append(item(QStringLiteral("[本单位名称]"), 0, y, width, 9, font(16, true), "center"));
    y += 9;
    title.append(item(row.title ? QString::fromUtf8(row.title) : QStringLiteral("[标题]"), 0, y,
                      width, 8, font(13, true), "center"));
    y += 10;
    // Each header pair takes half the width: 133.5 mm landscape, 90 mm portrait.
    const double half = width / 2;
    // Pair i goes at x = (i % 2) * half, and y moves down 6 mm after each odd i. Example: five
    // pairs starting at y 19 land on rows 19, 19, 25, 25 and 31. The odd count then adds 6,
    // leaving y at 37.
    for (int i = 0; i < row.header.size(); ++i) {
        const Pair &p = row.header.at(i);
        title.append(item(QStringLiteral("%1：[%2]").arg(QString::fromUtf8(p.caption),
                                                       QString::fromUtf8(p.variable)),
                          (i % 2) * half, y, half, 6, font(10, false), "left"));
        if (i % 2 == 1)
            y += 6;
    }
    // A lone last pair in the left column still takes a full row.
    if (row.header.size() % 2 == 1)
        y += 6;

    QJsonArray columns;
    // For `Lines::None` this loop adds nothing, so the detail has an empty column list.
    for (const Column &c : columnsOf(row.lines)) {
        columns.append(QJsonObject{{QStringLiteral("field"), QString::fromLatin1(c.field)},
                                   {QStringLiteral("caption"), QString::fromUtf8(c.caption)},
                                   {QStringLiteral("width"), c.width},
                                   {QStringLiteral("align"), c.number ? QStringLiteral("right")
                                                                      : QStringLiteral("left")},
                                   {QStringLiteral("format"),
                                    c.number ? QStringLiteral("#,##0.##") : QString()},
                                   {QStringLiteral("sum"), c.sum}});
    }
    // With no group field set, the subtotal text has nothing to group by. Totals print under `sum`
    // columns only.
    QJsonObject detail{{QStringLiteral("columns"), columns},
                       {QStringLiteral("font"), font(9, false)},
                       {QStringLiteral("headerFont"), font(9, true)},
                       {QStringLiteral("rowHeight"), 6},
                       {QStringLiteral("gridLines"), true},
                       {QStringLiteral("groupField"), QString()},
                       {QStringLiteral("groupHeader"), QString()},
                       {QStringLiteral("groupFooter"), QStringLiteral("小计")},
                       {QStringLiteral("totalLine"), true},
                       {QStringLiteral("totalText"), QStringLiteral("合计")}};

    // The title band is 2 mm taller than the last header row, leaving a gap before the grid. In
    // the five-pair example, that makes 39 mm.
    QJsonObject o{{QStringLiteral("format"), QStringLiteral("jxc-report")},
                  {QStringLiteral("version"), 1},
                  {QStringLiteral("name"), DefaultReportName},
                  {QStringLiteral("page"), reportjson::a4Page(landscape)},
                  {QStringLiteral("title"), reportjson::band(y + 2, title)},
                  {QStringLiteral("pageHeader"), reportjson::band(0, QJsonArray())},
                  {QStringLiteral("summary"), reportjson::band(0, QJsonArray())},
                  {QStringLiteral("pageFooter"), reportjson::pageNumberFooter(width)},
                  {QStringLiteral("detail"), detail}};
    // The indented JSON bytes are what goes into the `report` column.
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace

// The keys come in the order of the static list, one for each row.
QStringList documentReportKeys()
{
    QStringList keys;
    for (const KeyRow &r : keyRows())
        keys << QString::fromLatin1(r.form);
    return keys;
}

// A linear search by key. An unknown key falls through to an empty byte array.
QByteArray defaultDocumentReport(const QString &form)
{
    for (const KeyRow &r : keyRows()) {
        if (form == QLatin1String(r.form))
            return build(r);
    }
    return {};
}

bool insertReportIfMissing(Connection &conn, const QString &form, const QByteArray &report)
{
    // Any row of this form counts, whatever its report name. An existing template, even an edited
    // one, is therefore never replaced.
    if (conn.scalar(QStringLiteral("SELECT count(*) FROM report WHERE form = ?"), {form}).toInt()
        > 0)
        return false;
    // Every seeded row gets id 1 and the default report name.
    conn.execute(QStringLiteral("INSERT INTO report (id, form, reportname, report) "
                                "VALUES (1, ?, ?, ?)"),
                 {form, DefaultReportName, report});
    return true;
}

int insertDefaultReports(Connection &conn)
{
    int added = 0;
    for (const KeyRow &r : keyRows()) {
        // `build` runs for each key even when its row exists. Only the rows actually inserted are
        // counted.
        if (insertReportIfMissing(conn, QString::fromLatin1(r.form), build(r)))
            ++added;
    }
    return added;
}

} // namespace db::seed
