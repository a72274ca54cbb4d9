#include "ledger_fixture.h"

#include "documents/document_query.h"
#include "documents/document_service.h"
#include "documents/received_documents.h"
#include "documents/settlement_policies.h"
#include "ledgers/account_ledger.h"
#include "ledgers/partner_analysis.h"
#include "ledgers/partner_ledger.h"
#include "ledgers/receivable_ageing.h"
#include "ledgers/stock_ledger.h"
#include "pos/exchange/document_origins.h"
#include "pos/exchange/transfer_documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using ledgers::Period;

// A till's sale stored here by an import is a copy of what the till posted there: it moved
// no balance here. The fixture's own sale of the same goods, account and partner did; a
// copy of it stored as till MD01's sale shows wherever a read takes it for posted.
class ImportedDocuments : public ledgertest::LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        m_local = save(4, {goods(ledgertest::AVG, 5, 3)}, 6);
        QVector<pos::TransferDocument> docs =
            pos::readTransferDocuments(conn(), QStringLiteral("id = ?"), {m_local});
        // Made in till MD01's set, not in this one.
        docs[0].senderSet = QStringLiteral("0123456789abcdef0123456789abcdef");
        documents::runReceiving(conn(), [&] {
            m_imported = pos::insertByOrigin(conn(), QStringLiteral("MD01"), docs).localIds.at(0);
            return true;
        });
    }

    Period month() const { return Period(Today.addDays(-30), Today); }

    // The ids the month's goods ledger of the sold goods lists in `warehouse` (empty: all),
    // and its opening quantity.
    std::pair<std::vector<qint64>, double> goodsLedger(const QString &warehouse = {})
    {
        ledgers::StockLedger stock;
        ledgers::StockLedgerScope scope;
        scope.goods = ledgertest::AVG;
        scope.warehouse = warehouse;
        stock.load(conn(), scope, month());
        std::vector<qint64> ids;
        for (const auto &r : stock.rows())
            ids.push_back(r.id);
        return {ids, stock.openingQuantity()};
    }

    qint64 m_local = 0;
    qint64 m_imported = 0;
};

// 红冲, 重新结算 and the partial edit refuse it, and nothing moves; the balance proofs (the
// fixture's invariant check after every test) find the set clean with it.
TEST_F(ImportedDocuments, NothingPostsAgainstIt)
{
    const QStringList before = balances();
    const documents::SaveResult reversed =
        service().reverse(m_imported, testsupport::administratorRights());
    EXPECT_FALSE(reversed.saved());
    EXPECT_EQ(reversed.message, documents::ImportedDocumentMessage);
    const documents::SaveResult resettled =
        service().resettle(m_imported, {}, testsupport::administratorRights());
    EXPECT_FALSE(resettled.saved());
    EXPECT_EQ(resettled.message, documents::ImportedDocumentMessage);
    documents::HeaderCorrection edit;
    edit.id = m_imported;
    edit.number = QStringLiteral("XS-改");
    edit.summary = QStringLiteral("改");
    const masterdata::CheckResult corrected =
        documents::correctHeader(conn(), testsupport::administratorRights(), edit);
    ASSERT_TRUE(corrected.has_value());
    EXPECT_EQ(corrected->message, documents::ImportedDocumentMessage);

    EXPECT_EQ(balances(), before);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT hcbz FROM prindx WHERE id = ?"), {m_imported}), 0);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 2);

    // The set's own sale still reverses.
    reverse(m_local);
}

// The ledgers worked back from today's balances leave it out: its rows would move the
// running balance away from what the balance holds.
TEST_F(ImportedDocuments, LedgersWorkedBackFromBalancesLeaveItOut)
{
    const auto [stockIds, stockOpening] = goodsLedger();
    EXPECT_EQ(stockIds, std::vector<qint64>{m_local});
    EXPECT_DOUBLE_EQ(stockOpening, 100);

    ledgers::AccountLedger cash;
    cash.load(conn(), ledgertest::YH1, month());
    std::vector<qint64> cashIds;
    for (const auto &r : cash.rows())
        cashIds.push_back(r.id);
    EXPECT_EQ(cashIds, std::vector<qint64>{m_local});
    EXPECT_DOUBLE_EQ(cash.opening(), 1000);
}

// The goods ledger leaves out only the documents an origin row marks: a till's bounding row
// (yid 0) at the set's own sale marks nothing, whichever warehouse the ledger is of.
TEST_F(ImportedDocuments, GoodsLedgerLeavesOutOnlyMarkedDocuments)
{
    conn().execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id) VALUES (?, 0, ?)"),
                   {QStringLiteral("MD09"), m_local});
    for (const QString &warehouse : {QString(), ledgertest::CK1, QStringLiteral("ck001")}) {
        SCOPED_TRACE(warehouse.toStdString());
        const auto [ids, opening] = goodsLedger(warehouse);
        EXPECT_EQ(ids, std::vector<qint64>{m_local});
        EXPECT_DOUBLE_EQ(opening, 100);
    }
}

// The partner analyses worked back from the partner's balance leave it out, as the partner
// ledger does: the ageing at the day before explains the balance then by the set's own
// credit sale alone, and the dealings analysis of a period ending then takes back only that
// sale. The period's sales and collections count both: that is what was sold.
TEST_F(ImportedDocuments, PartnerAgeingAndDealingsLeaveItOut)
{
    const double open = scalarOf(QStringLiteral("SELECT je - sfje FROM prindx WHERE id = ?"),
                                 {m_local});
    ASSERT_GT(open, 0);
    const QDate before = Today.addDays(-1);
    const auto ledgerClosing = [&](const QDate &end) {
        ledgers::PartnerLedger l;
        l.load(conn(), ledgertest::CT1, ledgers::BalanceSide::Receivable,
               ledgers::StatementKind::Detail, Period(end.addDays(-30), end));
        return l.closing();
    };

    const auto ageing = ledgers::readReceivableAgeing(conn(), before, {30, 30, 30, 30, 30, 30, 30},
                                                      {ledgertest::CT1});
    ASSERT_EQ(ageing.size(), 1u);
    EXPECT_DOUBLE_EQ(ageing[0].ys[0], open);
    EXPECT_DOUBLE_EQ(ageing[0].total(), ledgerClosing(before));

    const struct
    {
        Period period;
        double xsje, hkje;
    } cases[] = {
        {Period(before.addDays(-30), before), 0, 0},
        {month(), 2 * scalarOf(QStringLiteral("SELECT je FROM prindx WHERE id = ?"), {m_local}),
         2 * scalarOf(QStringLiteral("SELECT sfje FROM prindx WHERE id = ?"), {m_local})},
    };
    // First with every document dated in or after the periods, then with most of them
    // dated before: the read then finds the few from the period's start on by their dates.
    for (const bool olderDocuments : {false, true}) {
        if (olderDocuments) {
            on(Today.addDays(-90));
            for (int i = 0; i < 8; ++i)
                save(4, {goods(ledgertest::AVG, 1, 3)}, 1);
            on(Today);
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(c.period.end().toString(Qt::ISODate).toStdString()
                         + (olderDocuments ? " after older documents" : ""));
            const auto all = ledgers::readPartnerDealings(conn(), c.period);
            const auto d = std::find_if(all.begin(), all.end(), [](const auto &row) {
                return row.dwbm == ledgertest::CT1;
            });
            ASSERT_NE(d, all.end());
            EXPECT_DOUBLE_EQ(d->ysk - d->yfk, ledgerClosing(c.period.end()));
            EXPECT_DOUBLE_EQ(d->xsje, c.xsje);
            EXPECT_DOUBLE_EQ(d->hkje, c.hkje);
        }
    }
}

// A receipt settles only what raised the partner's balance here: the till's credit sale is
// not offered to settle, and a receipt that names it anyway is refused with nothing moved;
// the set's own sale settles as before.
TEST_F(ImportedDocuments, NoReceiptSettlesIt)
{
    ASSERT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT ye FROM prindx WHERE id = ?"), {m_imported}),
                     9);
    std::vector<qint64> offered;
    for (const documents::OpenDocument &d : documents::openDocuments(conn(), 6, ledgertest::CT1))
        offered.push_back(d.id);
    EXPECT_EQ(offered, std::vector<qint64>{m_local});
    std::vector<qint64> overdue;
    for (const ledgers::OverdueSale &o : ledgers::readOverdueSales(conn(), Today.addYears(1)))
        overdue.push_back(o.id);
    EXPECT_EQ(overdue, std::vector<qint64>{m_local});

    const QStringList before = balances();
    auto receipt = [&](qint64 settled) {
        documents::Document doc = service().newDocument(6);
        doc.header.dwbm = ledgertest::CT1;
        doc.header.xjyhbm = ledgertest::YH1;
        doc.header.sfje = 4;
        doc.lines << documents::settlementLine(1, settled, 4);
        return doc;
    };
    documents::Document refused = receipt(m_imported);
    const documents::SaveResult r = service().save(refused);
    EXPECT_FALSE(r.saved());
    const QString number =
        conn().scalar(QStringLiteral("SELECT djbh FROM prindx WHERE id = ?"), {m_imported}).toString();
    EXPECT_EQ(r.message, documents::ImportedSettlementMessage.arg(number));
    EXPECT_EQ(balances(), before);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT ye FROM prindx WHERE id = ?"), {m_imported}),
                     9);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE djlx = 6")), 0);

    documents::Document own = receipt(m_local);
    checkAndSave(own);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT ye FROM prindx WHERE id = ?"), {m_local}), 5);
}

} // namespace
