#include "ledger_fixture.h"
#include "ledgers/consignment.h"

namespace {

using namespace ledgertest;
using ledgers::ConsignmentAnalysis;
using ledgers::ConsignmentLedger;
using ledgers::GroupStrategy;

const ledgers::Period March({2024, 3, 1}, {2024, 3, 31});

class Consignment : public LedgerTest
{
protected:
    // Consignee CT002, goods SP01 at cost 5: a dispatch dated after the period saved first
    // (its id is the lowest), one before the period, the period's dispatch, settlement and
    // price adjustment, and a settlement after the end.
    void makeSet()
    {
        on({2024, 4, 3});
        save(28, {stock(AVG, 10, 100, 5)}, 0, CT2);
        on({2024, 2, 20});
        save(28, {stock(AVG, 5, 100, 5)}, 0, CT2);
        on({2024, 3, 2});
        save(28, {stock(AVG, 10, 100, 5)}, 0, CT2);
        on({2024, 3, 5});
        save(29, {stock(AVG, 4, 100, 5)}, 0, CT2);
        on({2024, 3, 8});
        save(31, {stock(AVG, 10, -5)}, 0, CT2);
        on({2024, 4, 2});
        save(29, {stock(AVG, 1, 100, 5)}, 0, CT2);
    }

    static QStringList ledgerRows(const ConsignmentLedger &l)
    {
        QStringList out;
        for (const ConsignmentLedger::Row &r : l.rows())
            out << QStringLiteral("%1 %2 %3 %4").arg(r.djlx).arg(r.zjje).arg(r.jsje).arg(r.ye);
        return out;
    }
};

// The settlement ledger: dispatch 1000 and settlement 400 run opening + 1000 and + 600, a
// price adjustment of -50 lowers it by 50; the settlement after the end is not listed but
// is in the opening, so the last amount is the unsettled amount at the end. The consignees'
// list sums the ledger per partner.
TEST_F(Consignment, SettlementLedgerAndConsignees)
{
    makeSet();
    ConsignmentLedger l;
    l.load(conn(), QStringLiteral("ct002"), March);
    EXPECT_EQ(l.partnerName(), QStringLiteral("乙公司"));
    EXPECT_EQ(l.current(), 1950);
    EXPECT_EQ(l.opening(), 500);
    EXPECT_EQ(ledgerRows(l), (QStringList{"28 1000 0 1500", "29 0 400 1100", "31 -50 0 1050"}));

    // A reversed settlement and its reversal are hidden together; the amounts run on.
    on({2024, 3, 9});
    const qint64 settlement = save(29, {stock(AVG, 2, 100, 5)}, 0, CT2);
    reverse(settlement);
    l.load(conn(), CT2, March);
    EXPECT_EQ(ledgerRows(l).mid(3),
              (QStringList{"29 0 200 850", "29 0 -200 1050"}));
    l.hideReversed(true);
    EXPECT_EQ(l.rows().back().ye, 1050);
    EXPECT_EQ(l.rows()[3].ye, 1050);

    const std::vector<ledgers::Consignee> all = ledgers::readConsignees(conn());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].dxje, 0);
    EXPECT_EQ(all[1].dwbm, CT2);
    EXPECT_EQ(all[1].dxje, 1950);
    EXPECT_EQ(all[1].cbje, 100);  // 20 held at 5

    // A code from outside is a value: nothing found, nothing listed.
    l.load(conn(), QStringLiteral("x' OR '1'='1"), March);
    EXPECT_TRUE(l.rows().empty());
    EXPECT_EQ(l.opening(), 0);
}

// The analysis per goods: the period's dispatch and settlement with their averages; the
// held figures rolled back to the end by date (the dispatch of 10 after the end lowers the
// quantity by 10, the settlement of 1 after it raises it by 1, whatever their ids); an
// average of 10 over 3 shows 3.33 and a goods without dispatch keeps 0; a period without
// any document still rolls back to its end. Both ways of grouping agree.
TEST_F(Consignment, AnalysisRolledBackToTheEnd)
{
    addGoods(QStringLiteral("SP03"), Average, 1);
    makeSet();
    on({2024, 3, 10});
    save(28, {stock(QStringLiteral("SP03"), 3, 10.0 / 3, 1)}, 0, CT1);

    for (const GroupStrategy s : {GroupStrategy::Database, GroupStrategy::Logic}) {
        SCOPED_TRACE(s == GroupStrategy::Database ? "database" : "logic");
        const ConsignmentAnalysis a = ledgers::readConsignmentAnalysis(conn(), {}, March, s);
        const auto row = [&](const QString &spbm) {
            const int r = a.table.find(spbm);
            QStringList v;
            for (const int m : {a.fhsl, a.fhjj, a.fhje, a.thsl, a.jssl, a.jsjj, a.jsje, a.sl,
                                a.dxje, a.cbje})
                v << QString::number(a.table.value(r, m));
            return v.join(QLatin1Char(' '));
        };
        EXPECT_TRUE(a.periodHasDocuments);
        // Now: 20 held (1950 at consignment price, cost 100); at the end: 20 - 10 + 1.
        EXPECT_EQ(row(AVG).toStdString(), "10 100 1000 0 4 100 400 11 1050 55");
        EXPECT_EQ(row(QStringLiteral("SP03")).toStdString(), "3 3.33 10 0 0 0 0 3 10 3");
        EXPECT_EQ(row(BAT).toStdString(), "0 0 0 0 0 0 0 0 0 0");

        const ConsignmentAnalysis one = ledgers::readConsignmentAnalysis(conn(), CT1, March, s);
        EXPECT_EQ(one.table.value(one.table.find(AVG), one.sl), 0);
        EXPECT_EQ(one.table.value(one.table.find(QStringLiteral("SP03")), one.sl), 3);

        const ConsignmentAnalysis empty = ledgers::readConsignmentAnalysis(
            conn(), {}, ledgers::Period({2023, 1, 1}, {2023, 1, 31}), s);
        EXPECT_FALSE(empty.periodHasDocuments);
        EXPECT_EQ(empty.table.value(empty.table.find(AVG), empty.sl), 0);
        EXPECT_EQ(empty.table.value(empty.table.find(AVG), empty.dxje), 0);
    }
}

// Documents dated after the period, posted one by one, leave the position at its end alone
// while the ledger now moves: a dispatch of 10, a settlement of 4, a return of 3 and a price
// adjustment of -50. A dispatch in the period posted after them (so every post-dated
// document has a lower id than any of the period) is counted and they are still rolled
// back. The settlement ledger ends on the same unsettled amount.
TEST_F(Consignment, PostDatedDocumentsRolledBack)
{
    on({2024, 2, 20});
    save(28, {stock(AVG, 20, 100, 5)}, 0, CT2);
    struct Step
    {
        const char *what;
        QDate day;
        int djlx;
        DocumentLine line;
        double heldNow;    // wtdxtz quantity after the step
        const char *atEnd; // fhsl fhje sl dxje cbje of AVG for CT002 in March
    };
    const Step steps[] = {
        {"dispatch after", {2024, 4, 2}, 28, stock(AVG, 10, 100, 5), 30, "0 0 20 2000 100"},
        {"settlement after", {2024, 4, 3}, 29, stock(AVG, 4, 100, 5), 26, "0 0 20 2000 100"},
        {"return after", {2024, 4, 4}, 30, stock(AVG, 3, 100, 5), 23, "0 0 20 2000 100"},
        {"price after", {2024, 4, 5}, 31, stock(AVG, 10, -5), 23, "0 0 20 2000 100"},
        {"dispatch within", {2024, 3, 10}, 28, stock(AVG, 5, 100, 5), 28, "5 500 25 2500 125"},
    };
    double unsettledAtEnd = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        on(step.day);
        save(step.djlx, {step.line}, 0, CT2);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT sum(sl) FROM wtdxtz WHERE dwbm = ?"), {CT2})
                      .toDouble(),
                  step.heldNow);
        for (const GroupStrategy s : {GroupStrategy::Database, GroupStrategy::Logic}) {
            const ConsignmentAnalysis a = ledgers::readConsignmentAnalysis(conn(), CT2, March, s);
            const int r = a.table.find(AVG);
            QStringList v;
            for (const int m : {a.fhsl, a.fhje, a.sl, a.dxje, a.cbje})
                v << QString::number(a.table.value(r, m));
            EXPECT_EQ(v.join(QLatin1Char(' ')), QLatin1String(step.atEnd));
            unsettledAtEnd = a.table.value(r, a.dxje);
        }
        ConsignmentLedger l;
        l.load(conn(), CT2, March);
        EXPECT_EQ(l.rows().empty() ? l.opening() : l.rows().back().ye, unsettledAtEnd);
    }
}

} // namespace
