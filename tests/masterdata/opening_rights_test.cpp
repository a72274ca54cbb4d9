/*
 * Checks that every write of the opening windows is refused without that window's own right and
 * goes through with it. Before each write, openingTables takes a sorted text snapshot of eight
 * tables. Each work then runs twice with refused rights, then once with its right, and the
 * snapshot is compared after each phase. The works run in list order and share the captured
 * removed batch, so the removal must come before the restore.
 */
#include "core/rights_cache.h"
#include "masterdata/opening_balances.h"
#include "masterdata/opening_ledgers.h"
#include "masterdata/opening_stock.h"
#include "opening_fixture.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using core::RightsCache;
using masterdata::LedgerOpeningStore;
using masterdata::OpeningLedger;
using masterdata::OpeningStockStore;
using masterdata::opening::SaveOutcome;
namespace opening = masterdata::opening;

class OpeningRights : public testsupport::OpeningTest
{
protected:
    // The tables the opening windows write, every row as text.
    QStringList openingTables()
    {
        // Each row is the table name followed by its cells, joined with '|', so rows of different
        // tables never compare equal. The list is sorted, so only content, not row order, decides
        // equality with a later snapshot.
        QStringList rows;
        for (const char *table : {"spbm", "sptz", "sppctz", "wldwbm", "xjyhbm", "wtdxtz",
                                  "jcsptz", "jjsptz"}) {
            db::Rows q = conn().exec(QStringLiteral("SELECT * FROM %1").arg(table));
            while (q.next()) {
                QStringList cells{QString::fromLatin1(table)};
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                rows << cells.join(QLatin1Char('|'));
            }
        }
        rows.sort();
        return rows;
    }

    SaveOutcome enterLedger(OpeningLedger ledger, const RightsCache &rights)
    {
        // The store gets the rights under test, and the entry start is read from that same store
        // just before the save, which takes it alongside the values.
        LedgerOpeningStore store(conn(), ledger, rights);
        masterdata::LedgerOpeningValues v;
        v.qcsl = 2;
        v.qccbjj = 3;
        v.qcdxjj = 4;
        const QString dwbm = QStringLiteral("CT00001");
        const QString spbm = QStringLiteral("SP00001");
        return store.save(dwbm, spbm, store.entryStart(dwbm, spbm), v, QStringLiteral("0.##"));
    }

    masterdata::OpeningBatch firstBatch()
    {
        // This read uses administrator rights, so finding the batch never depends on the rights
        // being tested.
        return OpeningStockStore(conn(), testsupport::administratorRights())
            .batches(QStringLiteral("CK001"), QStringLiteral("SP00002"))
            .value(0);
    }
};

// Every write of the opening windows needs that window's right, whoever opened the window:
// without it the refusal is shown and nothing changes; another opening right does not do.
TEST_F(OpeningRights, EveryOpeningWriteNeedsItsWindowsRight)
{
    const QString ck = QStringLiteral("CK001");
    const QString average = QStringLiteral("SP00001");
    const QString batched = QStringLiteral("SP00002");
    masterdata::OpeningBatch removed;

    struct Work
    {
        const char *name;
        QString right;
        std::function<bool(const RightsCache &)> run;
    };
    // Each work returns true only when its save reports success. The remove and restore works
    // share removed through the reference capture, so their order in this list matters.
    const std::vector<Work> works{
        {"receivables", opening::PartnerBalancesRight,
         [&](const RightsCache &r) {
             return masterdata::OpeningBalancesStore(conn(), r).savePartners(
                        {{QStringLiteral("CT00001"), 0, 100}}, {})
                    == 1;
         }},
        {"cash", opening::CashBalancesRight,
         [&](const RightsCache &r) {
             return masterdata::OpeningBalancesStore(conn(), r).saveCash(
                        {{QStringLiteral("YH001"), 0, 50}})
                    == 1;
         }},
        {"consigned", opening::ConsignedRight,
         [&](const RightsCache &r) {
             return enterLedger(OpeningLedger::Consigned, r) == SaveOutcome::Saved;
         }},
        {"lent out", opening::LentOutRight,
         [&](const RightsCache &r) {
             return enterLedger(OpeningLedger::LentOut, r) == SaveOutcome::Saved;
         }},
        {"borrowed in", opening::BorrowedInRight,
         [&](const RightsCache &r) {
             return enterLedger(OpeningLedger::BorrowedIn, r) == SaveOutcome::Saved;
         }},
        {"average stock", opening::StockRight,
         [&](const RightsCache &r) {
             OpeningStockStore store(conn(), r);
             return store.saveAverage(ck, average, store.averageStart(ck, average), 5, 2).outcome
                    == SaveOutcome::Saved;
         }},
        {"add batch", opening::StockRight,
         [&](const RightsCache &r) {
             return OpeningStockStore(conn(), r)
                        .addBatch({ck, batched, 3, 4, QStringLiteral("B1"), QDate()})
                        .outcome
                    == SaveOutcome::Saved;
         }},
        {"remove batch", opening::StockRight,
         [&](const RightsCache &r) {
             // This runs on every call, refused ones included. A refused run removes nothing, so
             // the allowed run takes the same first batch and stores it for the restore work that
             // follows.
             removed = firstBatch();
             return OpeningStockStore(conn(), r).removeBatch(removed.id, QStringLiteral("0.##"))
                        .outcome
                    == SaveOutcome::Saved;
         }},
        {"restore batch", opening::StockRight,
         [&](const RightsCache &r) {
             return OpeningStockStore(conn(), r).restoreBatch(removed).outcome
                    == SaveOutcome::Saved;
         }},
    };
    for (const Work &w : works) {
        SCOPED_TRACE(w.name);
        const QStringList before = openingTables();
        // The other right is a different opening right: stock works get the cash right and every
        // other work the stock right. This shows that one window's right does not open another.
        const QString other = w.right == opening::StockRight ? opening::CashBalancesRight
                                                             : opening::StockRight;
        // Both an empty cache and one holding only the other right must fail and show exactly the
        // refusal for this work's right. Prompts are cleared each time, so only that run's texts
        // count.
        for (const RightsCache &refused : {RightsCache(2, {}), RightsCache(2, {other})}) {
            prompts.clear();
            EXPECT_FALSE(w.run(refused));
            EXPECT_EQ(prompts.texts(), QStringList{core::rightRefusalText(w.right)});
        }
        // The snapshot must still match after both refused runs.
        EXPECT_EQ(openingTables(), before);

        prompts.clear();
        EXPECT_TRUE(w.run(RightsCache(2, {w.right})));
        EXPECT_TRUE(prompts.texts().isEmpty());
        // The allowed run must change the snapshot. This proves the snapshot sees this work's
        // write, so the unchanged check above is meaningful.
        EXPECT_NE(openingTables(), before);
    }
}

} // namespace
