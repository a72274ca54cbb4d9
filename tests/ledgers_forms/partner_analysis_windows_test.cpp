/*
 * Tests the partner analysis windows: overdue receivables (Tcqys), the dealings analysis (Twlfx),
 * the document settlement and invoicing queries (Tdjjscx, Tkpcx), and the ageing set-up (Tyszlfx)
 * with its result (Tyszlfx1). init seeds two partners, one over its credit limit from its opening
 * balance, a cash account and stock of SP01, pins the clock and business date at 2024-03-31, and
 * clears the kept period dates and ageing cut-off. Sales saved by the save helper are the data
 * each test reads back through the grid. Printed and Periodic replace the report and the period
 * dialog so that what a window hands over can be read directly. cleanup checks the database
 * invariants after every test that opened an account.
 */
#include "core/balance_postings.h"
#include "support/account_fixture.h"
#include "support/answered_boxes.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/ageing_windows.h"
#include "ledgers/forms/code_chooser.h"
#include "ledgers/forms/partner_analysis_windows.h"
#include "ledgers/forms/period_dialogs.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/date_box.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

#include <limits>

using namespace ledgers::forms;
using ledgertest::FakeWindow;

namespace {

using ledgertest::shownRows;

// Records what 打印预览 hands over instead of showing the report.
template<typename Window>
struct Printed : Window
{
    using Window::Window;
    QString key;
    QStringList vars;
    // Copies the print key and the first PrintVarCount name/value pairs as "name=value", for
    // example "期间=期间2024-03-01至2024-03-31". vars is cleared first, so a second print does not add
    // to the first.
    void runPrint() override
    {
        const core::SharedState &s = core::shared();
        key = s.PrintFormKey;
        vars.clear();
        for (int i = 0; i < s.PrintVarCount; ++i)
            vars << s.PrintVarNames[size_t(i)] + QLatin1Char('=') + s.PrintVarValues[size_t(i)];
    }
};

// 期间 answered with a fixed period.
struct Periodic : Printed<Twlfx>
{
    using Printed<Twlfx>::Printed;
    // Set by the test before 期间 is clicked; runPeriodDialog hands them on.
    QDate start, end;
    // Answers like an accepted period dialog without showing one: both dates as yyyy-MM-dd in
    // Result1/Result2 and DialogResult 2.
    bool runPeriodDialog(ui::Txzrq &) override
    {
        core::SharedState &s = core::shared();
        s.Result1 = start.toString(QStringLiteral("yyyy-MM-dd"));
        s.Result2 = end.toString(QStringLiteral("yyyy-MM-dd"));
        s.DialogResult = 2;
        return true;
    }
};

template<typename Window>
void showWindow(Window &w)
{
    w.show();
    // A failed QVERIFY here only leaves this helper; the calling test still runs.
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

} // namespace

class PartnerAnalysisWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_open = m_account.open();
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        stockdocs::registerStockPolicies();
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT001', '甲公司', 1000000)"));
        // CT002's opening receivable of 1000.01 is just above its limit of 1000, which the
        // dealings analysis flags with √.
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx, qcys, qmys) "
                                 "VALUES ('CT002', '乙公司', 1000, 1000.01, 1000.01)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH001', '现金', 1000, 1000)"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP01', '铅笔', '加权平均法')"));
        db::Transaction tx(c);
        core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 5, 1000);
        tx.commit();
        core::SharedState &s = core::shared();
        s.PeriodHandOff = false;
        s.BusinessDate = QDate(2024, 3, 31);
        // The set-up keeps its period dates and cut-off between windows; forgetting them keeps
        // earlier tests from leaking into this one.
        ui::Txzrq::forgetKeptDates();
        Tyszlfx::forgetCutoff();
        QueryWindow::setClock([] { return QDate(2024, 3, 31); });
    }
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

    // Overdue sales: due before the business date only; the partner chooser selects rows;
    // the print hand-off.
    void overdueList()
    {
        // A sale of 10 × 100 = 1000 with 300 received leaves 700, due 2024-03-20, before the
        // business date, so it is overdue.
        save(4, 10, 100, 300, QDate(2024, 3, 1), QDate(2024, 3, 20));
        // Due on the business date itself, so it is not listed.
        save(4, 1, 100, 0, QDate(2024, 3, 1), QDate(2024, 3, 31));  // due today
        save(4, 2, 100, 0, QDate(2024, 3, 2), QDate(2024, 3, 25), QStringLiteral("CT002"));
        Printed<Tcqys> w(m_account.conn());
        showWindow(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("超期应收款查询"));
        const QStringList fields{"rq", "dwmc", "je", "ysje", "ye", "skrq"};
        QCOMPARE(shownRows(w, fields),
                 (QStringList{"2024-03-01 甲公司 1000 300 700 2024-03-20",
                              "2024-03-02 乙公司 200  200 2024-03-25"}));
        // The footer sums the balances of the shown rows: 700 + 200 = 900.
        QCOMPARE(w.grid()->footerText("ye"), QStringLiteral("900"));
        w.partnerChooser()->setChoice(QStringLiteral("CT002"), QStringLiteral("乙公司"));
        QCOMPARE(shownRows(w, {"dwmc"}), QStringList{"乙公司"});
        w.partnerChooser()->reset();
        QCOMPARE(w.grid()->shownRowCount(), 2);
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.key, QStringLiteral("cqys"));
        // The overdue list hands no print variables.
        QVERIFY(w.vars.isEmpty());
    }

    // The dealings analysis: the last 30 days of the clock at the first showing whatever
    // the parameters hold, 金额不为0 after the computation, the over-limit flag, 期间
    // recomputing everything, 往来明细 handing the partner and the kind.
    void dealings()
    {
        save(4, 10, 100, 300, QDate(2024, 3, 10));
        // Dated 2024-04-05, outside the first period, so the first rows show only the March sale.
        save(4, 2, 100, 0, QDate(2024, 4, 5));  // after the default period
        core::SharedState &s = core::shared();
        // These parameters are ignored: the first showing takes the 30 days up to the clock,
        // 2024-03-01 to 2024-03-31.
        s.Param1 = QStringLiteral("2023-01-01");
        s.Param2 = QStringLiteral("2023-01-31");
        Periodic w(m_account.conn());
        showWindow(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("客户往来分析 期间2024-03-01至2024-03-31"));
        // Filter 2 (金额不为0) is the default; CT002 has no movement in March and is hidden.
        QVERIFY(w.amountFilter(2)->isChecked());
        const QStringList fields{"dwbm", "xsje", "hkje", "ysk", "yfk", "zz"};
        QCOMPARE(shownRows(w, fields), QStringList{"CT001 1000 300 700  "});
        w.amountFilter(0)->click();
        // With all partners shown, CT002 appears with only its receivable 1000.01 and the
        // over-limit flag.
        QCOMPARE(shownRows(w, fields),
                 (QStringList{"CT001 1000 300 700  ", "CT002   1000.01  √"}));
        w.amountFilter(1)->click();
        // Filter 1 keeps just CT002, the partner with no sale or receipt in the period.
        QCOMPARE(shownRows(w, {"dwbm"}), QStringList{"CT002"});
        uitest::saveShot(&w, QStringLiteral("Twlfx"));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.key, QStringLiteral("wlfx"));
        QCOMPARE(w.vars, QStringList{"期间=期间2024-03-01至2024-03-31"});

        w.start = QDate(2024, 4, 1);
        w.end = QDate(2024, 4, 30);
        w.partnerChooser()->setChoice(QStringLiteral("CT002"), QStringLiteral("乙公司"));
        // 期间 recomputes for April and clears the partner choice. CT001 shows the April sale of 200
        // and a receivable of 700 + 200 = 900.
        w.button(QStringLiteral("期间"))->click();
        QVERIFY(w.partnerChooser()->code().isEmpty());
        QCOMPARE(w.windowTitle(), QStringLiteral("客户往来分析 期间2024-04-01至2024-04-30"));
        QVERIFY(w.amountFilter(2)->isChecked());
        QCOMPARE(shownRows(w, fields), QStringList{"CT001 200  900  "});

        FakeWindow ledger(QStringLiteral("Tysyfmxz"));
        QStringList params;
        // The fake ledger records the five parameters it is opened with.
        ledger.onOpen([&params] {
            const core::SharedState &st = core::shared();
            params << st.Param1 << st.Param2 << st.Param3 << st.Param4 << st.Param5;
        });
        // The period dialog of 往来明细 is answered with March; the ledger then receives the dates,
        // the current partner CT001, "ys" and "mx".
        ledgertest::onNextModal<Txzrq1>([](Txzrq1 *d) {
            d->startEdit()->setValue(QDate(2024, 3, 1));
            d->endEdit()->setValue(QDate(2024, 3, 31));
            QTest::keyClick(d->startEdit(), Qt::Key_Return);
        });
        w.button(QStringLiteral("往来明细"))->click();
        QCOMPARE(params, (QStringList{"2024-03-01", "2024-03-31", "CT001", "ys", "mx"}));
        // Enter on a row opens nothing.
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(ledger.seen().size(), 1);
    }

    // The two document queries: the clock's last 30 days whatever the parameters hold, the
    // caption with its doubled word, the drop-downs, a reversal's two rows, the partner
    // piece removed alone.
    void documentQueries()
    {
        // Fully paid: 1000 received on 1000, balance empty.
        const qint64 paid = save(4, 10, 100, 1000, QDate(2024, 3, 10));
        // 500 with 200 received leaves 300; its reversal on 2024-03-15 adds a row of -500 and
        // -300.
        const qint64 open = save(4, 5, 100, 200, QDate(2024, 3, 11));
        // Dated before the period, so it is not listed.
        save(4, 1, 100, 0, QDate(2024, 2, 20));  // before the period
        const qint64 other = save(4, 3, 100, 0, QDate(2024, 3, 12), {}, QStringLiteral("CT002"));
        documents::DocumentService service(m_account.conn(), settingsOn(QDate(2024, 3, 15)));
        const documents::SaveResult reversal = service.reverse(open, testsupport::administratorRights());
        QVERIFY(reversal.saved());
        // Invoicing 1200 against 1000 sets up the over-invoiced case of the invoicing query.
        m_account.conn().execute(QStringLiteral("UPDATE prindx SET kpje = 1200 WHERE id = ?"),
                                 {paid});

        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("2023-01-01");
        s.Param2 = QStringLiteral("2023-01-31");
        Printed<Tdjjscx> w(m_account.conn());
        showWindow(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("单据结算查询查询 期间2024-03-01至2024-03-31"));
        const QStringList fields{"djlx", "dwmc", "je", "ye"};
        QCOMPARE(shownRows(w, fields),
                 (QStringList{"销售单 甲公司 1000 ", "销售单 甲公司 500 300",
                              "销售单 乙公司 300 300", "销售单 甲公司 -500 -300"}));
        // Index 2 keeps only settled documents, which here is the fully paid sale alone.
        w.openBox()->setCurrentIndex(2);  // settled
        QCOMPARE(shownRows(w, {"id"}), QStringList{QString::number(paid)});
        w.openBox()->setCurrentIndex(0);
        // Index 2 keeps the reversed sale and its reversal, both drawn red.
        w.reversalBox()->setCurrentIndex(2);  // reversed: both rows, red
        QCOMPARE(shownRows(w, {"id"}),
                 (QStringList{QString::number(open), QString::number(reversal.id)}));
        const ui::GridModel *m = w.grid()->gridModel();
        QVERIFY(m->isRedRow(w.grid()->sourceRow(0)));
        QVERIFY(m->isRedRow(w.grid()->sourceRow(1)));
        w.reversalBox()->setCurrentIndex(0);
        // Type and partner filters combine: 销售单 with CT002 leaves only its one sale; resetting the
        // partner brings back four rows.
        w.typeBox()->setCurrentIndex(3);  // 销售单
        w.partnerChooser()->setChoice(QStringLiteral("CT002"), QStringLiteral("乙公司"));
        QCOMPARE(shownRows(w, {"id"}), QStringList{QString::number(other)});
        w.partnerChooser()->reset();
        QCOMPARE(w.grid()->shownRowCount(), 4);
        w.typeBox()->setCurrentIndex(1);  // 进货单: none
        QCOMPARE(w.grid()->shownRowCount(), 0);
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.key, QStringLiteral("djjscx"));
        QCOMPARE(w.vars, QStringList{"期间=期间2024-03-01至2024-03-31"});

        Printed<Tkpcx> k(m_account.conn());
        showWindow(k);
        QCOMPARE(k.windowTitle(), QStringLiteral("销售开票查询查询 期间2024-03-01至2024-03-31"));
        // The invoicing query has no type drop-down.
        QVERIFY(!k.typeBox());
        QCOMPARE(k.openBox()->itemText(1), QStringLiteral("未开完票单据"));
        k.openBox()->setCurrentIndex(1);  // over-invoiced is not fully invoiced
        // Not fully invoiced means uninvoiced = amount − invoiced is not zero, so 1000 − 1200 =
        // -200 is listed too.
        QCOMPARE(shownRows(k, {"je", "kpje", "wkpje"}),
                 (QStringList{"1000 1200 -200", "500  500", "300  300", "-500  -500"}));
        k.openBox()->setCurrentIndex(2);
        QCOMPARE(k.grid()->shownRowCount(), 0);
        k.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(k.key, QStringLiteral("kpcx"));
        QCOMPARE(k.vars, QStringList{"期间=期间2024-03-01至2024-03-31"});
    }

    // The ageing set-up from the keyboard: day counts typed relabel the buckets, 确定
    // without a partner refuses (after saving the buckets), Space ticks, 确定 hands the
    // cut-off and the partners to the result.
    void ageingSetup()
    {
        testsupport::ScriptedPrompts prompts;
        Tyszlfx w(m_account.conn());
        showWindow(w);
        QCOMPARE(w.cutoffBox()->value(), QDate(2024, 3, 31));
        QTableWidget *b = w.bucketGrid();
        // Eight bucket rows; column 1 holds the day count and column 0 the label built from it.
        QCOMPARE(b->rowCount(), 8);
        for (int r = 0; r < 8; ++r) {
            b->setFocus();
            b->setCurrentCell(r, 1);
            QTest::keyClick(b, Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->selectAll();
            // The minus is refused, so every bucket becomes 30 days and the labels accumulate: row
            // 0 1至30天, row 6 181至210天, row 7 211天以上.
            ledgertest::typeText(editor, QStringLiteral("-30"));  // the minus is refused
            QTest::keyClick(editor, Qt::Key_Return);
        }
        QCOMPARE(b->item(0, 0)->text(), QStringLiteral("1至30天"));
        QCOMPARE(b->item(6, 0)->text(), QStringLiteral("181至210天"));
        QCOMPARE(b->item(7, 0)->text(), QStringLiteral("211天以上"));

        // OK with no partner ticked saves the buckets, asks for a partner and leaves the window
        // open; fxqj row 7 holds the seventh label.
        w.okButton()->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("请选择往来单位。  "));
        QVERIFY(w.isVisible());
        QCOMPARE(m_account.conn()
                     .scalar(QStringLiteral("SELECT mc FROM fxqj WHERE id = 7"))
                     .toString(),
                 QStringLiteral("181至210天"));

        FakeWindow result(QStringLiteral("Tyszlfx1"));
        QTableWidget *p = w.partnerGrid();
        QCOMPARE(p->rowCount(), 2);
        p->setFocus();
        p->setCurrentCell(1, 1);
        // Space ticks row 1, CT002.
        QTest::keyClick(p, Qt::Key_Space);
        // A cut-off emptied stays empty while typing and is the business date again once
        // the edit commits.
        w.cutoffBox()->setFocus();
        w.cutoffBox()->selectAll();
        QTest::keyClick(w.cutoffBox(), Qt::Key_Delete);
        QVERIFY(w.cutoffBox()->isEmpty());
        QTest::keyClick(w.cutoffBox(), Qt::Key_Return);
        QCOMPARE(w.cutoffBox()->value(), QDate(2024, 3, 31));
        w.cutoffBox()->setValue(QDate(2024, 2, 29));
        // Enter from the cut-off through the grids to 确定.
        w.cutoffBox()->setFocus();
        // Enter moves from the cut-off to the bucket grid, to the partner grid and then to OK,
        // which opens the faked result once with cut-off 2024-02-29 and CT002.
        QTest::keyClick(w.cutoffBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(b));
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(p));
        QTest::keyClick(p, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.okButton()));
        QTest::keyClick(w.okButton(), Qt::Key_Return);
        QCOMPARE(result.seen().size(), 1);
        QCOMPARE(ageingRequest().cutoff, QDate(2024, 2, 29));
        QCOMPARE(ageingRequest().partners, QStringList{"CT002"});
        // A click on the name toggles the row.
        QTest::mouseClick(p->viewport(), Qt::LeftButton, {},
                          p->visualItemRect(p->item(0, 1)).center());
        QCOMPARE(w.tickedPartners(), (QStringList{"CT001", "CT002"}));
        QTest::mouseClick(p->viewport(), Qt::LeftButton, {},
                          p->visualItemRect(p->item(1, 1)).center());
        QCOMPARE(w.tickedPartners(), QStringList{"CT001"});
        // 全选 / 取消选择.
        w.tickAll(true);
        QCOMPARE(w.tickedPartners(), (QStringList{"CT001", "CT002"}));
        w.tickAll(false);
        QVERIFY(w.tickedPartners().isEmpty());
    }

    // The set-up whose partner list fails midway: the error is told, no partner of the part
    // read is offered, and the day counts are taken as ever: typed, one relabels its bucket
    // and 确定 saves it (then asks for a partner). Shown again once the list reads, every
    // partner is offered and the count saved is there.
    void ageingSetupAfterAFailedRead()
    {
        db::Connection &c = m_account.conn();
        testsupport::ScriptedPrompts prompts;
        {
            // While this guard lives, reading the name of CT002 fails, so the partner list breaks
            // partway through.
            const testsupport::FailingRows broken(c, QStringLiteral("wldwbm"),
                                                  QStringLiteral("dwmc"),
                                                  QStringLiteral("dwbm = 'CT002'"));
            Tyszlfx w(c);
            showWindow(w);
            QCOMPARE(prompts.entries().size(), 1);
            QVERIFY(!prompts.lastText().isEmpty());
            // No partner is offered, not even CT001 read before the failure.
            QCOMPARE(w.partnerGrid()->rowCount(), 0);
            QTableWidget *b = w.bucketGrid();
            QCOMPARE(b->rowCount(), 8);
            b->setFocus();
            b->setCurrentCell(0, 1);
            QTest::keyClick(b, Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->selectAll();
            ledgertest::typeText(editor, QStringLiteral("45"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(b->item(0, 0)->text(), QStringLiteral("1至45天"));
            QCOMPARE(w.buckets().front().ts, 45);
            prompts.clear();
            w.okButton()->setFocus();
            QTest::keyClick(w.okButton(), Qt::Key_Return);
            QCOMPARE(prompts.texts(), QStringList{QStringLiteral("请选择往来单位。  ")});
            // The 45 typed is saved to fxqj row 1 even though OK then asks for a partner.
            QCOMPARE(c.scalar(QStringLiteral("SELECT ts FROM fxqj WHERE id = 1")).toInt(), 45);
        }
        // The failing guard is gone, so both partners are read and the saved 45 is shown with its
        // label.
        Tyszlfx w(c);
        showWindow(w);
        QCOMPARE(w.partnerGrid()->rowCount(), 2);
        QCOMPARE(w.bucketGrid()->item(0, 1)->text(), QStringLiteral("45"));
        QCOMPARE(w.bucketGrid()->item(0, 0)->text(), QStringLiteral("1至45天"));
    }

    // A day count beyond what a bucket holds, 7 digits too, is told and stays in the cell's
    // editor to be mended, never cut nor taken as another count; Esc gives the cell back
    // its count.
    void ageingDayCountTooLargeIsRefusedAndKept()
    {
        testsupport::ScriptedPrompts prompts;
        Tyszlfx w(m_account.conn());
        showWindow(w);
        QTableWidget *b = w.bucketGrid();
        const QString before = b->item(0, 1)->text();
        const QString label = b->item(0, 0)->text();
        // Opens the first count's cell with F2 and types `typed` over it.
        const auto typeCount = [b](const QString &typed) {
            b->setFocus();
            b->setCurrentCell(0, 1);
            QTest::keyClick(b, Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (editor) {
                editor->selectAll();
                ledgertest::typeText(editor, typed);
            }
            return editor;
        };
        // 20000 and the seven-digit 1234567 are both beyond a bucket's bound; each is told, kept
        // in the editor as typed, and Esc restores the old count and label.
        for (const QString &typed : {QStringLiteral("20000"), QStringLiteral("1234567")}) {
            QLineEdit *editor = typeCount(typed);
            QVERIFY(editor);
            QCOMPARE(editor->text(), typed);
            prompts.clear();
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(prompts.lastText(), QStringLiteral("天数超出可以保存的范围。"));
            QCOMPARE(b->item(0, 0)->text(), label);
            QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
            editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QCOMPARE(editor->text(), typed);
            QTest::keyClick(editor, Qt::Key_Escape);
            QVERIFY(w.isVisible());
            QCOMPARE(b->item(0, 1)->text(), before);
        }
        // 确定 with the count still typed in the open editor refuses it too.
        QVERIFY(typeCount(QStringLiteral("99999")));
        prompts.clear();
        w.okButton()->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("天数超出可以保存的范围。")});
        QCOMPARE(m_account.conn().scalar(QStringLiteral("SELECT mc FROM fxqj WHERE id = 1"))
                     .toString(),
                 label);
    }

    // A day count too large refused in the program's real message box: whether it was
    // taken by Enter or by a click on the partners, and the box answered by Enter or by a
    // click on 确定, the program runs on, the cell's editor holds what was typed and the
    // bucket keeps its count.
    void ageingDayCountRefusedInTheRealBox()
    {
        using Answer = testsupport::AnsweredBoxes::Answer;
        // Each case types a count too large and leaves the editor either by Enter or by a click on
        // the partner grid; the real message box is answered by Enter or by a click.
        const struct
        {
            const char *name;
            const char *typed;
            Answer answer;
            bool leftByClick;
        } cases[] = {
            {"Enter, box answered by Enter", "3000000", Answer::Enter, false},
            {"Enter, box answered by a click", "10001", Answer::Click, false},
            {"a click away, box answered by Enter", "10001", Answer::Enter, true},
            {"a click away, box answered by a click", "3000000", Answer::Click, true},
        };
        for (const auto &c : cases) {
            Tyszlfx w(m_account.conn());
            showWindow(w);
            testsupport::AnsweredBoxes boxes(c.answer);
            QTableWidget *b = w.bucketGrid();
            const QString before = b->item(0, 1)->text();
            b->setFocus();
            b->setCurrentCell(0, 1);
            QTest::keyClick(b, Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY2(editor, c.name);
            editor->selectAll();
            ledgertest::typeText(editor, QString::fromLatin1(c.typed));
            if (c.leftByClick) {
                QTableWidget *p = w.partnerGrid();
                QTest::mouseClick(p->viewport(), Qt::LeftButton, {},
                                  p->visualItemRect(p->item(0, 1)).center());
            } else {
                QTest::keyClick(editor, Qt::Key_Return);
            }
            // Exactly one box is shown, checked again at the end, so returning the focus to the
            // editor does not refuse the count a second time.
            QTRY_COMPARE(boxes.texts(), QStringList{ledgers::DayCountTooLargeMessage});
            QTRY_VERIFY2(qobject_cast<QLineEdit *>(QApplication::focusWidget())
                             && b->isAncestorOf(QApplication::focusWidget()),
                         c.name);
            editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QCOMPARE(editor->text(), QString::fromLatin1(c.typed));
            QCOMPARE(b->item(0, 1)->text(), before);
            QCOMPARE(w.buckets().front().ts, before.toInt());
            QTest::keyClick(editor, Qt::Key_Escape);
            QCOMPARE(b->item(0, 1)->text(), before);
            QVERIFY(w.isVisible());
            QCOMPARE(boxes.texts().size(), 1);
        }
    }

    // Day counts stored far beyond a bucket's bounds: the set-up shows them bounded with
    // their labels made anew, 确定 saves them so, and the result answers with no database
    // error, the old sale in the long bucket.
    void ageingFarDayCounts()
    {
        db::Connection &c = m_account.conn();
        // Stored counts: row 1 3000000, row 2 the int minimum, row 3 the int maximum. The set-up
        // shows them as 10000, 0 and 10000.
        c.execute(QStringLiteral("UPDATE fxqj SET ts = 3000000 WHERE id = 1"));
        c.execute(QStringLiteral("UPDATE fxqj SET ts = ? WHERE id = 2"),
                  {std::numeric_limits<int>::min()});
        c.execute(QStringLiteral("UPDATE fxqj SET ts = ? WHERE id = 3"),
                  {std::numeric_limits<int>::max()});
        save(4, 2, 100, 0, QDate(2001, 6, 1));
        testsupport::ScriptedPrompts prompts;
        {
            Tyszlfx w(c);
            showWindow(w);
            QTableWidget *b = w.bucketGrid();
            QCOMPARE(b->item(0, 1)->text(), QStringLiteral("10000"));
            QCOMPARE(b->item(1, 1)->text(), QStringLiteral("0"));
            QCOMPARE(b->item(2, 1)->text(), QStringLiteral("10000"));
            QCOMPARE(b->item(0, 0)->text(), QStringLiteral("1至10000天"));
            // Row 2 counts 0 days, so row 3 starts after 10000 + 0: 10001至20000天.
            QCOMPARE(b->item(2, 0)->text(), QStringLiteral("10001至20000天"));
            FakeWindow result(QStringLiteral("Tyszlfx1"));
            QTableWidget *p = w.partnerGrid();
            p->setFocus();
            p->setCurrentCell(0, 1);
            QTest::keyClick(p, Qt::Key_Space);
            QTest::keyClick(p, Qt::Key_Return);
            QTest::keyClick(w.okButton(), Qt::Key_Return);
            QCOMPARE(result.seen().size(), 1);
            // OK saved the bounded counts, so row 2 holds 0 instead of the int minimum.
            QCOMPARE(c.scalar(QStringLiteral("SELECT ts FROM fxqj WHERE id = 2")).toInt(), 0);
        }
        // Row 1 is put back to the int maximum before the result window reads it, to check that
        // such a bucket raises no database error.
        c.execute(QStringLiteral("UPDATE fxqj SET ts = ? WHERE id = 1"),
                  {std::numeric_limits<int>::max()});
        // The request is set directly, without going through the set-up window.
        ageingRequest() = {QDate(2024, 3, 31), {QStringLiteral("CT001")}};
        Printed<Tyszlfx1> w(c);
        showWindow(w);
        QCOMPARE(prompts.texts(), QStringList());
        // With bucket 1 at the int maximum, the 2001 sale of 200 falls in ys1 and makes up the
        // total.
        QCOMPARE(shownRows(w, {"dwbm", "ys1", "ys8", "yshj"}), QStringList{"CT001 200  200"});
    }

    // The ageing result: the bucket titles from their labels, the caption and print
    // variable with the cut-off, the rows of the request.
    void ageingResult()
    {
        db::Connection &c = m_account.conn();
        for (int id = 1; id <= 8; ++id) {
            // Every bucket gets 30 days and a label B1–B8, which become the column titles.
            c.execute(QStringLiteral("UPDATE fxqj SET ts = 30, mc = ? WHERE id = ?"),
                      {QStringLiteral("B%1").arg(id), id});
        }
        // 21 days before the 2024-03-31 cut-off, so it falls in bucket 1 (1–30 days): 6 × 100 =
        // 600.
        save(4, 6, 100, 0, QDate(2024, 3, 10));   // bucket 1
        // 102 days before the cut-off, so it falls in bucket 4 (91–120 days): 700.
        save(4, 7, 100, 0, QDate(2023, 12, 20));  // bucket 4
        save(4, 2, 100, 0, QDate(2024, 4, 2));    // after the cut-off
        ageingRequest() = {QDate(2024, 3, 31), {QStringLiteral("CT001"), QStringLiteral("CT002")}};
        Printed<Tyszlfx1> w(c);
        showWindow(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("帐龄分析 截止日期2024-03-31"));
        const ui::GridModel *m = w.grid()->gridModel();
        QCOMPARE(m->caption(m->columnOf("ys1")), QStringLiteral("B1"));
        QCOMPARE(m->caption(m->columnOf("ys8")), QStringLiteral("B8"));
        QCOMPARE(shownRows(w, {"dwbm", "ys1", "ys4", "ys8", "yshj"}),
                 (QStringList{"CT001 600 700  1300", "CT002   1000.01 1000.01"}));
        uitest::saveShot(&w, QStringLiteral("Tyszlfx1"));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.key, QStringLiteral("yszlfx"));
        QCOMPARE(w.vars, QStringList{"期间=截止日期2024-03-31"});

        FakeWindow ledger(QStringLiteral("Tysyfmxz"));
        QStringList params;
        ledger.onOpen([&params] {
            const core::SharedState &st = core::shared();
            params << st.Param3 << st.Param5;
        });
        // Down selects CT002; the period dialog is accepted by Enter, and the ledger receives
        // CT002 and "mx".
        QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        ledgertest::onNextModal<Txzrq1>(
            [](Txzrq1 *d) { QTest::keyClick(d->startEdit(), Qt::Key_Return); });
        w.button(QStringLiteral("往来明细"))->click();
        QCOMPARE(params, (QStringList{"CT002", "mx"}));
    }

private:
    documents::DocumentSettings settingsOn(const QDate &day)
    {
        documents::DocumentSettings s;
        s.businessDate = day;
        s.operatorName = QStringLiteral("张三");
        return s;
    }

    // A sale of `sl` pencils at `dj`, `sfje` received, dated `day`, due `due` (or the day).
    qint64 save(int djlx, double sl, double dj, double sfje, const QDate &day,
                const QDate &due = {}, const QString &dwbm = QStringLiteral("CT001"))
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document doc = service.newDocument(djlx);
        doc.header.dwbm = dwbm;
        doc.header.ckbm = QStringLiteral("CK001");
        doc.header.xjyhbm = QStringLiteral("YH001");
        doc.header.sfje = sfje;
        if (due.isValid())
            doc.header.extra.insert(QStringLiteral("skrq"), due);
        documents::DocumentLine line;
        line.spbm = QStringLiteral("SP01");
        line.sl = sl;
        line.dj = dj;
        line.zk = 1;
        line.cbjj = 5;
        documents::recalcLine(line, QStringLiteral("0.##"));
        doc.lines << line;
        testsupport::ScriptedPrompts yes;
        // Two yes answers are queued for confirmations the check or the save may ask for.
        yes.answer(true);
        yes.answer(true);
        const auto failure = service.check(doc);
        if (failure)
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(doc);
        if (!r.saved())
            qWarning() << r.message;
        // A failed check or save is only logged; the caller gets whatever id the result holds.
        return r.id;
    }

    uitest::AccountHolder m_account;
    // Set only when the account opened, so cleanup checks invariants only then.
    bool m_open = false;
};

JXC_QTEST(PartnerAnalysisWindowsTest)

#include "partner_analysis_windows_test.moc"
