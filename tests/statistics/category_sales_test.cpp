#include "ledger_fixture.h"
#include "statistics/category_sales.h"

namespace {

using namespace ledgertest;
using ledgers::Period;
using statistics::CategorySales;
using statistics::CategorySalesKind;

const Period March({2024, 3, 1}, {2024, 3, 31});

// Categories 01 > 0101 > 010101, 02, A > ABC; regions 01 > 0102; departments 01 > 0101.
// Goods: SP01 in 010101, SP02 without a category, SP03 in the missing category 0199, SP04
// in ABC, SP07 in 02. CT002 lives in region 0102, CT001 in none.
class CategorySalesTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        db::Connection &c = conn();
        for (const char *code : {"01", "0101", "010101", "02", "A", "ABC"})
            c.execute(QStringLiteral("INSERT INTO flbm (flbm, flmc) VALUES (?, ?)"),
                      {QString::fromLatin1(code), QStringLiteral("分类") + QLatin1String(code)});
        for (const char *code : {"01", "0102"})
            c.execute(QStringLiteral("INSERT INTO dqbm (dqbm, dqmc) VALUES (?, ?)"),
                      {QString::fromLatin1(code), QStringLiteral("地区") + QLatin1String(code)});
        for (const char *code : {"01", "0101"})
            c.execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc) VALUES (?, ?)"),
                      {QString::fromLatin1(code), QStringLiteral("部门") + QLatin1String(code)});
        for (const char *code : {"SP03", "SP04", "SP07"}) {
            const QString spbm = QString::fromLatin1(code);
            addGoods(spbm, Average);
            db::Transaction tx(c);
            core::StockIn(c, spbm, CK1, {}, {}, 2, 10);
            tx.commit();
            c.execute(QStringLiteral("UPDATE sptz SET qcsl = sl WHERE spbm = ?"), {spbm});
            c.execute(QStringLiteral("UPDATE spbm SET qckcsl = kcsl, qckcje = kcje, "
                                     "qccbjj = cbjj WHERE spbm = ?"), {spbm});
        }
        const std::pair<const char *, const char *> categories[] = {
            {"SP01", "010101"}, {"SP03", "0199"}, {"SP04", "ABC"}, {"SP07", "02"}};
        for (const auto &[spbm, fl] : categories)
            c.execute(QStringLiteral("UPDATE spbm SET fl = ? WHERE spbm = ?"),
                      {QString::fromLatin1(fl), QString::fromLatin1(spbm)});
        c.execute(QStringLiteral("UPDATE wldwbm SET dq = '0102' WHERE dwbm = 'CT002'"));
        on({2024, 3, 5});
    }

    qint64 sale(int djlx, const QString &spbm, double sl, double dj, const QString &dwbm = CT1,
                const QString &bmbm = {})
    {
        Document d = make(djlx, {goods(spbm, sl, dj)}, 0, dwbm);
        d.header.bmbm = bmbm;
        return checkAndSave(d);
    }
    // "sl zkje" of each group row, by code.
    static QMap<QString, QString> groups(const CategorySales &s)
    {
        QMap<QString, QString> out;
        const ledgers::StatisticsTable &t = s.groups.table;
        for (int r = 0; r < t.rowCount(); ++r) {
            out.insert(t.key(r), QStringLiteral("%1 %2").arg(t.value(r, s.groups.quantity))
                                     .arg(t.value(r, s.groups.amount)));
        }
        return out;
    }
    // The entities 明细 lists under `group`.
    static QStringList listed(const CategorySales &s, const QString &group)
    {
        QStringList out;
        const ledgers::StatisticsTable &t = s.entities.table;
        for (int r = 0; r < t.rowCount(); ++r) {
            if (CategorySales::listsEntity(group, t.text(r, 2)))
                out << t.key(r);
        }
        return out;
    }
};

// Each group counts its own entities and its sub-groups'; "合计" counts each sale once;
// entities without a group or with a missing one go to "其它", which lists only those
// without one; a 3-character code rolls into its first character; returns subtract.
TEST_F(CategorySalesTest, CategoriesRollUp)
{
    sale(4, AVG, 2, 10);
    sale(4, BAT, 1, 7);
    sale(4, QStringLiteral("SP03"), 1, 5);
    sale(4, QStringLiteral("SP04"), 4, 1);
    sale(4, QStringLiteral("SP07"), 1, 9);
    sale(5, QStringLiteral("SP07"), 1, 9);  // nets to 0 in every measure

    const CategorySales s = CategorySales::read(conn(), CategorySalesKind::Category, March, {});
    const QMap<QString, QString> want{
        {QStringLiteral("01"), QStringLiteral("3 25")},  // 010101 and the missing 0199
        {QStringLiteral("0101"), QStringLiteral("2 20")},
        {QStringLiteral("010101"), QStringLiteral("2 20")},
        {QStringLiteral("02"), QStringLiteral("0 0")},
        {QStringLiteral("A"), QStringLiteral("4 4")},
        {QStringLiteral("ABC"), QStringLiteral("4 4")},
        {QStringLiteral("其它"), QStringLiteral("2 12")},  // SP02 and SP03
        {QStringLiteral("合计"), QStringLiteral("8 36")},
    };
    EXPECT_EQ(groups(s), want);
    const int zeroed = s.groups.table.find(QStringLiteral("02"));
    EXPECT_FALSE(s.groups.table.anyNonZero(zeroed));

    EXPECT_EQ(listed(s, QStringLiteral("其它")), QStringList{BAT});
    EXPECT_EQ(listed(s, QStringLiteral("01")), QStringList({AVG, QStringLiteral("SP03")}));
    EXPECT_EQ(listed(s, QStringLiteral("010101")), QStringList{AVG});
    EXPECT_EQ(listed(s, QStringLiteral("合计")), QStringList());
}

// Regions through the partners; departments with an entity for the documents without one,
// each department including its sub-departments through the roll-up.
TEST_F(CategorySalesTest, RegionsAndDepartments)
{
    sale(4, AVG, 1, 10, CT2, QStringLiteral("0101"));
    sale(4, AVG, 2, 10, CT1, QStringLiteral("01"));
    sale(4, AVG, 4, 10, CT1);
    const qint64 blank = sale(4, AVG, 8, 10, CT2);
    conn().execute(QStringLiteral("UPDATE prindx SET bmbm = ' ' WHERE id = ?"), {blank});

    const CategorySales r = CategorySales::read(conn(), CategorySalesKind::Region, March, {});
    EXPECT_EQ(groups(r), (QMap<QString, QString>{{QStringLiteral("01"), QStringLiteral("9 90")},
                                                 {QStringLiteral("0102"), QStringLiteral("9 90")},
                                                 {QStringLiteral("其它"), QStringLiteral("6 60")},
                                                 {QStringLiteral("合计"), QStringLiteral("15 150")}}));

    const CategorySales d =
        CategorySales::read(conn(), CategorySalesKind::Department, March, {});
    EXPECT_EQ(groups(d), (QMap<QString, QString>{{QStringLiteral("01"), QStringLiteral("3 30")},
                                                 {QStringLiteral("0101"), QStringLiteral("1 10")},
                                                 {QStringLiteral("其它"), QStringLiteral("12 120")},
                                                 {QStringLiteral("合计"), QStringLiteral("15 150")}}));
    // 明细 of "其它" lists the entity of the documents without a department.
    EXPECT_EQ(listed(d, QStringLiteral("其它")), QStringList{QStringLiteral("其它")});

    for (const int mode : {0, 4})
        EXPECT_EQ(CategorySales::read(conn(), statistics::categorySalesKindFromMode(mode), March,
                                      {}).groups.table.rowCount(),
                  0);
}

} // namespace
