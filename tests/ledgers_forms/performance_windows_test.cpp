/*
 * Drives the ledger performance windows (partner, handler, daily and receivables statistics, with
 * their detail windows) against a real test database and checks the rows, footers, titles and
 * print hand-offs they show. init seeds a warehouse, two partners, two cash accounts, one goods
 * item, a handler and two operators, then fixes the business date and the query clock at
 * 2024-03-31, so every window opens on the period 2024-03-01 to 2024-03-31. Each test saves its
 * own documents through DocumentService via save or expense before opening a window. Detail
 * windows are reached through FakeWindow, whose onOpen callback builds the real detail in place
 * and records what it shows. cleanup checks the database invariants after each test.
 */
#include "core/balance_postings.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/performance_windows.h"
#include "ledgers/forms/period_dialogs.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "ui/date_box.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace ledgers::forms;
using ledgertest::FakeWindow;

namespace {

using ledgertest::shownRows;

// What a print hands over: the key and the variables.
QString printed()
{
    // Reads the print hand-off from the shared state, so it must be called right after a
    // printPreview; a later print would overwrite the key and variables.
    const core::SharedState &s = core::shared();
    // With PrintVarCount 0 the joined list is empty and the result is just the key and a trailing
    // '|', for example "dwhkmx|".
    QStringList vars;
    for (int i = 0; i < s.PrintVarCount; ++i)
        vars << s.PrintVarNames[size_t(i)] + QLatin1Char('=') + s.PrintVarValues[size_t(i)];
    // For key dwhktj1 with the variables 标题 and 期间 this yields "dwhktj1|标题=...|期间=...", the exact
    // form the tests compare against.
    return s.PrintFormKey + QLatin1Char('|') + vars.join(QLatin1Char('|'));
}

// A window whose print only hands over (no preview is shown).
template<typename Window>
class Quiet : public Window
{
public:
    using Window::Window;

protected:
    // Left empty so printPreview still fills the shared print state that printed() reads while the
    // test never blocks on a visible preview.
    void runPrint() override {}
};

} // namespace

// Every window test needs an open account; without a configured server each test is skipped in
// init and cleanup skips the invariant check.
class PerformanceWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // m_open records whether the account opened, so cleanup only checks invariants against a
        // database that really exists.
        m_open = m_account.open();
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        // The stock policies are registered before any document is saved, because the saves below
        // go through the stock handling.
        stockdocs::registerStockPolicies();
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT001', '甲公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT002', '乙公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH001', '现金', 1000, 1000)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH002', '银行', 1000, 1000)"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP01', '铅笔', '加权平均法')"));
        c.execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc, zz) VALUES ('E1', '王一', 0)"));
        c.execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (11, '张三', '')"));
        c.execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (12, '李四', '')"));
        // The opening stock for SP01 in CK001 is written inside a transaction and committed before
        // the tests save sales that take goods out.
        db::Transaction tx(c);
        core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 60, 1000);
        tx.commit();
        core::SharedState &s = core::shared();
        // The period and kept-choice state lives for the whole run, so it is cleared here;
        // otherwise a period chosen in one test would leave the next window on another period.
        s.PeriodHandOff = false;
        s.BusinessDate = QDate(2024, 3, 31);
        ui::Txzrq::forgetKeptDates();
        forgetKeptPeriodChoices();
        // The fixed clock makes the default period March 2024 whatever the real date is, which the
        // window titles below depend on.
        QueryWindow::setClock([] { return QDate(2024, 3, 31); });
    }
    void cleanup()
    {
        // The clock is reset before the invariant check so that no later test class inherits the
        // fixed date.
        QueryWindow::setClock(nullptr);
        if (m_open) {
            // checkInvariants returns one message per broken rule; joining them and comparing with
            // an empty string shows every message in the failure output.
            QCOMPARE(documents::checkInvariants(m_account.conn()).join(QLatin1Char('\n')),
                     QString());
        }
        m_account.close();
        m_open = false;
    }

    // Variant 1 shows every amount and hides 回款明细; variant 2 only 回款金额 with the
    // button; the partner without documents is hidden under 只显示不为0; Enter in variant 2
    // opens the detail, which lists a refund as negative and prints its period.
    void partnerStatistics()
    {
        // Only this first save carries handler E1; the other two have none.
        save(4, 10, 100, 300, QStringLiteral("YH001"), QDate(2024, 3, 2), QStringLiteral("E1"));
        save(5, 2, 100, 100, QStringLiteral("YH001"), QDate(2024, 3, 5), {});
        save(6, 0, 0, 500, QStringLiteral("YH002"), QDate(2024, 3, 6), {});

        // OpenMode is read when the window is built, so it has to be set before each construction
        // to pick variant 1 or 2.
        core::shared().OpenMode = 1;
        Quiet<Tdwhktj> w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("单位经营统计  期间：2024-03-01至2024-03-31"));
        const QStringList all{"bm", "zkje", "cbje", "ml", "sr", "fy", "lr", "hkje"};
        QVERIFY(w.nonZeroBox()->isChecked());
        // The expected figures fit 10×100 less 2×100 = 800 for zkje, the 8 net units at cost 60 =
        // 480 for cbje, 800 − 480 = 320 for ml and lr, and 300 − 100 + 500 = 700 for hkje.
        QCOMPARE(shownRows(w, all), QStringList{"CT001 800 480 320   320 700"});
        QVERIFY(!w.detailButton()->isVisible());
        QVERIFY(w.grid()->isColumnVisible(QStringLiteral("ml")));
        // Unchecking 只显示不为0 brings back CT002, which has no documents, giving two rows; the second
        // click restores the filter before the screenshot.
        w.nonZeroBox()->click();
        QCOMPARE(w.grid()->shownRowCount(), 2);
        w.nonZeroBox()->click();
        uitest::saveShot(&w, QStringLiteral("Tdwhktj-1"));
        w.printPreview();
        QCOMPARE(printed(), QStringLiteral("dwhktj1|标题=单位经营统计|期间=期间：2024-03-01至2024-03-31"));
        w.close();

        core::shared().OpenMode = 2;
        Quiet<Tdwhktj> v(m_account.conn());
        v.show();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        QCOMPARE(v.windowTitle(), QStringLiteral("单位回款统计  期间：2024-03-01至2024-03-31"));
        QVERIFY(v.detailButton()->isVisible());
        QVERIFY(!v.grid()->isColumnVisible(QStringLiteral("ml")));
        QVERIFY(v.grid()->isColumnVisible(QStringLiteral("hkje")));
        QCOMPARE(v.grid()->footerText("hkje"), QStringLiteral("700"));
        uitest::saveShot(&v, QStringLiteral("Tdwhktj-2"));

        QStringList detail;
        QString print;
        // The FakeWindow stands in for the Tdwhkmxz opener: it records each open request with its
        // parameters and runs the onOpen callback in its place.
        FakeWindow opener(QStringLiteral("Tdwhkmxz"));
        opener.onOpen([&] {
            // The detail is built inside the callback because it reads the opening parameters from
            // the shared state while they are still set.
            Quiet<Tdwhkmxz> d(m_account.conn());
            d.show();
            QApplication::processEvents();
            detail = shownRows(d, {"djlx", "je", "mc"});
            detail << d.personLabel()->text() << d.grid()->footerText("je");
            d.printPreview();
            print = printed();
        });
        // Enter on the grid's current row, CT001, opens the detail; param1 carries the period
        // start and param3 the partner code.
        QTest::keyClick(v.grid()->view(), Qt::Key_Return);
        QCOMPARE(opener.seen().size(), 1);
        QCOMPARE(opener.seen().at(0).param1, QStringLiteral("2024-03-01"));
        QCOMPARE(opener.seen().at(0).param3, QStringLiteral("CT001"));
        QCOMPARE(detail, (QStringList{"销售单 300 现金", "销售退货单 -100 现金", "收款单 500 银行",
                                      "单位名称：甲公司", "700"}));
        QCOMPARE(print, QStringLiteral("dwhkmx|小标题=单位名称：甲公司|期间=期间：2024-03-01至2024-03-31"));
        v.printPreview();
        QCOMPARE(printed(), QStringLiteral("dwhktj2|标题=单位回款统计|期间=期间：2024-03-01至2024-03-31"));
    }

    // 过滤 takes the zero filter's place (the box says so); 期间 then forgets it: the new
    // period shows what was sold in it under 只显示不为0.
    void filterThenPeriod()
    {
        // Two identical sales of 1000 for CT001, one in March and one in April, so each period
        // shows exactly one sale.
        save(4, 10, 100, 0, QStringLiteral("YH001"), QDate(2024, 3, 2), {});
        save(4, 10, 100, 0, QStringLiteral("YH001"), QDate(2024, 4, 5), {});
        core::shared().OpenMode = 1;
        Quiet<Tdwhktj> w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(shownRows(w, {"bm", "zkje"}), QStringList{"CT001 1000"});
        // The answer is queued before the click, because the 过滤 button opens the filter dialog
        // modally and the scripted answer fills it.
        ledgertest::answerCodeNameFilter(QStringLiteral("CT002"));
        w.button(QStringLiteral("过滤"))->click();
        QVERIFY(!w.nonZeroBox()->isChecked());
        // CT002 has no documents, so its zkje cell is empty; it is only listed because the filter
        // turned 只显示不为0 off.
        QCOMPARE(shownRows(w, {"bm", "zkje"}), QStringList{"CT002 "});
        // Queues the dates that the period dialog opened by 期间 will take.
        ledgertest::typePeriod<ui::Txzrq>(QStringLiteral("2024-04-01"),
                                          QStringLiteral("2024-04-30"));
        w.button(QStringLiteral("期间"))->click();
        QCOMPARE(w.windowTitle(), QStringLiteral("单位经营统计  期间：2024-04-01至2024-04-30"));
        QVERIFY(w.nonZeroBox()->isChecked());
        // The April sale of 1000 shows, and 只显示不为0 is checked again because choosing a period
        // drops the code filter.
        QCOMPARE(shownRows(w, {"bm", "zkje"}), QStringList{"CT001 1000"});
        w.nonZeroBox()->click();
        QCOMPARE(shownRows(w, {"bm"}), (QStringList{"CT001", "CT002"}));
    }

    // The handler statistics: an expense of the handler lowers his 利润; documents without a
    // handler on "其它", whose detail lists them; the detail's caption, label and print.
    void handlerStatistics()
    {
        save(4, 10, 100, 300, QStringLiteral("YH001"), QDate(2024, 3, 2), QStringLiteral("E1"));
        // The expense is charged to E1, which lowers E1's 利润 in variant 1 below.
        expense(80, QDate(2024, 3, 3), QStringLiteral("E1"));
        save(6, 0, 0, 50, QStringLiteral("YH001"), QDate(2024, 3, 4), {});

        core::shared().OpenMode = 2;
        Quiet<Tjsrhktj> w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("业务员回款查询  期间：2024-03-01至2024-03-31"));
        QVERIFY(!w.button(QStringLiteral("过滤")));
        QVERIFY(!w.button(QStringLiteral("单位详情")));
        // The second save has no handler, so its 50 lands on the 其它 row with an empty name.
        QCOMPARE(shownRows(w, {"bm", "mc", "hkje"}), (QStringList{"E1 王一 300", "其它  50"}));
        // The footer of mc shows the row count, 2 here.
        QCOMPARE(w.grid()->footerText("mc"), QStringLiteral("2"));

        QStringList seen;
        // Only open requests for Tjsrhkmxz reach this FakeWindow; the callback builds the real
        // detail and collects its caption, label, column header, rows and print hand-off.
        FakeWindow opener(QStringLiteral("Tjsrhkmxz"));
        opener.onOpen([&] {
            Quiet<Tjsrhkmxz> d(m_account.conn());
            d.show();
            QApplication::processEvents();
            seen << d.windowTitle() << d.personLabel()->text()
                 << d.grid()->gridModel()->headerData(
                        d.grid()->gridModel()->columnOf(QStringLiteral("je")), Qt::Horizontal)
                        .toString()
                 << shownRows(d, {"djlx", "je"});
            d.printPreview();
            seen << printed();
            uitest::saveShot(&d, QStringLiteral("Tjsrhkmxz"));
        });
        // Moving down selects 其它 before 明细 is clicked, so param3 carries "其它" rather than E1.
        QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        w.detailButton()->click();
        QCOMPARE(opener.seen().at(0).openMode, 1);
        QCOMPARE(opener.seen().at(0).param3, QStringLiteral("其它"));
        QCOMPARE(seen, (QStringList{"业务员回款明细 期间2024-03-01至2024-03-31", "业务员：其它",
                                    "回款金额", "收款单 50",
                                    "jsrhkmx|类型=回款|员工类型=业务员|期间=期间2024-03-01至2024-03-31|"
                                    "小标题=业务员：其它"}));
        w.close();

        core::shared().OpenMode = 1;
        Quiet<Tjsrhktj> p(m_account.conn());
        p.show();
        QVERIFY(QTest::qWaitForWindowActive(&p));
        // E1's figures fit sales of 1000 less a cost of 10×60 = 600, leaving 400, less the expense
        // of 80 = 320; 其它 has only a receipt and no sales amounts.
        QCOMPARE(shownRows(p, {"bm", "zkje", "fy", "lr"}),
                 (QStringList{"E1 1000 80 320", "其它   "}));
        p.printPreview();
        QCOMPARE(printed(), QStringLiteral("jsrhktj1|标题=业务员经营统计|期间=期间：2024-03-01至2024-03-31"));
    }

    // The daily report: sales kind at the first showing; 期间 with the third kind makes it a
    // payments report; the columns are the accounts and 合计 with their footers; 明细 hands
    // the operator and kind + 1 to the detail.
    void dailyReport()
    {
        // The first two saves use YH001 and net 500 − 100 = 400 in the sales report; the last two,
        // on YH002 and YH001, make up the payments report.
        save(4, 5, 100, 500, QStringLiteral("YH001"), QDate(2024, 3, 2), {});
        save(5, 1, 100, 100, QStringLiteral("YH001"), QDate(2024, 3, 3), {});
        save(1, 10, 30, 300, QStringLiteral("YH002"), QDate(2024, 3, 4), {});
        save(3, 0, 0, 200, QStringLiteral("YH001"), QDate(2024, 3, 5), {});

        Quiet<Tsfkrb> w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("收款日报 期间2024-03-01至2024-03-31"));
        const QStringList fields{"name", "bYH001", "bYH002", "hj"};
        // Every operator gets a row even without documents; only 张三, the operator in settingsOn,
        // has amounts.
        QCOMPARE(shownRows(w, fields), (QStringList{"管理员   ", "张三 400  400", "李四   "}));
        QCOMPARE(w.grid()->footerText("bYH001"), QStringLiteral("400"));
        QCOMPARE(w.grid()->footerText("hj"), QStringLiteral("400"));
        QVERIFY(w.grid()->isColumnVisible(QStringLiteral("bYH002")));
        QCOMPARE(w.grid()->gridModel()->headerData(
                     w.grid()->gridModel()->columnOf(QStringLiteral("bYH002")), Qt::Horizontal)
                     .toString(),
                 QStringLiteral("银行"));

        // The handler is installed before the click that opens the Txzrq5 dialog modally; radio
        // index 2 picks the third kind.
        ledgertest::onNextModal<Txzrq5>([](Txzrq5 *d) {
            d->startEdit()->setValue(QDate(2024, 3, 1));
            d->radios().at(2)->click();
            d->okButton()->click();
        });
        w.button(QStringLiteral("期间"))->click();
        QCOMPARE(w.windowTitle(), QStringLiteral("付款日报 期间2024-03-01至2024-03-31"));
        // After switching, 张三's row fits 200 on YH001 plus 300 on YH002, totalling 500 in hj.
        QCOMPARE(shownRows(w, fields).value(1), QStringLiteral("张三 200 300 500"));
        QCOMPARE(w.grid()->footerText("hj"), QStringLiteral("500"));
        uitest::saveShot(&w, QStringLiteral("Tsfkrb"));
        w.printPreview();
        QCOMPARE(printed(), QStringLiteral("sfkrb|期间=期间2024-03-01至2024-03-31|"
                                           "小标题=进货单、进货退货单、付款单|类型=付款"));

        FakeWindow opener(QStringLiteral("Tjsrhkmxz"));
        QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        // Enter on 张三's row opens the detail; radio index 2 is kind 3, so the detail gets openMode
        // 3 + 1 = 4.
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(opener.seen().size(), 1);
        QCOMPARE(opener.seen().at(0).openMode, 4);
        QCOMPARE(opener.seen().at(0).param3, QStringLiteral("张三"));

        // An account added meanwhile has its column, before 合计, at the next load.
        m_account.conn().execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                                "VALUES ('YH003', '新行', 0, 0)"));
        // reload rebuilds the columns from the accounts table, so YH003, inserted after the window
        // opened, only appears from here on.
        w.reload();
        ui::DataGrid *g = w.grid();
        const ui::GridModel *m = g->gridModel();
        QCOMPARE(m->headerData(m->columnOf(QStringLiteral("bYH003")), Qt::Horizontal).toString(),
                 QStringLiteral("新行"));
        QVERIFY(g->isColumnVisible(QStringLiteral("bYH003")));
        const QHeaderView *header = g->view()->horizontalHeader();
        // The visual index rather than the model column is compared, because a column added at
        // reload must show just before hj on screen.
        QCOMPARE(header->visualIndex(m->columnOf(QStringLiteral("bYH003"))) + 1,
                 header->visualIndex(m->columnOf(QStringLiteral("hj"))));
        QCOMPARE(shownRows(w, {"name", "bYH001", "bYH002", "bYH003", "hj"}).value(1),
                 QStringLiteral("张三 200 300  500"));
        // YH003 has no documents, so its footer stays empty rather than 0.
        QCOMPARE(g->footerText("bYH003"), QString());
    }

    // 应收帐款查询 and its detail: the net receivable per handler; 明细 lists 增加 and 减少.
    void receivables()
    {
        // E1's sale of 1000 with 200 paid and a later receipt of 300 net to 1000 − 200 − 300 = 500
        // of receivables.
        save(4, 10, 100, 200, QStringLiteral("YH001"), QDate(2024, 3, 2), QStringLiteral("E1"));
        save(6, 0, 0, 300, QStringLiteral("YH001"), QDate(2024, 3, 4), QStringLiteral("E1"));

        Quiet<Tjsrysk> w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("当期产生应收款金额 期间2024-03-01至2024-03-31"));
        // The 其它 row is listed with an empty amount, since every document here carries a handler.
        QCOMPARE(shownRows(w, {"ygbm", "je"}), (QStringList{"E1 500", "其它 "}));
        QStringList seen;
        FakeWindow opener(QStringLiteral("Tjsrysmxz"));
        opener.onOpen([&] {
            Quiet<Tjsrysmxz> d(m_account.conn());
            d.show();
            QApplication::processEvents();
            seen << d.windowTitle() << shownRows(d, {"djlx", "zjje", "jsje"});
            d.printPreview();
            seen << printed();
        });
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        // The detail lists the sale's 1000 under 增加 with the 200 paid under 减少, and the receipt's
        // 300 under 减少 only.
        QCOMPARE(seen, (QStringList{"应收款明细 期间2024-03-01至2024-03-31", "销售单 1000 200",
                                    "收款单  300", "jsrysmxz|期间=期间2024-03-01至2024-03-31"}));
    }

private:
    // Every saved document carries the given day as its business date and 张三 as its operator,
    // which the daily report groups by.
    documents::DocumentSettings settingsOn(const QDate &day)
    {
        documents::DocumentSettings s;
        s.businessDate = day;
        s.operatorName = QStringLiteral("张三");
        s.priceFormat = QStringLiteral("0.##");
        return s;
    }

    // Builds one document of kind djlx for CT001 and CK001, and returns the saved id; check and
    // save failures are only logged, so a test that depends on the row fails later at its
    // comparisons.
    qint64 save(int djlx, double sl, double dj, double sfje, const QString &account,
                const QDate &day, const QString &jsr)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document doc = service.newDocument(djlx);
        doc.header.dwbm = QStringLiteral("CT001");
        doc.header.ckbm = QStringLiteral("CK001");
        doc.header.xjyhbm = account;
        doc.header.jsr = jsr;
        doc.header.sfje = sfje;
        // With sl 0 no goods line is added, giving a document that carries only the paid amount
        // sfje.
        if (sl != 0) {
            documents::DocumentLine line;
            line.spbm = QStringLiteral("SP01");
            line.sl = sl;
            line.dj = dj;
            // zk 1 leaves the price undiscounted and cbjj fixes the unit cost at 60, which the
            // cost and margin figures above rest on.
            line.zk = 1;
            line.cbjj = 60;
            // recalcLine fills the line's derived amounts with the same price format as the
            // settings, before check and save see the line.
            documents::recalcLine(line, QStringLiteral("0.##"));
            doc.lines << line;
        }
        const auto failure = service.check(doc);
        if (failure)
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(doc);
        if (!r.saved())
            qWarning() << r.message;
        return r.id;
    }

    // Saves a kind-21 document with one line of expense code 01 for the amount je, paid from YH001
    // and charged to handler jsr.
    void expense(double je, const QDate &day, const QString &jsr)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document d = service.newDocument(21);
        d.header.xjyhbm = QStringLiteral("YH001");
        d.header.jsr = jsr;
        // The code 01 row is inserted only when it is absent, so a second call in the same test
        // does not insert a duplicate key.
        if (m_account.conn().scalar(QStringLiteral("SELECT count(*) FROM fybm WHERE fybm = '01'"))
                .toInt()
            == 0)
            m_account.conn().execute(
                QStringLiteral("INSERT INTO fybm (fybm, fymc) VALUES ('01', '工资')"));
        documents::DocumentLine l;
        l.extra.insert(QStringLiteral("bm"), QStringLiteral("01"));
        l.je = je;
        d.lines = {l};
        // A failed QVERIFY here records the failure and returns from this helper only; the calling
        // test carries on.
        QVERIFY(!service.check(d));
        QVERIFY(service.save(d).saved());
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

// Registers the class with the project's test runner; the moc include below is needed because the
// Q_OBJECT class is defined in this .cpp file.
JXC_QTEST(PerformanceWindowsTest)

#include "performance_windows_test.moc"
