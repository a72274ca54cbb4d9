/*
 * Qt tests for four stock query windows run against a PostgreSQL test account: the consignment
 * ledger, the borrowed-goods balances with their drill-down ledger, the upper and lower stock
 * alarms, and the shelf-life list. init seeds warehouses, partners, goods and stock, then fixes
 * the business date and the window clock. Each test saves documents through save, passes
 * parameters through core::shared(), shows a window and compares its shown rows and print
 * hand-off. Windows opened by Enter or a button are caught by FakeWindow, whose callbacks record
 * what they were handed. cleanup fails the test if documents::checkInvariants reports anything.
 */
#include "core/balance_postings.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/code_chooser.h"
#include "ledgers/forms/partner_stock_windows.h"
#include "ledgers/forms/stock_alarm_windows.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"
#include "stock_window_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace ledgers::forms;
using ledgertest::FakeWindow;
using ledgertest::Printing;
using ledgertest::shownRows;
using ledgertest::stockLine;

namespace {

// The balance list with the period dialog answered.
struct LoanList : Printing<Tjjjccx>
{
    using Printing<Tjjjccx>::Printing;
    // Answers the period dialog with March 2024 and returns true, so Enter opens the ledger
    // without a dialog; the ledger title in loanBalancesAndLedger shows this period.
    bool askPeriod() override
    {
        core::SharedState &s = core::shared();
        s.Result1 = QStringLiteral("2024-03-01");
        s.Result2 = QStringLiteral("2024-03-31");
        return true;
    }
};

// Answers with a start that is not a date; the batch hand-off in shelfLife still begins with
// 2024-03-21, so this string is not passed on as typed.
struct ShelfLife : Printing<Tbqzcx>
{
    using Printing<Tbqzcx>::Printing;
    bool askPeriod() override
    {
        core::SharedState &s = core::shared();
        s.Result1 = QStringLiteral("not a date");
        s.Result2 = QStringLiteral("2024-03-31");
        return true;
    }
};

} // namespace

class PartnerStockWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Skips every test when no server is reachable; otherwise seeds fresh rows for each test, and
    // cleanup closes the account again.
    void init()
    {
        m_open = m_account.open();
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        // Stock policies are registered before the StockIn calls below post stock.
        stockdocs::registerStockPolicies();
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT001', '甲公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT002', '乙公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH001', '现金', 0, 0)"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, kcsx, kcxx) "
                                 "VALUES ('SP01', '铅笔', '加权平均法', 80, 0)"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, BZQ) "
                                 "VALUES ('SP02', '牛奶', '指定批次法', 30)"));
        // The three StockIn calls run in one transaction that is committed before the plain UPDATE
        // statements run.
        db::Transaction tx(c);
        // The alarm test expects SP01 to hold 100 against its limit of 80, and the batch hand-off
        // returns 4.25 and 6 for P'2, so the last argument is the quantity.
        core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 5, 100);
        // With SP02's shelf life of 30 days, P1 made on 2024-03-01 expires 2024-03-31 and P'2 made
        // on 2024-02-01 expires 2024-03-02; the apostrophe in P'2 reaches the hand-off unchanged.
        core::StockIn(c, QStringLiteral("SP02"), QStringLiteral("CK001"), QStringLiteral("P1"),
                      QDate(2024, 3, 1), 4, 10);
        core::StockIn(c, QStringLiteral("SP02"), QStringLiteral("CK002"), QStringLiteral("P'2"),
                      QDate(2024, 2, 1), 4.25, 6);
        tx.commit();
        // After the commit, the posted quantities, amounts and prices are copied into the
        // q-prefixed columns of the same tables.
        c.execute(QStringLiteral("UPDATE sptz SET qcsl = sl"));
        c.execute(QStringLiteral("UPDATE sppctz SET qcsl = SL"));
        c.execute(QStringLiteral("UPDATE spbm SET qckcsl = kcsl, qckcje = kcje, qccbjj = cbjj"));
        // The shelf-life list counts from this business date, while the window clock is fixed to a
        // later day.
        core::shared().BusinessDate = QDate(2024, 3, 15);
        QueryWindow::setClock([] { return QDate(2024, 4, 20); });
        // Typed shelf-life days are kept between showings, so they are cleared here to start each
        // test from the default.
        Tbqzcx::forgetKeptDays();
    }
    // The clock is restored first; the invariant messages are joined so that any violation appears
    // in full in the failure text.
    void cleanup()
    {
        QueryWindow::setClock(nullptr);
        if (m_open) {
            QCOMPARE(documents::checkInvariants(m_account.conn()).join(QLatin1Char('\n')),
                     QString());
        }
        m_account.close();
        m_open = false;
    }

    // The consignment ledger of one consignee and of all: labels, rows with the running
    // values, the opening line and the print hand-off.
    void consignmentLedger()
    {
        // Type 28 at qty 10, price 8, cost 5 gives 80 and 50; type 31 at -5 on qty 10 gives -50,
        // leaving a running 30 while the cost stays 50.
        save(28, {stockLine("SP01", 10, 8, 5)}, QDate(2024, 3, 2), QStringLiteral("CT001"));
        save(31, {stockLine("SP01", 10, -5)}, QDate(2024, 3, 3), QStringLiteral("CT001"));
        // CT002's February document falls before the period, so it only shows up in the
        // all-partner opening line: qty 2, amount 2 × 8 = 16.
        save(28, {stockLine("SP01", 2, 8, 5)}, QDate(2024, 2, 3), QStringLiteral("CT002"));

        Printing<Twtmxz> one(m_account.conn());
        // Parameters are period start, period end, goods and partner; an empty partner means all
        // partners.
        show(one, {"2024-03-01", "2024-03-31", "SP01", "CT001"});
        QCOMPARE(one.windowTitle(), QStringLiteral("委托代销商品明细账 期间2024-03-01至2024-03-31"));
        QCOMPARE(one.goodsLabel()->text(), QStringLiteral("铅笔"));
        QCOMPARE(one.partnerLabel()->text(), QStringLiteral("甲公司"));
        QCOMPARE(one.openingLabel()->text(), QStringLiteral("期初数量：0 结算金额：0"));
        QCOMPARE(shownRows(one, {"djlx", "zjsl", "jssl", "sl", "dxje", "jcdxje", "cbje", "jccbje"}),
                 (QStringList{"委托发货单 10  10 80 80 50 50",
                              "委托调价单   10 -50 30  50"}));
        QVERIFY(one.button(QStringLiteral("配置")));
        one.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(one.printed, (QStringList{"wtmxz", "小标题1=甲公司", "小标题2=铅笔",
                                           "期间=期间2024-03-01至2024-03-31"}));
        uitest::saveShot(&one, QStringLiteral("Twtmxz"));

        Twtmxz all(m_account.conn());
        show(all, {"2024-03-01", "2024-03-31", "SP01", ""});
        QCOMPARE(all.partnerLabel()->text(), QStringLiteral("全部单位"));
        QCOMPARE(all.openingLabel()->text(), QStringLiteral("期初数量：2 结算金额：16"));
        // All partners end at 2 opening + 10 sent = 12.
        QCOMPARE(shownRows(all, {"sl"}).last(), QStringLiteral("12"));
    }

    // The loan balances: the box ticked at show hides the quantities of 0; a partner and a
    // goods item leave at most one row; Enter asks for the period and opens the ledger with
    // the row's values, whose running quantity ends at the quantity held.
    void loanBalancesAndLedger()
    {
        // CT001 borrows 6 SP01 and returns 2 in March, then borrows 1 in April: the list shows 5,
        // the March ledger ends at 4.
        save(17, {stockLine("SP01", 6, 5)}, QDate(2024, 3, 2), QStringLiteral("CT001"));
        save(17, {stockLine("SP02", 2, 4, 0, QStringLiteral("P1"), QDate(2024, 3, 1))},
             QDate(2024, 3, 2), QStringLiteral("CT001"));
        save(18, {stockLine("SP01", 2, 5)}, QDate(2024, 3, 4), QStringLiteral("CT001"));
        // CT002 borrows 3 and returns 3, so its row is 0 and is hidden while the box is ticked.
        save(17, {stockLine("SP01", 3, 5)}, QDate(2024, 3, 4), QStringLiteral("CT002"));
        save(18, {stockLine("SP01", 3, 5)}, QDate(2024, 3, 5), QStringLiteral("CT002"));
        save(17, {stockLine("SP01", 1, 5)}, QDate(2024, 4, 2), QStringLiteral("CT001"));

        core::SharedState &s = core::shared();
        // Param1 jj selects the borrowed-in list, which the print hand-off reports as 借进借出=借进.
        s.Param1 = QStringLiteral("jj");
        LoanList list(m_account.conn());
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QCOMPARE(list.windowTitle(), QStringLiteral("借进商品查询"));
        QVERIFY(list.nonZeroBox()->isChecked());
        QCOMPARE(shownRows(list, {"dwbm", "spbm", "sl"}),
                 (QStringList{"CT001 SP01 5", "CT001 SP02 2"}));
        list.nonZeroBox()->click();
        QCOMPARE(shownRows(list, {"dwbm", "spbm", "sl"}).size(), 3);
        list.nonZeroBox()->click();
        // The goods filter leaves one row and the partner filter then narrows it; CT002 has none
        // because its only row is 0 and hidden.
        list.goodsChooser()->setChoice(QStringLiteral("SP01"), QStringLiteral("铅笔"));
        QCOMPARE(shownRows(list, {"dwbm", "spbm"}), QStringList{"CT001 SP01"});
        list.partnerChooser()->setChoice(QStringLiteral("CT002"), QStringLiteral("乙公司"));
        QCOMPARE(list.grid()->shownRowCount(), 0);
        // Back to CT001 so the current row is CT001 SP01 when Enter is pressed.
        list.partnerChooser()->setChoice(QStringLiteral("CT001"), QStringLiteral("甲公司"));
        list.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(list.printed, (QStringList{"jjjccx", "借进借出=借进"}));

        QStringList seen;
        FakeWindow ledger(QStringLiteral("Tjjjcmxz"));
        // Runs when the list opens Tjjjcmxz, building the real ledger from the shared state the
        // list left behind.
        ledger.onOpen([&] {
            Printing<Tjjjcmxz> w(m_account.conn());
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            w.button(QStringLiteral("打印预览"))->click();
            seen << w.windowTitle() << w.partnerLabel()->text() << w.goodsLabel()->text()
                 << w.openingLabel()->text()
                 << shownRows(w, {"djlx", "rksl", "cksl", "kcsl"}) << w.printed;
            uitest::saveShot(&w, QStringLiteral("Tjjjcmxz"));
        });
        // Enter calls askPeriod, then opens the ledger with the current row's partner and goods.
        QTest::keyClick(list.grid()->view(), Qt::Key_Return);
        QCOMPARE(seen, (QStringList{"借进商品查询 期间2024-03-01至2024-03-31", "单位：甲公司",
                                    "商品：铅笔", "期初数量：0", "借进 6  6",
                                    "借进还出  2 4", "jjjcmxz", "小标题1=单位：甲公司",
                                    "小标题2=商品：铅笔", "借进借出=借进",
                                    "期间=期间2024-03-01至2024-03-31"}));
    }

    // The stock alarms by mode: caption, limit title, rows, print; Enter shows the goods.
    void stockAlarms()
    {
        // Both modes share one window class; Param1 decides the caption, the limit column and the
        // print label.
        for (const char *mode : {"sxbj", "xxbj"}) {
            core::shared().Param1 = QString::fromLatin1(mode);
            Printing<Tkcbj> w(m_account.conn());
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            const bool upper = QLatin1String(mode) == QLatin1String("sxbj");
            QCOMPARE(w.windowTitle(), upper ? QStringLiteral("库存上限报警")
                                            : QStringLiteral("库存下限报警"));
            const ui::GridModel *m = w.grid()->gridModel();
            QCOMPARE(m->caption(m->columnOf(QStringLiteral("bjz"))),
                     upper ? QStringLiteral("库存上限") : QStringLiteral("库存下限"));
            // Upper mode: 100 - 80 = 20; lower mode shows nothing because SP01 is above its lower
            // limit of 0.
            QCOMPARE(shownRows(w, {"spbm", "kcsl", "bjz", "cz"}),
                     upper ? QStringList{"SP01 100 80 20"} : QStringList{});
            w.button(QStringLiteral("打印预览"))->click();
            QCOMPARE(w.printed.at(2), upper ? QStringLiteral("上限下限=库存上限")
                                            : QStringLiteral("上限下限=库存下限"));
            if (upper) {
                // Enter opens the goods window once, in open mode 3, with the goods code in
                // Param1.
                FakeWindow goods(QStringLiteral("Tspbm1"));
                QTest::keyClick(w.grid()->view(), Qt::Key_Return);
                QCOMPARE(goods.seen().size(), 1);
                QCOMPARE(goods.seen().at(0).openMode, 3);
                QCOMPARE(goods.seen().at(0).param1, QStringLiteral("SP01"));
            }
        }
    }

    // The shelf-life list: the days typed and Enter reload it; the warehouse limits it; the
    // days stay for the next showing; 批次明细 hands the batch to the stock ledger.
    void shelfLife()
    {
        ShelfLife w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("保质期查询"));
        // Business date 2024-03-15 + 1: P'2 expired on 2024-03-02, P1 expires 2024-03-31.
        QCOMPARE(shownRows(w, {"ph", "scrq", "dqrq", "ckmc"}),
                 QStringList{"P'2 2024-02-01 2024-03-02 门店"});
        w.daysBox()->setFocus();
        w.daysBox()->selectAll();
        // 16 days moves the cutoff to 2024-03-31, which brings in P1 as well; Enter reloads the
        // list and moves focus to the grid.
        QTest::keyClicks(w.daysBox(), QStringLiteral("16"));
        QTest::keyClick(w.daysBox(), Qt::Key_Return);
        QCOMPARE(w.grid()->shownRowCount(), 2);
        QVERIFY(w.grid()->view()->hasFocus());
        uitest::saveShot(&w, QStringLiteral("Tbqzcx"));

        FakeWindow picker(QStringLiteral("Tckbmcx"));
        // The warehouse picker answers CK001, so only P1 in 总仓 is left; reset drops the filter
        // again.
        picker.answer({QStringLiteral("CK001"), QStringLiteral("总仓")});
        w.warehouseChooser()->pick();
        QCOMPARE(shownRows(w, {"ph"}), QStringList{"P1"});
        w.warehouseChooser()->reset();
        QCOMPARE(w.grid()->shownRowCount(), 2);

        QStringList handed;
        FakeWindow ledger(QStringLiteral("Tkcmxz"));
        // Records the shared parameters and results as they are when the stock ledger opens.
        ledger.onOpen([&] {
            const core::SharedState &s = core::shared();
            handed << s.Param1 << s.Param2 << s.Param3 << s.Param4 << s.Param5 << s.Param6
                   << QString::number(s.ResultFloat) << QString::number(s.ResultFloat2);
        });
        // After this key press the current row is the P'2 batch, as the recorded hand-off shows.
        QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        w.button(QStringLiteral("批次明细"))->click();
        // The hand-off holds the period, goods, warehouse, batch, production date and the 4.25 and
        // 6 given to StockIn.
        QCOMPARE(handed, (QStringList{"2024-03-21", "2024-03-31", "SP02", "CK002", "P'2",
                                      "2024-02-01", "4.25", "6"}));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.printed, QStringList{"bqzcx"});
        w.close();

        // A new window keeps the 16 days and loads the same two rows at once.
        ShelfLife again(m_account.conn());
        again.show();
        QVERIFY(QTest::qWaitForWindowActive(&again));
        QCOMPARE(again.daysBox()->value(), 16);
        QCOMPARE(again.grid()->shownRowCount(), 2);
    }

private:
    // Saves one document of type djlx for partner dwbm on day through the test account's
    // connection and returns what saveDocument returns.
    qint64 save(int djlx, const QVector<documents::DocumentLine> &lines, const QDate &day,
                const QString &dwbm)
    {
        return ledgertest::saveDocument(m_account.conn(), djlx, lines, day, dwbm);
    }

    // Missing list entries become empty strings through value(), so a short list clears the later
    // parameters.
    void show(QueryWindow &w, const QStringList &params)
    {
        core::SharedState &s = core::shared();
        s.Param1 = params.value(0);
        s.Param2 = params.value(1);
        s.Param3 = params.value(2);
        s.Param4 = params.value(3);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    uitest::AccountHolder m_account;
    // Set only when init opened the account, so cleanup checks invariants only after a run that
    // was not skipped.
    bool m_open = false;
};

JXC_QTEST(PartnerStockWindowsTest)

#include "partner_stock_windows_test.moc"
