/*
 * Tests GoodsStore and the goods list and picker helpers against a test account database. The
 * Goods fixture builds minimal items, saves them through the store, or inserts rows and categories
 * directly with SQL. The tests cover the order of check() refusals, and a save/read round trip
 * with newGoods presets. They also cover the cost-method lock, code generation by kind and
 * refusals for goods in use. Further tests cover two connections saving the same row, list
 * statements with literal bound text, and the picker's choice of starting row.
 */
#include "masterdata/goods_partner_texts.h"
#include "masterdata/goods_picker_rows.h"
#include "masterdata/goods_store.h"
#include "masterdata/partner_store.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

#include <functional>

#include <gtest/gtest.h>

namespace {

using masterdata::EditorMode;
using masterdata::GoodsItem;
using masterdata::GoodsStore;
namespace texts = masterdata::texts;

class Goods : public testsupport::AccountTest
{
protected:
    // Every helper item uses the moving-average cost method and leaves other numeric fields at
    // their defaults, so it passes check() unless a case changes it.
    static GoodsItem item(const QString &code, const QString &name,
                          const QString &barcode = {})
    {
        GoodsItem g;
        g.spbm = code;
        g.spmc = name;
        g.sptm = barcode;
        g.cbsf = masterdata::CostMovingAverage;
        return g;
    }
    // add() saves in Add mode with no prior item. The ASSERT in this void helper only leaves the
    // helper on a refusal; the calling test still reports the failure.
    void add(const GoodsItem &g)
    {
        GoodsStore store(conn());
        const auto r = store.save(EditorMode::Add, g, {});
        ASSERT_FALSE(r.refusal) << r.refusal->message.toStdString();
    }
    // Inserts a top-level category directly (parent -1), bypassing any store.
    void addCategory(const QString &code, const QString &name)
    {
        conn().execute(QStringLiteral("insert into flbm (flbm, flmc, parent) values (?, ?, -1)"),
                       {code, name});
    }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return conn().scalar(sql, params).toLongLong();
    }
};

// SP00003 has no barcode, so the blank-barcode case below also shows that two goods without a
// barcode do not clash.
TEST_F(Goods, ChecksRunInTheirOrder)
{
    add(item(QStringLiteral("SP00001"), QStringLiteral("螺丝"), QStringLiteral("6901")));
    add(item(QStringLiteral("SP00002"), QStringLiteral("螺母"), QStringLiteral("6902")));
    add(item(QStringLiteral("SP00003"), QStringLiteral("垫片")));  // no barcode
    GoodsStore store(conn());

    // Each case starts from a valid new item and changes what it names.
    struct Case
    {
        const char *what;
        EditorMode mode;
        const char *oldCode;
        std::function<void(GoodsItem &)> change;
        QString message;  // empty: passes
        const char *field;
    };
    // Each failing case breaks two rules, and the expected message shows which check comes first.
    // The order is: blank code, prices 1 to 3, retail price, shelf life, upper limit, lower limit,
    // reversed limits, duplicate code, duplicate barcode, blank name. Limits 0/9 pass, so an upper
    // limit of 0 means none, and 5/5 passes while 5/6 is refused on kcxx. The duplicate-code check
    // ignores case and trailing blanks. "690_" does not clash with 6901 or 6902. In Edit mode the
    // old code excludes the item's own row.
    const Case cases[] = {
        {"code of blanks, before a negative price", EditorMode::Add, "",
         [](GoodsItem &g) { g.spbm = QStringLiteral("  "); g.ysj1 = -1; },
         texts::GoodsCodeMissing, "spbm"},
        {"negative price before the duplicate code", EditorMode::Add, "",
         [](GoodsItem &g) { g.ysj2 = -0.01; g.spbm = QStringLiteral("SP00001"); },
         texts::Price2Negative, "ysj2"},
        {"price 1 before price 2", EditorMode::Add, "",
         [](GoodsItem &g) { g.ysj1 = -1; g.ysj2 = -1; }, texts::Price1Negative, "ysj1"},
        {"price 3", EditorMode::Add, "",
         [](GoodsItem &g) { g.ysj3 = -1; g.lsj = -1; }, texts::Price3Negative, "ysj3"},
        {"retail price before shelf life", EditorMode::Add, "",
         [](GoodsItem &g) { g.lsj = -1; g.BZQ = -1; }, texts::RetailPriceNegative, "lsj"},
        {"shelf life before limits", EditorMode::Add, "",
         [](GoodsItem &g) { g.BZQ = -1; g.kcsx = -1; }, texts::ShelfLifeNegative, "bzq"},
        {"upper limit before lower", EditorMode::Add, "",
         [](GoodsItem &g) { g.kcsx = -1; g.kcxx = -1; }, texts::UpperLimitNegative, "kcsx"},
        {"lower limit", EditorMode::Add, "",
         [](GoodsItem &g) { g.kcxx = -1; }, texts::LowerLimitNegative, "kcxx"},
        {"limits 0/9: no upper limit", EditorMode::Add, "",
         [](GoodsItem &g) { g.kcsx = 0; g.kcxx = 9; }, {}, ""},
        {"limits 5/5", EditorMode::Add, "",
         [](GoodsItem &g) { g.kcsx = 5; g.kcxx = 5; }, {}, ""},
        {"limits 5/6, before the duplicate code", EditorMode::Add, "",
         [](GoodsItem &g) { g.kcsx = 5; g.kcxx = 6; g.spbm = QStringLiteral("SP00001"); },
         texts::LimitsReversed, "kcxx"},
        {"duplicate code, other case and trailing blank", EditorMode::Add, "",
         [](GoodsItem &g) { g.spbm = QStringLiteral("sp00001 "); }, texts::GoodsCodeTaken,
         "spbm"},
        {"duplicate code before duplicate barcode", EditorMode::Add, "",
         [](GoodsItem &g) { g.spbm = QStringLiteral("SP00002"); g.sptm = QStringLiteral("6901"); },
         texts::GoodsCodeTaken, "spbm"},
        {"duplicate barcode before missing name", EditorMode::Add, "",
         [](GoodsItem &g) { g.sptm = QStringLiteral("6901"); g.spmc = QString(); },
         texts::BarcodeTaken, "sptm"},
        {"a barcode of blanks is none, even beside a goods without one", EditorMode::Add, "",
         [](GoodsItem &g) { g.sptm = QStringLiteral("   "); }, {}, ""},
        {"wildcards in a barcode are plain characters", EditorMode::Add, "",
         [](GoodsItem &g) { g.sptm = QStringLiteral("690_"); }, {}, ""},
        {"name of blanks", EditorMode::Add, "",
         [](GoodsItem &g) { g.spmc = QStringLiteral(" "); }, texts::GoodsNameMissing, "spmc"},
        {"editing keeps its own code and barcode", EditorMode::Edit, "SP00001",
         [](GoodsItem &g) { g.spbm = QStringLiteral("SP00001"); g.sptm = QStringLiteral("6901"); },
         {}, ""},
        {"editing to another's barcode", EditorMode::Edit, "SP00001",
         [](GoodsItem &g) { g.spbm = QStringLiteral("SP00001"); g.sptm = QStringLiteral("6902"); },
         texts::BarcodeTaken, "sptm"},
        {"editing to another's code", EditorMode::Edit, "SP00001",
         [](GoodsItem &g) { g.spbm = QStringLiteral("SP00002"); }, texts::GoodsCodeTaken, "spbm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GoodsItem g = item(QStringLiteral("SP00009"), QStringLiteral("新品"));
        c.change(g);
        // Add cases pass an empty old code. Edit cases pass "SP00001", the row being edited.
        const auto refusal = store.check(c.mode, g, QString::fromLatin1(c.oldCode));
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal) << refusal->message.toStdString();
        } else {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message, c.message);
            EXPECT_EQ(refusal->field, QString::fromLatin1(c.field));
        }
    }
    // check() only validates: the three goods added earlier are still the only rows.
    EXPECT_EQ(count(QStringLiteral("select count(*) from spbm")), 3);
}

// Saves every editor column once and reads it back.
TEST_F(Goods, SavesEveryEditorColumnAndABlankBarcodeAsNone)
{
    addCategory(QStringLiteral("01"), QStringLiteral("五金"));
    GoodsStore store(conn());
    QString categoryName;
    // With category 01 and no goods yet, newGoods proposes SP00001. It presets the category, the
    // given cost method and zz false, and writes the category name through the pointer.
    GoodsItem g = store.newGoods(QStringLiteral("01"), masterdata::CostSpecifiedBatch,
                                 &categoryName);
    EXPECT_EQ(g.spbm, QStringLiteral("SP00001"));
    EXPECT_EQ(g.fl, QStringLiteral("01"));
    EXPECT_EQ(categoryName, QStringLiteral("五金"));
    EXPECT_EQ(g.cbsf, masterdata::CostSpecifiedBatch);
    EXPECT_FALSE(g.zz);

    g.spmc = QStringLiteral("O'Brien 50%_扳手");
    g.spjc = QStringLiteral("扳手");
    g.jbdw = QStringLiteral("把");
    g.spxh = QStringLiteral("X1");
    g.spgg = QStringLiteral("10mm");
    g.spcd = QStringLiteral("上海");
    // 1.1234567 is read back as 1.123457, and the three-blank barcode is read back empty.
    g.ysj1 = 1.1234567;
    g.ysj2 = 2;
    g.ysj3 = 3;
    g.lsj = 4.5;
    g.sptm = QStringLiteral("   ");
    g.BZQ = 365;
    g.kcsx = 50;
    g.kcxx = 5;
    g.bz = QStringLiteral("备注");
    const auto r = store.save(EditorMode::Add, g, {});
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(r.code, QStringLiteral("SP00001"));

    const auto read = store.read(QStringLiteral("SP00001"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->spmc, g.spmc);
    EXPECT_EQ(read->jbdw, QStringLiteral("把"));
    EXPECT_DOUBLE_EQ(read->ysj1, 1.123457);  // prices keep six decimals
    EXPECT_DOUBLE_EQ(read->lsj, 4.5);
    EXPECT_TRUE(read->sptm.isEmpty());
    EXPECT_EQ(read->BZQ, 365);
    EXPECT_EQ(read->kcsx, 50);
    EXPECT_EQ(read->kcxx, 5);
    EXPECT_EQ(read->cbsf, masterdata::CostSpecifiedBatch);
    EXPECT_EQ(read->fl, QStringLiteral("01"));
    EXPECT_FALSE(read->gzbz);
    // units() lists the unit just saved, 把.
    EXPECT_EQ(store.units(), QStringList{QStringLiteral("把")});

    // A category code that names no category presets none.
    QString none = QStringLiteral("x");
    // The unknown category 99 leaves fl empty and clears the name passed in ("x" becomes empty).
    // The next code is SP00002 because SP00001 is now stored.
    const GoodsItem other = store.newGoods(QStringLiteral("99"), {}, &none);
    EXPECT_TRUE(other.fl.isEmpty());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(other.spbm, QStringLiteral("SP00002"));
}

// costMethodLocked holds when gzbz is set or when the opening stock qckcsl is nonzero (5 here).
TEST_F(Goods, CostMethodLocksOncePostedOrWithOpeningStock)
{
    GoodsItem g;
    EXPECT_FALSE(masterdata::costMethodLocked(g));
    g.gzbz = true;
    EXPECT_TRUE(masterdata::costMethodLocked(g));
    g.gzbz = false;
    g.qckcsl = 5;
    EXPECT_TRUE(masterdata::costMethodLocked(g));

    add(item(QStringLiteral("SP00001"), QStringLiteral("螺丝")));
    // gzbz, kcsl and qckcsl are set by direct SQL, outside the editor's columns. The later count
    // checks that an Edit save left them as they were.
    conn().execute(QStringLiteral("update spbm set gzbz = 1 where spbm = 'SP00001'"));
    GoodsStore store(conn());
    EXPECT_TRUE(masterdata::costMethodLocked(*store.read(QStringLiteral("SP00001"))));
    // Saving the editor's columns leaves the posted flag and the stock alone.
    conn().execute(QStringLiteral("update spbm set kcsl = 7, qckcsl = 2 where spbm = 'SP00001'"));
    const GoodsItem read = *store.read(QStringLiteral("SP00001"));
    GoodsItem edited = read;
    edited.spmc = QStringLiteral("螺丝钉");
    ASSERT_FALSE(store.save(EditorMode::Edit, edited, read).refusal);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spbm where gzbz = 1 and kcsl = 7 "
                                   "and qckcsl = 2 and spmc = ?"),
                    {QStringLiteral("螺丝钉")}),
              1);
}

// codeForKind(current code, not-in-stock tick) proposes a code with prefix FW when ticked and SP
// otherwise. Numbering follows the highest existing code of that prefix: FW00011 gives FW00012 and
// SP00004 gives SP00005. With no FW goods it starts at FW00001.
TEST_F(Goods, TheNotInStockTickGivesFwAndSpCodesButNotToGoodsInUse)
{
    GoodsStore store(conn());
    // The first goods kept out of stock is FW00001.
    EXPECT_EQ(store.codeForKind({}, true), QStringLiteral("FW00001"));
    add(item(QStringLiteral("SP00001"), QStringLiteral("螺丝")));
    add(item(QStringLiteral("SP00004"), QStringLiteral("螺母")));
    add(item(QStringLiteral("FW00011"), QStringLiteral("安装费")));

    EXPECT_EQ(store.codeForKind(QStringLiteral("SP00001"), true), QStringLiteral("FW00012"));
    EXPECT_EQ(store.codeForKind(QStringLiteral("FW00011"), false), QStringLiteral("SP00005"));
    // Ticked: saved under its new code.
    GoodsItem g = *store.read(QStringLiteral("SP00001"));
    g.spbm = *store.codeForKind(g.spbm, true);
    // An Edit save whose spbm differs from the read item moves the row: FW00012 now exists and
    // SP00001 is gone.
    ASSERT_FALSE(store.save(EditorMode::Edit, g, *store.read(QStringLiteral("SP00001"))).refusal);
    EXPECT_TRUE(store.read(QStringLiteral("FW00012")));
    EXPECT_FALSE(store.read(QStringLiteral("SP00001")));

    // Goods that a document names keep their code: the tick is refused, and the
    // database refuses a typed code change too.
    conn().execute(QStringLiteral("insert into xsd (id, hh, spbm, sl) "
                                  "values (1, 1, 'SP00004', 1)"));
    // A sales document line naming SP00004 makes it in use, and the lookup ignores case.
    // codeForKind then returns no code, and a typed code change makes save throw db::DbError with
    // the row left in place.
    EXPECT_TRUE(store.isInUse(QStringLiteral("sp00004")));
    EXPECT_FALSE(store.codeForKind(QStringLiteral("SP00004"), true));
    GoodsItem used = *store.read(QStringLiteral("SP00004"));
    used.spbm = QStringLiteral("FW00099");
    EXPECT_THROW(store.save(EditorMode::Edit, used, *store.read(QStringLiteral("SP00004"))),
                 db::DbError);
    EXPECT_TRUE(store.read(QStringLiteral("SP00004")));
    // A new record is never in use.
    EXPECT_EQ(store.codeForKind({}, false), QStringLiteral("SP00005"));
}

// Two workstations edit the same goods item: each save writes only what its operator
// changed, and only while the row still holds what the editor read.
TEST_F(Goods, TwoWorkstationsNeverUndoEachOthersChanges)
{
    GoodsItem g = item(QStringLiteral("SP00001"), QStringLiteral("可乐"));
    g.lsj = 3.5;
    add(g);
    // spjc is nulled by SQL, so both editors read it from a NULL column. The second workstation's
    // change to spjc below is still written.
    conn().execute(QStringLiteral("update spbm set spjc = NULL where spbm = 'SP00001'"));
    // openAnother gives a second connection to the same account, standing in for the other
    // workstation.
    const auto other = accountSet().openAnother();
    GoodsStore here(conn());
    GoodsStore there(*other);
    const GoodsItem readHere = *here.read(QStringLiteral("SP00001"));
    const GoodsItem readThere = *there.read(QStringLiteral("SP00001"));
    const auto stored = [this](const char *column) {
        return conn().scalar(QStringLiteral("select %1 from spbm where spbm = 'SP00001'")
                                 .arg(QLatin1String(column)));
    };

    GoodsItem priced = readHere;
    priced.lsj = 3.8;
    auto r = here.save(EditorMode::Edit, priced, readHere);
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(r.written, core::RowWrite::Written);
    GoodsItem named = readThere;
    named.spjc = QStringLiteral("可口");
    // there's base still holds lsj 3.5, but it only changed spjc, so only spjc is written and
    // here's price survives.
    r = there.save(EditorMode::Edit, named, readThere);
    EXPECT_EQ(r.written, core::RowWrite::Written);
    EXPECT_EQ(r.code, QStringLiteral("SP00001"));
    EXPECT_DOUBLE_EQ(stored("lsj").toDouble(), 3.8) << "the other workstation's price stays";
    EXPECT_EQ(stored("spjc").toString(), QStringLiteral("可口"));

    // The same column changed on both: the second save is refused and writes nothing,
    // not even what else it changed.
    GoodsItem repriced = named;
    repriced.lsj = 4.2;
    repriced.spmc = QStringLiteral("可乐330ml");
    // repriced changes lsj from the 3.5 that there read, while the row now holds 3.8. The save
    // reports ChangedMeanwhile with no refusal and an empty code. It leaves spmc unwritten as
    // well.
    r = there.save(EditorMode::Edit, repriced, named);
    EXPECT_FALSE(r.refusal);
    EXPECT_EQ(r.written, core::RowWrite::ChangedMeanwhile);
    EXPECT_TRUE(r.code.isEmpty());
    EXPECT_DOUBLE_EQ(stored("lsj").toDouble(), 3.8);
    EXPECT_EQ(stored("spmc").toString(), QStringLiteral("可乐"));

    // Read again, the editor shows the stored row with what its operator typed over it.
    const GoodsItem fresh = *there.read(QStringLiteral("SP00001"));
    // keepTypedChanges lays over the fresh row each field where repriced differs from named: lsj
    // 4.2 and the new spmc. spjc comes from the fresh row, which already holds 可口. Saved against
    // fresh as the base, it writes.
    const GoodsItem shown = GoodsStore::keepTypedChanges(named, repriced, fresh);
    EXPECT_DOUBLE_EQ(shown.lsj, 4.2);
    EXPECT_EQ(shown.spmc, QStringLiteral("可乐330ml"));
    EXPECT_EQ(shown.spjc, QStringLiteral("可口"));
    r = there.save(EditorMode::Edit, shown, fresh);
    EXPECT_EQ(r.written, core::RowWrite::Written);
    EXPECT_DOUBLE_EQ(stored("lsj").toDouble(), 4.2);

    // Deleted meanwhile: nothing to write to.
    ASSERT_TRUE(here.remove(QStringLiteral("SP00001")));
    GoodsItem late = shown;
    late.bz = QStringLiteral("迟到");
    // After remove() deletes the row, an Edit save reports Gone and inserts nothing.
    EXPECT_EQ(there.save(EditorMode::Edit, late, shown).written, core::RowWrite::Gone);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spbm")), 0);
}

TEST_F(Goods, DeletingGoodsInUseIsRefused)
{
    add(item(QStringLiteral("SP00001"), QStringLiteral("螺丝")));
    add(item(QStringLiteral("SP00002"), QStringLiteral("螺母")));
    // A stock row for SP00002 in warehouse CK001 makes it in use, so remove() returns false and
    // deletes nothing.
    conn().execute(QStringLiteral("insert into sptz (ckbm, spbm, sl) "
                                  "values ('CK001', 'SP00002', 1)"));
    GoodsStore store(conn());
    EXPECT_FALSE(store.remove(QStringLiteral("SP00002")));
    EXPECT_TRUE(store.remove(QStringLiteral("SP00001")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from spbm")), 1);
}

// The goods and partner lists read in code order on both backends, whatever order the
// rows were added and changed in.
TEST_F(Goods, StartListsReadInCodeOrderAfterEdits)
{
    // Later codes in earlier categories, added out of order.
    for (const char *category : {"01", "02", "03"}) {
        const QString c = QLatin1String(category);
        addCategory(c, QStringLiteral("类") + c);
        conn().execute(QStringLiteral("insert into dqbm (dqbm, dqmc, parent) values (?, ?, -1)"),
                       {c, QStringLiteral("区") + c});
    }
    for (const char *code : {"3", "1", "2"}) {
        // Category is 4 minus the code: SP00003 goes in 01, SP00002 in 02, SP00001 in 03. Category
        // order and insert order (3, 1, 2) both differ from code order.
        const QString category = QStringLiteral("0%1").arg(4 - QString::fromLatin1(code).toInt());
        conn().execute(QStringLiteral("insert into spbm (spbm, spmc, fl) values (?, 'x', ?)"),
                       {QStringLiteral("SP0000") + QLatin1String(code), category});
        conn().execute(QStringLiteral("insert into wldwbm (dwbm, dwmc, dq) values (?, 'x', ?)"),
                       {QStringLiteral("CT0000") + QLatin1String(code), category});
    }
    // The updates change code 1 rows after all inserts, so the last-changed row is not last in
    // code order.
    conn().execute(QStringLiteral("update spbm set spmc = 'y' where spbm = 'SP00001'"));
    conn().execute(QStringLiteral("update wldwbm set dwmc = 'y' where dwbm = 'CT00001'"));

    // Each list gives its statement, its code column and its code prefix. The same check runs for
    // goods and for partners.
    const struct
    {
        masterdata::BoundStatement statement;
        QString column;
        QString prefix;
    } lists[] = {{masterdata::goodsListStatement(), QStringLiteral("spbm"), QStringLiteral("SP")},
                 {masterdata::partnerListStatement(), QStringLiteral("dwbm"),
                  QStringLiteral("CT")}};
    for (const auto &l : lists) {
        QStringList codes;
        db::Rows q = conn().exec(l.statement.sql, l.statement.params);
        while (q.next())
            codes << q.value(l.column).toString();
        EXPECT_EQ(codes, QStringList({l.prefix + "00001", l.prefix + "00002",
                                      l.prefix + "00003"}));
    }
}

TEST_F(Goods, ListStatementsBindTypedTextLiterally)
{
    addCategory(QStringLiteral("01"), QStringLiteral("五金"));
    GoodsItem a = item(QStringLiteral("SP00001"), QStringLiteral("O'Brien 50%"));
    a.fl = QStringLiteral("01");
    add(a);
    // SP00002 is in a nonexistent category and inactive (zz), and SP00003 has no category. This
    // separates the start list, which drops both, from the filter list, which keeps them.
    GoodsItem b = item(QStringLiteral("SP00002"), QStringLiteral("O'Brien 500"));
    b.fl = QStringLiteral("99");  // names no category
    b.zz = true;
    add(b);
    add(item(QStringLiteral("SP00003"), QStringLiteral("螺丝"), QStringLiteral("69'01")));

    const auto codes = [this](const masterdata::BoundStatement &s) {
        QStringList out;
        db::Rows q = conn().exec(s.sql, s.params);
        while (q.next())
            out << q.value(QStringLiteral("spbm")).toString();
        return out;
    };
    // The start list needs an existing category.
    EXPECT_EQ(codes(masterdata::goodsListStatement()), QStringList{QStringLiteral("SP00001")});
    // After the filter dialog: inactive goods first.
    EXPECT_EQ(codes(masterdata::goodsFilterStatement({})),
              (QStringList{QStringLiteral("SP00002"), QStringLiteral("SP00001"),
                           QStringLiteral("SP00003")}));
    // "n 50%" matches "O'Brien 50%" but not "O'Brien 500", so the % is bound as a literal
    // character.
    masterdata::GoodsFilter f;
    f.name = QStringLiteral("n 50%");
    EXPECT_EQ(codes(masterdata::goodsFilterStatement(f)), QStringList{QStringLiteral("SP00001")});
    // The blank third text adds no condition: both O'Brien goods are found by the quoted part
    // name, inactive SP00002 first. Below, "9'0" finds SP00003 through its barcode 69'01.
    EXPECT_EQ(codes(masterdata::goodsQueryStatement({}, QStringLiteral("'Brien 50"),
                                                    QStringLiteral(" "))),
              (QStringList{QStringLiteral("SP00002"), QStringLiteral("SP00001")}));
    EXPECT_EQ(codes(masterdata::goodsQueryStatement({}, {}, QStringLiteral("9'0"))),
              QStringList{QStringLiteral("SP00003")});
}

TEST_F(Goods, PickerFindsByCodeBarcodeNameAndShowsAWarehousesStock)
{
    // The data sets up ties. SP00001's barcode equals SP00002's code, and SP00003's name equals
    // SP00002's barcode. The stock row for SP00002 is stored under lowercase codes.
    add(item(QStringLiteral("SP00001"), QStringLiteral("螺丝"), QStringLiteral("SP00002")));
    add(item(QStringLiteral("SP00002"), QStringLiteral("螺母"), QStringLiteral("6902")));
    add(item(QStringLiteral("SP00003"), QStringLiteral("6902"), QStringLiteral("6903")));
    conn().execute(QStringLiteral("insert into sptz (ckbm, spbm, sl) "
                                  "values ('CK001', 'sp00002', 4)"));
    conn().execute(QStringLiteral("insert into sptz (ckbm, spbm, sl) "
                                  "values ('CK002', 'SP00001', 9)"));

    masterdata::PickerRows rows;
    db::Rows q = conn().exec(masterdata::goodsPickerSql());
    while (q.next()) {
        QStringList row;
        // Each picker row keeps the columns from 0 up to and including GoodsPickCategory, read as
        // text.
        for (int c = 0; c <= masterdata::GoodsPickCategory; ++c)
            row << q.value(c).toString();
        rows << row;
    }
    ASSERT_EQ(rows.size(), 3);
    const auto spec = masterdata::goodsPickerSpec();
    const struct
    {
        const char *typed;
        int row;
    } cases[] = {
        {"", 0},
        {"SP00002", 1},   // a code wins over a barcode of that value
        {"6902", 1},      // a barcode wins over a name of that value
        {"6903", 2},
        {"螺母", 1},
        {"螺", 0},        // part of a name: no filter, first row
        {"sp00003xxxxxxxxxxxxxxxxxxxxxxxxxxx", 0},  // longer than 30: no whole match
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // In every case the picker opens with no filter and no search text; only the current row
        // depends on the typed value.
        const auto opening = masterdata::openPicker(spec, rows, QString::fromUtf8(c.typed));
        EXPECT_EQ(opening.currentRow, c.row);
        EXPECT_TRUE(opening.filter.isEmpty());
        EXPECT_TRUE(opening.searchText.isEmpty());
    }

    // Lookups ignore case. Warehouse "ck001" finds CK001, whose row is stored as 'sp00002', and
    // stockOf("SP00002") gives 4. SP00001's stock lies only in CK002, so it reads 0 here.
    const auto stock = masterdata::warehouseStock(conn(), QStringLiteral("ck001"));
    EXPECT_DOUBLE_EQ(masterdata::stockOf(stock, QStringLiteral("SP00002")), 4);
    EXPECT_DOUBLE_EQ(masterdata::stockOf(stock, QStringLiteral("SP00001")), 0);
}

} // namespace
