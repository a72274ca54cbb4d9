#include "ledger_fixture.h"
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
        QHash<QString, double> byWarehouse;
        QHash<QString, double> byGoods;
        for (const MovementLine &l : ledgers::readMovementLines(conn(), MovementScope{})) {
            byWarehouse[l.ckbm.toCaseFolded() + QLatin1Char('|') + l.spbm.toCaseFolded()] +=
                l.signedQuantity();
            byGoods[l.spbm.toCaseFolded()] += l.signedQuantity();
        }
        QSqlQuery w = conn().exec(QStringLiteral("SELECT ckbm, spbm, qcsl, sl FROM sptz"));
        while (w.next()) {
            const QString key = w.value(0).toString().toCaseFolded() + QLatin1Char('|')
                + w.value(1).toString().toCaseFolded();
            SCOPED_TRACE(key.toStdString());
            EXPECT_DOUBLE_EQ(core::roundQuantity(w.value(2).toDouble() + byWarehouse.value(key)),
                             w.value(3).toDouble());
            byWarehouse.remove(key);
        }
        for (auto it = byWarehouse.cbegin(); it != byWarehouse.cend(); ++it)
            EXPECT_DOUBLE_EQ(core::roundQuantity(it.value()), 0) << it.key().toStdString();
        QSqlQuery g = conn().exec(QStringLiteral("SELECT spbm, qckcsl, kcsl FROM spbm"));
        while (g.next()) {
            SCOPED_TRACE(g.value(0).toString().toStdString());
            EXPECT_DOUBLE_EQ(core::roundQuantity(
                                 g.value(1).toDouble()
                                 + byGoods.value(g.value(0).toString().toCaseFolded())),
                             g.value(2).toDouble());
        }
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

} // namespace
