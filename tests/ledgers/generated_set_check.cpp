// Compiled into test_ledgers where the shop generator is built.
#include "generator/shop_generator.h"
#include "ledger_proofs.h"
#include "ledgers/backward_balance.h"
#include "ledgers/grouped_read.h"
#include "ledgers/movement_totals.h"
#include "ledgers/partner_analysis.h"
#include "ledgers/partner_ledger.h"
#include "ledgers/receivable_ageing.h"
#include "ledgers/statistics_table.h"
#include "support/account_fixture.h"

namespace {

using namespace ledgertest;

class GeneratedSet : public testsupport::AccountTest
{
};

// Over two generated years with every document type, reversals and documents whose ids do
// not follow their dates: the balances are the openings plus the movements the ledgers
// read; today's stock rolled back to the last day of the first year and forward again
// agrees with the movements; the two ways of grouping give the same statistics.
TEST_F(GeneratedSet, LedgersAgreeWithTheRunningBalances)
{
    testsupport::generateShop(conn(), 3000);
    EXPECT_EQ(partnerMismatches(conn()).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(accountMismatches(conn()).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(stockMismatches(conn()).join(QLatin1Char('\n')).toStdString(), "");

    // The first year: its closing is the second year's opening.
    const ledgers::Period first(testsupport::ShopFirstDay, {2024, 12, 31});
    const ledgers::Period second({2025, 1, 1}, testsupport::ShopLastDay);
    ledgers::MovementTotals a;
    a.read(conn(), first);
    ledgers::MovementTotals b;
    b.read(conn(), second);
    int checked = 0;
    db::Rows g = conn().exec(QStringLiteral("SELECT spbm, qckcsl, kcsl FROM spbm"));
    while (g.next()) {
        const QString spbm = g.value(0).toString();
        SCOPED_TRACE(spbm.toStdString());
        const double now = g.value(2).toDouble();
        ledgers::RollBack r1{now};
        if (const ledgers::GoodsMovements *m = a.find(spbm))
            r1 = {now, m->laterSl, m->inSl, m->outSl};
        ledgers::RollBack r2{now};
        if (const ledgers::GoodsMovements *m = b.find(spbm))
            r2 = {now, m->laterSl, m->inSl, m->outSl};
        EXPECT_DOUBLE_EQ(r1.opening(6), core::roundQuantity(g.value(1).toDouble()));
        EXPECT_DOUBLE_EQ(r1.closing(6), r2.opening(6));
        EXPECT_DOUBLE_EQ(r2.closing(6), core::roundQuantity(now));
        ++checked;
    }
    EXPECT_GT(checked, 10);

    // Sales less returns by goods over the first year, both strategies, with and without the
    // id range.
    QStringList results;
    for (const auto s : {ledgers::GroupStrategy::Database, ledgers::GroupStrategy::Logic}) {
        for (const bool narrow : {false, true}) {
            ledgers::StatisticsTable t({QStringLiteral("bm"), QStringLiteral("mc")});
            const int sl = t.addMeasure(QStringLiteral("sl"), 6);
            const int je = t.addMeasure(QStringLiteral("je"), 2);
            t.loadRows(conn(), QStringLiteral("SELECT spbm, spmc FROM spbm ORDER BY spbm"));
            const ledgers::IdRange ids = ledgers::periodIdRange(conn(), first);
            for (const auto &[table, sign] : {std::pair{QStringLiteral("xsd"), 1.0},
                                              std::pair{QStringLiteral("xsthd"), -1.0},
                                              std::pair{QStringLiteral("lsd"), 1.0},
                                              std::pair{QStringLiteral("lsthd"), -1.0}}) {
                ledgers::GroupedRead r;
                r.from = ledgers::linesOf(table);
                r.key = QStringLiteral("a.spbm");
                r.measures = QStringList{QStringLiteral("a.sl"), QStringLiteral("a.zkje")};
                if (narrow)
                    r.where.add(ids.condition(QStringLiteral("a.id")));
                r.where.add(first.within(QStringLiteral("b.rq")), first.withinValues());
                t.addTotals(ledgers::readGrouped(conn(), r, s), {sl, je}, sign);
            }
            t.finish();
            QStringList rows;
            for (int row = 0; row < t.rowCount(); ++row)
                rows << QStringLiteral("%1=%2/%3").arg(t.key(row)).arg(t.value(row, sl))
                            .arg(t.value(row, je));
            results << rows.join(QLatin1Char(' '));
        }
    }
    for (int i = 1; i < results.size(); ++i)
        EXPECT_EQ(results.at(i).toStdString(), results.at(0).toStdString()) << i;
}

// One receivable table: at a date, every active partner's ledger closing, the dealings
// analysis' receivable less payable and the ageing total agree, over documents whose ids
// do not follow their dates.
TEST_F(GeneratedSet, ReceivablesAgreeAcrossTheirWindows)
{
    testsupport::generateShop(conn(), 3000);
    const std::array<int, 7> days{30, 30, 30, 30, 60, 90, 95};
    int checked = 0;
    for (const QDate &at : {QDate(2024, 6, 30), QDate(2024, 12, 31), QDate(2025, 11, 15)}) {
        SCOPED_TRACE(at.toString(Qt::ISODate).toStdString());
        const ledgers::Period period(at.addDays(-30), at);
        const std::vector<ledgers::PartnerDealings> dealings =
            ledgers::readPartnerDealings(conn(), period);
        QStringList codes;
        for (const auto &d : dealings)
            codes << d.dwbm;
        const std::vector<ledgers::AgeingRow> ageing =
            ledgers::readReceivableAgeing(conn(), at, days, codes);
        ASSERT_EQ(ageing.size(), dealings.size());
        for (size_t i = 0; i < dealings.size(); ++i) {
            const ledgers::PartnerDealings &d = dealings[i];
            SCOPED_TRACE(d.dwbm.toStdString());
            ledgers::PartnerLedger ledger;
            ledger.load(conn(), d.dwbm, ledgers::BalanceSide::Receivable,
                        ledgers::StatementKind::Detail, period);
            EXPECT_EQ(ageing[i].dwbm, d.dwbm);
            EXPECT_DOUBLE_EQ(core::roundTo(d.ysk - d.yfk, 2), ledger.closing());
            EXPECT_DOUBLE_EQ(ageing[i].total(), ledger.closing());
            checked += ledger.closing() != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(checked, 30);
}

} // namespace
