#include "ledger_fixture.h"
#include "ledgers/partner_stock_ledgers.h"
#include "ledgers/stock_lists.h"

#include <algorithm>

namespace {

using namespace ledgertest;
using ledgers::ConsignmentStockLedger;
using ledgers::LoanStockLedger;
using ledgers::Period;
using ledgers::PartnerStockRow;

const Period March{{2024, 3, 1}, {2024, 3, 31}};

// The rows as "type 增加 减少 结存数量/结存成本/结存结算", the running values joined.
QStringList consignmentRows(const ConsignmentStockLedger &l)
{
    QStringList out;
    for (const PartnerStockRow &r : l.rows()) {
        out << QStringLiteral("%1 %2 %3 %4/%5/%6 %7/%8")
                   .arg(r.djlx)
                   .arg(r.zjsl)
                   .arg(r.jssl)
                   .arg(r.sl)
                   .arg(r.jccbje)
                   .arg(r.jcdxje)
                   .arg(r.cbje)
                   .arg(r.dxje);
    }
    return out;
}

QString triple(const std::vector<double> &v)
{
    return QStringLiteral("%1/%2/%3").arg(v.at(0)).arg(v.at(1)).arg(v.at(2));
}

using PartnerStockLedgers = LedgerTest;

// Dispatch adds, a price adjustment moves the settlement amount only, a settlement and a
// return take away all three; lines before the start and after the end count in the
// opening only; without a partner every consignee is summed.
TEST_F(PartnerStockLedgers, ConsignmentLedger)
{
    on({2024, 2, 20});
    save(28, {stock(AVG, 3, 8, 5)}, 0, CT2);
    on({2024, 3, 2});
    save(28, {stock(AVG, 10, 8, 5)}, 0, CT1);
    on({2024, 3, 3});
    save(31, {stock(AVG, 10, -5)}, 0, CT1);
    on({2024, 3, 5});
    save(29, {stock(AVG, 4, 3, 5)}, 0, CT1);
    on({2024, 3, 6});
    save(30, {stock(AVG, 1, 3, 5)}, 0, CT1);
    on({2024, 3, 10});
    save(28, {stock(AVG, 1, 8, 5)}, 0, CT2);
    on({2024, 4, 2});
    save(28, {stock(AVG, 2, 8, 5)}, 0, CT1);

    ConsignmentStockLedger one;
    one.load(conn(), AVG, CT1, March);
    EXPECT_EQ(triple(one.current()), QStringLiteral("7/35/31"));
    EXPECT_EQ(triple(one.opening()), QStringLiteral("0/0/0"));
    EXPECT_EQ(consignmentRows(one), (QStringList{"28 10 0 10/50/80 50/80",
                                                 "31 0 0 10/50/30 0/-50",
                                                 "29 0 4 6/30/18 20/12",
                                                 "30 0 1 5/25/15 5/3"}));

    ConsignmentStockLedger all;
    all.load(conn(), AVG, {}, March);
    EXPECT_EQ(triple(all.opening()), QStringLiteral("3/15/24"));
    EXPECT_EQ(consignmentRows(all).size(), 5);
    EXPECT_EQ(consignmentRows(all).last(), QStringLiteral("28 1 0 9/45/47 5/8"));

    // Never consigned, or a code from outside: empty, opening 0.
    for (const QString &goods : {BAT, QStringLiteral("SP01' OR '1'='1")}) {
        ConsignmentStockLedger none;
        none.load(conn(), goods, {}, March);
        EXPECT_TRUE(none.rows().empty());
        EXPECT_EQ(triple(none.opening()), QStringLiteral("0/0/0"));
    }
}

// A reversed dispatch and its reversal are left out together; the last values stay.
TEST_F(PartnerStockLedgers, ConsignmentReversalsHidden)
{
    on({2024, 3, 2});
    save(28, {stock(AVG, 10, 8, 5)}, 0, CT1);
    const qint64 d = save(28, {stock(AVG, 2, 8, 5)}, 0, CT1);
    on({2024, 3, 3});
    reverse(d);
    ConsignmentStockLedger l;
    l.load(conn(), AVG, CT1, March);
    ASSERT_EQ(l.rows().size(), 3u);
    EXPECT_EQ(consignmentRows(l).last(), QStringLiteral("28 -2 0 10/50/80 -10/-16"));
    l.hideReversed(true);
    EXPECT_EQ(consignmentRows(l).last(), QStringLiteral("28 -2 0 10/50/80 -10/-16"));
    EXPECT_EQ(consignmentRows(l).at(1), QStringLiteral("28 2 0 10/50/80 10/16"));
}

// "jj": a borrow-in adds, a return out takes away; "jc": a lend-out adds, a return in takes
// away; the other mode's lines are not read; lines before the start and after the end count
// in the opening only.
TEST_F(PartnerStockLedgers, LoanLedgerByMode)
{
    on({2024, 2, 20});
    save(17, {stock(AVG, 3, 5)});
    on({2024, 3, 2});
    save(17, {stock(AVG, 6, 5)});
    save(19, {stock(AVG, 4, 5)});
    on({2024, 3, 4});
    save(18, {stock(AVG, 2, 5)});
    save(20, {stock(AVG, 1, 5)});
    on({2024, 4, 2});
    save(17, {stock(AVG, 1, 5)});

    struct Case
    {
        const char *kind;
        const char *table;
        double opening;
        std::vector<int> types;
        std::vector<double> running;
    };
    for (const Case &c : {Case{"jj", "jjsptz", 3, {17, 18}, {9, 7}},
                          Case{"jc", "jcsptz", 0, {19, 20}, {4, 3}}}) {
        SCOPED_TRACE(c.kind);
        const double held = scalarOf(QStringLiteral("SELECT sl FROM %1 WHERE dwbm = ? AND spbm = ?")
                                         .arg(QLatin1String(c.table)),
                                     {CT1, AVG});
        LoanStockLedger l;
        l.load(conn(), QString::fromLatin1(c.kind), CT1, AVG, held, March);
        EXPECT_DOUBLE_EQ(l.opening(), c.opening);
        std::vector<int> types;
        std::vector<double> running;
        for (const PartnerStockRow &r : l.rows()) {
            types.push_back(r.djlx);
            running.push_back(r.sl);
        }
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(running, c.running);
    }
    LoanStockLedger other;
    other.load(conn(), QStringLiteral("jj"), CT2, AVG, 0, March);
    EXPECT_TRUE(other.rows().empty());
}

// Upper and lower limit alarms: over the limit listed with the difference, at the limit
// not, a limit of 0 never.
TEST_F(PartnerStockLedgers, StockAlarms)
{
    struct Case
    {
        int kcsx;
        int kcxx;
        double upperCz;  // -1: not listed
        double lowerCz;
    };
    // AVG holds 100.
    for (const Case &c : {Case{80, 0, 20, -1}, Case{0, 0, -1, -1}, Case{100, 100, -1, -1},
                          Case{0, 120, -1, 20}, Case{90, 105, 10, 5}}) {
        SCOPED_TRACE(c.kcsx * 1000 + c.kcxx);
        conn().execute(QStringLiteral("UPDATE spbm SET kcsx = ?, kcxx = ? WHERE spbm = ?"),
                       {c.kcsx, c.kcxx, AVG});
        for (const char *mode : {"sxbj", "xxbj"}) {
            const auto rows = ledgers::stockAlarms(conn(), QString::fromLatin1(mode));
            const auto it = std::find_if(rows.begin(), rows.end(),
                                         [](const auto &r) { return r.spbm == AVG; });
            const double expected = ledgers::isUpperAlarm(QString::fromLatin1(mode)) ? c.upperCz
                                                                                     : c.lowerCz;
            if (expected < 0) {
                EXPECT_EQ(it, rows.end()) << mode;
            } else {
                ASSERT_NE(it, rows.end()) << mode;
                EXPECT_DOUBLE_EQ(it->cz, expected) << mode;
                EXPECT_DOUBLE_EQ(it->kcsl, 100);
            }
        }
    }
}

// Expiry = production date + shelf life: listed from the day the cut-off reaches it; no
// shelf life, no stock or no production date never; a warehouse limits the list.
TEST_F(PartnerStockLedgers, ExpiringBatches)
{
    conn().execute(QStringLiteral("UPDATE spbm SET BZQ = 30 WHERE spbm = ?"), {BAT});
    {
        db::Transaction tx(conn());
        core::StockIn(conn(), BAT, CK2, QStringLiteral("N1"), {2024, 1, 1}, 4, 3);
        core::StockIn(conn(), BAT, CK2, QStringLiteral("N0"), {}, 4, 3);
        core::StockIn(conn(), BAT, CK2, QStringLiteral("E1"), {2023, 12, 1}, 4, 3);
        core::StockOut(conn(), BAT, CK2, QStringLiteral("E1"), {2023, 12, 1}, 4, 3);
        tx.commit();
    }
    // Booked as openings, as the fixture's stock is.
    conn().execute(QStringLiteral("UPDATE sptz SET qcsl = sl"));
    conn().execute(QStringLiteral("UPDATE sppctz SET qcsl = SL"));
    conn().execute(QStringLiteral("UPDATE spbm SET qckcsl = kcsl, qckcje = kcje, qccbjj = cbjj"));
    const auto listed = [this](const QDate &cutOff, const QString &warehouse) {
        QStringList out;
        for (const auto &r : ledgers::expiringBatches(conn(), cutOff, warehouse))
            out << r.ckbm + QLatin1Char(' ') + r.ph + QLatin1Char(' ')
                       + r.dqrq.toString(Qt::ISODate);
        return out;
    };
    EXPECT_EQ(listed({2024, 1, 30}, {}), QStringList());
    EXPECT_EQ(listed({2024, 1, 31}, {}), QStringList{"CK002 N1 2024-01-31"});
    EXPECT_EQ(listed({2024, 2, 9}, {}),
              (QStringList{"CK001 P1 2024-02-09", "CK002 N1 2024-01-31"}));
    EXPECT_EQ(listed({2024, 2, 9}, CK1), QStringList{"CK001 P1 2024-02-09"});
    EXPECT_EQ(listed({2024, 2, 9}, QStringLiteral("CK001' OR '1'='1")), QStringList());
    conn().execute(QStringLiteral("UPDATE spbm SET BZQ = 0 WHERE spbm = ?"), {BAT});
    EXPECT_EQ(listed({2030, 1, 1}, {}), QStringList());
}

} // namespace
