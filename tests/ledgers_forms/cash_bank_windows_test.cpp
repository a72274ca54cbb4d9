/*
 * Tests the cash and bank account windows against a PostgreSQL test account. Each test seeds one
 * warehouse, one partner, two accounts (YH001 opening 1000, YH002 opening 0) and opening stock of
 * SP01, then saves sales, purchases and account transfers through DocumentService. It then checks
 * the account list Tyh and the per-account ledger Tyhmxz. The ledger takes its period and account
 * from SharedState Param1 to Param3, which showLedger sets before showing it. The clock is fixed
 * at 2024-04-20, so April documents fall after the March period. cleanup restores the clock and
 * requires the invariant checker to report nothing before closing the account.
 */
#include "core/document_types.h"
#include "support/account_fixture.h"
#include "core/balance_postings.h"
#include "db/connection.h"
#include "core/shared_state.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/cash_bank_windows.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "ui/date_box.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace ledgers::forms;
using ledgertest::FakeWindow;

namespace {

const QString A = QStringLiteral("YH001");  // 现金, opening 1000
const QString B = QStringLiteral("YH002");  // 银行, opening 0

// The rows of a ledger as "date type 增加/减少 余额", in the order shown.
QStringList ledgerRows(const QueryWindow &w)
{
    QStringList out;
    const ui::DataGrid *g = w.grid();
    const ui::GridModel *m = g->gridModel();
    // Walks the rows in their shown order and maps each through sourceRow, so sorting and the
    // 不显示红冲 filter are reflected. An empty cell leaves two spaces, as in "2024-03-05 进货单  250
    // 1210", where 增加 is blank.
    for (int r = 0; r < g->shownRowCount(); ++r) {
        const int row = g->sourceRow(r);
        const auto text = [&](const char *f) {
            return m->displayText(row, m->columnOf(QLatin1String(f)));
        };
        out << QStringList{text("rq"), text("djlx"), text("zjje"), text("jsje"), text("ye")}.join(
            QLatin1Char(' '));
    }
    return out;
}

} // namespace

class CashBankWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_open = m_account.open();
        // Without a server the test is skipped, and m_open stays false so cleanup skips the
        // invariant check.
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        // Stock policies are registered before any document is saved.
        stockdocs::registerStockPolicies();
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT001', '甲公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH001', '现金', 1000, 1000)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH002', '银行', 0, 0)"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP01', '铅笔', '加权平均法')"));
        // The opening stock of SP01 in CK001 is posted inside a transaction and committed, so the
        // sales in the tests have goods to draw on.
        db::Transaction tx(c);
        core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 5, 1000);
        tx.commit();
        core::SharedState &s = core::shared();
        s.PeriodHandOff = false;
        s.BusinessDate = QDate(2024, 3, 31);
        // Kept period dates are cleared so a period typed in one test is not offered in the next.
        ui::Txzrq::forgetKeptDates();
        QueryWindow::setClock([] { return QDate(2024, 4, 20); });
    }
    void cleanup()
    {
        QueryWindow::setClock(nullptr);
        if (m_open) {
            // Every test must leave the stock and balance postings consistent; any mismatch lines
            // are joined, and the result must be empty.
            QCOMPARE(documents::checkInvariants(m_account.conn()).join(QLatin1Char('\n')),
                     QString());
        }
        m_account.close();
        m_open = false;
    }

    // The Part's cases on one set: a sale of 1000 with 400 received (增加 400), a purchase
    // paid 250 (减少 250), a sale received into the other account (not listed), a transfer
    // of 500 to the other account (减少 500 here, 增加 500 there), a document after the end
    // (only in the opening), so that the last 余额 is the balance at the end.
    void ledgerOfOneAccount()
    {
        // Worked balance for A: opening 1000 plus the 2-20 sale of 60 gives 期初余额 1060; then +400
        // gives 1460, -250 gives 1210, and the transfer's -500 gives 710.
        save(4, 10, 100, 400, A, QDate(2024, 3, 2));
        save(1, 50, 5, 250, A, QDate(2024, 3, 5));
        // This sale is paid into B, so it appears only in B's ledger.
        save(4, 3, 100, 300, B, QDate(2024, 3, 6));
        transfer(A, B, 500, QDate(2024, 3, 9));
        // Dated after the March period, this sale is excluded from both the rows and the opening.
        save(4, 1, 100, 100, A, QDate(2024, 4, 2));
        // Before the start: part of the opening, not listed.
        save(4, 1, 60, 60, A, QDate(2024, 2, 20));

        Tyhmxz a(m_account.conn());
        showLedger(a, A);
        QCOMPARE(a.windowTitle(), QStringLiteral("现金银行明细 期间2024-03-01至2024-03-31"));
        QCOMPARE(a.nameLabel()->text(), QStringLiteral("现金"));
        QCOMPARE(a.openingLabel()->text(), QStringLiteral("期初余额：1060"));
        QCOMPARE(ledgerRows(a), (QStringList{"2024-03-02 销售单 400  1460",
                                             "2024-03-05 进货单  250 1210",
                                             "2024-03-09 银行存取款单  500 710"}));
        QCOMPARE(a.grid()->footerText("rq"), QStringLiteral("合计"));
        // djbh counts the three listed rows; 减少 sums to 250 + 500 = 750.
        QCOMPARE(a.grid()->footerText("djbh"), QStringLiteral("3"));
        QCOMPARE(a.grid()->footerText("zjje"), QStringLiteral("400"));
        QCOMPARE(a.grid()->footerText("jsje"), QStringLiteral("750"));
        // The balance today less the document after the end.
        QCOMPARE(balance(A) - 100, 710.0);

        Tyhmxz b(m_account.conn());
        showLedger(b, B);
        QCOMPARE(b.openingLabel()->text(), QStringLiteral("期初余额：0"));
        // B opens at 0, gains the 300 sale, then the 500 transfer.
        QCOMPARE(ledgerRows(b), (QStringList{"2024-03-06 销售单 300  300",
                                             "2024-03-09 银行存取款单 500  800"}));
    }

    // A reversed purchase and its reversal are red; 不显示红冲 hides both and the last
    // 余额 stays; 查看单据 opens the document read-only.
    void reversalsAndDrillDown()
    {
        save(4, 10, 100, 400, A, QDate(2024, 3, 2));
        const qint64 purchase = save(1, 50, 5, 250, A, QDate(2024, 3, 5));
        documents::DocumentService service(m_account.conn(), settingsOn(QDate(2024, 3, 7)));
        // The reversal is dated 3-7, so it appears as a third row that restores the balance: 1000
        // + 400 - 250 + 250 = 1400.
        QVERIFY(service.reverse(purchase, testsupport::administratorRights()).saved());

        Tyhmxz a(m_account.conn());
        showLedger(a, A);
        QCOMPARE(ledgerRows(a), (QStringList{"2024-03-02 销售单 400  1400",
                                             "2024-03-05 进货单  250 1150",
                                             "2024-03-07 进货单  -250 1400"}));
        // Both the reversed purchase and its reversal rows are red, while the sale row is not.
        QVERIFY(a.grid()->gridModel()->isRedRow(1));
        QVERIFY(a.grid()->gridModel()->isRedRow(2));
        QVERIFY(!a.grid()->gridModel()->isRedRow(0));
        // The first click hides both red rows; the second restores all three.
        a.hideReversedBox()->click();
        QCOMPARE(ledgerRows(a), QStringList{"2024-03-02 销售单 400  1400"});
        a.hideReversedBox()->click();
        QCOMPARE(ledgerRows(a).size(), 3);

        // The FakeWindow records requests to open Tjhd. Down moves from the sale row to the
        // purchase, and Return opens it with mode 3 and the purchase id.
        FakeWindow purchaseWindow(QStringLiteral("Tjhd"));
        QTest::keyClick(a.grid()->view(), Qt::Key_Down);
        QTest::keyClick(a.grid()->view(), Qt::Key_Return);
        QCOMPARE(purchaseWindow.seen().size(), 1);
        QCOMPARE(purchaseWindow.seen().at(0).openMode, 3);
        QCOMPARE(purchaseWindow.seen().at(0).openId, purchase);
    }

    // Tyh lists the accounts with their balances; Enter on a row asks for the period and
    // hands it with the account to the ledger; the ledger shown twice keeps one period in
    // its caption. A hostile code shows an empty ledger.
    void accountsOpenTheLedger()
    {
        save(4, 10, 100, 400, A, QDate(2024, 3, 2));
        transfer(A, B, 500, QDate(2024, 3, 9));
        Tyh list(m_account.conn());
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QCOMPARE(list.windowTitle(), QStringLiteral("现金银行"));
        QCOMPARE(list.grid()->shownRowCount(), 2);
        QCOMPARE(list.grid()->footerText("bm"), QStringLiteral("合计"));
        QCOMPARE(list.grid()->footerText("mc"), QStringLiteral("2"));
        // Total of qmye: A is 1000 + 400 - 500 = 900 and B is 500, so the total is 1400; the mc
        // footer counts the two accounts.
        QCOMPARE(list.grid()->footerText("qmye"), QStringLiteral("1400"));
        QVERIFY(list.button(QStringLiteral("明细帐")));
        uitest::saveShot(&list, QStringLiteral("Tyh"));

        QStringList captions;
        FakeWindow ledger(QStringLiteral("Tyhmxz"));
        // Each open request builds a real ledger from the hand-off in SharedState. The caption
        // records its title, name and row count: two rows, the sale and the transfer.
        ledger.onOpen([this, &captions] {
            Tyhmxz w(m_account.conn());
            w.show();
            captions << w.windowTitle() + QLatin1Char('|') + w.nameLabel()->text() + QLatin1Char('|')
                            + QString::number(w.grid()->shownRowCount());
            QApplication::processEvents();
            uitest::saveShot(&w, QStringLiteral("Tyhmxz"));
        });
        // The period dialog is answered twice with March. Identical captions show that a second
        // showing does not append the period again.
        for (int i = 0; i < 2; ++i) {
            ledgertest::onNextModal<ui::Txzrq>([](ui::Txzrq *d) {
                d->startEdit()->setValue(QDate(2024, 3, 1));
                d->endEdit()->setValue(QDate(2024, 3, 31));
                QTest::keyClick(d->startEdit(), Qt::Key_Return);
            });
            QTest::keyClick(list.grid()->view(), Qt::Key_Return);
        }
        QCOMPARE(captions, (QStringList{"现金银行明细 期间2024-03-01至2024-03-31|现金|2",
                                        "现金银行明细 期间2024-03-01至2024-03-31|现金|2"}));
        QCOMPARE(ledger.seen().at(0).param3, A);
        QCOMPARE(ledger.seen().at(0).param1, QStringLiteral("2024-03-01"));

        // 取消 of the period shows nothing.
        ledgertest::onNextModal<ui::Txzrq>([](ui::Txzrq *d) { d->cancelButton()->click(); });
        list.button(QStringLiteral("明细帐"))->click();
        QCOMPARE(ledger.seen().size(), 2);

        Tyhmxz hostile(m_account.conn());
        // A code containing quotes is matched as one whole value, so no account matches: there are
        // no rows, the opening is 0 and the row count is 0.
        showLedger(hostile, QStringLiteral("YH001' OR '1'='1"));
        QCOMPARE(hostile.grid()->shownRowCount(), 0);
        QCOMPARE(hostile.openingLabel()->text(), QStringLiteral("期初余额：0"));
        QCOMPARE(hostile.grid()->footerText("djbh"), QStringLiteral("0"));
    }

    // The print hand-off of both windows.
    void printKeys()
    {
        // The Printed subclass overrides runPrint to copy the form key and the name=value pairs
        // left in SharedState, instead of printing.
        struct Printed : Tyhmxz
        {
            using Tyhmxz::Tyhmxz;
            QStringList vars;
            QString key;
            void runPrint() override
            {
                const core::SharedState &s = core::shared();
                key = s.PrintFormKey;
                for (int i = 0; i < s.PrintVarCount; ++i)
                    vars << s.PrintVarNames[size_t(i)] + QLatin1Char('=')
                                + s.PrintVarValues[size_t(i)];
            }
        };
        Printed w(m_account.conn());
        showLedger(w, A);
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.key, QStringLiteral("yhmxz"));
        QCOMPARE(w.vars, (QStringList{"期间=期间2024-03-01至2024-03-31", "小标题=现金"}));
    }

private:
    // The settings' business date becomes the saved document's date, which is how each document
    // gets its day.
    documents::DocumentSettings settingsOn(const QDate &day)
    {
        documents::DocumentSettings s;
        s.businessDate = day;
        s.operatorName = QStringLiteral("张三");
        return s;
    }

    // A sale or purchase of `sl` pencils at `dj` for CT001, `sfje` paid into or from
    // `account`, dated `day`.
    qint64 save(int djlx, double sl, double dj, double sfje, const QString &account,
                const QDate &day)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document doc = service.newDocument(djlx);
        doc.header.dwbm = QStringLiteral("CT001");
        doc.header.ckbm = QStringLiteral("CK001");
        doc.header.xjyhbm = account;
        doc.header.sfje = sfje;
        documents::DocumentLine line;
        line.spbm = QStringLiteral("SP01");
        line.sl = sl;
        line.dj = dj;
        // zk 1 applies no discount. recalcLine then derives the line amounts from sl and dj in the
        // "0.##" format.
        line.zk = 1;
        line.cbjj = 5;
        documents::recalcLine(line, QStringLiteral("0.##"));
        doc.lines << line;
        const auto failure = service.check(doc);
        // Check and save failures are only logged, so a broken fixture shows up in the later
        // comparisons.
        if (failure)
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(doc);
        if (!r.saved())
            qWarning() << r.message;
        return r.id;
    }

    void transfer(const QString &from, const QString &to, double je, const QDate &day)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        // Type 23 is the transfer between accounts. The receiving account travels in the
        // SecondWarehouse extra field, and the amount in je.
        documents::Document d = service.newDocument(23);
        d.header.xjyhbm = from;
        d.header.extra.insert(stockdocs::SecondWarehouse, to);
        d.header.je = je;
        QVERIFY(!service.check(d));
        QVERIFY(service.save(d).saved());
    }

    double balance(const QString &bm)
    {
        // qmye is the balance today, including documents after the period end.
        return m_account.conn()
            .scalar(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm = ?"), {bm})
            .toDouble();
    }

    // The ledger reads its period and account from SharedState, so these are set before show;
    // Param1 and Param2 are the March bounds.
    void showLedger(Tyhmxz &w, const QString &account)
    {
        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("2024-03-01");
        s.Param2 = QStringLiteral("2024-03-31");
        s.Param3 = account;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

JXC_QTEST(CashBankWindowsTest)

#include "cash_bank_windows_test.moc"
