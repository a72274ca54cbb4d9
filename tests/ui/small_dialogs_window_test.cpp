/*
 * Drives two small dialogs through their widgets and checks what they write. ui::Tpzl shows the
 * lpz rows of the layout named in core::shared().Param1 and, on toggle, click or Return, writes
 * the flipped xsbz values straight to the database, flipping whole groups. ui::Txzrq picks a date
 * range from the shared BusinessDate, writes DialogResult, Result1 and Result2 into the shared
 * state, and keeps its last dates across instances. The column tests need a fresh account set from
 * AccountHolder in each init and skip without a server. The period tests reset the shared fields
 * and the kept dates before each case.
 */
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "window_test_support.h"

#include "core/shared_state.h"
#include "db/connection.h"
#include "ui/column_settings_dialog.h"
#include "ui/date_box.h"
#include "ui/period_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

namespace {

class ColumnSettingsWindowTest : public QObject
{
    Q_OBJECT

private:
    // Opened in init and closed in cleanup, so each test sees only the rows addLayout inserted.
    uitest::AccountHolder m_db;

    // Layout 9281: hh, caption, shown, system row, group.
    void addLayout()
    {
        struct R { int hh; const char *zdm; int xsbz; int xtbz; int zh; };
        // Starting xsbz values read 111001 by hh.
        const R rows[] = {
            {1, "商品编码", 1, 1, 1},  // system row
            {2, "商品名称", 1, 0, 2},
            {3, "规格", 1, 0, 3},
            {4, "规格说明", 0, 1, 3},  // system row of group 3
            {5, "产地", 0, 0, 5},
            {6, "单位", 1, 0, 5},      // same group, other flag
        };
        for (const R &r : rows) {
            // zdlm is derived from hh, giving f1 to f6.
            m_db.conn().execute(
                QStringLiteral("insert into lpz (djlx, hh, zdlm, ZDM, xsbz, xtbz, zh) "
                               "values (9281, ?, ?, ?, ?, ?, ?)"),
                {r.hh, QStringLiteral("f%1").arg(r.hh), QString::fromUtf8(r.zdm), r.xsbz, r.xtbz,
                 r.zh});
        }
        // Another layout with the same groups stays untouched.
        m_db.conn().execute(QStringLiteral("insert into lpz (djlx, hh, zdlm, ZDM, xsbz, xtbz, zh) "
                                           "values (9282, 3, 'g3', 'x', 1, 0, 3)"));
    }

    // Returns one character per row in hh order, '1' when xsbz is nonzero; right after addLayout,
    // layout 9281 gives "111001".
    QString shownFlags(int layout = 9281)
    {
        QString out;
        db::Rows q = m_db.conn().exec(
            QStringLiteral("select xsbz from lpz where djlx=? order by hh"), {layout});
        while (q.next())
            out += q.value(0).toInt() ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    }

private Q_SLOTS:
    void init()
    {
        if (!m_db.open())
            QSKIP("no PostgreSQL test server configured");
        addLayout();
        // The dialog reads its layout number from this string (layout() is expected to be 9281).
        core::shared().Param1 = QStringLiteral("9281");
    }
    void cleanup() { m_db.close(); }

    void listsTheLayoutOfParam1()
    {
        ui::Tpzl dlg(m_db.conn());
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("单据列显示设置"));
        QCOMPARE(dlg.layout(), 9281);
        QTableWidget *g = dlg.grid();
        QCOMPARE(g->rowCount(), 6);
        QCOMPARE(g->horizontalHeaderItem(0)->text(), QStringLiteral("行号"));
        QCOMPARE(g->horizontalHeaderItem(1)->text(), QStringLiteral("列名称"));
        QCOMPARE(g->horizontalHeaderItem(2)->text(), QStringLiteral("是否显示"));
        QCOMPARE(g->item(1, 1)->text(), QStringLiteral("商品名称"));
        QCOMPARE(g->item(4, 2)->checkState(), Qt::Unchecked);
        // Both push buttons exist but stay hidden, so every change goes through the grid.
        const auto buttons = dlg.findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 2);
        for (QPushButton *b : buttons)
            QVERIFY(!b->isVisible());
        uitest::saveShot(&dlg, QStringLiteral("column_settings"));
    }

    void toggleFlipsTheWholeGroupAndWritesAtOnce()
    {
        ui::Tpzl dlg(m_db.conn());
        dlg.show();
        // Row 0 is hh 1, whose xtbz is 1: toggle returns false and nothing is written.
        QVERIFY(!dlg.toggle(0));  // a system row changes nothing
        QCOMPARE(shownFlags(), QStringLiteral("111001"));

        // Row 2 is hh 3 in group 3: hh 3 goes 1 to 0 and hh 4 goes 0 to 1, giving 110101.
        QVERIFY(dlg.toggle(2));  // group 3: its system row flips too
        QCOMPARE(shownFlags(), QStringLiteral("110101"));
        QCOMPARE(dlg.grid()->item(3, 2)->checkState(), Qt::Checked);

        // Row 4 is hh 5 in group 5: hh 5 goes 0 to 1 and hh 6 goes 1 to 0, giving 110110.
        QVERIFY(dlg.toggle(4));  // group 5: both rows inverted, not made alike
        QCOMPARE(shownFlags(), QStringLiteral("110110"));
        // The 9282 row shares group 3 but keeps its 1, so writes are limited to the dialog's
        // layout.
        QCOMPARE(shownFlags(9282), QStringLiteral("1"));
    }

    void clickAndEnterToggleTheCurrentRow()
    {
        ui::Tpzl dlg(m_db.conn());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTableWidget *g = dlg.grid();
        // Clicking any cell of row 1 (hh 2) flips it from 1 to 0 at once; Return on the same row
        // flips it back.
        const QRect cell = g->visualItemRect(g->item(1, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(shownFlags(), QStringLiteral("101001"));
        QCOMPARE(g->currentRow(), 1);
        QTest::keyClick(g, Qt::Key_Return);
        QCOMPARE(shownFlags(), QStringLiteral("111001"));
        // Return must not close the dialog as a default button would.
        QVERIFY(dlg.isVisible());
    }
};

class PeriodDialogWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        core::SharedState &s = core::shared();
        // With this business date the range opens on 2024-03-01 to 2024-03-31.
        s.BusinessDate = QDate(2024, 3, 31);
        // DialogResult 7 and the "old" results make any write by the dialog visible.
        s.DialogResult = 7;
        s.Result1 = QStringLiteral("old");
        s.Result2 = QStringLiteral("old");
        // Kept dates would otherwise carry over from the previous test case and override the
        // business date.
        ui::Txzrq::forgetKeptDates();
    }

    void startsFromTheBusinessDateAndAcceptsEqualDates()
    {
        testsupport::ScriptedPrompts prompts;
        ui::Txzrq dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("选择日期范围"));
        // Showing the dialog already resets DialogResult to 0.
        QCOMPARE(core::shared().DialogResult, 0);
        QCOMPARE(dlg.startEdit()->value(), QDate(2024, 3, 1));
        QCOMPARE(dlg.endEdit()->value(), QDate(2024, 3, 31));
        QCOMPARE(dlg.startEdit()->text(), QStringLiteral("2024-03-01"));
        QVERIFY(dlg.okButton()->isDefault());
        uitest::saveShot(&dlg, QStringLiteral("period_dialog"));

        // Equal start and end dates are accepted: no prompt, the dialog hides, DialogResult
        // becomes 2 and both results are written as yyyy-MM-dd.
        dlg.startEdit()->setValue(QDate(2024, 3, 31));
        dlg.okButton()->click();
        QVERIFY(prompts.entries().isEmpty());
        QVERIFY(!dlg.isVisible());
        QCOMPARE(core::shared().DialogResult, 2);
        QCOMPARE(core::shared().Result1, QStringLiteral("2024-03-31"));
        QCOMPARE(core::shared().Result2, QStringLiteral("2024-03-31"));
    }

    void refusesAStartAfterTheEnd()
    {
        testsupport::ScriptedPrompts prompts;
        ui::Txzrq dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // 2024-04-01 lies after the end date 2024-03-31, so OK raises one prompt, keeps the dialog
        // open, leaves the results untouched and puts focus back on the start box.
        dlg.startEdit()->setValue(QDate(2024, 4, 1));
        dlg.okButton()->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("结束日期不能小于开始日期。  ")});
        QCOMPARE(prompts.entries().at(0).caption, QStringLiteral("提示信息"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(core::shared().DialogResult, 0);
        QCOMPARE(core::shared().Result1, QStringLiteral("old"));
        QVERIFY(dlg.startEdit()->hasFocus());

        // Cancel keeps DialogResult at 0.
        dlg.cancelButton()->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(core::shared().DialogResult, 0);
    }

    void showsTheDatesOfItsLastUseAgain()
    {
        ui::Txzrq dlg;
        dlg.show();
        dlg.startEdit()->setValue(QDate(2023, 1, 5));
        dlg.endEdit()->setValue(QDate(2023, 2, 6));
        dlg.okButton()->click();
        // Changing the business date after OK must not move the dates shown on the next show().
        core::shared().BusinessDate = QDate(2025, 6, 1);
        dlg.show();
        QCOMPARE(dlg.startEdit()->value(), QDate(2023, 1, 5));
        QCOMPARE(dlg.endEdit()->value(), QDate(2023, 2, 6));
        dlg.cancelButton()->click();
        QCOMPARE(core::shared().DialogResult, 0);

        // Windows make a new dialog for each use: it shows the run's last dates, also
        // those left by 取消.
        ui::Txzrq next;
        next.show();
        QCOMPARE(next.startEdit()->value(), QDate(2023, 1, 5));
        QCOMPARE(next.endEdit()->value(), QDate(2023, 2, 6));
        // The end date changed before Cancel is still kept: the third instance opens on
        // 2023-03-07.
        next.endEdit()->setValue(QDate(2023, 3, 7));
        next.cancelButton()->click();
        ui::Txzrq third;
        third.show();
        QCOMPARE(third.endEdit()->value(), QDate(2023, 3, 7));
        third.cancelButton()->click();
    }

    // The dates are typed into the shared date box; an emptied box takes its default
    // again at once, and the calendar opens on the box's date.
    void typedDatesAndEmptiedBoxes()
    {
        ui::Txzrq dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.startEdit()->hasFocus());
        dlg.startEdit()->selectAll();
        // Eight digits without separators are read as 2024-01-05.
        QTest::keyClicks(dlg.startEdit(), QStringLiteral("20240105"));
        QCOMPARE(dlg.startEdit()->value(), QDate(2024, 1, 5));
        dlg.endEdit()->setFocus();
        dlg.endEdit()->selectAll();
        QTest::keyClick(dlg.endEdit(), Qt::Key_Delete);
        // Emptied, the box waits for what is typed; leaving it puts the default back.
        QVERIFY(dlg.endEdit()->isEmpty());
        QTest::keyClick(dlg.endEdit(), Qt::Key_Tab);
        // The emptied end box takes back the end default, 2024-03-31 from the business date.
        QCOMPARE(dlg.endEdit()->value(), QDate(2024, 3, 31));
        dlg.endEdit()->setFocus();
        dlg.endEdit()->selectAll();
        // An unpadded date is accepted and shown padded once the calendar closes.
        QTest::keyClicks(dlg.endEdit(), QStringLiteral("2024-2-1"));
        QTest::keyClick(dlg.endEdit(), Qt::Key_F4);
        QVERIFY(dlg.endEdit()->calendar());
        QCOMPARE(dlg.endEdit()->calendar()->selectedDate(), QDate(2024, 2, 1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // QTRY_VERIFY polls, because the calendar popup may close only after the event loop runs.
        QTRY_VERIFY(!dlg.endEdit()->calendar());
        QCOMPARE(dlg.endEdit()->text(), QStringLiteral("2024-02-01"));

        dlg.okButton()->click();
        QCOMPARE(core::shared().DialogResult, 2);
        QCOMPARE(core::shared().Result1, QStringLiteral("2024-01-05"));
        QCOMPARE(core::shared().Result2, QStringLiteral("2024-02-01"));
    }
};

} // namespace

// The test classes declare Q_OBJECT in this .cpp, which is why the moc output is included below.
JXC_QTEST(ColumnSettingsWindowTest)
JXC_QTEST(PeriodDialogWindowTest)
#include "small_dialogs_window_test.moc"
