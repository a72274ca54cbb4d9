/*
 * Tests the purchase-order query dialog (Tddcx1) and the order browser (Tddcx) against a
 * PostgreSQL test account. init seeds one warehouse, two partners, two handlers, one good and
 * three orders told apart by their summaries 一号, 二号 and 三号. Each test fills and accepts the
 * dialog, which leaves DialogResult 2 and its conditions in the shared state; a browser built
 * afterwards reads them and lists the matching orders. Pickers and the order form are replaced
 * through FakeWindow so that what they are handed can be checked. Modal windows are answered by
 * timers set before the call that blocks in their event loop.
 */
#include "app/command_set.h"
#include "core/data_module.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/order_window.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/order_windows.h"
#include "stockdocs/stock_policies.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/date_box.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace ledgers::forms;
using ledgertest::FakeWindow;

namespace {

// A browser whose print only hands over.
class QuietBrowser : public Tddcx
{
public:
    using Tddcx::Tddcx;

protected:
    // Left empty, so printPreview() in browser() returns at once; the print key and variables
    // checked after it must already be in the shared state when this runs.
    void runPrint() override {}
};

// Returns the summary (zy) of each shown row, not a document number, because the summaries are the
// only values the tests fix for each order.
QStringList numbers(const QueryWindow &w)
{
    QStringList out;
    const ui::GridModel *m = w.grid()->gridModel();
    // Maps each shown position through sourceRow, so the list follows the grid's sorting and
    // filtering rather than the model's order.
    for (int r = 0; r < w.grid()->shownRowCount(); ++r)
        out << m->value(w.grid()->sourceRow(r), QStringLiteral("zy")).toString();
    return out;
}

// Runs `act` once a modal window of class `Window` is the active one (a window opened
// after another closes comes a few events later).
template<typename Window>
void whenModal(std::function<void(Window *)> act, int triesLeft = 500)
{
    // Polls every 10 ms; with the default 500 tries that is about five seconds before giving up.
    // Each try schedules a fresh timer with a copy of `act`.
    QTimer::singleShot(10, [act = std::move(act), triesLeft] {
        auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
        // Null both when no modal is up yet and when the active modal is of another class.
        if (!w) {
            if (triesLeft > 0) {
                whenModal<Window>(act, triesLeft - 1);
                return;
            }
            // Another window came: closed, so that the test fails instead of waiting.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            QFAIL("the expected window did not come");
        }
        // The window is made active and waited for, so the key clicks of `act` reach it.
        w->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == w);
        act(w);
    });
}

// Sends Return to whichever widget has the focus; the tests use repeated presses to walk the
// dialog's focus order.
void pressEnter()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

} // namespace

class OrderWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_open = m_account.open();
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT001', '甲公司')"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT002', '乙公司')"));
        c.execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc, zz) VALUES ('E1', '王一', 0)"));
        c.execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc, zz) VALUES ('E2', '王二', 0)"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP01', '铅笔', '加权平均法')"));
        core::SharedState &s = core::shared();
        s.BusinessDate = QDate(2024, 3, 31);
        // A refresh key left by an earlier test would make the browser reload when the order form
        // closes.
        s.RefreshKey.clear();
        // The dialog keeps its criteria between showings; forgetting them makes every test start
        // from the defaults.
        Tddcx1::forgetKept();
        order(QStringLiteral("CT001"), QStringLiteral("E1"), QStringLiteral("一号"));
        order(QStringLiteral("CT002"), QStringLiteral("E2"), QStringLiteral("二号"));
        // The third order has no handler, so only 一号 matches handler E1, while CT001 matches both
        // 一号 and 三号.
        order(QStringLiteral("CT001"), QString(), QStringLiteral("三号"));
    }
    void cleanup()
    {
        m_account.close();
        m_open = false;
    }

    // A handler typed by code, typed by name, or picked filters on the same code; typing
    // over a chosen partner falls back to it, emptying it removes the condition.
    void choosers()
    {
        // Each run builds a fresh dialog, lets `fill` set the conditions, accepts with two Enters
        // and lists what a new browser shows. The dialog keeps its criteria, so each run starts
        // from what the previous run left.
        const auto run = [this](const std::function<void(Tddcx1 &)> &fill) {
            Tddcx1 d(m_account.conn());
            core::shared().Param1 = QStringLiteral("1");
            d.show();
            if (!QTest::qWaitForWindowActive(&d))
                return QStringList{QStringLiteral("not shown")};
            fill(d);
            // The first Enter leaves the summary field; the second, on whatever then has the
            // focus, is expected to accept and set DialogResult to 2.
            QTest::keyClick(d.summaryEdit(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (core::shared().DialogResult != 2)
                return QStringList{QStringLiteral("not accepted")};
            QuietBrowser b(m_account.conn());
            b.show();
            return numbers(b);
        };
        // The handler picker opens only when typed text matches no handler; across the three runs
        // it is called once, for "x", and answers with the queued E1.
        FakeWindow picker(QStringLiteral("Tygbmcx"));
        picker.answer({QStringLiteral("E1"), QStringLiteral("王一")});
        const QStringList byCode = run([](Tddcx1 &d) {
            d.handlerEdit()->setFocus();
            // Lower-case "e1" finds E1, so code matching ignores case; the field then shows the
            // name and the focus moves on to the number field.
            ledgertest::typeText(d.handlerEdit(), QStringLiteral("e1"));
            QTest::keyClick(d.handlerEdit(), Qt::Key_Return);
            QCOMPARE(d.handlerEdit()->text(), QStringLiteral("王一"));
            QCOMPARE(QApplication::focusWidget(), d.numberEdit());
            d.summaryEdit()->setFocus();
        });
        QCOMPARE(byCode, QStringList{"一号"});
        const QStringList byName = run([](Tddcx1 &d) {
            d.handlerEdit()->clear();
            d.handlerEdit()->setFocus();
            ledgertest::typeText(d.handlerEdit(), QStringLiteral("王一"));
            QTest::keyClick(d.handlerEdit(), Qt::Key_Return);
            d.summaryEdit()->setFocus();
        });
        QCOMPARE(byName, QStringList{"一号"});
        const QStringList picked = run([](Tddcx1 &d) {
            // The criteria were kept: the handler is still there.
            QCOMPARE(d.handlerCode(), QStringLiteral("E1"));
            d.handlerEdit()->clear();
            d.handlerEdit()->setFocus();
            ledgertest::typeText(d.handlerEdit(), QStringLiteral("x"));
            QTest::keyClick(d.handlerEdit(), Qt::Key_Return);
            d.summaryEdit()->setFocus();
        });
        QCOMPARE(picker.seen().size(), 1);
        QCOMPARE(picker.seen().at(0).param1, QStringLiteral("x"));
        QCOMPARE(picked, QStringList{"一号"});

        // CT001 is taken by code; "乙" is then typed without Enter, and leaving the field restores
        // 甲公司, so the condition stays CT001 and gives 一号 and 三号.
        const QStringList fallBack = run([](Tddcx1 &d) {
            d.handlerEdit()->setFocus();
            d.handlerEdit()->clear();
            d.partnerEdit()->setFocus();
            ledgertest::typeText(d.partnerEdit(), QStringLiteral("CT001"));
            QTest::keyClick(d.partnerEdit(), Qt::Key_Return);
            d.partnerEdit()->setFocus();
            ledgertest::typeText(d.partnerEdit(), QStringLiteral("乙"));
            d.summaryEdit()->setFocus();
            QCOMPARE(d.partnerEdit()->text(), QStringLiteral("甲公司"));
        });
        QCOMPARE(fallBack, (QStringList{"一号", "三号"}));
        const QStringList emptied = run([](Tddcx1 &d) {
            d.partnerEdit()->setFocus();
            d.partnerEdit()->clear();
            d.summaryEdit()->setFocus();
            QCOMPARE(d.partnerCode(), QString());
        });
        QCOMPARE(emptied, (QStringList{"一号", "二号", "三号"}));
    }

    // The flow of the menu item: the dialog first, then the browser; the completion state;
    // 修改 reloads only when the form saved; 新增订单 (Enter) always reloads and goes to the
    // last row; 过滤 asks again in the same window; the print hands its title.
    void browser()
    {
        // Marking 二号 complete lets completion index 1 leave it out; that index is handed back as
        // Result2 "1".
        m_account.conn().execute(QStringLiteral("UPDATE prindxdd SET wcbz = 1 WHERE zy = '二号'"));
        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("1");
        // Scheduled before exec(), which blocks until the timer's lambda clicks OK.
        ledgertest::onNextModal<Tddcx1>([](Tddcx1 *d) {
            QCOMPARE(d->startEdit()->value(), QDate(2024, 3, 1));
            d->completionBox()->setCurrentIndex(1);
            uitest::saveShot(d, QStringLiteral("Tddcx1"));
            d->okButton()->click();
        });
        {
            Tddcx1 d(m_account.conn());
            d.exec();
        }
        QCOMPARE(s.DialogResult, 2);
        QCOMPARE(s.Result2, QStringLiteral("1"));
        QuietBrowser b(m_account.conn());
        b.show();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        QCOMPARE(b.windowTitle(), QStringLiteral("采购订单查询"));
        QCOMPARE(numbers(b), (QStringList{"一号", "三号"}));
        QCOMPARE(b.grid()->footerText("rq"), QStringLiteral("合计"));
        uitest::saveShot(&b, QStringLiteral("Tddcx"));

        bool saveIt = false;
        FakeWindow form(QStringLiteral("Tjhdd"));
        // Each opening of the form saves a further order 四号 and sets the refresh key only when
        // `saveIt` is true; the browser reloads only on that key and clears it.
        form.onOpen([&] {
            order(QStringLiteral("CT001"), QString(), QStringLiteral("四号"));
            if (saveIt)
                core::shared().RefreshKey = QStringLiteral("hc");
        });
        b.button(QStringLiteral("修改"))->click();
        QCOMPARE(form.seen().at(0).openMode, 2);
        QVERIFY(form.seen().at(0).openId > 0);
        // Still two rows: the 四号 saved by the first opening is not shown because nothing asked for
        // a reload.
        QCOMPARE(numbers(b).size(), 2);  // closed without saving: no reload
        saveIt = true;
        QTest::keyClick(b.grid()->view(), Qt::Key_Down);
        b.button(QStringLiteral("修改"))->click();
        // Four rows: 一号, 三号 and two 四号. The current row stays on 三号, where Key_Down had put it.
        QCOMPARE(numbers(b).size(), 4);  // saved: reloaded
        QCOMPARE(s.RefreshKey, QString());
        QCOMPARE(b.currentValue(QStringLiteral("zy")).toString(), QStringLiteral("三号"));

        saveIt = false;
        QTest::keyClick(b.grid()->view(), Qt::Key_Home);
        QTest::keyClick(b.grid()->view(), Qt::Key_Return);
        QCOMPARE(form.seen().last().openMode, 1);
        // Enter opens the form in mode 1 and reloads even without a refresh key, so the third 四号
        // makes five rows and the current row moves to the last one.
        QCOMPARE(numbers(b).size(), 5);
        QCOMPARE(b.currentValue(QStringLiteral("zy")).toString(), QStringLiteral("四号"));
        QCOMPARE(b.grid()->currentSourceRow(), b.grid()->sourceRow(4));

        b.printPreview();
        QCOMPARE(s.PrintFormKey, QStringLiteral("ddcx"));
        QCOMPARE(s.PrintVarValues[0], QStringLiteral("采购订单查询"));

        // 过滤 opens Tddcx1 through the registry with Param1 "1"; the fake shows a real dialog that
        // picks completion index 2, so only the completed 二号 remains.
        FakeWindow dialog(QStringLiteral("Tddcx1"));
        dialog.onOpen([this] {
            Tddcx1 d(m_account.conn());
            d.show();
            d.completionBox()->setCurrentIndex(2);
            d.okButton()->click();
        });
        b.button(QStringLiteral("过滤"))->click();
        QCOMPARE(dialog.seen().at(0).param1, QStringLiteral("1"));
        QCOMPARE(numbers(b), QStringList{"二号"});
    }

    // The menu item 进货订单 from the keyboard: 查询条件 (partner typed by code, handler by
    // name), then the browser with the one order of both; 修改 opens it in the order form,
    // where a quantity changed and saved on leaving reloads the browser; 退出 ends the flow.
    void menuFlow()
    {
        db::Connection &c = m_account.conn();
        // The menu command needs the data module's connection and rights; the scope guard detaches
        // the connection even when a check returns early.
        core::dm1().setConnection(&c);
        core::dm1().LoadUserRights(1);
        const auto release = qScopeGuard([] { core::dm1().setConnection(nullptr); });
        core::SharedState &s = core::shared();
        s.OperatorName = QStringLiteral("张三");
        s.OperatorId = 1;
        s.PriceFormat = QStringLiteral("0.##");
        s.OpenAccountDate = QDate(2000, 1, 1);
        s.LastCloseDate = QDate(2000, 1, 1);
        // Answers the program's prompts from a script and records their texts.
        testsupport::ScriptedPrompts prompts;
        app::CommandSet commands;
        commands.applyRights([](const QString &) { return true; });
        QStringList seen;

        // The waits nest: each is set up before the click or Enter that opens its window, because
        // that call blocks until the window closes.
        whenModal<Tddcx1>([&](Tddcx1 *d) {
            seen << d->windowTitle();
            // Four Enters from the first field reach the partner field.
            for (int i = 0; i < 4; ++i)
                pressEnter();
            QCOMPARE(QApplication::focusWidget(), d->partnerEdit());
            ledgertest::typeText(d->partnerEdit(), QStringLiteral("ct001"));
            pressEnter();
            QCOMPARE(QApplication::focusWidget(), d->handlerEdit());
            ledgertest::typeText(d->handlerEdit(), QStringLiteral("王一"));
            pressEnter();
            // After the handler is resolved, two more Enters bring the focus to OK.
            pressEnter();
            pressEnter();
            QCOMPARE(QApplication::focusWidget(), d->okButton());
            whenModal<Tddcx>([&](Tddcx *b) {
                seen << b->windowTitle() << numbers(*b);
                whenModal<documents::forms::Tjhdd>([&](documents::forms::Tjhdd *f) {
                    seen << QString::number(s.OpenMode);
                    f->grid()->setFocus();
                    f->grid()->goToCell(0, QStringLiteral("sl"));
                    // Typing "12" into the quantity of the one line makes its amount 12 × 10 = 120
                    // once Enter commits it.
                    for (const char key : {'1', '2'})
                        QTest::keyClick(QApplication::focusWidget(), key);
                    pressEnter();
                    seen << QString::number(f->orderChanged());
                    prompts.answer(true);
                    // Esc asks whether to save; the scripted "yes" saves, the form closes, and the
                    // browser reloads showing amount 120.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                });
                b->button(QStringLiteral("修改"))->click();
                seen << numbers(*b)
                     << b->currentValue(QStringLiteral("je")).toString();
                // Closing the browser ends the nested flow, so commands.click() returns.
                b->button(QStringLiteral("退出"))->click();
            });
            pressEnter();
        });
        QVERIFY(commands.click(QStringLiteral("进货销售/进货订单")));
        QCOMPARE(seen, (QStringList{"查询条件", "采购订单查询", "一号", "2", "1", "一号", "120"}));
        // The one prompt is the save question, trailing spaces included.
        QCOMPARE(prompts.texts(), QStringList{"单据是否保存。   "});
        QCOMPARE(c.scalar(QStringLiteral("SELECT je FROM prindxdd WHERE zy = ?"),
                          {QStringLiteral("一号")})
                     .toDouble(),
                 120.0);
    }

private:
    // Saves a purchase order dated 2024-03-20, inside the default March period, with one line of
    // SP01: 1 at price 10 and discount 1. recalcLine derives the line amount before the order is
    // checked and saved.
    void order(const QString &dwbm, const QString &jsr, const QString &zy)
    {
        documents::DocumentSettings settings;
        settings.businessDate = QDate(2024, 3, 20);
        settings.operatorName = QStringLiteral("张三");
        settings.priceFormat = QStringLiteral("0.##");
        documents::DocumentService service(m_account.conn(), settings);
        documents::Document o = service.newOrder(1);
        o.header.dwbm = dwbm;
        o.header.jsr = jsr;
        o.header.zy = zy;
        documents::DocumentLine line;
        line.spbm = QStringLiteral("SP01");
        line.sl = 1;
        line.dj = 10;
        line.zk = 1;
        documents::recalcLine(line, QStringLiteral("0.##"));
        o.lines << line;
        QVERIFY(!service.checkOrder(o));
        // The QVERIFY in a helper only returns from the helper; the calling test goes on.
        QVERIFY(service.saveOrder(o, testsupport::administratorRights()).saved());
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

JXC_QTEST(OrderWindowsTest)

#include "order_windows_test.moc"
