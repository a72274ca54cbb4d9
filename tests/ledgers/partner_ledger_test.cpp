#include "ledger_fixture.h"
#include "ledgers/partner_ledger.h"

#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace {

using namespace ledgertest;
using ledgers::BalanceSide;
using ledgers::PartnerLedger;
using ledgers::ReconciledFilter;
using ledgers::StatementKind;

const ledgers::Period March({2024, 3, 1}, {2024, 3, 31});

class PartnerLedgers : public LedgerTest
{
protected:
    // A partner whose balances are its openings (so the balances agree with the documents).
    void addPartner(const QString &dwbm, double ys, double yf, int zz = 0)
    {
        conn().execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, qcys, qcyf, qmys, qmyf, "
                                      "dh, lxr, zz) VALUES (?, ?, ?, ?, ?, ?, '123', '李四', ?)"),
                       {dwbm, QStringLiteral("单位") + dwbm, ys, yf, ys, yf, zz});
    }

    // Before the period a sale of 400 left open; in March a sale of 1000 paid 300, a receipt
    // of 500 and a sale of 200 paid in full; after the end a sale of 100 left open.
    struct Set
    {
        qint64 sale, receipt, paid, later;
    };
    Set makeSet()
    {
        Set s;
        on({2024, 2, 20});
        save(4, {goods(AVG, 4, 100, 5)});
        on({2024, 3, 2});
        s.sale = save(4, {goods(AVG, 10, 100, 5)}, 300);
        on({2024, 3, 5});
        s.receipt = save(6, {}, 500);
        on({2024, 3, 6});
        s.paid = save(4, {goods(AVG, 2, 100, 5)}, 200);
        on({2024, 4, 5});
        s.later = save(4, {goods(AVG, 1, 100, 5)});
        return s;
    }

    // Every row's dzbz and kpje as "id:dzbz:kpje".
    QStringList reconciliation()
    {
        QStringList out;
        db::Rows q = conn().exec(QStringLiteral(
            "SELECT id, coalesce(dzbz, 0), coalesce(kpje, 0) FROM prindx ORDER BY id"));
        while (q.next()) {
            out << QStringLiteral("%1:%2:%3").arg(q.value(0).toString(), q.value(1).toString(),
                                                 QString::number(q.value(2).toDouble()));
        }
        return out;
    }
};

// The balances list nets each partner to one side, compared in cents; inactive partners
// are left out and a code from outside is bound.
TEST_F(PartnerLedgers, BalancesNetToOneSide)
{
    struct Case
    {
        const char *dwbm;
        double ys, yf, wantYs, wantYf;
    };
    const Case cases[] = {
        {"N1", 100, 30, 70, 0},
        {"N2", 30, 100, 0, 70},
        {"N3", 50, 50, 0, 0},
        {"N4", 0.1 + 0.2, 0.3, 0, 0},
    };
    for (const Case &c : cases)
        addPartner(QString::fromLatin1(c.dwbm), c.ys, c.yf);
    addPartner(QStringLiteral("N9"), 10, 0, 1);  // stopped: not listed
    const std::vector<ledgers::PartnerBalance> all = ledgers::readPartnerBalances(conn());
    QHash<QString, const ledgers::PartnerBalance *> byCode;
    for (const auto &b : all)
        byCode.insert(b.dwbm, &b);
    EXPECT_FALSE(byCode.contains(QStringLiteral("N9")));
    EXPECT_TRUE(byCode.contains(CT1));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dwbm);
        const auto *b = byCode.value(QString::fromLatin1(c.dwbm));
        ASSERT_TRUE(b);
        EXPECT_DOUBLE_EQ(b->qmys, c.wantYs);
        EXPECT_DOUBLE_EQ(b->qmyf, c.wantYf);
        EXPECT_EQ(b->lxr, QStringLiteral("李四"));
    }
    const auto one = ledgers::readPartnerBalances(conn(), QStringLiteral("N2"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].qmyf, 70);
    EXPECT_TRUE(ledgers::readPartnerBalances(conn(), QStringLiteral("N2' OR '1'='1")).empty());
}

// Both sides and both kinds over one set: what is listed, the increase and decrease, the
// running balance from the opening worked back from today, a document after the end only
// in the opening, and a sale paid in full left out of the running ledger only.
TEST_F(PartnerLedgers, RowsBySideAndKind)
{
    const Set s = makeSet();
    struct Expect
    {
        qint64 id;
        double zjje, jsje, ye;
    };
    struct Case
    {
        BalanceSide side;
        StatementKind kind;
        double opening;
        std::vector<Expect> rows;
        const char *openingText;
    };
    const Case cases[] = {
        {BalanceSide::Receivable, StatementKind::Detail, 400,
         {{s.sale, 1000, 300, 1100}, {s.receipt, 0, 500, 600}}, "期初应收余额：400"},
        {BalanceSide::Receivable, StatementKind::Reconciliation, 400,
         {{s.sale, 1000, 300, 1100}, {s.receipt, 0, 500, 600}, {s.paid, 200, 200, 600}},
         "期初应收余额：400"},
        {BalanceSide::Payable, StatementKind::Detail, -400,
         {{s.sale, 300, 1000, -1100}, {s.receipt, 500, 0, -600}}, "期初应付余额：-400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.side) * 10 + int(c.kind));
        PartnerLedger l;
        l.load(conn(), CT1, c.side, c.kind, March);
        EXPECT_TRUE(l.partnerFound());
        EXPECT_EQ(l.partnerName(), QStringLiteral("甲公司"));
        EXPECT_DOUBLE_EQ(l.opening(), c.opening);
        EXPECT_EQ(l.openingText(), QString::fromUtf8(c.openingText));
        ASSERT_EQ(l.rows().size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(l.rows()[i].id, c.rows[i].id);
            EXPECT_DOUBLE_EQ(l.rows()[i].zjje, c.rows[i].zjje);
            EXPECT_DOUBLE_EQ(l.rows()[i].jsje, c.rows[i].jsje);
            EXPECT_DOUBLE_EQ(l.rows()[i].ysyfye, c.rows[i].ye);
        }
        // The last balance is the balance at the end: today's less the later sale.
        const double sign = c.side == BalanceSide::Receivable ? 1 : -1;
        EXPECT_DOUBLE_EQ(l.closing(), l.current() - sign * 100);
    }

    PartnerLedger none;
    none.load(conn(), QStringLiteral("CT001' OR '1'='1"), BalanceSide::Receivable,
              StatementKind::Detail, March);
    EXPECT_FALSE(none.partnerFound());
    EXPECT_TRUE(none.rows().empty());
    EXPECT_EQ(none.openingText(), QStringLiteral("期初应收余额：0"));
}

// A read failing on a later row (a damaged page, a dropped connection) fails the ledger,
// whichever kind, and the balances list: the rows before it are never shown as the whole.
// A statement read again that fails keeps its rows and the edits on them, to be saved.
TEST_F(PartnerLedgers, AReadFailingMidwayFailsTheLedger)
{
    const Set s = makeSet();
    PartnerLedger statement;
    statement.load(conn(), CT1, BalanceSide::Receivable, StatementKind::Reconciliation, March);
    ASSERT_TRUE(statement.setReconciled(s.sale, true));
    const size_t shown = statement.rows().size();
    {
        const testsupport::FailingRows broken(conn(), QStringLiteral("prindx"),
                                              QStringLiteral("zy"),
                                              QStringLiteral("id = %1").arg(s.receipt));
        for (const StatementKind kind : {StatementKind::Detail, StatementKind::Reconciliation}) {
            PartnerLedger l;
            EXPECT_THROW(l.load(conn(), CT1, BalanceSide::Receivable, kind, March), db::DbError);
        }
        EXPECT_THROW(statement.load(conn(), CT1, BalanceSide::Receivable,
                                    StatementKind::Reconciliation, March),
                     db::DbError);
        EXPECT_EQ(statement.rows().size(), shown);
        EXPECT_EQ(statement.changedCount(), 1);
    }
    EXPECT_EQ(statement.save(conn()), PartnerLedger::SaveResult::Saved);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT dzbz FROM prindx WHERE id = ?"), {s.sale})
                  .toInt(),
              1);
    const testsupport::FailingRows broken(conn(), QStringLiteral("wldwbm"), QStringLiteral("qmys"),
                                          QStringLiteral("dwbm = '%1'").arg(CT2));
    EXPECT_THROW(ledgers::readPartnerBalances(conn(), {}), db::DbError);
}

// 不显示红冲 keeps the opening; the reconciliation filter keeps the closing and shows what
// precedes the rows it keeps; each is ignored on the other kind.
TEST_F(PartnerLedgers, FiltersKeepTheirEnd)
{
    const Set s = makeSet();
    on({2024, 3, 7});
    reverse(s.sale);

    PartnerLedger mx;
    mx.load(conn(), CT1, BalanceSide::Receivable, StatementKind::Detail, March);
    ASSERT_EQ(mx.rows().size(), 3u);
    EXPECT_DOUBLE_EQ(mx.rows().back().ysyfye, -100);
    mx.hideReversed(true);
    EXPECT_DOUBLE_EQ(mx.shownOpening(), 400);
    EXPECT_DOUBLE_EQ(mx.rows()[1].ysyfye, -100);  // the receipt alone after the opening
    EXPECT_FALSE(mx.passes(0));
    EXPECT_TRUE(mx.passes(1));
    EXPECT_FALSE(mx.passes(2));
    mx.filterReconciled(ReconciledFilter::Reconciled);  // not a statement: nothing
    EXPECT_TRUE(mx.passes(1));

    PartnerLedger dz;
    dz.load(conn(), CT1, BalanceSide::Receivable, StatementKind::Reconciliation, March);
    ASSERT_EQ(dz.rows().size(), 4u);  // sale, receipt, paid sale, reversal
    const double closing = dz.closing();
    EXPECT_DOUBLE_EQ(closing, -100);
    ASSERT_TRUE(dz.setReconciled(s.receipt, true));
    dz.filterReconciled(ReconciledFilter::Reconciled);
    EXPECT_DOUBLE_EQ(dz.rows()[1].ysyfye, closing);
    EXPECT_DOUBLE_EQ(dz.shownOpening(), closing + 500);
    EXPECT_EQ(dz.openingText(), QStringLiteral("期初应收余额：400"));
    dz.filterReconciled(ReconciledFilter::NotReconciled);
    EXPECT_FALSE(dz.passes(1));
    EXPECT_DOUBLE_EQ(dz.rows()[3].ysyfye, closing);
    EXPECT_DOUBLE_EQ(dz.rows()[0].ysyfye, 600);
    EXPECT_DOUBLE_EQ(dz.shownOpening(), -100);
    dz.hideReversed(true);  // not a running ledger: nothing
    EXPECT_TRUE(dz.passes(0));
    dz.filterReconciled(ReconciledFilter::All);
    EXPECT_DOUBLE_EQ(dz.shownOpening(), 400);
    EXPECT_DOUBLE_EQ(dz.rows()[3].ysyfye, closing);
}

// The invoiced amount is kept in cents and is 0 on payments and receipts; what is not a
// number never reaches the statement.
TEST_F(PartnerLedgers, InvoicedAmounts)
{
    struct Case
    {
        int djlx;
        double typed, stored;
    };
    const Case cases[] = {{4, 12.3456, 12.35}, {4, 12.344, 12.34}, {5, -7.5, -7.5},
                          {3, 50, 0},          {6, 12.3456, 0},     {29, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        EXPECT_DOUBLE_EQ(PartnerLedger::invoicedAmount(c.djlx, c.typed), c.stored);
    }
    const Set s = makeSet();
    PartnerLedger dz;
    dz.load(conn(), CT1, BalanceSide::Receivable, StatementKind::Reconciliation, March);
    EXPECT_TRUE(dz.setInvoiced(s.sale, 12.3456));
    EXPECT_TRUE(dz.setInvoiced(s.receipt, 99));
    EXPECT_FALSE(dz.setInvoiced(s.paid, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(dz.setInvoiced(s.paid, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(dz.setInvoiced(s.paid, 1e17));
    EXPECT_FALSE(dz.setInvoiced(s.later, 5));  // after the end: not in the statement
    EXPECT_DOUBLE_EQ(dz.rows()[0].kpje, 12.35);
    EXPECT_DOUBLE_EQ(dz.rows()[0].wkpje(), 987.65);
    EXPECT_DOUBLE_EQ(dz.rows()[1].kpje, 0);
    EXPECT_DOUBLE_EQ(dz.rows()[1].wkpje(), 0);
    EXPECT_DOUBLE_EQ(dz.rows()[2].kpje, 0);
    EXPECT_EQ(dz.changedCount(), 1);
    ASSERT_EQ(dz.save(conn()), PartnerLedger::SaveResult::Saved);
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("SELECT kpje FROM prindx WHERE id = ?"),
                                   {s.sale}).toDouble(),
                     12.35);
}

// 保存退出 writes nothing without a change, only the changed row after one tick, and
// nothing at all when another workstation changed a row meanwhile.
TEST_F(PartnerLedgers, ReconciliationSave)
{
    const Set s = makeSet();
    const QStringList before = reconciliation();

    PartnerLedger dz;
    dz.load(conn(), CT1, BalanceSide::Receivable, StatementKind::Reconciliation, March);
    EXPECT_EQ(dz.save(conn()), PartnerLedger::SaveResult::Nothing);
    EXPECT_EQ(reconciliation(), before);
    // A tick undone is no change.
    dz.setReconciled(s.sale, true);
    dz.setReconciled(s.sale, false);
    EXPECT_EQ(dz.save(conn()), PartnerLedger::SaveResult::Nothing);

    dz.setReconciled(s.receipt, true);
    ASSERT_EQ(dz.save(conn()), PartnerLedger::SaveResult::Saved);
    QStringList want = before;
    for (QString &row : want) {
        if (row.startsWith(QString::number(s.receipt) + QLatin1Char(':')))
            row = QStringLiteral("%1:1:0").arg(s.receipt);
    }
    EXPECT_EQ(reconciliation(), want);
    EXPECT_EQ(dz.changedCount(), 0);

    // A running ledger never writes.
    PartnerLedger mx;
    mx.load(conn(), CT1, BalanceSide::Receivable, StatementKind::Detail, March);
    mx.setReconciled(s.sale, true);
    EXPECT_EQ(mx.save(conn()), PartnerLedger::SaveResult::Nothing);

    // Another workstation invoices the sale while this statement is open.
    PartnerLedger late;
    late.load(conn(), CT1, BalanceSide::Receivable, StatementKind::Reconciliation, March);
    late.setReconciled(s.paid, true);
    late.setInvoiced(s.sale, 100);
    {
        const std::unique_ptr<db::Connection> other = accountSet().openAnother();
        EXPECT_EQ(other->execute(QStringLiteral("UPDATE prindx SET kpje = 40 WHERE id = ?"),
                                 {s.sale}),
                  1);
    }
    const QStringList meanwhile = reconciliation();
    EXPECT_EQ(late.save(conn()), PartnerLedger::SaveResult::ChangedMeanwhile);
    EXPECT_EQ(reconciliation(), meanwhile);
    // Read again, the statement saves.
    late.load(conn(), CT1, BalanceSide::Receivable, StatementKind::Reconciliation, March);
    EXPECT_DOUBLE_EQ(late.rows()[0].kpje, 40);
    late.setInvoiced(s.sale, 100);
    EXPECT_EQ(late.save(conn()), PartnerLedger::SaveResult::Saved);
}

} // namespace
