#include "core/numeric.h"
#include "ledger_fixture.h"
#include "ledgers/grouped_read.h"
#include "ledgers/statistics_table.h"

#include <QSqlQuery>

namespace {

using namespace ledgertest;
using ledgers::GroupedRead;
using ledgers::GroupedTotals;
using ledgers::GroupStrategy;
using ledgers::StatisticsTable;

QStringList keysOf(const StatisticsTable &t, const std::vector<QVector<QVariant>> &rows)
{
    Q_UNUSED(t)
    QStringList keys;
    for (const auto &r : rows)
        keys << r.at(0).toString();
    return keys;
}

// Results are booked by case-folded key; a blank or null key goes to "其它" where the table
// has one and is dropped where it has not, as are codes no row has. Sums are rounded once
// at the end, so a residue never shows or divides, and an average over 0 is 0.
TEST(StatisticsTable, KeysOtherResiduesAndAverages)
{
    for (const bool withOther : {false, true}) {
        SCOPED_TRACE(withOther);
        StatisticsTable t({QStringLiteral("bm"), QStringLiteral("mc")});
        const int sl = t.addMeasure(QStringLiteral("jhsl"), 6);
        const int je = t.addMeasure(QStringLiteral("jhje"), 2);
        const int avg = t.addMeasure(QStringLiteral("jhjj"), 6);
        t.addRow({QStringLiteral("Ab1"), QStringLiteral("甲")});
        t.addRow({QStringLiteral("C2"), QStringLiteral("乙")});
        if (withOther)
            t.addOtherRow();

        GroupedTotals sales;
        sales.add(QStringLiteral("ab1"), {5, 50});
        sales.add(QStringLiteral("AB1"), {1, 10});
        sales.add(QStringLiteral("C2"), {0.1, 7});
        sales.add(QString(), {2, 20});
        sales.add(QStringLiteral(" "), {1, 1});
        sales.add(QStringLiteral("X9"), {9, 9});
        GroupedTotals returns;
        returns.add(QStringLiteral("c2"), {0.3, 7});
        returns.add(QStringLiteral("c2"), {-0.2, 0});
        EXPECT_EQ(sales.size(), 5);  // ab1 and AB1 are one key
        EXPECT_EQ(t.addTotals(sales, {sl, je}), withOther ? 1 : 3);
        EXPECT_EQ(t.addTotals(returns, {sl, je}, -1), 0);
        t.finish();
        for (int r = 0; r < t.rowCount(); ++r)
            t.setValue(r, avg, StatisticsTable::ratio(t.value(r, je), t.value(r, sl), 6, 6));

        const int ab = t.find(QStringLiteral("AB1"));
        EXPECT_EQ(t.value(ab, sl), 6);
        EXPECT_EQ(t.value(ab, je), 60);
        EXPECT_EQ(t.value(ab, avg), 10);
        const int c2 = t.find(QStringLiteral("c2"));
        EXPECT_EQ(t.value(c2, sl), 0);  // 0.1 - 0.3 + 0.2 leaves no residue
        EXPECT_EQ(t.value(c2, je), 0);
        EXPECT_EQ(t.value(c2, avg), 0);
        if (withOther) {
            EXPECT_EQ(t.value(t.otherRow(), sl), 3);
            EXPECT_EQ(t.value(t.otherRow(), avg), 7);
        }
        // The zero filter hides the residue row.
        const auto shown = t.gridRows([&](int r) { return t.value(r, sl) != 0; });
        EXPECT_EQ(keysOf(t, shown).join(QLatin1Char(' ')),
                  withOther ? QStringLiteral("Ab1 其它") : QStringLiteral("Ab1"));
        EXPECT_EQ(t.fields().join(QLatin1Char(',')), QStringLiteral("bm,mc,jhsl,jhje,jhjj"));
        EXPECT_EQ(shown.at(0).at(1).toString(), QStringLiteral("甲"));
        EXPECT_EQ(shown.at(0).at(2).toDouble(), 6);
    }
    EXPECT_EQ(StatisticsTable::ratio(10, 0.004, 2), 0);
    EXPECT_EQ(StatisticsTable::ratio(10, 0.005, 2), 1000);
    EXPECT_EQ(StatisticsTable::ratio(2, 3, 6, 2), 0.67);
}

// Codes of 2 characters per level roll up into every ancestor that has a row, once into
// "合计"; a code no row has goes to "其它" and still to its ancestors.
TEST(StatisticsTable, TreeRollUp)
{
    EXPECT_EQ(StatisticsTable::ancestorCodes(QStringLiteral("010203")),
              (QStringList{QStringLiteral("0102"), QStringLiteral("01")}));
    EXPECT_EQ(StatisticsTable::ancestorCodes(QStringLiteral("abc")), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(StatisticsTable::ancestorCodes(QStringLiteral("01")).isEmpty());

    StatisticsTable t({QStringLiteral("bm"), QStringLiteral("mc")});
    const int sl = t.addMeasure(QStringLiteral("sl"), 6);
    for (const char *code : {"01", "0101", "010101", "02"})
        t.addRow({QString::fromLatin1(code)});
    t.addOtherRow();
    t.addTotalRow();
    t.addWithAncestors(QStringLiteral("010101"), {{sl, 1}});
    t.addWithAncestors(QStringLiteral("0199"), {{sl, 10}});
    t.addWithAncestors(QString(), {{sl, 100}});
    t.addWithAncestors(QStringLiteral("02"), {{sl, 1000}});
    t.finish();
    QStringList got;
    for (int r = 0; r < t.rowCount(); ++r)
        got << QStringLiteral("%1=%2").arg(t.key(r)).arg(t.value(r, sl));
    EXPECT_EQ(got.join(QLatin1Char(' ')),
              QStringLiteral("01=11 0101=1 010101=1 02=1000 其它=110 合计=1111"));
}

// Columns made at run time: one per master row, found case-insensitively; a code without a
// row gets a column titled by its code when asked.
TEST(StatisticsTable, RunTimeColumns)
{
    StatisticsTable t({QStringLiteral("name")});
    ledgers::RunTimeColumns columns;
    columns.add(QStringLiteral("YH001"), QStringLiteral("现金"), t, 2);
    columns.add(QStringLiteral("YH002"), QStringLiteral("银行"), t, 2);
    const int hj = t.addMeasure(QStringLiteral("hj"), 2);
    EXPECT_EQ(columns.measureOf(QStringLiteral("yh002 ")), 1);
    EXPECT_EQ(columns.measureOf(QString()), -1);
    EXPECT_EQ(columns.measureOf(QStringLiteral("YH009")), -1);
    const int added = columns.measureOrAdd(QStringLiteral("YH009"), t, 2);
    EXPECT_EQ(added, hj + 1);
    EXPECT_EQ(columns.columns().back().title, QStringLiteral("YH009"));
    EXPECT_EQ(t.fields().join(QLatin1Char(',')),
              QStringLiteral("name,bYH001,bYH002,hj,bYH009"));
}

class GroupedReads : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        conn().execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc, zz) VALUES ('E1', '张', 0)"));
        addGoods(QStringLiteral("sp03"), Average, 5);
    }
    void sell(const QDate &day, const QString &handler, const QVector<DocumentLine> &lines,
              int djlx = 4)
    {
        on(day);
        Document d = make(djlx, lines);
        d.header.jsr = handler;
        checkAndSave(d);
    }
};

// Sales less returns per goods and per handler: the database's grouping and the logic's
// forward-only read give the same table; the period's id range narrows the read together
// with the date condition, so a back-dated document inside the period still counts and a
// post-dated one outside it does not.
TEST_F(GroupedReads, BothStrategiesAgree)
{
    sell({2024, 3, 10}, QStringLiteral("E1"), {goods(AVG, 5, 10, 5), goods(QStringLiteral("SP03"), 1, 7)});
    sell({2024, 3, 11}, QStringLiteral("e1"), {goods(AVG, 3, 10, 5)}, 5);
    sell({2024, 3, 12}, QString(), {goods(AVG, 2, 10, 5)});
    sell({2024, 4, 20}, QStringLiteral("E1"), {goods(AVG, 50, 10, 5)});  // after the period
    sell({2024, 3, 1}, QStringLiteral("E1"), {goods(AVG, 1, 10, 5)});    // back-dated
    const ledgers::Period march({2024, 3, 1}, {2024, 3, 31});

    struct Dimension
    {
        const char *name;
        QString rows;
        QString key;
        bool other;
        const char *want;
    };
    const Dimension dims[] = {
        {"goods", QStringLiteral("SELECT spbm, spmc FROM spbm ORDER BY spbm"),
         QStringLiteral("a.spbm"), false, "SP01=5/50 SP02=0/0 sp03=1/7"},
        {"handler", QStringLiteral("SELECT ygbm, ygmc FROM ygbm WHERE zz = 0 ORDER BY ygbm"),
         QStringLiteral("b.jsr"), true, "E1=4/37 其它=2/20"},
    };
    for (const Dimension &d : dims) {
        for (const GroupStrategy s : {GroupStrategy::Database, GroupStrategy::Logic}) {
            for (const bool narrow : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(d.name))
                                 .arg(int(s)).arg(narrow).toStdString());
                StatisticsTable t({QStringLiteral("bm"), QStringLiteral("mc")});
                const int sl = t.addMeasure(QStringLiteral("jhsl"), 6);
                const int je = t.addMeasure(QStringLiteral("jhje"), 2);
                t.loadRows(conn(), d.rows);
                if (d.other)
                    t.addOtherRow();
                const ledgers::IdRange ids = ledgers::periodIdRange(conn(), march);
                for (const auto &[table, sign] : {std::pair{QStringLiteral("xsd"), 1.0},
                                                  std::pair{QStringLiteral("xsthd"), -1.0}}) {
                    GroupedRead r;
                    r.from = ledgers::linesOf(table);
                    r.key = d.key;
                    r.measures = QStringList{QStringLiteral("a.sl"), QStringLiteral("a.zkje")};
                    if (narrow)
                        r.where.add(ids.condition(QStringLiteral("a.id")));
                    r.where.add(march.within(QStringLiteral("b.rq")), march.withinValues());
                    t.addTotals(ledgers::readGrouped(conn(), r, s), {sl, je}, sign);
                }
                t.finish();
                QStringList got;
                for (int row = 0; row < t.rowCount(); ++row)
                    got << QStringLiteral("%1=%2/%3").arg(t.key(row)).arg(t.value(row, sl))
                               .arg(t.value(row, je));
                EXPECT_EQ(got.join(QLatin1Char(' ')), QString::fromUtf8(d.want));
            }
        }
    }
    // A period without documents has an empty id range.
    EXPECT_TRUE(ledgers::periodIdRange(conn(), ledgers::Period({2020, 1, 1}, {2020, 1, 31}))
                    .isEmpty());
}

// The pieces of a read cut by id and grouped at once add up to the one read: every key, and
// sums whose pieces would leave a binary residue (0.7 + 0.2 + 0.1) come back as the one
// read's decimal sum. A range too small for its pieces gives fewer.
TEST_F(GroupedReads, PiecesAddUpToTheOneRead)
{
    sell({2024, 3, 10}, QStringLiteral("E1"), {goods(AVG, 1, 0.7), goods(QStringLiteral("SP03"), 1, 7)});
    sell({2024, 3, 11}, QStringLiteral("E1"), {goods(AVG, 1, 0.2)});
    sell({2024, 3, 12}, QStringLiteral("E1"), {goods(AVG, 1, 0.1), goods(QStringLiteral("sp03"), 2, 7)});
    sell({2024, 3, 13}, QString(), {goods(QStringLiteral("SP03"), 1, 0.35)});
    const ledgers::Period march({2024, 3, 1}, {2024, 3, 31});
    const ledgers::IdRange ids = ledgers::periodIdRange(conn(), march);
    ASSERT_EQ(ids.high - ids.low, 3);
    const auto readOf = [&](const ledgers::IdRange &range) {
        GroupedRead r;
        r.from = ledgers::linesOf(QStringLiteral("xsd"));
        r.key = QStringLiteral("a.spbm");
        r.measures = QStringList{QStringLiteral("a.sl"), QStringLiteral("a.zkje")};
        r.where.add(range.condition(QStringLiteral("a.id")));
        r.where.add(march.within(QStringLiteral("b.rq")), march.withinValues());
        return r;
    };
    const GroupedTotals whole = ledgers::readGrouped(conn(), readOf(ids), GroupStrategy::Database);
    for (const int n : {1, 2, 4, 9}) {
        SCOPED_TRACE(n);
        const std::vector<ledgers::IdRange> cut = ids.split(n);
        ASSERT_EQ(int(cut.size()), std::min(n, 4));
        EXPECT_EQ(cut.front().low, ids.low);
        EXPECT_EQ(cut.back().high, ids.high);
        std::vector<GroupedRead> reads;
        for (const ledgers::IdRange &r : cut)
            reads.push_back(readOf(r));
        const GroupedTotals pieces = ledgers::readGroupedPieces(conn(), reads);
        ASSERT_EQ(pieces.size(), whole.size());
        for (int k = 0; k < whole.size(); ++k) {
            SCOPED_TRACE(whole.keys.at(k).toStdString());
            const int p = pieces.find(whole.keys.at(k));
            ASSERT_GE(p, 0);
            for (size_t m = 0; m < 2; ++m) {
                // SQLite adds its REAL column in binary itself: its one read keeps the residue.
                const double want = conn().backend() == db::Backend::Sqlite && n > 1
                                        ? core::roundTo(whole.sums[size_t(k)][m], 6)
                                        : whole.sums[size_t(k)][m];
                EXPECT_EQ(pieces.sums[size_t(p)][m], want);
            }
        }
        if (conn().backend() == db::Backend::Postgres || n > 1) {
            EXPECT_EQ(pieces.sums[size_t(pieces.find(AVG))][1], 1.0);
        }
    }
    EXPECT_TRUE(ledgers::IdRange().split(4).empty());
}

} // namespace
