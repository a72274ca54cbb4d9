/*
 * Tests LedgerOpeningStore on three per-partner goods ledgers: consigned (wtdxtz), lent out
 * (jcsptz) and borrowed in (jjsptz). An entry takes a quantity and unit prices and stores opening
 * amounts as quantity times price. It then sets or moves the running columns sl, cbje and dxje.
 * Each save passes the EntryStart read before it, and questions are answered from the fixture's
 * scripted prompts, so a question without a scripted yes ends in Declined. Also checked are the
 * check order, the goods totals that recompute builds, and a goods item's distribution over
 * partners.
 */
#include "core/balance_postings.h"
#include "masterdata/opening_ledgers.h"
#include "masterdata/opening_texts.h"
#include "opening_fixture.h"

#include <gtest/gtest.h>

namespace {

using masterdata::LedgerOpeningStore;
using masterdata::LedgerOpeningValues;
using masterdata::OpeningLedger;
using masterdata::opening::SaveOutcome;
using State = LedgerOpeningStore::EntryStart::State;

const QString P1 = QStringLiteral("CT00001");
const QString P2 = QStringLiteral("CT00002");
const QString SP = QStringLiteral("SP00001");
const QString PriceFormat = QStringLiteral("0.##");

class OpeningLedgers : public testsupport::OpeningTest
{
protected:
    // Opens a fresh store and reads the entry start just before saving, always for SP00001.
    SaveOutcome enter(OpeningLedger ledger, const QString &dwbm, double qcsl, double cost,
                      double consignPrice = 0)
    {
        LedgerOpeningStore store(conn(), ledger, testsupport::administratorRights());
        LedgerOpeningValues v;
        v.qcsl = qcsl;
        v.qccbjj = cost;
        v.qcdxjj = consignPrice;
        return store.save(dwbm, SP, store.entryStart(dwbm, SP), v, PriceFormat);
    }
    // Returns an empty map when the ledger has no row for the partner and SP00001.
    QVariantMap ledgerRow(const QString &table, const QString &dwbm = P1)
    {
        return row(QStringLiteral("SELECT * FROM %1 WHERE dwbm = ? AND spbm = ?").arg(table),
                   {dwbm, SP});
    }
};

// Amounts are quantity × price: 10 × 3 = 30 cost and 10 × 5 = 50 consignment. A first entry copies
// them to the running columns and leaves gzbz at 0.
TEST_F(OpeningLedgers, FirstConsignedEntrySetsOpeningAndRunningValues)
{
    EXPECT_EQ(enter(OpeningLedger::Consigned, P1, 10, 3, 5), SaveOutcome::Saved);
    const QVariantMap r = ledgerRow(QStringLiteral("wtdxtz"));
    EXPECT_DOUBLE_EQ(r.value("qcsl").toDouble(), 10);
    EXPECT_DOUBLE_EQ(r.value("qccbje").toDouble(), 30);
    EXPECT_DOUBLE_EQ(r.value("qcdxje").toDouble(), 50);
    EXPECT_DOUBLE_EQ(r.value("sl").toDouble(), 10);
    EXPECT_DOUBLE_EQ(r.value("cbje").toDouble(), 30);
    EXPECT_DOUBLE_EQ(r.value("dxje").toDouble(), 50);
    EXPECT_DOUBLE_EQ(r.value("cbjj").toDouble(), 3);
    EXPECT_DOUBLE_EQ(r.value("dxjj").toDouble(), 5);
    EXPECT_EQ(r.value("gzbz").toInt(), 0);

    // The list shows the partner's totals, and the sum over all partners.
    enter(OpeningLedger::Consigned, P2, 2, 3, 5);
    LedgerOpeningStore store(conn(), OpeningLedger::Consigned, testsupport::administratorRights());
    QVector<masterdata::LedgerGoodsRow> goods = store.goods();
    const QVector<masterdata::LedgerRow> rows = store.rows();
    // The partner filter ignores case, so the lower-case code selects only P1's row.
    LedgerOpeningStore::recompute(goods, rows, QStringLiteral("ct00001"), true);
    EXPECT_DOUBLE_EQ(goods.at(0).sl, 10);
    EXPECT_DOUBLE_EQ(goods.at(0).cbje, 30);
    EXPECT_DOUBLE_EQ(goods.at(0).dxje, 50);
    // An empty filter sums every partner: 10 + 2 = 12 units and 50 + 10 = 60 consignment. SP00002
    // has no rows and stays at 0.
    LedgerOpeningStore::recompute(goods, rows, QString(), true);
    EXPECT_DOUBLE_EQ(goods.at(0).sl, 12);
    EXPECT_DOUBLE_EQ(goods.at(0).dxje, 60);
    EXPECT_DOUBLE_EQ(goods.at(1).sl, 0);
}

TEST_F(OpeningLedgers, UnpostedRowTakesTheNewOpeningAsRunning)
{
    enter(OpeningLedger::Consigned, P1, 10, 3, 5);
    LedgerOpeningStore store(conn(), OpeningLedger::Consigned, testsupport::administratorRights());
    // With nothing posted since, the row is Unposted, and the next entry replaces the running
    // columns with the new opening: 4 × 2.5 = 10 and 4 × 6 = 24.
    EXPECT_EQ(store.entryStart(P1, SP).state, State::Unposted);
    EXPECT_EQ(enter(OpeningLedger::Consigned, P1, 4, 2.5, 6), SaveOutcome::Saved);
    const QVariantMap r = ledgerRow(QStringLiteral("wtdxtz"));
    EXPECT_DOUBLE_EQ(r.value("sl").toDouble(), 4);
    EXPECT_DOUBLE_EQ(r.value("cbje").toDouble(), 10);
    EXPECT_DOUBLE_EQ(r.value("cbjj").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(r.value("dxje").toDouble(), 24);
    EXPECT_DOUBLE_EQ(r.value("dxjj").toDouble(), 6);
    // Unchanged values close without writing.
    EXPECT_EQ(enter(OpeningLedger::Consigned, P1, 4, 2.5, 6), SaveOutcome::Unchanged);
}

TEST_F(OpeningLedgers, PostedRowMovesByTheChangeAndAsksBeforeGoingNegative)
{
    enter(OpeningLedger::Consigned, P1, 10, 3, 5);
    // Six units are settled: quantity 4, cost 12, consignment value 20.
    posted([&] { core::ConsignLedgerOut(conn(), SP, P1, 30, 18, 6); });
    LedgerOpeningStore store(conn(), OpeningLedger::Consigned, testsupport::administratorRights());
    // The settlement makes the row Posted, so a new opening moves the running columns only by its
    // difference.
    EXPECT_EQ(store.entryStart(P1, SP).state, State::Posted);

    // An opening of 2 would take the quantity to 4 + (2 − 10) = −4. The question gets no scripted
    // yes, so nothing is written and sl stays at 4.
    EXPECT_EQ(enter(OpeningLedger::Consigned, P1, 2, 3, 5), SaveOutcome::Declined);
    EXPECT_EQ(prompts.lastText(), masterdata::openingtext::NegativeConsignQuestion);
    EXPECT_DOUBLE_EQ(ledgerRow(QStringLiteral("wtdxtz")).value("sl").toDouble(), 4);

    // An opening of 8 leaves 4 − 2 = 2 units and a consignment opening of 8 × 5.5 = 44. The unit
    // prices become running amount over quantity: 6 / 2 = 3 and 14 / 2 = 7.
    EXPECT_EQ(enter(OpeningLedger::Consigned, P1, 8, 3, 5.5), SaveOutcome::Saved);
    const QVariantMap r = ledgerRow(QStringLiteral("wtdxtz"));
    EXPECT_DOUBLE_EQ(r.value("qcsl").toDouble(), 8);
    EXPECT_DOUBLE_EQ(r.value("qcdxje").toDouble(), 44);
    EXPECT_DOUBLE_EQ(r.value("sl").toDouble(), 2);
    EXPECT_DOUBLE_EQ(r.value("cbje").toDouble(), 6);   // 12 + 24 - 30
    EXPECT_DOUBLE_EQ(r.value("dxje").toDouble(), 14);  // 20 + 44 - 50
    EXPECT_DOUBLE_EQ(r.value("cbjj").toDouble(), 3);
    EXPECT_DOUBLE_EQ(r.value("dxjj").toDouble(), 7);
    EXPECT_EQ(r.value("gzbz").toInt(), 1);
}

TEST_F(OpeningLedgers, DocumentPostedWhileTheDialogIsOpenIsKept)
{
    enter(OpeningLedger::LentOut, P1, 10, 3);
    LedgerOpeningStore store(conn(), OpeningLedger::LentOut, testsupport::administratorRights());
    // The start is taken before the return is posted, so it still says Unposted.
    const LedgerOpeningStore::EntryStart start = store.entryStart(P1, SP);
    ASSERT_EQ(start.state, State::Unposted);
    // Meanwhile 4 units come back from the partner.
    posted([&] { core::LoanLedgerOut(conn(), SP, P1, QStringLiteral("jc"), 3, 4); });

    LedgerOpeningValues v;
    v.qcsl = 12;
    v.qccbjj = 3;
    // The save keeps the 4 units returned after the start was read: the running quantity is 12 − 4
    // = 8 and the cost is 8 × 3 = 24.
    EXPECT_EQ(store.save(P1, SP, start, v, PriceFormat), SaveOutcome::Saved);
    const QVariantMap r = ledgerRow(QStringLiteral("jcsptz"));
    EXPECT_DOUBLE_EQ(r.value("qcsl").toDouble(), 12);
    EXPECT_DOUBLE_EQ(r.value("sl").toDouble(), 8);     // 12 lent at the start, 4 back
    EXPECT_DOUBLE_EQ(r.value("cbje").toDouble(), 24);
}

TEST_F(OpeningLedgers, LoanTwinsWriteTheirOwnLedgerAndAskTheirOwnQuestion)
{
    struct Case
    {
        OpeningLedger ledger;
        const char *table;
        const char *kind;
        QString question;
    };
    const Case cases[] = {
        {OpeningLedger::LentOut, "jcsptz", "jc", masterdata::openingtext::NegativeLentQuestion},
        {OpeningLedger::BorrowedIn, "jjsptz", "jj",
         masterdata::openingtext::NegativeBorrowedQuestion},
    };
    // Each loan ledger repeats the consigned trace with its own table and kind code. An opening of
    // 2 is declined with that ledger's own question, and an opening of 8 leaves 2 units at a cost
    // of 6.
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        EXPECT_EQ(enter(c.ledger, P1, 10, 3), SaveOutcome::Saved);
        QVariantMap r = ledgerRow(table);
        EXPECT_DOUBLE_EQ(r.value("qccbje").toDouble(), 30) << c.table;
        EXPECT_DOUBLE_EQ(r.value("sl").toDouble(), 10) << c.table;
        EXPECT_DOUBLE_EQ(r.value("cbje").toDouble(), 30) << c.table;
        EXPECT_DOUBLE_EQ(r.value("cbjj").toDouble(), 3) << c.table;

        posted([&] { core::LoanLedgerOut(conn(), SP, P1, QString::fromLatin1(c.kind), 3, 6); });
        // Cleared so that lastText can only be the question this ledger asked.
        prompts.clear();
        EXPECT_EQ(enter(c.ledger, P1, 2, 3), SaveOutcome::Declined) << c.table;
        EXPECT_EQ(prompts.lastText(), c.question);
        EXPECT_EQ(enter(c.ledger, P1, 8, 3), SaveOutcome::Saved);
        r = ledgerRow(table);
        EXPECT_DOUBLE_EQ(r.value("sl").toDouble(), 2) << c.table;
        EXPECT_DOUBLE_EQ(r.value("cbje").toDouble(), 6) << c.table;
    }
    // Neither loan ledger wrote to the consigned table.
    EXPECT_TRUE(ledgerRow(QStringLiteral("wtdxtz")).isEmpty());
}

TEST_F(OpeningLedgers, EntryChecksInTheirOrder)
{
    // Negative quantities and prices are refused before any question is asked, and nothing is
    // saved.
    EXPECT_EQ(enter(OpeningLedger::Consigned, P1, -1, 3, 5), SaveOutcome::Refused);
    EXPECT_EQ(prompts.lastText(), masterdata::openingtext::NegativeValues);
    EXPECT_EQ(enter(OpeningLedger::Consigned, P1, 1, 3, -5), SaveOutcome::Refused);
    // A zero cost price asks first, and without a scripted yes the save is declined.
    EXPECT_EQ(enter(OpeningLedger::Consigned, P1, 1, 0, 5), SaveOutcome::Declined);
    EXPECT_EQ(prompts.lastText(), masterdata::openingtext::ZeroCostQuestion);
    prompts.answer(true);  // yes to the cost price, no to the consignment price
    EXPECT_EQ(enter(OpeningLedger::Consigned, P1, 1, 0, 0), SaveOutcome::Declined);
    EXPECT_EQ(prompts.lastText(), masterdata::openingtext::ZeroConsignPriceQuestion);
    EXPECT_TRUE(ledgerRow(QStringLiteral("wtdxtz")).isEmpty());
    // The loan ledgers have no consignment price to ask about.
    prompts.answer(true);
    // The single scripted yes answers the zero cost question, and a loan ledger then asks nothing
    // more.
    EXPECT_EQ(enter(OpeningLedger::BorrowedIn, P1, 1, 0), SaveOutcome::Saved);
    // A new row is written even with nothing typed.
    EXPECT_EQ(enter(OpeningLedger::LentOut, P2, 0, 0), SaveOutcome::Saved);
    EXPECT_FALSE(ledgerRow(QStringLiteral("jcsptz"), P2).isEmpty());
}

TEST_F(OpeningLedgers, DistributionListsPartnersHoldingAPositiveQuantity)
{
    enter(OpeningLedger::Consigned, P1, 10, 3, 5);
    enter(OpeningLedger::Consigned, P2, 2, 3, 5);
    posted([&] { core::ConsignLedgerOut(conn(), SP, P2, 10, 6, 2); });
    LedgerOpeningStore store(conn(), OpeningLedger::Consigned, testsupport::administratorRights());
    // Opening mode lists both partners with a positive opening quantity, with P2 at 2 × 5 = 10
    // consignment. Current mode drops P2, whose two units were all settled.
    const auto opening = store.distribution(SP, masterdata::StockListMode::Opening);
    ASSERT_EQ(opening.size(), 2);
    EXPECT_EQ(opening.at(1).dwmc, QStringLiteral("乙公司"));
    EXPECT_DOUBLE_EQ(opening.at(1).dxje, 10);
    const auto current = store.distribution(SP, masterdata::StockListMode::Current);
    ASSERT_EQ(current.size(), 1);
    EXPECT_DOUBLE_EQ(current.at(0).sl, 10);
    // The product 3 × 3.333333 = 9.999999 comes back as 10.
    EXPECT_DOUBLE_EQ(masterdata::ledgerEntryAmount(3, 3.333333), 10);
}

} // namespace
