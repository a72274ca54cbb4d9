#include "ledger_fixture.h"
#include "ledger_proofs.h"
#include "ledgers/backward_balance.h"
#include "ledgers/movement_totals.h"
#include "ledgers/stock_movements.h"

#include <QHash>
#include <QSqlQuery>

#include <map>

namespace {

using namespace ledgertest;
using ledgers::Direction;
using ledgers::MovementLine;
using ledgers::MovementScope;
using ledgers::stockMovementKinds;

class StockMovements : public LedgerTest
{
protected:
    // One document of every type that moves stock, on `day`; returns their ids by type.
    // Everything moves at the goods' cost of 5 until the cost adjustment, saved last.
    std::map<int, qint64> saveEveryKind(const QDate &day)
    {
        on(day);
        std::map<int, qint64> ids;
        ids[1] = save(1, {goods(AVG, 10, 5)});
        ids[2] = save(2, {goods(AVG, 2, 6, 5)});
        ids[4] = save(4, {goods(AVG, 5, 20, 5)});
        ids[5] = save(5, {goods(AVG, 1, 20, 5)});
        ids[7] = save(7, {goods(AVG, 1, 15, 5)}, 15);
        ids[8] = save(8, {goods(AVG, 1, 15, 5)}, 15);
        for (int djlx : {9, 10, 11, 12, 13})
            ids[djlx] = save(djlx, {stock(AVG, djlx, 5)});
        ids[14] = save(14, {stock(AVG, 3, 5, 5)}, 0, CT1, YH1, CK1, CK2);
        ids[16] = save(16, {assembly(false, AVG, 2, 5), assembly(true, AVG, 1, 5)}, 0, CT1,
                       YH1, CK1, CK2);
        for (int djlx : {17, 19})
            ids[djlx] = save(djlx, {stock(AVG, 6, 5)});
        for (int djlx : {18, 20})
            ids[djlx] = save(djlx, {stock(AVG, 1, 5)});
        ids[28] = save(28, {stock(AVG, 4, 8, 5)});
        ids[30] = save(30, {stock(AVG, 1, 8, 5)});
        ids[15] = save(15, {stock(AVG, 4, 6, 5)});
        return ids;
    }

    // For every warehouse row and every goods: the quantity now equals the opening plus the
    // signed quantities of all movement lines.
    void expectQuantitiesProved()
    {
        EXPECT_EQ(stockMismatches(conn()).join(QLatin1Char('\n')).toStdString(), "");
    }
};

TEST(StockMovementKinds, TwelveInElevenOut)
{
    const auto &kinds = stockMovementKinds();
    ASSERT_EQ(kinds.size(), 23u);
    QStringList in;
    QStringList out;
    for (const auto &k : kinds)
        (k.direction == Direction::In ? in : out) << k.key;
    EXPECT_EQ(in.join(QLatin1Char(' ')),
              QStringLiteral("jhd xsthd lsthd tld ccprk byd chyk2 chtj2 zzcx2 jjd jchrd wtth"));
    EXPECT_EQ(out.join(QLatin1Char(' ')),
              QStringLiteral("jhthd xsd lsd lld bsd chyk1 chtj1 zzcx1 jjhcd jcd wtfh"));
    EXPECT_EQ(ledgers::stockMovementKindIndex(QStringLiteral("wtjs")), -1);
    EXPECT_EQ(kinds.at(size_t(ledgers::stockMovementKindIndex(QStringLiteral("zzcx2"))))
                  .warehouseColumn,
              QStringLiteral("ckbm2"));
}

// One line of every kind, each read once with its direction, warehouse, price and amounts;
// the quantities prove the stock rows, before and after reversals.
TEST_F(StockMovements, EveryKindReadOnceAndQuantitiesProved)
{
    const std::map<int, qint64> ids = saveEveryKind({2024, 3, 10});
    const std::vector<MovementLine> lines = ledgers::readMovementLines(conn(), MovementScope{});

    struct Expect
    {
        const char *key;
        int djlx;
        const char *ckbm;
        double sl, price, ledgerAmount, statisticsAmount;
    };
    const Expect expected[] = {
        {"jhd", 1, "CK001", 10, 5, 50, 50},
        {"jhthd", 2, "CK001", 2, 5, 10, 10},
        {"xsd", 4, "CK001", 5, 5, 25, 25},
        {"xsthd", 5, "CK001", 1, 5, 5, 5},
        {"lsd", 7, "CK001", 1, 5, 5, 5},
        {"lsthd", 8, "CK001", 1, 5, 5, 5},
        {"lld", 9, "CK001", 9, 5, 45, 45},
        {"tld", 10, "CK001", 10, 5, 50, 50},
        {"ccprk", 11, "CK001", 11, 5, 55, 55},
        {"bsd", 12, "CK001", 12, 5, 60, 60},
        {"byd", 13, "CK001", 13, 5, 65, 65},
        {"chyk1", 14, "CK001", 3, 5, 15, 15},
        {"chyk2", 14, "CK002", 3, 5, 15, 15},
        {"chtj1", 15, "CK001", 4, 5, 20, 20},
        {"chtj2", 15, "CK001", 4, 6, 24, 24},
        {"zzcx1", 16, "CK001", 2, 5, 10, 10},
        {"zzcx2", 16, "CK002", 1, 5, 5, 5},
        {"jjd", 17, "CK001", 6, 5, 30, 30},
        {"jjhcd", 18, "CK001", 1, 5, 5, 5},
        {"jcd", 19, "CK001", 6, 5, 30, 30},
        {"jchrd", 20, "CK001", 1, 5, 5, 5},
        {"wtfh", 28, "CK001", 4, 5, 20, 20},
        {"wtth", 30, "CK001", 1, 5, 5, 5},
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.key);
        const int kind = ledgers::stockMovementKindIndex(QString::fromLatin1(e.key));
        const auto it = std::find_if(lines.begin(), lines.end(),
                                     [&](const MovementLine &l) { return l.kind == kind; });
        ASSERT_NE(it, lines.end());
        EXPECT_EQ(it->id, ids.at(e.djlx));
        EXPECT_EQ(it->djlx, e.djlx);
        EXPECT_EQ(it->ckbm, QString::fromLatin1(e.ckbm));
        EXPECT_DOUBLE_EQ(it->sl, e.sl);
        EXPECT_DOUBLE_EQ(it->price, e.price);
        EXPECT_DOUBLE_EQ(it->ledgerAmount, e.ledgerAmount);
        EXPECT_DOUBLE_EQ(it->statisticsAmount, e.statisticsAmount);
        EXPECT_EQ(it->rq, QDate(2024, 3, 10));
    }
    // Listed by document id, a transfer out before in.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_LE(lines[i - 1].id, lines[i].id);
    expectQuantitiesProved();

    on({2024, 3, 11});
    for (const int djlx : {1, 14, 16, 30, 28})
        reverse(ids.at(djlx));
    expectQuantitiesProved();
}

// A transfer without a warehouse is read out and in; with the issuing warehouse only out,
// with the receiving one only in. The dates bound the read; a goods code is a value.
// The goods' lines are counted once each, whatever the kinds they move as (a transfer's
// or a cost adjustment's one line moves out and in), in every line table, and no further
// than asked; a code is a bound value.
TEST_F(StockMovements, LinesCountedOnceEachUpToTheMost)
{
    saveEveryKind({2024, 3, 10});
    // 20 documents and 21 lines of AVG (the assembly has two); two lines of BAT.
    on({2024, 3, 11});
    save(1, {goods(BAT, 1, 4), goods(BAT, 2, 4)});
    struct Case
    {
        QString goods;
        int most;
        int want;
    };
    const Case cases[] = {
        {AVG, 1000, 21}, {AVG, 21, 21}, {AVG, 20, 20}, {AVG, 5, 5}, {AVG, 1, 1},
        {AVG, 0, 0},     {BAT, 1000, 2}, {QStringLiteral("SP99"), 1000, 0},
        {QStringLiteral("SP01' OR '1'='1"), 1000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.goods.toStdString() + " " + std::to_string(c.most));
        EXPECT_EQ(ledgers::countMovementLines(conn(), c.goods, c.most), c.want);
    }
}

TEST_F(StockMovements, ScopeByWarehouseDateAndGoods)
{
    on({2024, 3, 1});
    const qint64 transfer = save(14, {stock(AVG, 3, 5, 5)}, 0, CT1, YH1, CK1, CK2);
    on({2024, 3, 5});
    const qint64 sale = save(4, {goods(AVG, 2, 9, 5)});
    on({2024, 3, 9});
    save(16, {assembly(false, AVG, 1, 5), assembly(true, BAT, 1, 5)}, 0, CT1, YH1, CK1, CK2);

    struct Case
    {
        const char *name;
        MovementScope scope;
        std::vector<QString> keys;
    };
    auto scope = [](QString goods, QString warehouse, QDate from, QDate before) {
        MovementScope s;
        s.goods = goods;
        s.warehouse = warehouse;
        s.from = from;
        s.before = before;
        return s;
    };
    const Case cases[] = {
        {"all", {}, {"chyk1", "chyk2", "xsd", "zzcx1", "zzcx2"}},
        {"issuing warehouse", scope({}, CK1, {}, {}), {"chyk1", "xsd", "zzcx1"}},
        {"receiving warehouse", scope({}, CK2, {}, {}), {"chyk2", "zzcx2"}},
        {"warehouse in another case", scope({}, QStringLiteral("ck002"), {}, {}),
         {"chyk2", "zzcx2"}},
        {"from the sale on", scope({}, {}, {2024, 3, 5}, {}), {"xsd", "zzcx1", "zzcx2"}},
        {"before the assembly", scope({}, {}, {}, {2024, 3, 9}), {"chyk1", "chyk2", "xsd"}},
        {"one goods", scope(BAT, {}, {}, {}), {"zzcx2"}},
        {"hostile goods", scope(QStringLiteral("SP01' OR '1'='1"), {}, {}, {}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> keys;
        for (const MovementLine &l : ledgers::readMovementLines(conn(), c.scope))
            keys.push_back(l.movementKind().key);
        EXPECT_EQ(keys, c.keys);
    }
    const auto lines = ledgers::readMovementLines(conn(), MovementScope{});
    EXPECT_EQ(lines.at(0).id, transfer);
    EXPECT_EQ(lines.at(2).id, sale);
    EXPECT_DOUBLE_EQ(lines.at(0).signedQuantity() + lines.at(1).signedQuantity(), 0);
}

// Today's stock rolled back to a period: the closing is today's less what moved after the
// end, the opening the closing less the period's in plus its out; one warehouse counts a
// transfer only on its side.
TEST_F(StockMovements, TotalsRollTodayBackToThePeriod)
{
    on({2024, 3, 5});
    save(1, {goods(AVG, 10, 5)});
    on({2024, 3, 12});
    save(4, {goods(AVG, 4, 9, 5)});
    save(14, {stock(AVG, 3, 5, 5)}, 0, CT1, YH1, CK1, CK2);
    on({2024, 3, 25});
    save(1, {goods(AVG, 6, 5)});
    const ledgers::Period period({2024, 3, 10}, {2024, 3, 20});

    struct Case
    {
        QString warehouse;
        double current, in, out, later, closing, opening;
    };
    const Case cases[] = {
        {{}, 112, 3, 7, 6, 106, 110},
        {CK1, 109, 0, 7, 6, 103, 110},
        {CK2, 3, 3, 0, 0, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warehouse.toStdString());
        const double current = c.warehouse.isEmpty()
            ? scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = ?"), {AVG})
            : scalarOf(QStringLiteral("SELECT sl FROM sptz WHERE spbm = ? AND ckbm = ?"),
                       {AVG, c.warehouse});
        EXPECT_DOUBLE_EQ(current, c.current);
        ledgers::MovementTotals totals;
        totals.read(conn(), period, c.warehouse);
        const ledgers::GoodsMovements *g = totals.find(QStringLiteral("sp01"));
        ASSERT_TRUE(g);
        EXPECT_DOUBLE_EQ(g->inSl, c.in);
        EXPECT_DOUBLE_EQ(g->outSl, c.out);
        EXPECT_DOUBLE_EQ(g->laterSl, c.later);
        ledgers::RollBack r{current, g->laterSl, g->inSl, g->outSl};
        EXPECT_DOUBLE_EQ(r.closing(6), c.closing);
        EXPECT_DOUBLE_EQ(r.opening(6), c.opening);
        const int xsd = ledgers::stockMovementKindIndex(QStringLiteral("xsd"));
        EXPECT_DOUBLE_EQ(g->sl.at(size_t(xsd)), c.warehouse == CK2 ? 0 : 4);
        EXPECT_DOUBLE_EQ(g->amount.at(size_t(xsd)), c.warehouse == CK2 ? 0 : 20);
        EXPECT_FALSE(totals.find(BAT));

        // One goods read on its own gives the same sums.
        ledgers::MovementTotals one;
        one.read(conn(), period, c.warehouse, QStringLiteral("sp01"));
        ASSERT_EQ(one.goods().size(), 1u);
        EXPECT_DOUBLE_EQ(one.goods().front().laterSl, g->laterSl);
        EXPECT_DOUBLE_EQ(one.goods().front().outSl, g->outSl);
    }
}

} // namespace
