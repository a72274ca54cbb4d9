/*
 * Drives the sales-cost list and detail, the purchase-return difference ledger and the business
 * statement over one test account. It checks their figures before and after a line's batch cost is
 * changed or its quantity split. Windows hand parameters and results to each other through
 * core::shared(): a test sets fields before a click, and FakeWindow callbacks registered under
 * window names read them. Those callbacks then either answer with chosen results or build and
 * drive the real window. init stocks SP01, costed by weighted average, and SP02, costed by batch,
 * with P1 at cost 4 and P2 at cost 6. cleanup requires the invariant checker to find nothing.
 */
#include "core/balance_postings.h"
#include "core/grid_export.h"
#include "support/account_fixture.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/period_dialogs.h"
#include "statistics/batch_adjustment.h"
#include "statistics/line_split.h"
#include "statistics/forms/business_result_window.h"
#include "statistics/forms/line_split_dialog.h"
#include "statistics/forms/sales_cost_windows.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/date_box.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace statistics::forms;
using ledgertest::FakeWindow;

namespace {

// Default business date for save(); it falls inside the default period ending Today.
const QDate Day(2024, 4, 10);
// Clock day for the windows, making the default period 2024-03-21 to 2024-04-20.
const QDate Today(2024, 4, 20);
// Goods costed by named batch (指定批次法); SP01 lines are refused batch adjustment, as the first test
// shows.
const QString BAT = QStringLiteral("SP02");
const QDate P1Date(2024, 1, 10);
const QDate P2Date(2024, 2, 1);

using ledgertest::shownRows;

// Compares as QVariant and returns the first matching source row, or -1 when none; callers pass
// the result straight to setCurrentSourceRow.
int rowOfKey(const ledgers::forms::QueryWindow &w, const QString &field, const QVariant &key)
{
    const ui::GridModel *m = w.grid()->gridModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->value(r, m->columnOf(field)) == key)
            return r;
    }
    return -1;
}

} // namespace

class SalesCostWindowsTest : public QObject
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
        // One warehouse, partner and cash account used by every header, two goods with different
        // cost methods, one income and one expense item.
        c.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
        c.execute("INSERT INTO wldwbm (dwbm, dwmc, ysksx) VALUES ('CT001', '甲公司', 1000000)");
        c.execute("INSERT INTO xjyhbm (bm, mc, qcye, qmye) VALUES ('YH001', '现金', 1000, 1000)");
        c.execute("INSERT INTO spbm (spbm, spmc, cbsf) VALUES ('SP01', '铅笔', '加权平均法')");
        c.execute("INSERT INTO spbm (spbm, spmc, cbsf) VALUES ('SP02', '药片', '指定批次法')");
        c.execute("INSERT INTO sybm (sybm, symc) VALUES ('01', '房租收入')");
        c.execute("INSERT INTO fybm (fybm, fymc) VALUES ('01', '工资')");
        {
            // Opening stock is written in one transaction. The later expectation of 101 in P1 at
            // cost 4 means 100 start there: 100 - 10 sold + 1 returned + 10 moved back.
            db::Transaction tx(c);
            core::StockIn(c, "SP01", "CK001", {}, {}, 5, 1000);
            core::StockIn(c, "SP02", "CK001", "P1", P1Date, 4, 100);
            tx.commit();
        }
        // Type 1 document putting 50 of SP02 into batch P2 at 6; after 10 are moved to it, the
        // first test finds 40 left at cost 6.
        save(1, {line(BAT, 50, 6, 0, "P2", P2Date)});
        core::SharedState &s = core::shared();
        s.PeriodHandOff = false;
        ui::Txzrq::forgetKeptDates();
        ledgers::forms::QueryWindow::setClock([] { return Today; });
    }
    void cleanup()
    {
        // Cleared before the comparison below, so a failure cannot leave the clock hook set.
        ledgers::forms::QueryWindow::setClock(nullptr);
        if (m_open) {
            QCOMPARE(documents::checkInvariants(m_account.conn()).join(QLatin1Char('\n')),
                     QString());
        }
        m_account.close();
        m_open = false;
    }

    // The list of sales-side documents, its cost detail, a batch adjustment picked in the
    // batch picker and a split through the dialog, from the keyboard.
    void listDetailAdjustAndSplit()
    {
        testsupport::ScriptedPrompts prompts;
        // Sale: 10 of SP02 from P1 at 9 with cost 4, and 2 of SP01 at 8 with cost 5. The return
        // takes back 1 of SP02 at the same figures.
        const qint64 sale = save(4, {line(BAT, 10, 9, 4, "P1", P1Date), line("SP01", 2, 8, 5)});
        const qint64 ret = save(5, {line(BAT, 1, 9, 4, "P1", P1Date)});

        Txscbfx list(m_account.conn());
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QCOMPARE(list.windowTitle(), QStringLiteral("销售成本统计 期间2024-03-21至2024-04-20"));
        const QStringList fields{"djlx", "zkje", "cbje", "lr", "dwmc"};
        // Worked rows: sale 106 = 10 × 9 + 2 × 8, cost 50 = 10 × 4 + 2 × 5, profit 56. The return
        // is the same arithmetic negated, so the footers are 106 - 9 = 97 and 50 - 4 = 46.
        QCOMPARE(shownRows(list, fields),
                 (QStringList{"销售单 106 50 56 甲公司", "销售退货单 -9 -4 -5 甲公司"}));
        QCOMPARE(list.grid()->footerText("zkje"), QStringLiteral("97"));
        QCOMPARE(list.grid()->footerText("cbje"), QStringLiteral("46"));
        // Its comma-separated export says what the screen says: the types by name, the
        // footer's 合计 with the count and the sums last.
        {
            QTemporaryDir dir;
            QString written;
            // The file actually written is reported through written. Three leading bytes are
            // dropped before decoding as UTF-8, and lines split on CRLF.
            QVERIFY(list.grid()->exportTo(dir.filePath(QStringLiteral("cost.csv")),
                                          core::ExportFormat::Text, &written));
            QFile file(written);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(file.readAll().mid(3))
                                          .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 4);
            // The type column is found by its caption 类别, not a fixed position, and must hold
            // names, not codes.
            const int type = int(lines.at(0).split(',').indexOf(QStringLiteral("类别")));
            QVERIFY2(type >= 0, qPrintable(lines.at(0)));
            QCOMPARE(lines.at(1).split(',').value(type), QStringLiteral("销售单"));
            QCOMPARE(lines.at(2).split(',').value(type), QStringLiteral("销售退货单"));
            // Four lines: header, the two documents and the footer. The footer starts with 合计 and
            // the row count 2, and carries 97 and 46 side by side.
            QVERIFY2(lines.at(3).startsWith(QStringLiteral("合计,2,")), qPrintable(lines.at(3)));
            QVERIFY2(lines.at(3).contains(QStringLiteral(",97,46,")), qPrintable(lines.at(3)));
        }
        // Index 2 of the type combo keeps only returns; index 0 brings every row back.
        list.typeCombo()->setCurrentIndex(2);
        QCOMPARE(shownRows(list, {"djlx"}), QStringList{"销售退货单"});
        list.typeCombo()->setCurrentIndex(0);
        uitest::saveShot(&list, "Txscbfx");

        // The picker checks the warehouse, goods and "pcmx" it is handed. It then answers
        // DialogResult 5 with batch P2, its date and cost 6.
        FakeWindow picker("Txzpc");
        picker.onOpen([] {
            core::SharedState &s = core::shared();
            QCOMPARE(s.Param1, QStringLiteral("CK001"));
            QCOMPARE(s.Param2, QStringLiteral("SP02"));
            QCOMPARE(s.Param3, QStringLiteral("pcmx"));
            s.DialogResult = 5;
            s.Result1 = "P2";
            s.Result2 = "2024-02-01";
            s.ResultFloat = 6;
        });
        // The split dialog is real, opening on the line already moved to P2 with 10. Return walks
        // first part, second part, OK, so 3 then 7 closes it.
        FakeWindow split("Tcfdj");
        split.onOpen([this] {
            Tcfdj d(m_account.conn());
            d.show();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            QCOMPARE(d.quantityEdit()->text(), QStringLiteral("10"));
            QCOMPARE(d.valueLabel(3)->text(), QStringLiteral("P2"));
            uitest::saveShot(&d, "Tcfdj");
            d.firstEdit()->selectAll();
            QTest::keyClicks(d.firstEdit(), "3");
            QTest::keyClick(d.firstEdit(), Qt::Key_Return);
            QVERIFY(d.secondEdit()->hasFocus());
            d.secondEdit()->selectAll();
            QTest::keyClicks(d.secondEdit(), "7");
            QTest::keyClick(d.secondEdit(), Qt::Key_Return);
            QVERIFY(d.okButton()->hasFocus());
            QTest::keyClick(d.okButton(), Qt::Key_Return);
            QVERIFY(!d.isVisible());
        });
        QStringList detailRows;
        FakeWindow detail("Txscbmx");
        // The real detail window must open on the sale. Down lands on the SP01 line, which is
        // refused; Up goes back to SP02.
        detail.onOpen([&, this] {
            Txscbmx w(m_account.conn());
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QCOMPARE(w.documentId(), sale);
            QVERIFY(w.button("调整批次成本")->isEnabled());
            // The moving-average line is not adjusted.
            QTest::keyClick(w.grid()->view(), Qt::Key_Down);
            w.button("调整批次成本")->click();
            QCOMPARE(prompts.lastText(), statistics::OnlyBatchGoodsAdjustedMessage);
            QTest::keyClick(w.grid()->view(), Qt::Key_Up);
            w.button("调整批次成本")->click();
            // Worked: SP02 now in P2 at 6, cost 10 × 6 = 60 and profit 90 - 60 = 30. SP01 keeps
            // its 10 and 6.
            QCOMPARE(shownRows(w, {"spbm", "ph", "cbjj", "sl", "cbje", "lr"}),
                     (QStringList{"SP02 P2 6 10 60 30", "SP01  5 2 10 6"}));
            w.button("拆分数量")->click();
            detailRows = shownRows(w, {"ph", "sl", "zkje", "cbje"});
            uitest::saveShot(&w, "Txscbmx");
        });
        // Taken before the click so the adjustment's stock effect can be compared afterwards.
        const QString goodsBefore = goodsTotals();
        // Home makes the sale, the first row, current for 成本明细.
        QTest::keyClick(list.grid()->view(), Qt::Key_Home);
        list.button("成本明细")->click();
        QCOMPARE(detail.seen().size(), 1);
        // Worked split: 3 and 7 of the 10, at 9 with cost 6, give 27/18 and 63/42; the SP01 line
        // stays between the parts.
        QCOMPARE(detailRows, (QStringList{"P2 3 27 18", " 2 16 10", "P2 7 63 42"}));
        // The list row and its footer follow the adjustment in memory: cost 50 + 20, profit
        // 56 - 20.
        QCOMPARE(shownRows(list, fields).first(), QStringLiteral("销售单 106 70 36 甲公司"));
        QCOMPARE(list.grid()->footerText("cbje"), QStringLiteral("66"));
        // P1 at 4 gets the sale's 10 back: 100 - 10 + 1 + 10 = 101. P2 at 6 holds 50 - 10 = 40.
        QCOMPARE(batch("P1", 4), 101.0);  // the sale put back, plus the return
        QCOMPARE(batch("P2", 6), 40.0);
        // The goods keep their quantity; their stock value loses the dearer batch's 20.
        const QStringList before = goodsBefore.split('/'), after = goodsTotals().split('/');
        QCOMPARE(after.at(0), before.at(0));
        QCOMPARE(after.at(1), before.at(1));
        // 10 leave P2 at 6 (-60) and 10 return to P1 at 4 (+40), net -20, while both quantities
        // stay.
        QCOMPARE(after.at(2).toDouble(), before.at(2).toDouble() - 20);
        Q_UNUSED(ret);
    }

    // A reversed document opens its detail with both buttons disabled; a settlement shows no
    // batch columns and cannot be changed; returns are titled as returns.
    void detailStates()
    {
        // The sale is reversed at once. The settlement of type 29, id 900, is inserted with plain
        // SQL: one SP02 line of 2 for 14 with cost 4 each.
        const qint64 sale = save(4, {line(BAT, 2, 9, 4, "P1", P1Date)});
        documents::DocumentService service(m_account.conn(), settingsOn(Day));
        QVERIFY(service.reverse(sale, testsupport::administratorRights()).saved());
        m_account.conn().execute(
            "INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, hcbz, hcd) "
            "VALUES (900, 29, 'WJ-1', ?, 'CT001', 'CK001', 0, 0)",
            {Day});
        m_account.conn().execute("INSERT INTO wtjs (id, hh, spbm, sl, dj, je, cbjj) "
                                 "VALUES (900, 1, 'SP02', 2, 7, 14, 4)");
        const qint64 ret = save(5, {line(BAT, 1, 9, 4, "P1", P1Date)});

        struct Case
        {
            int djlx;
            qint64 id;
            bool batchColumns;
            bool buttons;
            QString quantityTitle;
        };
        // Each case sets DialogResult to the type and OpenId to the document before Txscbmx is
        // built. Of the three, only the return allows changes and titles its quantity 退货数量.
        const Case cases[] = {{4, sale, true, false, "销售数量"},
                              {29, 900, false, false, "销售数量"},
                              {5, ret, true, true, "退货数量"}};
        for (const Case &c : cases) {
            core::shared().DialogResult = c.djlx;
            core::shared().OpenId = c.id;
            Txscbmx w(m_account.conn());
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QCOMPARE(w.grid()->isColumnVisible("ph"), c.batchColumns);
            QCOMPARE(w.grid()->isColumnVisible("cbsf"), c.batchColumns);
            QCOMPARE(w.button("调整批次成本")->isEnabled(), c.buttons);
            QCOMPARE(w.button("拆分数量")->isEnabled(), c.buttons);
            QCOMPARE(w.grid()->gridModel()->headerData(w.grid()->gridModel()->columnOf("sl"),
                                                       Qt::Horizontal)
                         .toString(),
                     c.quantityTitle);
        }
        // The settlement is listed with its partner and amounts.
        Txscbfx list(m_account.conn());
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        // The settlement shows 14 and cost 2 × 4 = 8.
        QVERIFY(shownRows(list, {"djlx", "zkje", "cbje"}).contains("委托结算单 14 8"));
        // Index 1 of the reversed combo drops the reversed sale and its reversal, leaving the
        // settlement and the return.
        list.reversedCombo()->setCurrentIndex(1);
        QCOMPARE(shownRows(list, {"djlx"}), (QStringList{"委托结算单", "销售退货单"}));
        list.typeCombo()->setCurrentIndex(2);
        QCOMPARE(shownRows(list, {"djlx"}), QStringList{"销售退货单"});

        // 期间 shows the list again from 全部 in both combos.
        ledgertest::typePeriod<ledgers::forms::Txzrq3>(QStringLiteral("2024-04-01"),
                                                       QStringLiteral("2024-04-30"));
        list.button(QStringLiteral("期间"))->click();
        QCOMPARE(list.windowTitle(), QStringLiteral("销售成本统计 期间2024-04-01至2024-04-30"));
        QCOMPARE(list.typeCombo()->currentText(), QStringLiteral("全部"));
        QCOMPARE(list.reversedCombo()->currentText(), QStringLiteral("全部"));
        QCOMPARE(shownRows(list, {"djlx"}).size(), 4);
    }

    // Part entries that cannot split: the messages in order, the dialog staying open with
    // what was typed.
    void splitDialogRefusals()
    {
        testsupport::ScriptedPrompts prompts;
        // A single sale line of 0.3, so the two parts must add up to 0.3.
        const qint64 sale = save(4, {line(BAT, 0.3, 9, 4, "P1", P1Date)});
        core::SharedState &s = core::shared();
        // Everything the dialog shows comes from the shared state. That covers the sale's id, 4
        // and 1 in the integer results, 0.3 in ResultFloat, and the goods, batch, date and cost
        // texts.
        s.OpenId = sale;
        s.ResultInt = 4;
        s.ResultInt2 = 1;
        s.ResultFloat = 0.3;
        s.Param1 = "SP02";
        s.Param2 = "药片";
        s.Param3 = "P1";
        s.Param4 = "2024-01-10";
        s.Param5 = "4";
        Tcfdj d(m_account.conn());
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        struct Case
        {
            QString first, second, message;
        };
        // In order: an empty part and a negative part are not positive, and 0.1 + 0.3 misses 0.3.
        // 0.1 + 0.2 must pass, although in double arithmetic it is not exactly 0.3.
        const Case cases[] = {{"", "0.3", statistics::SplitPartNotPositiveMessage},
                              {"-0.1", "0.4", statistics::SplitPartNotPositiveMessage},
                              {"0.1", "0.3", statistics::SplitSumMismatchMessage},
                              {"0.1", "0.2", {}}};
        for (const Case &c : cases) {
            prompts.clear();
            d.firstEdit()->setText(c.first);
            d.secondEdit()->setText(c.second);
            // OK takes focus first so that Return activates it.
            d.okButton()->setFocus();
            QTest::keyClick(d.okButton(), Qt::Key_Return);
            QCOMPARE(prompts.lastText(), c.message);
            // A refusal keeps the dialog open with the typed second part; the accepted split hides
            // it.
            QCOMPARE(d.isVisible(), !c.message.isEmpty());
            if (!c.message.isEmpty())
                QCOMPARE(d.secondEdit()->text(), c.second);
        }
        // Acceptance leaves DialogResult 1 and two xsd rows for the sale's id, one per part.
        QCOMPARE(s.DialogResult, 1);
        QCOMPARE(m_account.conn().scalar("SELECT count(*) FROM xsd WHERE id = ?", {sale}).toInt(), 2);
        // A letter never gets into a part.
        d.show();
        d.firstEdit()->clear();
        QTest::keyClicks(d.firstEdit(), "1e5x");
        QCOMPARE(d.firstEdit()->text(), QStringLiteral("15"));
    }

    // The statement: a purchase return moved to a dearer batch in its ledger lowers the
    // difference, the income total and the profit at once; reversed rows are refused.
    void statementAndReturnDifference()
    {
        testsupport::ScriptedPrompts prompts;
        // Type 2 documents, which Tthcjmxz lists as purchase returns. The third is reversed, so it
        // and its reversal cancel and @th stays 2.
        const qint64 back = save(2, {line(BAT, 2, 5, 4, "P1", P1Date)});   // 10 - 8 = 2
        save(2, {line(BAT, 1, 4, 4, "P1", P1Date)});                        // at cost: 0
        const qint64 reversed = save(2, {line(BAT, 1, 4, 4, "P1", P1Date)});
        documents::DocumentService service(m_account.conn(), settingsOn(Day));
        QVERIFY(service.reverse(reversed, testsupport::administratorRights()).saved());

        Tjyqktj statement(m_account.conn());
        statement.show();
        QVERIFY(QTest::qWaitForWindowActive(&statement));
        // Income and profit are kept so the change the adjustment causes can be measured.
        QCOMPARE(statement.statement().value("@th"), 2.0);
        const double income = statement.statement().value("@srhj");
        const double profit = statement.statement().value("@lr");
        uitest::saveShot(&statement, "Tjyqktj");

        FakeWindow picker("Txzpc");
        picker.onOpen([] {
            core::SharedState &s = core::shared();
            s.DialogResult = 5;
            s.Result1 = "P2";
            s.Result2 = "2024-02-01";
            s.ResultFloat = 6;
        });
        QStringList before, after;
        FakeWindow ledger("Tthcjmxz");
        ledger.onOpen([&, this] {
            Tthcjmxz w(m_account.conn());
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QCOMPARE(w.windowTitle(), QStringLiteral("进货退货差价明细账 期间2024-03-21至2024-04-20"));
            // The at-cost and reversed rows show their zero difference as blank, and the reversed
            // pair appears as 1 and -1.
            before = shownRows(w, {"sl", "cbje", "je", "cjje"});
            // The reversed return is refused.
            w.grid()->setCurrentSourceRow(rowOfKey(w, "id", reversed));
            w.button("调整批次成本")->click();
            QCOMPARE(prompts.lastText(), statistics::ReversedRowMessage);
            w.button("拆分数量")->click();
            QCOMPARE(prompts.lastText(), statistics::ReversedRowMessage);
            w.hideReversedBox()->click();
            QCOMPARE(w.grid()->shownRowCount(), 2);
            w.grid()->setCurrentSourceRow(rowOfKey(w, "id", back));
            // Moved to P2 at 6, the cost becomes 2 × 6 = 12 and the difference 10 - 12 = -2.
            w.button("调整批次成本")->click();
            after = shownRows(w, {"sl", "cbje", "je", "cjje", "ph"});
        });
        statement.grid()->setCurrentSourceRow(rowOfKey(statement, "bm", "@th"));
        // Return on the @th row opens the ledger; the statement shows the new figures afterwards
        // without being opened again.
        QTest::keyClick(statement.grid()->view(), Qt::Key_Return);
        QCOMPARE(ledger.seen().size(), 1);
        QCOMPARE(before, (QStringList{"2 8 10 2", "1 4 4 ", "1 4 4 ", "-1 -4 -4 "}));
        QCOMPARE(after.first(), QStringLiteral("2 12 10 -2 P2"));
        QCOMPARE(statement.statement().value("@th"), -2.0);
        // Worked: @th goes from 2 to -2, a drop of 4, and the income total and profit fall by the
        // same 4.
        QCOMPARE(statement.statement().value("@srhj"), income - 4);
        QCOMPARE(statement.statement().value("@lr"), profit - 4);
        const int th = rowOfKey(statement, "bm", "@th");
        // Column 2 of the @th grid row follows as well.
        QCOMPARE(statement.grid()->gridModel()->value(th, 2).toDouble(), -2.0);
    }

    // Each 查看明细 opens its window with the statement's period.
    void statementDrillDowns()
    {
        struct Seen
        {
            QString window, param1, param2, param3, param8;
            int openMode, reportKind;
            bool handOff;
        };
        QList<Seen> seen;
        // Each FakeWindow lives until the test ends, so every drill-down below is recorded.
        std::vector<std::unique_ptr<FakeWindow>> fakes;
        for (const char *name : {"Tdwjhtj", "Txscbfx", "Tmldjcx", "Tthcjmxz", "Tsrfymx"}) {
            fakes.push_back(std::make_unique<FakeWindow>(name));
            // The shared state is copied during the opening, because PeriodHandOff is false again
            // once the click returns.
            fakes.back()->onOpen([&seen, name] {
                const core::SharedState &s = core::shared();
                seen << Seen{name, s.Param1, s.Param2, s.Param3, s.Param8, s.OpenMode,
                             s.ReportKind, s.PeriodHandOff};
            });
        }
        Tjyqktj statement(m_account.conn());
        statement.show();
        QVERIFY(QTest::qWaitForWindowActive(&statement));
        // 期间 chooses March.
        ledgertest::onNextModal<ui::Txzrq>([](ui::Txzrq *d) {
            d->startEdit()->setValue(QDate(2024, 3, 1));
            d->endEdit()->setValue(QDate(2024, 3, 31));
            QTest::keyClick(d->startEdit(), Qt::Key_Return);
        });
        statement.button("期间")->click();
        QCOMPARE(statement.windowTitle(), QStringLiteral("经营情况统计 期间2024-03-01至2024-03-31"));
        QStringList opened;
        // Each shown row is made current and 查看明细 clicked; a row that opens nothing is recorded as
        // key=.
        for (int r = 0; r < statement.grid()->shownRowCount(); ++r) {
            statement.grid()->setCurrentSourceRow(statement.grid()->sourceRow(r));
            const int before = seen.size();
            statement.button("查看明细")->click();
            const QString key = statement.grid()->gridModel()->value(statement.grid()->sourceRow(r), 0).toString();
            if (seen.size() == before) {
                opened << key + "=";
                continue;
            }
            const Seen &s = seen.last();
            QCOMPARE(s.param1, QStringLiteral("2024-03-01"));
            QCOMPARE(s.param2, QStringLiteral("2024-03-31"));
            QVERIFY(s.handOff);
            opened << QStringLiteral("%1=%2/%3/%4/%5/%6")
                          .arg(key, s.window, s.param3, s.param8)
                          .arg(s.openMode)
                          .arg(s.reportKind);
        }
        // The hand-off flag is raised only for the openings and is false afterwards.
        QCOMPARE(core::shared().PeriodHandOff, false);
        // Recorded as key=window/param3/param8/openMode/reportKind. Totals open nothing; income
        // items open Tsrfymx in mode 1 and expenses in mode 2, with the item in Param3. The
        // Tmldjcx rows differ only by the number in Param8.
        QCOMPARE(opened.join(' '),
                 QStringLiteral("@srhj= @xs=Tdwjhtj///1/2 @by=Tmldjcx//13/1/2 "
                                "@tj=Tmldjcx//15/1/2 @th=Tthcjmxz///1/2 @zzcx=Tmldjcx//16/1/2 "
                                "@qtsrhj=Tsrfymx///1/2 sr01=Tsrfymx/01//1/2 @zchj= "
                                "@xscb=Txscbfx///1/2 @bs=Tmldjcx//12/1/2 @fyhj=Tsrfymx///2/2 "
                                "fy01=Tsrfymx/01//2/2 @lr="));
    }

    // An adjustment corrects only the figures that hold its line: the statement follows a
    // sale of its period and ignores one outside it; a list narrowed to other goods keeps
    // its rows as they are.
    void correctionsReachOnlyTheirFigures()
    {
        // inside is dated Day; outside is dated 2024-01-20, before the statement's default period.
        const qint64 inside = save(4, {line(BAT, 10, 9, 4, "P1", P1Date), line("SP01", 2, 8, 5)});
        const qint64 outside = save(4, {line(BAT, 10, 9, 4, "P1", P1Date)}, QDate(2024, 1, 20));
        FakeWindow picker("Txzpc");
        picker.onOpen([] {
            core::SharedState &s = core::shared();
            s.DialogResult = 5;
            s.Result1 = "P2";
            s.Result2 = "2024-02-01";
            s.ResultFloat = 6;
        });
        Tjyqktj statement(m_account.conn());
        statement.show();
        QVERIFY(QTest::qWaitForWindowActive(&statement));
        const double cost = statement.statement().value("@xscb");
        const double profit = statement.statement().value("@lr");

        core::SharedState &s = core::shared();
        // With PeriodHandOff set, the list takes Param1 and Param2 as its period and Param4
        // narrows it to SP01. The flag is cleared right after show, so no later window picks it
        // up.
        s.PeriodHandOff = true;
        s.Param1 = "2024-01-01";
        s.Param2 = "2024-04-20";
        s.Param3.clear();
        s.Param4 = "SP01";
        s.Param5.clear();
        s.Param6.clear();
        s.Param7.clear();
        Txscbfx list(m_account.conn());
        list.show();
        s.PeriodHandOff = false;
        QVERIFY(QTest::qWaitForWindowActive(&list));
        const QStringList rows = shownRows(list, {"djbh", "zkje", "cbje", "lr"});
        // Only the inside sale has an SP01 line, so one row.
        QCOMPARE(rows.size(), 1);

        struct Case
        {
            qint64 id;
            double statementCost;  // what the statement's cost of sales gains
        };
        const Case cases[] = {{outside, 0}, {inside, 20}};
        for (const Case &c : cases) {
            // The same SP02 line description is used for each sale with only the id changing; the
            // picker moves it to P2 at 6.
            const statistics::ShownLine l{c.id, 4, 1, BAT, "P1", P1Date, 4, 10};
            QVERIFY(adjustLineBatch(m_account.conn(), l));
            // Worked: the inside sale's 10 go from cost 4 to 6, so the statement's cost gains 20
            // and its profit loses 20. The outside sale changes nothing in the period.
            QCOMPARE(statement.statement().value("@xscb"), cost + c.statementCost);
            QCOMPARE(statement.statement().value("@lr"), profit - c.statementCost);
            // The SP01-only list keeps its row untouched in both cases.
            QCOMPARE(shownRows(list, {"djbh", "zkje", "cbje", "lr"}), rows);
        }
    }

private:
    documents::DocumentSettings settingsOn(const QDate &day)
    {
        documents::DocumentSettings s;
        s.businessDate = day;
        s.operatorName = QStringLiteral("张三");
        return s;
    }

    // The discount field zk is fixed at 1, and batch and date are optional; recalcLine fills the
    // derived figures using the format "0.##".
    static documents::DocumentLine line(const QString &spbm, double sl, double dj, double cbjj,
                                        const QString &ph = {}, const QDate &scrq = {})
    {
        documents::DocumentLine l;
        l.spbm = spbm;
        l.sl = sl;
        l.dj = dj;
        l.zk = 1;
        l.cbjj = cbjj;
        l.ph = ph;
        l.scrq = scrq;
        documents::recalcLine(l, QStringLiteral("0.##"));
        return l;
    }

    // Uses the same header codes for every document. Check and save failures are only logged, and
    // the id is returned either way.
    qint64 save(int djlx, const QVector<documents::DocumentLine> &lines, const QDate &day = Day)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document doc = service.newDocument(djlx);
        doc.header.dwbm = QStringLiteral("CT001");
        doc.header.ckbm = QStringLiteral("CK001");
        doc.header.xjyhbm = QStringLiteral("YH001");
        doc.lines = lines;
        if (const auto failure = service.check(doc))
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(doc);
        if (!r.saved())
            qWarning() << r.message;
        return r.id;
    }

    // "warehouse quantity/goods quantity/goods stock value" of the batch-costed goods.
    QString goodsTotals()
    {
        db::Connection &c = m_account.conn();
        const QVariantList g =
            c.firstRow("SELECT coalesce(kcsl, 0), coalesce(kcje, 0) FROM spbm WHERE spbm = 'SP02'");
        const double warehouse =
            c.scalar("SELECT coalesce(sum(sl), 0) FROM sptz WHERE spbm = 'SP02'").toDouble();
        return QStringLiteral("%1/%2/%3").arg(warehouse).arg(g.at(0).toDouble()).arg(g.at(1).toDouble());
    }

    // Sums SL in sppctz for SP02 rows with the given PH and JJ; the tests read it as what one
    // batch holds at one cost.
    double batch(const QString &ph, double cost)
    {
        return m_account.conn()
            .scalar("SELECT coalesce(sum(SL), 0) FROM sppctz WHERE SPBM = 'SP02' AND PH = ? "
                    "AND JJ = ?",
                    {ph, cost})
            .toDouble();
    }

    uitest::AccountHolder m_account;
    // Tells cleanup whether a connection exists whose invariants can be checked.
    bool m_open = false;
};

JXC_QTEST(SalesCostWindowsTest)

#include "sales_cost_windows_test.moc"
