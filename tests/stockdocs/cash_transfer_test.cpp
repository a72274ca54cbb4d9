/*
 * Tests a transfer between two cash or bank accounts. The fixture adds a second account with a
 * zero balance and builds type 23 documents: the paying account goes in the header, the receiving
 * account in the SecondWarehouse extra, and the amount in je. It reads closing balances from
 * xjyhbm. One test saves a 500 transfer, checks both balances and what was stored, then reverses
 * it. The other runs bad headers through check only and confirms that no balance moved.
 */
#include "document_fixture.h"
#include "support/account_fixture.h"
#include "stockdocs/money_policies.h"
#include "stockdocs/stock_policies.h"

namespace {

using documents::Document;
using documents::Field;
using documents::SaveResult;
using stockdocs::SecondWarehouse;

const QString YH1 = QStringLiteral("YH001");  // holds 1000
// SetUp inserts this account with opening and closing balance 0, so after moving 500 from YH001
// (1000) both accounts hold 500.
const QString YH2 = QStringLiteral("YH002");

class CashTransfer : public testsupport::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        stockdocs::registerStockPolicies();
        conn().execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                      "VALUES ('YH002', '银行', 0, 0)"));
    }
    Document transfer(const QString &from, const QString &to, double je)
    {
        Document d = service().newDocument(23);
        d.header.xjyhbm = from;
        // The receiving account travels as a header extra, which is why an empty one is reported
        // on Field::SecondWarehouse.
        d.header.extra.insert(SecondWarehouse, to);
        d.header.je = je;
        return d;
    }
    double balance(const QString &bm)
    {
        return scalarOf(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm = ?"), {bm});
    }
};

// The amount leaves the paying account for the receiving one; the reversal gives both
// their balances back.
TEST_F(CashTransfer, MovesTheAmountAndReversalRestores)
{
    // The snapshot is taken before the save, so the comparison after the reversal covers every
    // tracked balance at once.
    const QStringList before = balances(UndoneByReversal);
    Document d = transfer(YH1, YH2, 500);
    const qint64 id = checkAndSave(d);
    EXPECT_DOUBLE_EQ(balance(YH1), 500);
    EXPECT_DOUBLE_EQ(balance(YH2), 500);
    const std::optional<Document> saved = service().load(id);
    ASSERT_TRUE(saved);
    EXPECT_DOUBLE_EQ(saved->header.je, 500);
    EXPECT_EQ(saved->header.textExtra(SecondWarehouse), YH2);
    // The amount lives only in the header; a transfer stores no lines.
    EXPECT_TRUE(saved->lines.isEmpty());

    const SaveResult r = service().reverse(id, testsupport::administratorRights());
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(balances(UndoneByReversal), before);
    const std::optional<Document> reversal = service().load(r.id);
    ASSERT_TRUE(reversal);
    // The reversal negates the amount but keeps the same receiving account.
    EXPECT_DOUBLE_EQ(reversal->header.je, -500);
    EXPECT_EQ(reversal->header.textExtra(SecondWarehouse), YH2);
}

TEST_F(CashTransfer, RefusedHeaders)
{
    struct Case
    {
        QString from, to;
        double je;
        QString message;
        Field field;
    };
    const Case cases[] = {
        {{}, YH2, 10, stockdocs::NoPayingAccountMessage, Field::Account},
        {YH1, {}, 10, stockdocs::NoReceivingAccountMessage, Field::SecondWarehouse},
        {YH1, YH1, 10, stockdocs::SameAccountMessage, Field::Account},
        {YH1, QStringLiteral("yh001"), 10, stockdocs::SameAccountMessage, Field::Account},
        {YH1, YH2, 0, stockdocs::TransferAmountMessage, Field::Amount},
        {YH1, YH2, -5, stockdocs::TransferAmountMessage, Field::Amount},
    };
    const QStringList before = balances();
    for (const Case &c : cases) {
        // The amount is added to the trace because two cases share the amount message (0 and -5).
        SCOPED_TRACE(c.message.toStdString() + " " + std::to_string(c.je));
        Document d = transfer(c.from, c.to, c.je);
        const auto f = service().check(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->message, c.message);
        EXPECT_EQ(f->field, c.field);
    }
    // check alone must write nothing, for any of the refused headers.
    EXPECT_EQ(balances(), before);
}

} // namespace
