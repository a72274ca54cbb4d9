/*
 * Follows a consignment settlement into the customer receipt flow. The fixture builds single-line
 * SP01 documents in CK001 with amounts from recalcStockLine, and reads a document's remaining
 * balance (ye) from prindx. The test dispatches, settles part, lists open documents for type 3 and
 * type 6, collects the rest with a receipt, and reverses the receipt.
 */
#include "document_fixture.h"
#include "support/account_fixture.h"
#include "documents/line_arithmetic.h"
#include "documents/settlement_policies.h"
#include "stockdocs/stock_policies.h"

namespace {

using documents::Document;
using documents::DocumentLine;

// A consignment settlement (type 29) left partly unpaid is a debt of the customer: customer
// receipts list and settle it like a sale, supplier payments never see it.
class ConsignmentReceipt : public testsupport::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        stockdocs::registerStockPolicies();
    }
    Document consignment(int djlx, double sl, double dj, double cbjj, double sfje)
    {
        DocumentLine l;
        l.spbm = QStringLiteral("SP01");
        l.sl = sl;
        l.dj = dj;
        l.cbjj = cbjj;
        // This derives the line's amounts from sl, dj and cbjj before the document totals are
        // formed.
        documents::recalcStockLine(l);
        Document d = document(djlx, {l}, sfje);
        d.header.ckbm = QStringLiteral("CK001");
        return d;
    }
    double ye(qint64 id)
    {
        return scalarOf(QStringLiteral("SELECT ye FROM prindx WHERE id = ?"), {id});
    }
};

TEST_F(ConsignmentReceipt, ReceiptSettlesAConsignmentSettlement)
{
    // The dispatch of 10 comes first so the settlement of 4 has consigned goods to draw from.
    Document dispatched = consignment(28, 10, 6, 5, 0);
    checkAndSave(dispatched);
    Document settled = consignment(29, 4, 10, 0, 10);
    const qint64 settlement = checkAndSave(settled);
    // 4 at 10 is 40, and 10 was paid, which leaves 30 open.
    ASSERT_DOUBLE_EQ(ye(settlement), 30);

    EXPECT_TRUE(documents::openDocuments(conn(), 3, QStringLiteral("CT001")).isEmpty());
    const auto open = documents::openDocuments(conn(), 6, QStringLiteral("CT001"));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0).id, settlement);
    EXPECT_EQ(open.at(0).djlx, 29);
    EXPECT_DOUBLE_EQ(open.at(0).ye, 30);

    const QStringList before = balances(UndoneByReversal);
    Document receipt = service().newDocument(6);
    receipt.header.dwbm = QStringLiteral("CT001");
    receipt.header.xjyhbm = QStringLiteral("YH001");
    receipt.header.sfje = 30;
    // One settlement line pays the full 30 against the settlement, so its ye drops to 0 and it
    // leaves the open list.
    receipt.lines << documents::settlementLine(1, settlement, 30);
    const qint64 id = checkAndSave(receipt);
    EXPECT_DOUBLE_EQ(ye(settlement), 0);
    EXPECT_TRUE(documents::openDocuments(conn(), 6, QStringLiteral("CT001")).isEmpty());

    ASSERT_TRUE(service().reverse(id, testsupport::administratorRights()).saved());
    EXPECT_DOUBLE_EQ(ye(settlement), 30);
    // The snapshot is taken after the settlement, so the reversal must undo only the receipt's
    // postings.
    EXPECT_EQ(balances(UndoneByReversal), before);
}

} // namespace
