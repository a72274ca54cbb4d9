/*
 * Checks the reference data a new account set is seeded with: the two-level rights tree in
 * zltPromises, the column layouts in lpz, the ageing periods in fxqj, the settings row in xtpz and
 * the default print templates in report. SeedTest adds helpers on top of the fixture's connection
 * that read column names from a query's record and a layout's rows from lpz. Most tests only read
 * the seeded rows. The rights-ID test and the template tests also insert or delete rows, and then
 * check what the seeding functions do with them.
 */
#include "db/seed_data.h"
#include "db/seed_reports.h"
#include "support/account_fixture.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <iterator>

using testsupport::AccountTest;

namespace {

// Rights that enable the menu item of a document type.
const char *const documentTypeRights[] = {
    "采购进货单", "采购退货单", "付款单", "销售单", "销售退货单", "收款单", "领料单", "退料单",
    "产品进仓单", "报损单", "报溢单", "调拨管理", "调价管理", "商品拆装", "借进单",
    "借进还出单", "借出单", "借出还入单", "费用支出", "其它收入", "银行存取款", "应付款增加",
    "应付款减少", "应收款增加", "应收款减少", "委托发货单", "委托结算", "委托退货单",
    "委托调价",
};

// Rights of the main-window commands, of the two new-order buttons and of the report centre.
const char *const commandRights[] = {
    "商品管理", "往来单位管理", "仓库管理", "员工管理", "现金银行管理", "费用项目", "其它收入",
    "采购订单查询", "采购进货单", "付款单", "采购退货单", "销售订单查询", "销售单", "收款单",
    "销售退货单", "POS销售", "委托发货单", "委托结算", "委托退货单", "委托调价", "领料单",
    "退料单", "产品进仓单", "报损单", "报溢单", "调拨管理", "调价管理", "商品拆装", "借进单",
    "借进还出单", "借出单", "借出还入单", "费用支出", "银行存取款", "应付款增加", "应付款减少",
    "应收款增加", "应收款减少", "业务单据查询", "库存状况", "库存上限报警", "库存下限报警",
    "商品保质期查询", "商品仓库分布", "入库出库列表", "应收应付状况", "客户往来分析",
    "超期应收款", "帐龄分析", "未结算单据查询", "现金银行", "收付款日报", "业绩查询",
    "回款查询", "应收帐款查询", "借进商品查询", "借出商品查询", "委托客户查询", "委托往来分析",
    "委托库存查询", "其它收入查询", "费用支出查询", "历月其它收入", "历月费用开支",
    "员工其它收入", "员工费用开支", "部门其它收入", "部门费用开支", "商品进货统计",
    "单位进货统计", "仓库进货统计", "业务员进货统计", "商品进货订单统计", "单位进货订单统计",
    "业务员进货订单统计", "商品销售统计", "单位销售统计", "仓库销售统计", "业务员销售统计",
    "商品销售订单统计", "单位销售订单统计", "业务员销售订单统计", "商品分类销售统计",
    "地区销售统计", "部门销售统计", "按商品排名", "按单位排名", "按仓库排名", "按业务员排名",
    "畅销商品查询", "滞销商品查询", "商品销售成本", "商品销售分布", "销售开票查询",
    "单位经营情况", "单位回款统计", "经营情况统计", "所有商品进销存统计", "指定商品进销存统计",
    "采购进货单查询", "采购退货单查询", "销售单查询", "销售退货单查询", "零售单（POS）查询",
    "零售退货单（POS）查询", "借进查询", "借进还出查询", "借出查询", "借出还入查询",
    "库存商品（期初）", "应收应付（期初）", "现金银行（期初）", "委托商品（期初）",
    "借出商品（期初）", "借进商品（期初）", "物价管理", "会员卡管理", "系统配置", "帐套清空",
    "数据清理", "数据库连接配置", "数据备份", "数据恢复", "操作员及授权", "修改密码",
    "更换操作员", "更换帐套", "数据库升级",
    "采购订单", "销售订单", "报表中心",
};

// Layout numbers that windows apply or edit.
const int layoutNumbers[] = {1, 2, 4, 5, 7, 8, 9, 14, 16, 17, 28, 111, 112,
                             281, 282, 283, 284, 285, 300};

// Goods columns looked up by a document grid from the goods table.
const QSet<QString> goodsLookupFields{"spmc", "spgg", "spxh", "spcd", "jbdw"};

// Each helper reads the account set through the fixture's conn().
class SeedTest : public AccountTest
{
protected:
    // Returns the lowercased result column names of `select`, aliases included, so tests can
    // compare names without regard to case.
    QSet<QString> fieldsOf(const QString &select)
    {
        QSet<QString> fields;
        // Only the record's field names are read, so a query that matches no rows still yields its
        // full column list.
        const QSqlRecord rec = conn().exec(select).record();
        for (int i = 0; i < rec.count(); ++i)
            fields.insert(rec.fieldName(i).toLower());
        return fields;
    }

    QSet<QString> columnsOf(const QString &table)
    {
        // `WHERE 1=2` matches nothing, so this returns the table's column names without fetching
        // any rows.
        return fieldsOf(QStringLiteral("SELECT * FROM %1 WHERE 1=2").arg(table));
    }

    // One lpz row: the field name (zdlm), its switch group (zh) and whether xtbz marks it a system
    // row (any non-zero value).
    struct LayoutField { QString field; int zh; bool system; };
    QVector<LayoutField> layout(int djlx)
    {
        QVector<LayoutField> rows;
        // Ordering by hh makes first() the row numbered lowest, which the document-layout test
        // relies on.
        db::Rows q = conn().exec("SELECT zdlm, zh, xtbz FROM lpz WHERE djlx = ? ORDER BY hh",
                                  {djlx});
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt() != 0});
        return rows;
    }

    int groupOf(int djlx, const char *field)
    {
        const QVariant zh = conn().scalar("SELECT zh FROM lpz WHERE djlx = ? AND zdlm = ?",
                                          {djlx, QString::fromUtf8(field)});
        // Returns -1 when the layout has no row for the field, so a caller's `> 0` check also
        // fails on a missing field.
        return zh.isNull() ? -1 : zh.toInt();
    }
};

TEST_F(SeedTest, EveryTestedRightIsOneItemUnderAGroup)
{
    QStringList names;
    for (const char *n : documentTypeRights)
        names << QString::fromUtf8(n);
    for (const char *n : commandRights)
        names << QString::fromUtf8(n);
    // Several rights appear in both arrays; they must be counted once for the total at the end to
    // match.
    names.removeDuplicates();

    for (const QString &name : names) {
        // Each name must occur exactly once across groups and items.
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM zltPromises WHERE PromiseName = ?", {name})
                      .toInt(), 1) << name.toStdString();
        // Joining each item to its parent requires that parent to be a top-level group (ParentID
        // 0).
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM zltPromises i JOIN zltPromises g "
                                "ON g.ID = i.ParentID WHERE i.PromiseName = ? AND g.ParentID = 0",
                                {name}).toInt(), 1) << name.toStdString();
    }
    // No item beyond the tested rights: a misspelt name would be one.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM zltPromises WHERE ParentID <> 0").toInt(),
              names.size());
}

TEST_F(SeedTest, RightsTreeHasTwoLevelsAndUniqueNames)
{
    // Counts items whose parent is missing or is not itself top-level; none are allowed.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM zltPromises i WHERE i.ParentID <> 0 AND NOT "
                            "EXISTS (SELECT 1 FROM zltPromises g WHERE g.ID = i.ParentID "
                            "AND g.ParentID = 0)").toInt(), 0);
    // A group with no items would be an empty branch; the tree must have none.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM zltPromises g WHERE g.ParentID = 0 AND NOT "
                            "EXISTS (SELECT 1 FROM zltPromises i WHERE i.ParentID = g.ID)")
                  .toInt(), 0);
    // Groups included: the rights test looks names up without telling groups from items.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM (SELECT PromiseName FROM zltPromises "
                            "GROUP BY PromiseName HAVING count(*) > 1) d").toInt(), 0);
    // Blank or NULL names would slip past the uniqueness check above, which only groups existing
    // values.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM zltPromises WHERE PromiseName IS NULL "
                            "OR PromiseName = ''").toInt(), 0);
}

TEST_F(SeedTest, ReportCentreRightHasTheIdTheUpgradeLooksFor)
{
    // This test requires that exact ID to hold the report-centre right, under
    // db::seed::ReportCentreGroupId.
    db::Rows q = conn().exec("SELECT ParentID, PromiseName FROM zltPromises WHERE ID = 179");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), db::seed::ReportCentreGroupId);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("报表中心"));
    // The group the right hangs under must itself be top-level.
    EXPECT_EQ(conn().scalar("SELECT ParentID FROM zltPromises WHERE ID = ?",
                            {db::seed::ReportCentreGroupId}).toInt(), 0);
}

TEST_F(SeedTest, DesignedRightsItemsGetFreshIds)
{
    // A row inserted without an ID must be numbered above every seeded one. Otherwise it could
    // take an ID already in use.
    const int maxSeeded = conn().scalar("SELECT max(ID) FROM zltPromises").toInt();
    conn().execute("INSERT INTO zltPromises (ParentID, PromiseName) VALUES (0, ?)",
                   {QStringLiteral("新组")});
    EXPECT_GT(conn().scalar("SELECT ID FROM zltPromises WHERE PromiseName = ?",
                            {QStringLiteral("新组")}).toInt(), maxSeeded);
}

TEST_F(SeedTest, EveryLayoutHasNumberedRowsAndSwitchableColumns)
{
    for (int djlx : layoutNumbers) {
        // The count, distinct count, minimum and maximum of hh, plus the number of non-system
        // rows, all come from a single query per layout.
        db::Rows q = conn().exec("SELECT count(*), count(DISTINCT hh), min(hh), max(hh), "
                                  "sum(CASE WHEN xtbz = 0 THEN 1 ELSE 0 END) FROM lpz "
                                  "WHERE djlx = ?", {djlx});
        ASSERT_TRUE(q.next());
        const int rows = q.value(0).toInt();
        EXPECT_GT(rows, 0) << djlx;
        // Taken with the next two checks, this forces hh to run 1..rows with no gaps or repeats;
        // five rows must be numbered exactly 1, 2, 3, 4, 5.
        EXPECT_EQ(q.value(1).toInt(), rows) << djlx;
        EXPECT_EQ(q.value(2).toInt(), 1) << djlx;
        EXPECT_EQ(q.value(3).toInt(), rows) << djlx;
        // At least one row must be non-system, so the user has a column to switch.
        EXPECT_GT(q.value(4).toInt(), 0) << djlx;
    }
    // Every listed layout has rows and the array has no repeats, so an equal distinct count means
    // lpz holds no other layout numbers.
    EXPECT_EQ(conn().scalar("SELECT count(DISTINCT djlx) FROM lpz").toInt(),
              int(std::size(layoutNumbers)));
}

TEST_F(SeedTest, SystemRowsAreShownAndNeverSwitchedWithOthers)
{
    // Switching a column flips every row of its group, system rows included.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM lpz s JOIN lpz o ON o.djlx = s.djlx "
                            "AND o.zh = s.zh WHERE s.xtbz = 1 AND o.xtbz = 0").toInt(), 0);
    // System rows cannot be switched, so a hidden one could never be shown again.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM lpz WHERE xtbz = 1 AND xsbz = 0").toInt(), 0);
}

TEST_F(SeedTest, DiscountAndTaxColumnsSwitchAsAWhole)
{
    for (int djlx : {1, 2, 4, 5, 7, 8, 111, 112}) {
        const int discount = groupOf(djlx, "ZK");
        const int tax = groupOf(djlx, "SLL");
        // ASSERT stops this layout's checks when a field is missing (groupOf gave -1) or sits in
        // group 0.
        ASSERT_GT(discount, 0) << djlx;
        ASSERT_GT(tax, 0) << djlx;
        EXPECT_NE(discount, tax) << djlx;
        EXPECT_EQ(groupOf(djlx, "ZKDJ"), discount) << djlx;
        EXPECT_EQ(groupOf(djlx, "ZKJE"), discount) << djlx;
        for (const char *f : {"SJ", "HSDJ", "HSJE"})
            EXPECT_EQ(groupOf(djlx, f), tax) << djlx << f;
        // Exactly three rows in the discount group (ZK, ZKDJ, ZKJE) and exactly four in the tax
        // group (SLL, SJ, HSDJ, HSJE). An extra field in either group would be switched along with
        // them.
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM lpz WHERE djlx = ? AND zh = ?",
                                {djlx, discount}).toInt(), 3) << djlx;
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM lpz WHERE djlx = ? AND zh = ?",
                                {djlx, tax}).toInt(), 4) << djlx;
    }
}

TEST_F(SeedTest, DocumentLayoutFieldsAreLineColumns)
{
    const struct { int djlx; const char *lineTable; } documents[] = {
        {1, "jhd"}, {2, "jhthd"}, {4, "xsd"}, {5, "xsthd"}, {7, "lsd"}, {8, "lsthd"},
        {9, "lld"}, {14, "chyk"}, {16, "zzcx"}, {17, "jjd"}, {28, "wtfh"},
        {111, "jhdd"}, {112, "xsdd"},
    };
    for (const auto &d : documents) {
        // Each document layout is checked against the columns of its own line table.
        const QSet<QString> columns = columnsOf(QString::fromLatin1(d.lineTable));
        const QVector<LayoutField> fields = layout(d.djlx);
        ASSERT_FALSE(fields.isEmpty()) << d.djlx;
        for (const LayoutField &f : fields) {
            const QString name = f.field.toLower();
            // A field passes when it is a line-table column or one of the goods fields the grid
            // looks up.
            EXPECT_TRUE(columns.contains(name) || goodsLookupFields.contains(name))
                << d.djlx << " " << f.field.toStdString();
        }
        // The goods code is always there to type into.
        EXPECT_TRUE(fields.first().system && fields.first().field.toLower() == "spbm") << d.djlx;
    }
}

TEST_F(SeedTest, ListLayoutFieldsAreColumnsOfTheListQueries)
{
    // Aliases such as `spbm as ph` count as columns, since fieldsOf reads names from the result
    // record.
    const struct { int djlx; const char *select; } lists[] = {
        {281, "select  spbm,spmc,spgg,spxh,spcd,sptm,jbdw ,qckcsl,qckcje,qccbjj,cbsf,"
              "spbm as ph,spbm as scrq from spbm where 1=3"},
        {282, "select  spbm,spmc,spgg,spxh,spcd,jbdw,sptm,fl,qckcsl as sl,qckcje as cbje ,"
              "kcje as dxje from spbm where zz=0 order by spbm"},
        {283, "select id,hh,djlx,hcbz,rq,djbh,zy,dj as zjsl,dj as jssl,dj as sl,je as cbje,"
              "je as jccbje,je as dxje,je as jcdxje from prindx where 1=2"},
        {284, "select  dwbm,dwmc,qmys as dxje,qmyf as cbje,dh,lxr from wldwbm where zz='0' "
              "order by dwbm"},
        {285, "select  spbm,spmc,ysj1 as fhsl,ysj1 as fhjj,kcje as fhje,ysj1 as thsl,"
              "kcje as thje,ysj1 as jssl,ysj1 as jsjj,kcje as jsje,ysj1 as sl,kcje as dxje,"
              "kcje as cbje from spbm where zz='0' order by spbm"},
    };
    for (const auto &l : lists) {
        const QSet<QString> fields = fieldsOf(QString::fromLatin1(l.select));
        const QVector<LayoutField> rows = layout(l.djlx);
        ASSERT_FALSE(rows.isEmpty()) << l.djlx;
        for (const LayoutField &f : rows)
            EXPECT_TRUE(fields.contains(f.field.toLower()))
                << l.djlx << " " << f.field.toStdString();
    }
}

TEST_F(SeedTest, ReceiptLayoutPrintsInvoiceLineFields)
{
    // A receipt may print the sales line columns and, in addition, these goods fields.
    QSet<QString> invoiceFields = columnsOf("xsd");
    for (const char *f : {"spmc", "spjc", "sptm", "spxh", "spgg", "lsj"})
        invoiceFields.insert(QString::fromLatin1(f));

    db::Rows q = conn().exec("SELECT ZDLM, ZDM, Width, ZH FROM LPZ WHERE DJLX = 300 ORDER BY ZH");
    QSet<int> order;
    int rows = 0;
    while (q.next()) {
        ++rows;
        // Names are lowercased because LPZ may store them in any case, while columnsOf returns
        // them lowercased.
        EXPECT_TRUE(invoiceFields.contains(q.value(0).toString().toLower()))
            << q.value(0).toString().toStdString();
        // Each receipt field needs a non-empty title and a positive width.
        EXPECT_FALSE(q.value(1).toString().isEmpty());
        EXPECT_GT(q.value(2).toInt(), 0);
        order.insert(q.value(3).toInt());
    }
    EXPECT_GT(rows, 0);
    // A repeated ZH would shrink the set below the row count, so every row must have its own ZH.
    EXPECT_EQ(order.size(), rows);
}

TEST_F(SeedTest, AgeingPeriodNamesMatchTheirWidths)
{
    // Each TS is the width of its bucket; the names are those the ageing set-up writes.
    db::Rows q = conn().exec("select id,mc,ts from fxqj where id<9 order by id");
    // `from` is the last day covered so far; each bounded bucket starts the day after it.
    int from = 0;
    int rows = 0;
    while (q.next()) {
        ++rows;
        const int ts = q.value(2).toInt();
        // Worked example: buckets of 30 and then 30 days must be named "1至30天" and "31至60天". The
        // eighth bucket is open-ended and named from from+1 on.
        const QString expected = rows < 8
            ? QStringLiteral("%1至%2天").arg(from + 1).arg(from + ts)
            : QStringLiteral("%1天以上").arg(from + 1);
        EXPECT_EQ(q.value(1).toString(), expected) << rows;
        // Only the seven bounded buckets advance `from`; the eighth has no upper end.
        if (rows < 8) {
            EXPECT_GT(ts, 0) << rows;
            from += ts;
        }
    }
    EXPECT_EQ(rows, 8);
    // The seven widths must add up to 365, so the eighth bucket must be named "366天以上".
    EXPECT_EQ(from, 365);
}

TEST_F(SeedTest, SettingsRowLoadsWithoutNulls)
{
    // Loading the settings converts these columns and fails on a NULL.
    db::Rows q = conn().exec("SELECT SLL, DJXS, KG1, KG2, KG3, KG4, KG5, KG6, KG7, KG8, KG9, "
                              "KG11, CBHSFF FROM xtpz WHERE ID = 1");
    ASSERT_TRUE(q.next());
    // All 13 selected columns, up to CBHSFF, must hold a value.
    for (int i = 0; i < 13; ++i)
        EXPECT_FALSE(q.value(i).isNull()) << i;
    // DJXS must lie between 0 and 6 inclusive.
    EXPECT_GE(q.value(1).toInt(), 0);
    EXPECT_LE(q.value(1).toInt(), 6);
    EXPECT_EQ(q.value(12).toString(), QStringLiteral("加权平均法"));
    // KG10 is read on its own and must be 1.
    EXPECT_EQ(conn().scalar("SELECT KG10 FROM xtpz WHERE ID = 1").toInt(), 1);
}

} // namespace

namespace {

// A new set holds the default template of every key of a family; adding the defaults to
// a set only fills the keys that have none, and leaves the operator's own templates (and
// their ids) as they are. `own` gets a template of the operator's, `missing` none.
void expectDefaultsFillOnlyKeysWithoutOne(db::Connection &conn, const QStringList &keys,
                                          const std::function<QByteArray(QString)> &defaultOf,
                                          const std::function<int(db::Connection &)> &insert,
                                          const QString &own, const QString &missing)
{
    // Each key must have exactly one row: id 1, the default name and that key's default bytes.
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        db::Rows q = conn.exec(
            QStringLiteral("SELECT id, reportname, report FROM report WHERE form = ?"), {key});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        EXPECT_EQ(q.value(1).toString(), db::seed::DefaultReportName);
        EXPECT_EQ(q.value(2).toByteArray(), defaultOf(key));
        EXPECT_FALSE(q.next());
    }
    // On a freshly seeded set every key already has a template, so the insert must add nothing.
    EXPECT_EQ(insert(conn), 0);

    // Both keys' rows are removed, then `own` is given a custom template with id 1 while `missing`
    // stays empty.
    conn.execute(QStringLiteral("DELETE FROM report WHERE form IN (?, ?)"), {own, missing});
    conn.execute(QStringLiteral("INSERT INTO report (id, form, reportname, report) "
                                "VALUES (1, ?, '我的模板', ?)"),
                 {own, QByteArray("own")});
    // Only `missing` lacks a template now, so exactly one row must be added.
    EXPECT_EQ(insert(conn), 1);
    // The own template must not be duplicated or overwritten by the default.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT count(*) FROM report WHERE form = ?"), {own})
                  .toInt(),
              1);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT report FROM report WHERE form = ?"), {own})
                  .toByteArray(),
              QByteArray("own"));
    // The key left empty must have received the default template.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT reportname FROM report WHERE form = ?"),
                          {missing})
                  .toString(),
              db::seed::DefaultReportName);
}

TEST_F(SeedTest, DefaultTemplatesFillOnlyKeysWithoutOne)
{
    const QStringList keys = db::seed::documentReportKeys();
    // Exactly 20 document keys are expected.
    ASSERT_EQ(keys.size(), 20);
    expectDefaultsFillOnlyKeysWithoutOne(conn(), keys, db::seed::defaultDocumentReport,
                                         db::seed::insertDefaultReports,
                                         QStringLiteral("xsd"), QStringLiteral("jhd"));
}

// The ledgers and statistics print out of the box too, each key with its own default.
TEST_F(SeedTest, DefaultListTemplatesFillOnlyKeysWithoutOne)
{
    const QStringList keys = db::seed::listReportKeys();
    EXPECT_TRUE(keys.contains(QStringLiteral("ysyfmxzdz")));
    EXPECT_TRUE(keys.contains(QStringLiteral("qnjxctj")));
    // The list keys must be unique; a repeated key would make the set smaller than the list.
    EXPECT_EQ(int(keys.size()), int(QSet<QString>(keys.begin(), keys.end()).size()));
    expectDefaultsFillOnlyKeysWithoutOne(conn(), keys, db::seed::defaultListReport,
                                         db::seed::insertDefaultListReports,
                                         QStringLiteral("kcbj"), QStringLiteral("dwjhtj"));
}

} // namespace
