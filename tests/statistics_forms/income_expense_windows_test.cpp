/*
 * Drives the income and expense statistics windows against a live test account. Each test saves
 * documents through DocumentService, opens a window dated by the fixed clock, and compares grid
 * cells, headers, footers and what drill-downs leave in the shared state. The helpers find a grid
 * row by the key in its column 0, so every lookup depends on that column holding the code. init
 * seeds the code tables and resets kept periods and the clock before each test. cleanup requires
 * the document invariant checker to report nothing afterwards.
 */
#include "core/shared_state.h"
#include "support/account_fixture.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "ledgers/forms/period_dialogs.h"
#include "statistics/forms/income_expense_windows.h"
#include "statistics/forms/sales_cost_windows.h"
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

using namespace statistics::forms;
using ledgertest::FakeWindow;

namespace {

// Day handed to QueryWindow::setClock, so default periods such as 2024-03-21 to 2024-04-20 come
// out the same on every run.
const QDate Today(2024, 4, 20);

// Returns the display text of field in the first row whose column 0 equals key. A missing row
// gives "(no row)", so it cannot be mistaken for the empty cell some tests expect.
QString cell(const ledgers::forms::QueryWindow &w, const QString &key, const QString &field)
{
    const ui::GridModel *m = w.grid()->gridModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->value(r, 0).toString() == key)
            return m->displayText(r, m->columnOf(field));
    }
    return QStringLiteral("(no row)");
}

// Caption of the column bound to field, as the user sees it.
QString header(const ledgers::forms::QueryWindow &w, const QString &field)
{
    const ui::GridModel *m = w.grid()->gridModel();
    return m->headerData(m->columnOf(field), Qt::Horizontal).toString();
}

// The loop does not stop at a match, so with duplicate keys the last matching row is the one left
// current.
void selectKey(ledgers::forms::QueryWindow &w, const QString &key)
{
    const ui::GridModel *m = w.grid()->gridModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->value(r, 0).toString() == key)
            w.grid()->setCurrentSourceRow(r);
    }
}

} // namespace

class IncomeExpenseWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test; when QSKIP fires, m_open stays false and cleanup skips the invariant
    // check.
    void init()
    {
        m_open = m_account.open();
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        stockdocs::registerStockPolicies();
        db::Connection &c = m_account.conn();
        // One partner and cash account for every header, expense items 01 and 02, income item 01,
        // departments where the tests treat 0101 as under 01, and employee Y1 as handler.
        c.execute("INSERT INTO wldwbm (dwbm, dwmc, ysksx) VALUES ('CT001', '甲公司', 1000000)");
        c.execute("INSERT INTO xjyhbm (bm, mc, qcye, qmye) VALUES ('YH001', '现金', 1000, 1000)");
        c.execute("INSERT INTO fybm (fybm, fymc) VALUES ('01', '工资')");
        c.execute("INSERT INTO fybm (fybm, fymc) VALUES ('02', '水电费')");
        c.execute("INSERT INTO sybm (sybm, symc) VALUES ('01', '房租收入')");
        for (const auto &[code, name] : {std::pair{"01", "总部"}, std::pair{"0101", "销售部"},
                                         std::pair{"02", "门店"}}) {
            c.execute("INSERT INTO bmbm (bmbm, bmmc) VALUES (?, ?)",
                      {QString::fromUtf8(code), QString::fromUtf8(name)});
        }
        c.execute("INSERT INTO ygbm (YGBM, YGMC, ZZ) VALUES ('Y1', '张一', 0)");
        // Kept dates, period choices and the hand-off flag outlive a window, so they are cleared
        // here or one test's period would reach the next.
        core::shared().PeriodHandOff = false;
        ui::Txzrq::forgetKeptDates();
        ledgers::forms::forgetKeptPeriodChoices();
        ledgers::forms::QueryWindow::setClock([] { return Today; });
    }
    void cleanup()
    {
        // The clock hook is cleared before the comparison, so a failing QCOMPARE, which returns at
        // once, cannot leave it set.
        ledgers::forms::QueryWindow::setClock(nullptr);
        if (m_open) {
            QCOMPARE(documents::checkInvariants(m_account.conn()).join(QLatin1Char('\n')),
                     QString());
        }
        m_account.close();
        m_open = false;
    }

    // The department tree: a sub-department's amount in its own row, in its ancestor and
    // once in 合计; no handler or department in 其它; 明细 of a row hands its code on.
    void crossTables()
    {
        // Expense documents: 10 on item 01 for 0101 and 5 on item 02 for 01, both handled by Y1; 2
        // on item 01 with neither handler nor department.
        save(21, Today, {{"01", 10}}, "Y1", "0101");
        save(21, Today, {{"02", 5}}, "Y1", "01");
        save(21, Today, {{"01", 2}});
        // This 100 is reversed, so it and its reversal cancel in every total.
        const qint64 reversed = save(21, Today, {{"02", 100}});
        reverse(reversed);

        core::SharedState &s = core::shared();
        // Param3 and Param4 are read when the window is built, choosing the expense side and the
        // department grouping.
        s.Param3 = "fy";
        s.Param4 = "bm";
        Tbmsrfytj tree(m_account.conn());
        tree.show();
        QVERIFY(QTest::qWaitForWindowActive(&tree));
        QCOMPARE(tree.windowTitle(), QStringLiteral("费用统计 期间2024-03-21至2024-04-20"));
        QCOMPARE(header(tree, "bm"), QStringLiteral("部门编码"));
        QCOMPARE(header(tree, "b01"), QStringLiteral("工资"));
        QCOMPARE(header(tree, "hj"), QStringLiteral("合计"));
        QVERIFY(tree.grid()->isColumnVisible("b02"));
        // Worked totals: 01 holds its own 5 plus 0101's 10 = 15. 合计 is 15 + 2 from 其它 = 17, not
        // 27, so 0101 counts once. b02 stays 5 because the reversed 100 nets to zero.
        QCOMPARE(cell(tree, "0101", "b01"), QStringLiteral("10"));
        QCOMPARE(cell(tree, "01", "hj"), QStringLiteral("15"));
        QCOMPARE(cell(tree, "其它", "hj"), QStringLiteral("2"));
        QCOMPARE(cell(tree, "合计", "hj"), QStringLiteral("17"));
        QCOMPARE(cell(tree, "合计", "b02"), QStringLiteral("5"));
        uitest::saveShot(&tree, "Tbmsrfytj");

        // The check runs inside the opening, while the shared state still holds what the
        // drill-down set.
        FakeWindow detail("Tsrfymx");
        detail.onOpen([] {
            const core::SharedState &s = core::shared();
            QCOMPARE(s.OpenMode, 2);
            QCOMPARE(s.Param1, QStringLiteral("2024-03-21"));
        });
        selectKey(tree, "其它");
        // Return on the grid is the drill-down; from the department view the key travels in Param5
        // and Param4 is emptied.
        QTest::keyClick(tree.grid()->view(), Qt::Key_Return);
        QCOMPARE(detail.seen().size(), 1);
        QCOMPARE(core::shared().Param5, QStringLiteral("其它"));
        QCOMPARE(core::shared().Param4, QString());

        // By employee: Y1's row and 其它 for the documents without a handler.
        s.Param3 = "fy";
        // Same documents grouped by handler: Y1 carries 10 + 5 = 15, and the unhandled 2 falls to
        // 其它.
        s.Param4 = "jsr";
        Tjsrbmsrfytj people(m_account.conn());
        people.show();
        QVERIFY(QTest::qWaitForWindowActive(&people));
        QCOMPARE(header(people, "mc"), QStringLiteral("员工名称"));
        QCOMPARE(cell(people, "Y1", "hj"), QStringLiteral("15"));
        QCOMPARE(cell(people, "其它", "b01"), QStringLiteral("2"));
        QCOMPARE(people.grid()->footerText("hj"), QStringLiteral("17"));
        selectKey(people, "Y1");
        // From the employee view the code goes in Param4 instead, with Param5 left empty.
        people.button("明细")->click();
        QCOMPARE(core::shared().Param4, QStringLiteral("Y1"));
        QCOMPARE(core::shared().Param5, QString());

        // The detail of the department 01 lists its sub-department's document too;
        // 不显示红冲 hides the reversed pair.
        s.OpenMode = 2;
        s.Param1 = "2024-03-21";
        s.Param2 = "2024-04-20";
        s.Param3.clear();
        s.Param4.clear();
        s.Param5 = "01";
        Tsrfymx list(m_account.conn());
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        // Two rows, because 0101's document counts toward its ancestor 01 besides 01's own.
        QCOMPARE(list.grid()->shownRowCount(), 2);
        QCOMPARE(list.label1()->text(), QStringLiteral("费用：  部门：总部"));
        s.Param5 = "其它";
        // Hide and show make the list read Param5 again. The three rows for 其它 are the 2, the
        // reversed 100 and its reversal; hiding reversed rows leaves the 2.
        list.hide();
        list.show();
        QCOMPARE(list.grid()->shownRowCount(), 3);
        list.findChild<QCheckBox *>("hideReversed")->click();
        QCOMPARE(list.grid()->shownRowCount(), 1);
        QCOMPARE(list.grid()->footerText("je"), QStringLiteral("2"));
    }

    // The year of the chosen start, whatever the period's end; the months and the year.
    void wholeYear()
    {
        // The 2024-03-15 document has two lines on item 01 that sum into one month; the 2025-01-01
        // one lies outside 2024.
        save(22, QDate(2024, 1, 5), {{"01", 10}}, "Y1", "0101");
        save(22, QDate(2024, 3, 15), {{"01", 20}, {"01", 1}});
        save(22, QDate(2024, 12, 31), {{"01", 40}}, "Y1", "02");
        save(22, QDate(2025, 1, 1), {{"01", 80}});

        // Mode 1 gives the income side, as the title 其它收入统计 shows.
        core::shared().OpenMode = 1;
        Tlysrfytj w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.year(), 2024);
        QCOMPARE(w.windowTitle(), QStringLiteral("其它收入统计 期间2024年"));
        // The dialog answers 2024-03-15 to 2024-04-10, yet the window widens this to the whole of
        // 2024, the year of the start.
        ledgertest::onNextModal<ledgers::forms::Txzrq6>([](ledgers::forms::Txzrq6 *d) {
            d->startEdit()->setValue(QDate(2024, 3, 15));
            d->endEdit()->setValue(QDate(2024, 4, 10));
            QTest::keyClick(d->startEdit(), Qt::Key_Return);
        });
        w.button("期间")->click();
        QCOMPARE(w.periodStart(), QDate(2024, 1, 1));
        QCOMPARE(w.periodEnd(), QDate(2024, 12, 31));
        // Worked: March is 20 + 1 = 21, and the year column is 10 + 21 + 40 = 71, leaving out the
        // 80 of 2025.
        QCOMPARE(cell(w, "01", "je1"), QStringLiteral("10"));
        QCOMPARE(cell(w, "01", "je3"), QStringLiteral("21"));
        QCOMPARE(cell(w, "01", "je12"), QStringLiteral("40"));
        QCOMPARE(cell(w, "01", "je13"), QStringLiteral("71"));
        QCOMPARE(header(w, "je13"), QStringLiteral("全年金额"));
        QCOMPARE(header(w, "bm"), QStringLiteral("收入编码"));

        // Per item: 明细 opens the item's documents with the period.
        core::shared().OpenMode = 1;
        // Uses the default period ending Today, in which no income document falls, so item 01's
        // amount is empty.
        Tsrfytj items(m_account.conn());
        items.show();
        QVERIFY(QTest::qWaitForWindowActive(&items));
        QCOMPARE(items.windowTitle(), QStringLiteral("其它收入统计 期间2024-03-21至2024-04-20"));
        QCOMPARE(cell(items, "01", "je"), QString());  // nothing in the last 30 days
        FakeWindow detail("Tsrfymx");
        // Return opens the detail for the current row, handing the item code in param3 and keeping
        // mode 1.
        QTest::keyClick(items.grid()->view(), Qt::Key_Return);
        QCOMPARE(detail.seen().size(), 1);
        QCOMPARE(detail.seen().at(0).param3, QStringLiteral("01"));
        QCOMPARE(detail.seen().at(0).openMode, 1);
    }

private:
    // Saves one document of type djlx dated day; each line carries its item code under extra "bm"
    // and its amount. Check and save failures are only logged, and the id of the result is
    // returned either way.
    qint64 save(int djlx, const QDate &day, const QList<std::pair<QString, double>> &lines,
                const QString &jsr = {}, const QString &bmbm = {})
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document d = service.newDocument(djlx);
        d.header.xjyhbm = "YH001";
        d.header.dwbm = "CT001";
        d.header.jsr = jsr;
        d.header.bmbm = bmbm;
        for (const auto &[bm, je] : lines) {
            documents::DocumentLine l;
            l.extra.insert("bm", bm);
            l.je = je;
            d.lines << l;
        }
        if (const auto failure = service.check(d))
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(d);
        if (!r.saved())
            qWarning() << r.message;
        return r.id;
    }

    // The reversal is dated Today and uses administrator rights; QVERIFY fails the test if the
    // service refuses.
    void reverse(qint64 id)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(Today));
        QVERIFY(service.reverse(id, testsupport::administratorRights()).saved());
    }

    // Business date and operator name given to DocumentService for the saves and reversals above.
    documents::DocumentSettings settingsOn(const QDate &day)
    {
        documents::DocumentSettings s;
        s.businessDate = day;
        s.operatorName = QStringLiteral("张三");
        return s;
    }

    uitest::AccountHolder m_account;
    // Tells cleanup whether a connection exists whose invariants can be checked.
    bool m_open = false;
};

JXC_QTEST(IncomeExpenseWindowsTest)

#include "income_expense_windows_test.moc"
