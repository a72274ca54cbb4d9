#include "ledger_fixture.h"
#include "ledgers/stock_ledger.h"

#include <map>

namespace {

using namespace ledgertest;
using ledgers::MovementBatch;
using ledgers::Period;
using ledgers::StockLedger;
using ledgers::StockLedgerScope;

class StockLedgerTest : public LedgerTest
{
protected:
    StockLedger ledger(const QString &goods, const QString &warehouse, const Period &period)
    {
        StockLedgerScope s;
        s.goods = goods;
        s.warehouse = warehouse;
        return load(s, period);
    }
    // The ledger as read for a goods item of few lines, after checking that the read
    // narrowed to the period's documents (in pieces on a server), as a goods item of many
    // lines is read, lists the same from the same opening.
    StockLedger load(StockLedgerScope s, const Period &period)
    {
        StockLedger whole;
        whole.load(conn(), s, period);
        s.manyLines = 0;
        StockLedger narrowed;
        narrowed.load(conn(), s, period);
        EXPECT_EQ(rowsOf(narrowed), rowsOf(whole));
        EXPECT_DOUBLE_EQ(narrowed.openingQuantity(), whole.openingQuantity());
        EXPECT_DOUBLE_EQ(narrowed.openingAmount(), whole.openingAmount());
        return whole;
    }
    static QStringList rowsOf(const StockLedger &l)
    {
        QStringList out;
        for (const auto &r : l.rows())
            out << QStringLiteral("%1 %2/%3 %4 %5 %6 %7 %8 %9")
                       .arg(keyOf(r))
                       .arg(r.id)
                       .arg(r.hh)
                       .arg(r.rq.toString(Qt::ISODate))
                       .arg(r.rksl)
                       .arg(r.cksl)
                       .arg(r.cbjj)
                       .arg(r.kcsl)
                       .arg(r.je);
        return out;
    }
    StockLedger batchLedger(const QString &warehouse, const MovementBatch &batch,
                            const Period &period)
    {
        StockLedgerScope s;
        s.goods = BAT;
        s.warehouse = warehouse;
        s.batch = batch;
        s.batchQuantity = batchQuantity(warehouse, batch);
        return load(s, period);
    }
    // The batch's quantity now, as the batch picker hands it.
    double batchQuantity(const QString &warehouse, const MovementBatch &b)
    {
        return scalarOf(QStringLiteral("SELECT SL FROM sppctz WHERE CKBM = ? AND SPBM = ? AND JJ = ? "
                                       "AND PH = ? AND ")
                            + (b.scrq.isValid() ? QStringLiteral("SCRQ = ?")
                                                : QStringLiteral("SCRQ IS NULL")),
                        b.scrq.isValid()
                            ? QVariantList{warehouse, BAT, b.cost, b.ph, b.scrq}
                            : QVariantList{warehouse, BAT, b.cost, b.ph});
    }
    static QString keyOf(const StockLedger::Row &r)
    {
        return ledgers::stockMovementKinds().at(size_t(r.kind)).key;
    }
    static QStringList keys(const StockLedger &l)
    {
        QStringList out;
        for (const auto &r : l.rows())
            out << keyOf(r);
        return out;
    }
    double goodsValue(const QString &column)
    {
        return scalarOf(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM spbm WHERE spbm = ?"),
                        {AVG});
    }

    const Period March{{2024, 3, 1}, {2024, 3, 31}};
};

// One line of every kind, listed with its direction and price column in document order;
// a transfer priced off its cost lists its outgoing line at the cost it was posted at, so
// that the running amount ends at the goods' amount today from an opening of 500.
TEST_F(StockLedgerTest, EveryKindWithItsDirectionAndPrice)
{
    on({2024, 3, 10});
    save(1, {goods(AVG, 10, 5)});
    save(2, {goods(AVG, 2, 6, 5)});
    save(4, {goods(AVG, 5, 20, 5)});
    save(5, {goods(AVG, 1, 20, 5)});
    save(7, {goods(AVG, 1, 15, 5)}, 15);
    save(8, {goods(AVG, 1, 15, 5)}, 15);
    for (int djlx : {9, 10, 11, 12, 13})
        save(djlx, {stock(AVG, djlx, 5)});
    save(14, {stock(AVG, 3, 6, 5)}, 0, CT1, YH1, CK1, CK2);
    save(16, {assembly(false, AVG, 2, 5), assembly(true, AVG, 1, 7)}, 0, CT1, YH1, CK1, CK2);
    for (int djlx : {17, 19})
        save(djlx, {stock(AVG, 6, 5)});
    for (int djlx : {18, 20})
        save(djlx, {stock(AVG, 1, 5)});
    save(28, {stock(AVG, 4, 8, 5)});
    save(30, {stock(AVG, 1, 8, 5)});
    const double cost = goodsValue(QStringLiteral("cbjj"));
    save(15, {stock(AVG, 4, 6, cost)});

    const StockLedger l = ledger(AVG, {}, March);
    struct Expect
    {
        const char *key;
        double rksl, cksl, cbjj;
    };
    const Expect expected[] = {
        {"jhd", 10, 0, 5},    {"jhthd", 0, 2, 5},  {"xsd", 0, 5, 5},    {"xsthd", 1, 0, 5},
        {"lsd", 0, 1, 5},     {"lsthd", 1, 0, 5},  {"lld", 0, 9, 5},    {"tld", 10, 0, 5},
        {"ccprk", 11, 0, 5},  {"bsd", 0, 12, 5},   {"byd", 13, 0, 5},   {"chyk1", 0, 3, 5},
        {"chyk2", 3, 0, 6},   {"zzcx1", 0, 2, 5},  {"zzcx2", 1, 0, 7},  {"jjd", 6, 0, 5},
        {"jcd", 0, 6, 5},     {"jjhcd", 0, 1, 5},  {"jchrd", 1, 0, 5},  {"wtfh", 0, 4, 5},
        {"wtth", 1, 0, 5},    {"chtj1", 0, 4, cost}, {"chtj2", 4, 0, 6},
    };
    ASSERT_EQ(l.rows().size(), std::size(expected));
    for (size_t i = 0; i < l.rows().size(); ++i) {
        const StockLedger::Row &r = l.rows()[i];
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(keyOf(r), QString::fromLatin1(expected[i].key));
        EXPECT_DOUBLE_EQ(r.rksl, expected[i].rksl);
        EXPECT_DOUBLE_EQ(r.cksl, expected[i].cksl);
        EXPECT_DOUBLE_EQ(r.cbjj, expected[i].cbjj);
        if (i > 0) {
            EXPECT_LE(l.rows()[i - 1].id, r.id);
        }
    }
    EXPECT_TRUE(l.goodsFound());
    EXPECT_TRUE(l.keepsAmount());
    EXPECT_DOUBLE_EQ(l.openingQuantity(), 100);
    EXPECT_DOUBLE_EQ(l.openingAmount(), 500);
    EXPECT_DOUBLE_EQ(l.rows().back().kcsl, goodsValue(QStringLiteral("kcsl")));
    EXPECT_DOUBLE_EQ(l.rows().back().je, goodsValue(QStringLiteral("kcje")));
}

// A transfer without a warehouse is listed out and in and leaves the quantity as it was;
// the issuing warehouse lists it out only, the receiving one in only. Assembly lines count
// out of ckbm and into ckbm2. A warehouse keeps no amount.
TEST_F(StockLedgerTest, WarehousesOfTransfersAndAssembly)
{
    on({2024, 3, 2});
    save(14, {stock(AVG, 3, 5, 5)}, 0, CT1, YH1, CK1, CK2);
    on({2024, 3, 4});
    save(16, {assembly(false, AVG, 2, 5), assembly(true, AVG, 1, 10)}, 0, CT1, YH1, CK1, CK2);

    struct Case
    {
        const char *name;
        QString warehouse;
        QStringList keys;
        std::vector<double> running;
        double opening;
    };
    const Case cases[] = {
        {"all", {}, {"chyk1", "chyk2", "zzcx1", "zzcx2"}, {97, 100, 98, 99}, 100},
        {"issuing", CK1, {"chyk1", "zzcx1"}, {97, 95}, 100},
        {"receiving", CK2, {"chyk2", "zzcx2"}, {3, 4}, 0},
        {"receiving in another case", QStringLiteral("ck002"), {"chyk2", "zzcx2"}, {3, 4}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StockLedger l = ledger(AVG, c.warehouse, March);
        EXPECT_EQ(keys(l), c.keys);
        std::vector<double> running;
        for (const auto &r : l.rows())
            running.push_back(r.kcsl);
        EXPECT_EQ(running, c.running);
        EXPECT_DOUBLE_EQ(l.openingQuantity(), c.opening);
        EXPECT_EQ(l.keepsAmount(), c.warehouse.isEmpty());
        if (!c.warehouse.isEmpty()) {
            EXPECT_DOUBLE_EQ(l.openingAmount(), 0);
            EXPECT_DOUBLE_EQ(l.rows().back().je, 0);
            EXPECT_TRUE(l.warehouseFound());
        }
    }
}

// Documents before the start and after the end are not listed; both count in the opening,
// which is the stock at the start whatever the end; the last running value is the stock at
// the end.
TEST_F(StockLedgerTest, OpeningIsTheStockAtTheStartWhateverTheEnd)
{
    on({2024, 2, 20});
    save(4, {goods(AVG, 10, 9, 5)});
    on({2024, 3, 5});
    save(1, {goods(AVG, 20, 6)});
    on({2024, 3, 25});
    save(4, {goods(AVG, 4, 9, 5.5)});
    on({2024, 4, 2});
    save(1, {goods(AVG, 50, 7)});

    struct Case
    {
        QDate end;
        int rows;
        double last;
        double lastAmount;
    };
    for (const Case &c : {Case{{2024, 3, 10}, 1, 110, 570}, Case{{2024, 3, 31}, 2, 106, 548},
                          Case{{2024, 12, 31}, 3, 156, 898}}) {
        SCOPED_TRACE(c.end.toString().toStdString());
        const StockLedger l = ledger(AVG, {}, Period({2024, 3, 1}, c.end));
        EXPECT_DOUBLE_EQ(l.openingQuantity(), 90);
        EXPECT_DOUBLE_EQ(l.openingAmount(), 450);
        ASSERT_EQ(int(l.rows().size()), c.rows);
        EXPECT_DOUBLE_EQ(l.rows().back().kcsl, c.last);
        EXPECT_DOUBLE_EQ(l.rows().back().je, c.lastAmount);
    }
    // With one warehouse the quantity rolls back from the warehouse's stock.
    const StockLedger w = ledger(AVG, CK1, Period({2024, 3, 1}, {2024, 3, 10}));
    EXPECT_DOUBLE_EQ(w.openingQuantity(), 90);
    EXPECT_DOUBLE_EQ(w.openingAmount(), 0);
}

// Documents saved out of date order: the ledger lists exactly the month's documents, its
// first and last day included, and counts the one before it in the opening.
TEST_F(StockLedgerTest, DocumentsSavedOutOfDateOrder)
{
    const std::vector<qint64> ids = saveOnDays(1, AVG, datesAroundMarch());
    const StockLedger l = ledger(AVG, {}, March);
    EXPECT_DOUBLE_EQ(l.openingQuantity(), 100 + 4);
    struct Expected
    {
        qint64 id;
        double rksl, kcsl;
    };
    const Expected expected[] = {{ids[0], 1, 105}, {ids[3], 8, 113}, {ids[4], 16, 129}};
    ASSERT_EQ(l.rows().size(), std::size(expected));
    for (size_t i = 0; i < l.rows().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.rows()[i].id, expected[i].id);
        EXPECT_DOUBLE_EQ(l.rows()[i].rksl, expected[i].rksl);
        EXPECT_DOUBLE_EQ(l.rows()[i].kcsl, expected[i].kcsl);
    }
}

// A reversed document and its reversal are both marked; leaving them out keeps the final
// quantity and amount.
TEST_F(StockLedgerTest, ReversalPairHiddenTogether)
{
    on({2024, 3, 2});
    save(1, {goods(AVG, 10, 5)});
    on({2024, 3, 3});
    const qint64 sale = save(4, {goods(AVG, 4, 9, 5)});
    on({2024, 3, 6});
    reverse(sale);
    save(4, {goods(AVG, 1, 9, 5)});

    StockLedger l = ledger(AVG, {}, March);
    ASSERT_EQ(l.rows().size(), 4u);
    std::vector<bool> red;
    for (const auto &r : l.rows())
        red.push_back(r.hcbz);
    EXPECT_EQ(red, (std::vector<bool>{false, true, true, false}));
    EXPECT_DOUBLE_EQ(l.rows()[1].kcsl, 106);
    EXPECT_DOUBLE_EQ(l.rows()[2].cksl, -4);
    EXPECT_DOUBLE_EQ(l.rows()[3].kcsl, 109);
    l.hideReversed(true);
    EXPECT_DOUBLE_EQ(l.rows()[3].kcsl, 109);
    EXPECT_DOUBLE_EQ(l.rows()[3].je, 545);
    EXPECT_DOUBLE_EQ(l.rows()[1].kcsl, 110);
    l.hideReversed(false);
    EXPECT_DOUBLE_EQ(l.rows()[1].kcsl, 106);
}

// A batch is its warehouse, unit cost, number and production date: lines at another cost,
// with another number or with another date are not listed; no production date matches only
// lines without one; a cost such as 2.505 is found after its round trip through the
// database; a number with quotes or % matches itself only.
TEST_F(StockLedgerTest, BatchModeMatchesExactlyItsBatch)
{
    const QDate jan10 = BatchDate;
    on({2024, 3, 2});
    save(13, {stock(BAT, 5, 4, 0, QStringLiteral("P1"), jan10)});  // the batch
    save(13, {stock(BAT, 3, 4.5, 0, QStringLiteral("P1"), jan10)}); // another cost
    save(13, {stock(BAT, 2, 4, 0, QStringLiteral("P1"))});          // no date
    save(13, {stock(BAT, 7, 2.505, 0, QStringLiteral("P3"), jan10)});
    save(13, {stock(BAT, 1, 4, 0, QStringLiteral("P'%"), jan10)});
    save(13, {stock(BAT, 6, 4, 0, QStringLiteral("P'x"), jan10)});
    on({2024, 3, 4});
    save(4, {line(BAT, 2, 9, 4, QStringLiteral("P1"), jan10)});
    save(14, {stock(BAT, 1, 4, 4, QStringLiteral("P1"), jan10)}, 0, CT1, YH1, CK1, CK2);
    on({2024, 4, 4});
    save(4, {line(BAT, 1, 9, 4, QStringLiteral("P1"), jan10)});

    struct Case
    {
        const char *name;
        QString warehouse;
        MovementBatch batch;
        QStringList keys;
        double opening;
        double last;
    };
    const Case cases[] = {
        {"the batch", CK1, {4, QStringLiteral("P1"), jan10}, {"byd", "xsd", "chyk1"}, 100, 102},
        {"its transfer in", CK2, {4, QStringLiteral("P1"), jan10}, {"chyk2"}, 0, 1},
        {"no date", CK1, {4, QStringLiteral("P1"), {}}, {"byd"}, 0, 2},
        {"another cost", CK1, {4.5, QStringLiteral("P1"), jan10}, {"byd"}, 0, 3},
        {"cost of three decimals", CK1, {2.505, QStringLiteral("P3"), jan10}, {"byd"}, 0, 7},
        {"quote and percent", CK1, {4, QStringLiteral("P'%"), jan10}, {"byd"}, 0, 1},
        {"unknown number", CK1, {4, QStringLiteral("P9"), jan10}, {}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StockLedger l = batchLedger(c.warehouse, c.batch, March);
        EXPECT_TRUE(l.batchMode());
        EXPECT_FALSE(l.keepsAmount());
        EXPECT_EQ(keys(l), c.keys);
        EXPECT_DOUBLE_EQ(l.openingQuantity(), c.opening);
        if (!l.rows().empty()) {
            EXPECT_DOUBLE_EQ(l.rows().back().kcsl, c.last);
        }
    }
}

// A goods code that is not found gives an empty ledger with opening 0, whatever it holds.
TEST_F(StockLedgerTest, UnknownGoodsGivesAnEmptyLedger)
{
    on({2024, 3, 2});
    save(1, {goods(AVG, 10, 5)});
    for (const QString &code : {QStringLiteral("SP99"), QStringLiteral("SP01' OR '1'='1"),
                                QString()}) {
        const StockLedger l = ledger(code, {}, March);
        EXPECT_FALSE(l.goodsFound());
        EXPECT_TRUE(l.rows().empty());
        EXPECT_DOUBLE_EQ(l.openingQuantity(), 0);
        EXPECT_DOUBLE_EQ(l.openingAmount(), 0);
    }
}

// A goods item of few lines is read on the workstation's own connection alone: the extra
// connections of a read in pieces cost more to set up than its lines. One of many lines is
// read in pieces on a server, and both list the same.
TEST_F(StockLedgerTest, FewLinesReadOnTheOwnConnectionManyInPieces)
{
    on({2024, 3, 2});
    for (int day = 2; day <= 9; ++day) {
        on({2024, 3, day});
        save(1, {goods(AVG, day, 5)});
    }
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "extra connections are a server's";
    auto other = accountSet().openAnother();
    // The server's sessions on the set but `other`'s.
    const auto sessions = [&] {
        other->scalar(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
        return other
            ->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND "
                                    "backend_type = 'client backend' AND pid <> pg_backend_pid()"))
            .toInt();
    };
    ASSERT_EQ(sessions(), 1);
    StockLedgerScope s;
    s.goods = AVG;
    StockLedger few;
    few.load(conn(), s, March);
    EXPECT_EQ(sessions(), 1);
    s.manyLines = 8;
    StockLedger many;
    many.load(conn(), s, March);
    EXPECT_GT(sessions(), 1);
    EXPECT_EQ(rowsOf(many), rowsOf(few));
    EXPECT_EQ(few.rows().size(), 8u);
}

// A read on a server runs on generic plans without workers and puts the session's settings
// back afterwards; it works inside a transaction too, where it leaves them alone.
TEST_F(StockLedgerTest, ServerSettingsPutBack)
{
    on({2024, 3, 2});
    save(14, {stock(AVG, 3, 5, 5)}, 0, CT1, YH1, CK1, CK2);
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "server settings only";
    conn().execute(QStringLiteral("SET max_parallel_workers_per_gather = 3"));
    EXPECT_EQ(keys(ledger(AVG, {}, March)), (QStringList{"chyk1", "chyk2"}));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT current_setting('plan_cache_mode')")).toString(),
              QStringLiteral("auto"));
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("SELECT current_setting('max_parallel_workers_per_gather')"))
                  .toString(),
              QStringLiteral("3"));
    db::Transaction tx(conn());
    EXPECT_EQ(keys(ledger(AVG, CK2, March)), QStringList{"chyk2"});
    tx.commit();
}

} // namespace
