#include "core/balance_postings.h"
#include "core/formats.h"
#include "core/prompt_port.h"
#include "support/account_fixture.h"
#include "support/answered_boxes.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/failure_text.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/partner_windows.h"
#include "ledgers/forms/period_dialogs.h"
#include "ledgers/partner_ledger.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/date_box.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"
#include "print_capture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace ledgers::forms;
using ledgertest::FakeWindow;

namespace {

using ledgertest::shownRows;

const QStringList LedgerFields{"djlx", "zjje", "jsje", "ysyfye"};

} // namespace

class PartnerWindowsTest : public QObject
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
        ui::Txzrq::forgetKeptDates();
        QueryWindow::setClock([] { return QDate(2024, 4, 20); });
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

    // The balances netted per row; 金额不为0 at the showing, kept over a reload; 往来对帐
    // hands the period, the partner, the side and the kind to the ledger.
    void balancesList()
    {
        addPartner(QStringLiteral("N1"), 100, 30);
        addPartner(QStringLiteral("N2"), 30, 100);
        addPartner(QStringLiteral("N3"), 50, 50);
        Tysyf list(m_account.conn());
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QCOMPARE(list.windowTitle(), QStringLiteral("应收应付"));
        const QStringList fields{"dwbm", "qmys", "qmyf"};
        QVERIFY(list.amountFilter(2)->isChecked());
        QCOMPARE(shownRows(list, fields), (QStringList{"N1 70 ", "N2  70"}));
        QCOMPARE(list.grid()->footerText("dwbm"), QStringLiteral("合计"));
        QCOMPARE(list.grid()->footerText("qmys"), QStringLiteral("70"));
        QCOMPARE(list.grid()->footerText("qmyf"), QStringLiteral("70"));
        list.reload();
        QCOMPARE(shownRows(list, fields).size(), 2);
        list.amountFilter(1)->click();
        QCOMPARE(shownRows(list, fields), (QStringList{"CT001  ", "N3  "}));
        list.amountFilter(0)->click();
        QCOMPARE(list.grid()->shownRowCount(), 4);
        uitest::saveShot(&list, QStringLiteral("Tysyf"));

        FakeWindow ledger(QStringLiteral("Tysyfmxz"));
        QStringList params;
        ledger.onOpen([&params] {
            const core::SharedState &s = core::shared();
            params << s.Param1 << s.Param2 << s.Param3 << s.Param4 << s.Param5;
        });
        QTest::keyClick(list.grid()->view(), Qt::Key_Down);  // N1
        ledgertest::onNextModal<Txzrq1>([](Txzrq1 *d) {
            d->startEdit()->setValue(QDate(2024, 3, 1));
            d->endEdit()->setValue(QDate(2024, 3, 31));
            d->radios().at(1)->setChecked(true);
            QTest::keyClick(d->startEdit(), Qt::Key_Return);
        });
        list.button(QStringLiteral("往来对帐"))->click();
        QCOMPARE(params, (QStringList{"2024-03-01", "2024-03-31", "N1", "yf", "dz"}));
        // Enter on a row opens nothing.
        QTest::keyClick(list.grid()->view(), Qt::Key_Return);
        QCOMPARE(ledger.seen().size(), 1);
    }

    // A read failing midway shows the database's error, as any failed read does: a list
    // opened then shows no rows, and one read again no longer shows the rows it showed
    // before, which would pass for current; never part of them as the whole.
    void aReadFailingMidwayShowsTheError()
    {
        db::Connection &c = m_account.conn();
        addPartner(QStringLiteral("N1"), 100, 30);
        addPartner(QStringLiteral("N2"), 30, 100);
        const QStringList fields{"dwbm", "qmys", "qmyf"};
        const QStringList all{"CT001  ", "N1 70 ", "N2  70"};
        const auto breakN2 = [&c] {
            return std::make_unique<testsupport::FailingRows>(
                c, QStringLiteral("wldwbm"), QStringLiteral("qmys"), QStringLiteral("dwbm = 'N2'"));
        };
        testsupport::ScriptedPrompts prompts;
        QString error;
        {
            const auto broken = breakN2();
            try {
                ledgers::readPartnerBalances(c, {});
            } catch (const db::DbError &e) {
                error = e.message();
            }
            QVERIFY(!error.isEmpty());
            // What the box says of it: the house's words, the database's own as its details.
            error = db::splitFailureMessage(error).said;

            Tysyf opened(c);
            opened.show();
            QVERIFY(QTest::qWaitForWindowActive(&opened));
            QCOMPARE(prompts.entries().size(), 1);
            QCOMPARE(prompts.entries().last().caption, core::programTitle());
            QCOMPARE(prompts.lastText(), error);
            opened.amountFilter(0)->click();
            QCOMPARE(opened.grid()->shownRowCount(), 0);
        }
        Tysyf list(c);
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        list.amountFilter(0)->click();
        QCOMPARE(shownRows(list, fields), all);
        const auto broken = breakN2();
        list.reload();
        QCOMPARE(prompts.entries().size(), 2);
        QCOMPARE(prompts.lastText(), error);
        list.amountFilter(0)->click();
        QCOMPARE(list.grid()->shownRowCount(), 0);
        QVERIFY(list.grid()->footerText(QStringLiteral("dwmc")).isEmpty());
    }

    // A ledger read again whose read fails midway shows nothing of the ledger before as
    // current: no rows, no opening above them nor on its print, no sums; 不显示红冲 runs
    // nothing over the ledger held before. Read again whole, it shows all of it again.
    void aLedgerReadFailingMidwayShowsNoOldFigures()
    {
        db::Connection &c = m_account.conn();
        save(4, 4, 100, 0, QDate(2024, 2, 20));  // before: opening 400
        save(4, 10, 100, 300, QDate(2024, 3, 2));
        const qint64 paid = receipt(500, QDate(2024, 3, 5));
        testsupport::ScriptedPrompts prompts;
        ledgertest::PrintCapture<Tysyfmxz> w(c);
        showLedger(w, "ys", "mx");
        const QStringList rows = shownRows(w, LedgerFields);
        QCOMPARE(rows, (QStringList{"销售单 1000 300 1100", "收款单  500 600"}));
        QCOMPARE(w.openingLabel()->text(), QStringLiteral("期初应收余额：400"));
        QVERIFY(w.openingLabel()->isVisible());
        const QString increase = w.grid()->footerText(QStringLiteral("zjje"));
        QVERIFY(!increase.isEmpty());
        const auto printedText = [&w] {
            w.button(QStringLiteral("打印预览"))->click();
            return w.report.text();
        };
        QVERIFY(printedText().contains(QStringLiteral("期初应收余额")));
        {
            const testsupport::FailingRows broken(c, QStringLiteral("prindx"),
                                                  QStringLiteral("je"),
                                                  QStringLiteral("id = %1").arg(paid));
            w.reload();
            QCOMPARE(prompts.entries().size(), 1);
            QVERIFY(!prompts.lastText().isEmpty());
            QCOMPARE(w.grid()->shownRowCount(), 0);
            QVERIFY(!w.openingLabel()->isVisible());
            QVERIFY(w.grid()->footerText(QStringLiteral("zjje")).isEmpty());
            w.hideReversedBox()->click();
            QCOMPARE(w.grid()->shownRowCount(), 0);
            w.hideReversedBox()->click();
            const QString printed = printedText();
            QVERIFY2(!printed.contains(QStringLiteral("期初应收余额")), qPrintable(printed));
            QVERIFY2(!printed.contains(QStringLiteral("1100")), qPrintable(printed));
        }
        w.reload();
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(shownRows(w, LedgerFields), rows);
        QVERIFY(w.openingLabel()->isVisible());
        QCOMPARE(w.openingLabel()->text(), QStringLiteral("期初应收余额：400"));
        QCOMPARE(w.grid()->footerText(QStringLiteral("zjje")), increase);
        QVERIFY(printedText().contains(QStringLiteral("期初应收余额")));
    }

    // The running ledger: rows, a sale paid in full left out, 不显示红冲 keeping the opening,
    // the payable side mirrored, the print hand-off.
    void runningLedger()
    {
        save(4, 4, 100, 0, QDate(2024, 2, 20));  // before: opening 400
        const qint64 sale = save(4, 10, 100, 300, QDate(2024, 3, 2));
        receipt(500, QDate(2024, 3, 5));
        save(4, 2, 100, 200, QDate(2024, 3, 6));  // paid in full
        save(4, 1, 100, 0, QDate(2024, 4, 5));     // after the end
        documents::DocumentService service(m_account.conn(), settingsOn(QDate(2024, 3, 7)));
        QVERIFY(service.reverse(sale, testsupport::administratorRights()).saved());

        Printed w(m_account.conn());
        showLedger(w, "ys", "mx");
        QCOMPARE(w.windowTitle(), QStringLiteral("应收帐款明细 期间2024-03-01至2024-03-31"));
        uitest::saveShot(&w, QStringLiteral("Tysyfmxz_mx"));
        QCOMPARE(w.openingLabel()->text(), QStringLiteral("期初应收余额：400"));
        QCOMPARE(w.closeButton()->text(), QStringLiteral("退出"));
        QVERIFY(!w.reconciledFilter()->isVisible());
        QCOMPARE(shownRows(w, LedgerFields),
                 (QStringList{"销售单 1000 300 1100", "收款单  500 600",
                              "销售单 -1000 -300 -100"}));
        QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        w.hideReversedBox()->click();
        QCOMPARE(shownRows(w, LedgerFields), QStringList{"收款单  500 -100"});
        QCOMPARE(w.openingLabel()->text(), QStringLiteral("期初应收余额：400"));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.key, QStringLiteral("ysyfmxz"));
        QCOMPARE(w.vars, (QStringList{"期间=期间2024-03-01至2024-03-31", "类型=应收",
                                      "小标题=单位名称：甲公司"}));

        Tysyfmxz yf(m_account.conn());
        showLedger(yf, "yf", "mx");
        QCOMPARE(yf.windowTitle(), QStringLiteral("应付帐款明细 期间2024-03-01至2024-03-31"));
        QCOMPARE(yf.openingLabel()->text(), QStringLiteral("期初应付余额：-400"));
        QCOMPARE(shownRows(yf, LedgerFields).first(), QStringLiteral("销售单 300 1000 -1100"));
        QCOMPARE(yf.grid()->gridModel()->caption(yf.grid()->gridModel()->columnOf("ysyfye")),
                 QStringLiteral("应付余额"));
    }

    // A reconciliation from the keyboard: Space ticks, digits type 开票金额 (rounded to
    // cents, 0 on a receipt, text refused), the filter keeps the closing, 保存退出 writes
    // the changed rows; a row changed meanwhile writes nothing and reads again.
    void reconciliation()
    {
        const qint64 sale = save(4, 10, 100, 300, QDate(2024, 3, 2));
        const qint64 rec = receipt(500, QDate(2024, 3, 5));
        const qint64 paid = save(4, 2, 100, 200, QDate(2024, 3, 6));
        testsupport::ScriptedPrompts prompts;

        Printed w(m_account.conn());
        showLedger(w, "ys", "dz");
        QCOMPARE(w.closeButton()->text(), QStringLiteral("保存退出"));
        QVERIFY(w.reconciledFilter()->isVisible());
        QVERIFY(!w.hideReversedBox()->isVisible());
        QCOMPARE(shownRows(w, LedgerFields),
                 (QStringList{"销售单 1000 300 700", "收款单  500 200",
                              "销售单 200 200 200"}));
        QWidget *view = w.grid()->view();
        QTest::keyClick(view, Qt::Key_Space);                  // tick the sale
        QTest::keyClick(view, Qt::Key_Down);
        // The first digit opens the cell; the keys after it go where the focus went.
        ledgertest::typeText(view, QStringLiteral("5"));      // on the receipt: 0
        QVERIFY(w.invoiceEditor());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.invoiceEditor()));
        ledgertest::typeText(w.invoiceEditor(), QStringLiteral("0"));
        QTest::keyClick(w.invoiceEditor(), Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Down);
        ledgertest::typeText(view, QStringLiteral("1"));
        ledgertest::typeText(w.invoiceEditor(), QStringLiteral("2.3456"));
        QTest::keyClick(w.invoiceEditor(), Qt::Key_Return);
        // What reads as no number, or as none the column holds, is told as in every number
        // cell and stays in the cell's editor to be mended; Esc gives the cell its amount.
        for (const char *typed : {"abc", "1,50", "1e3", " 12.3.4", "99999999999999999"}) {
            QTest::keyClick(view, Qt::Key_F2);
            w.invoiceEditor()->setText(QString::fromLatin1(typed));
            prompts.clear();
            QTest::keyClick(w.invoiceEditor(), Qt::Key_Return);
            QTRY_COMPARE(prompts.texts(), QStringList{core::NotANumberMessage});
            // In the look of every refusal of a typed value, as in a document's lines.
            QCOMPARE(prompts.entries().last().caption, QStringLiteral("提示信息"));
            QCOMPARE(prompts.entries().last().icon, core::PromptPort::Icon::Information);
            QTRY_VERIFY2(w.invoiceEditor()
                             && QApplication::focusWidget() == w.invoiceEditor(),
                         typed);
            QCOMPARE(w.invoiceEditor()->text(), QString::fromLatin1(typed));
            QCOMPARE(w.invoiceEditor()->selectedText(), QString::fromLatin1(typed));
            QTest::keyClick(w.invoiceEditor(), Qt::Key_Escape);
            QVERIFY(!w.invoiceEditor());
        }
        // 保存退出 while such a text is still typed, by the keyboard or by a click that
        // takes the cell first: told, nothing written, the text stays to be mended.
        const QStringList unsaved = stored();
        for (const bool clicked : {false, true}) {
            QTest::keyClick(view, Qt::Key_F2);
            w.invoiceEditor()->setText(QStringLiteral("1,50"));
            prompts.clear();
            if (clicked)
                QTest::mouseClick(w.closeButton(), Qt::LeftButton);
            else
                w.closeButton()->click();
            QVERIFY(w.isVisible());
            QTRY_COMPARE(prompts.texts(), QStringList{core::NotANumberMessage});
            QTRY_VERIFY(w.invoiceEditor());
            QCOMPARE(w.invoiceEditor()->text(), QStringLiteral("1,50"));
            QCOMPARE(stored(), unsaved);
            QTest::keyClick(w.invoiceEditor(), Qt::Key_Escape);
        }
        QCOMPARE(shownRows(w, {"dzbz", "kpje", "wkpje"}),
                 (QStringList{"√  1000", "  ", " 12.35 187.65"}));
        uitest::saveShot(&w, QStringLiteral("Tysyfmxz_dz"));

        // The ticked rows alone: the last shows the closing, the label what precedes it.
        w.reconciledFilter()->setCurrentIndex(2);
        emit w.reconciledFilter()->activated(2);
        QCOMPARE(shownRows(w, LedgerFields), QStringList{"销售单 1000 300 200"});
        QCOMPARE(w.openingLabel()->text(), QStringLiteral("期初应收余额：-500"));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.key, QStringLiteral("ysyfmxzdz"));

        const QStringList before = stored();
        w.closeButton()->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(stored(), (QStringList{QStringLiteral("%1:1:0").arg(sale),
                                        QStringLiteral("%1:0:0").arg(rec),
                                        QStringLiteral("%1:0:12.35").arg(paid)}));
        QVERIFY(before != stored());

        // Another workstation invoices the sale while the statement is open.
        Tysyfmxz again(m_account.conn());
        showLedger(again, "ys", "dz");
        QTest::keyClick(again.grid()->view(), Qt::Key_Space);  // untick the sale
        m_account.set().openAnother()->execute(
            QStringLiteral("UPDATE prindx SET kpje = 40 WHERE id = ?"), {sale});
        const QStringList meanwhile = stored();
        again.closeButton()->click();
        QVERIFY(again.isVisible());
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("其他用户已修改了这些单据的对帐标志或开票金额，本次修改没有保存。"
                                "对帐单已重新读取，请重新核对。"));
        QCOMPARE(stored(), meanwhile);
        QCOMPARE(shownRows(again, {"dzbz", "kpje"}), (QStringList{"√ 40", " ", " 12.35"}));
        // Unchanged: 保存退出 writes nothing and closes.
        again.closeButton()->click();
        QVERIFY(!again.isVisible());
        QCOMPARE(stored(), meanwhile);
    }

    // 开票金额 refused in the program's real message box, answered by Enter or by a click on
    // 确定: the program runs on and the cell's editor holds what was typed.
    void invoicedAmountRefusedInTheRealBox()
    {
        save(4, 10, 100, 300, QDate(2024, 3, 2));
        using Answer = testsupport::AnsweredBoxes::Answer;
        for (const Answer answer : {Answer::Enter, Answer::Click}) {
            testsupport::AnsweredBoxes boxes(answer);
            Tysyfmxz w(m_account.conn());
            showLedger(w, "ys", "dz");
            QWidget *view = w.grid()->view();
            ledgertest::typeText(view, QStringLiteral("1"));
            ledgertest::typeText(w.invoiceEditor(), QStringLiteral(",50"));
            QTest::keyClick(w.invoiceEditor(), Qt::Key_Return);
            QTRY_COMPARE(boxes.texts(), QStringList{core::NotANumberMessage});
            QTRY_VERIFY(w.invoiceEditor() && QApplication::focusWidget() == w.invoiceEditor());
            QCOMPARE(w.invoiceEditor()->text(), QStringLiteral("1,50"));
            QCOMPARE(w.ledger().rows().front().kpje, 0.0);
            QTest::keyClick(w.invoiceEditor(), Qt::Key_Escape);
            QCOMPARE(boxes.texts().size(), 1);
        }
    }

    // Leaving a statement that holds edits not yet written asks "是否保存已做的修改？"
    // (是/否/取消): 取消, by Esc or by the close box, stays with the edits; 否 leaves without
    // writing; 是 writes and leaves. The footers follow each edit as it is taken. Without
    // edits, and from a running ledger, Esc leaves without a question.
    void leavingAStatementAsksToSave()
    {
        const qint64 sale = save(4, 10, 100, 300, QDate(2024, 3, 2));
        const qint64 rec = receipt(500, QDate(2024, 3, 5));
        const qint64 paid = save(4, 2, 100, 200, QDate(2024, 3, 6));
        testsupport::ScriptedPrompts prompts;
        using Choice = core::PromptPort::Choice;
        const QStringList unwritten = stored();
        const QStringList written{QStringLiteral("%1:1:650").arg(sale),
                                  QStringLiteral("%1:0:0").arg(rec),
                                  QStringLiteral("%1:0:0").arg(paid)};
        const struct
        {
            Choice choice;
            bool written;
        } answers[] = {{Choice::No, false}, {Choice::Yes, true}};
        for (const auto &a : answers) {
            prompts.clear();
            Tysyfmxz w(m_account.conn());
            showLedger(w, "ys", "dz");
            QWidget *view = w.grid()->view();
            QCOMPARE(w.grid()->footerText("wkpje"), QStringLiteral("1200"));
            QTest::keyClick(view, Qt::Key_Space);
            ledgertest::typeText(view, QStringLiteral("6"));
            ledgertest::typeText(w.invoiceEditor(), QStringLiteral("50"));
            QTest::keyClick(w.invoiceEditor(), Qt::Key_Return);
            QCOMPARE(w.grid()->footerText("kpje"), QStringLiteral("650"));
            QCOMPARE(w.grid()->footerText("wkpje"), QStringLiteral("550"));

            // 取消 (the script's answer when it says nothing): the window and its edits stay.
            QTest::keyClick(view, Qt::Key_Escape);
            QVERIFY(w.isVisible());
            QCOMPARE(prompts.entries().size(), 1);
            QCOMPARE(prompts.entries().last().caption, QStringLiteral("操作确认"));
            QCOMPARE(prompts.lastText(), QStringLiteral("是否保存已做的修改？"));
            w.close();
            QVERIFY(w.isVisible());
            QCOMPARE(prompts.entries().size(), 2);
            QCOMPARE(shownRows(w, {"dzbz", "kpje"}).first(), QStringLiteral("√ 650"));
            QCOMPARE(stored(), unwritten);

            prompts.answerChoice(a.choice);
            QTest::keyClick(view, Qt::Key_Escape);
            QVERIFY(!w.isVisible());
            QCOMPARE(prompts.entries().size(), 3);
            QCOMPARE(stored(), a.written ? written : unwritten);
        }

        // Nothing changed, or nothing to change: Esc leaves at once.
        prompts.clear();
        for (const char *kind : {"dz", "mx"}) {
            Tysyfmxz w(m_account.conn());
            showLedger(w, "ys", kind);
            QTest::keyClick(w.grid()->view(), Qt::Key_Escape);
            QVERIFY2(!w.isVisible(), kind);
        }
        QCOMPARE(prompts.entries().size(), 0);
        QCOMPARE(stored(), written);
    }

    // A reconciliation by the mouse and by Tab and Enter: a click ticks 对帐标志 (a box on
    // every row), a double click opens 开票金额, Tab, Enter or a click elsewhere takes what
    // was typed, a letter is refused with a message, and a double click or Enter on any
    // other cell opens the document. Saved, and read again as saved.
    void reconciliationByMouse()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("commitData")));
        const qint64 sale = save(4, 10, 100, 300, QDate(2024, 3, 2));
        const qint64 rec = receipt(500, QDate(2024, 3, 5));
        const qint64 paid = save(4, 2, 100, 200, QDate(2024, 3, 6));
        testsupport::ScriptedPrompts prompts;
        ledgertest::FakeWindow receiptWindow(QStringLiteral("Tskd"));

        Tysyfmxz w(m_account.conn());
        showLedger(w, "ys", "dz");
        QTableView *view = w.grid()->view();
        const QAbstractItemModel *shown = w.grid()->shownModel();
        const ui::GridModel *model = w.grid()->gridModel();
        const int flag = model->columnOf(QStringLiteral("dzbz"));
        const int amount = model->columnOf(QStringLiteral("kpje"));
        const int number = model->columnOf(QStringLiteral("djbh"));
        const auto ticks = [&] {
            QList<int> out;
            for (int r = 0; r < shown->rowCount(); ++r)
                out << shown->index(r, flag).data(Qt::CheckStateRole).toInt();
            return out;
        };
        const auto invoiced = [&w] {
            QList<double> out;
            for (const auto &r : w.ledger().rows())
                out << r.kpje;
            return out;
        };
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectItems);
        QCOMPARE(ticks(), (QList<int>{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
        for (const int column : {number, flag})
            QVERIFY(!(shown->flags(shown->index(0, column)) & Qt::ItemIsEditable));
        QVERIFY(shown->flags(shown->index(0, amount)) & Qt::ItemIsEditable);

        clickCell(view, 0, flag);
        clickCell(view, 2, flag);
        clickCell(view, 2, flag);
        QCOMPARE(ticks(), (QList<int>{Qt::Checked, Qt::Unchecked, Qt::Unchecked}));

        // A double click opens the amount as it stands; Tab takes it and moves on.
        clickCell(view, 2, amount, true);
        QLineEdit *editor = w.invoiceEditor();
        QVERIFY(editor);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor));
        QCOMPARE(editor->text(), QStringLiteral("0"));
        editor->selectAll();
        ledgertest::typeText(editor, QStringLiteral("88.456"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QVERIFY(!w.invoiceEditor());
        QCOMPARE(invoiced(), (QList<double>{0, 0, 88.46}));
        QCOMPARE(view->currentIndex().column(), model->columnOf(QStringLiteral("wkpje")));

        // A letter: refused with a message, the amount stays.
        clickCell(view, 2, amount, true);
        QCOMPARE(w.invoiceEditor()->text(), QStringLiteral("88.46"));
        w.invoiceEditor()->selectAll();
        ledgertest::typeText(w.invoiceEditor(), QStringLiteral("12a"));
        QTest::keyClick(w.invoiceEditor(), Qt::Key_Return);
        QTRY_COMPARE(prompts.lastText(), core::NotANumberMessage);
        QTRY_VERIFY(w.invoiceEditor());
        QCOMPARE(w.invoiceEditor()->text(), QStringLiteral("12a"));
        QCOMPARE(invoiced(), (QList<double>{0, 0, 88.46}));
        // Refused again by a click elsewhere; Esc then gives the cell its amount.
        clickCell(view, 1, number);
        QTRY_COMPARE(prompts.texts().size(), 2);
        QTRY_VERIFY(w.invoiceEditor());
        QCOMPARE(w.invoiceEditor()->text(), QStringLiteral("12a"));
        QTest::keyClick(w.invoiceEditor(), Qt::Key_Escape);
        QVERIFY(!w.invoiceEditor());
        QCOMPARE(invoiced(), (QList<double>{0, 0, 88.46}));

        // Typed, then a click on another cell: taken (that cell opens nothing).
        clickCell(view, 0, amount, true);
        w.invoiceEditor()->selectAll();
        ledgertest::typeText(w.invoiceEditor(), QStringLiteral("1000"));
        clickCell(view, 1, number);
        QVERIFY(!w.invoiceEditor());
        QCOMPARE(invoiced(), (QList<double>{1000, 0, 88.46}));
        QVERIFY(receiptWindow.seen().isEmpty());

        // Enter on the amount opens it and Enter takes it (a receipt invoices nothing).
        view->setCurrentIndex(shown->index(1, amount));
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(w.invoiceEditor());
        ledgertest::typeText(w.invoiceEditor(), QStringLiteral("5"));
        QTest::keyClick(w.invoiceEditor(), Qt::Key_Return);
        QVERIFY(!w.invoiceEditor());
        QCOMPARE(invoiced(), (QList<double>{1000, 0, 88.46}));
        // Enter on the flag ticks it too.
        view->setCurrentIndex(shown->index(1, flag));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(ticks(), (QList<int>{Qt::Checked, Qt::Checked, Qt::Unchecked}));
        QVERIFY(receiptWindow.seen().isEmpty());

        // Elsewhere a double click and Enter open the document, read-only.
        clickCell(view, 1, number, true);
        view->setCurrentIndex(shown->index(1, model->columnOf(QStringLiteral("zy"))));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(receiptWindow.seen().size(), 2);
        for (const auto &seen : receiptWindow.seen()) {
            QCOMPARE(seen.openId, rec);
            QCOMPARE(seen.openMode, 3);
        }
        QVERIFY(prompts.texts().size() == 2);

        w.closeButton()->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(stored(), (QStringList{QStringLiteral("%1:1:1000").arg(sale),
                                        QStringLiteral("%1:1:0").arg(rec),
                                        QStringLiteral("%1:0:88.46").arg(paid)}));

        Tysyfmxz again(m_account.conn());
        showLedger(again, "ys", "dz");
        const QAbstractItemModel *reread = again.grid()->shownModel();
        QList<int> flags;
        for (int r = 0; r < reread->rowCount(); ++r)
            flags << reread->index(r, flag).data(Qt::CheckStateRole).toInt();
        QCOMPARE(flags, (QList<int>{Qt::Checked, Qt::Checked, Qt::Unchecked}));
        QList<double> amounts;
        for (const auto &r : again.ledger().rows())
            amounts << r.kpje;
        QCOMPARE(amounts, (QList<double>{1000, 0, 88.46}));
    }

    // The statement prints as a customer gets it: its title and the partner, the period
    // once, the columns shown (the reconciliation's own only on the reconciliation) with
    // the documents by name, and the sums of the footer.
    void statementPrintout()
    {
        save(4, 10, 100, 300, QDate(2024, 3, 2));
        receipt(500, QDate(2024, 3, 5));
        save(4, 2, 100, 200, QDate(2024, 3, 6));
        const QString period = QStringLiteral("期间2024-03-01至2024-03-31");
        const struct
        {
            const char *kind;
            const char *title;
            bool reconciliation;
            int sales;  // the ledger leaves out a sale paid in full
        } kinds[] = {{"mx", "应收帐款明细", false, 1}, {"dz", "应收帐款对帐单", true, 2}};
        for (const auto &k : kinds) {
            ledgertest::PrintCapture<Tysyfmxz> w(m_account.conn());
            w.shot = QStringLiteral("print_statement_") + QString::fromLatin1(k.kind);
            showLedger(w, "ys", k.kind);
            w.button(QStringLiteral("打印预览"))->click();
            const QStringList lines = w.report.text().split(QLatin1Char('\n'));
            QVERIFY2(lines.contains(QString::fromUtf8(k.title)), k.kind);
            QVERIFY(lines.contains(QStringLiteral("单位名称：甲公司")));
            QCOMPARE(lines.count(period), 1);
            QCOMPARE(lines.count(QStringLiteral("销售单")), k.sales);
            QCOMPARE(lines.count(QStringLiteral("收款单")), 1);
            QCOMPARE(lines.contains(QStringLiteral("对帐标志")), k.reconciliation);
            QCOMPARE(lines.contains(QStringLiteral("开票金额")), k.reconciliation);
            const QStringList faults = ledgertest::printedAsShown(w, w.report);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
            QCOMPARE(w.report.fileName, QStringLiteral("应收帐款明细 ") + period);
            if (k.reconciliation)
                w.closeButton()->click();
        }
    }

private:
    // Clicks (or double-clicks) the cell at a shown row and column.
    static void clickCell(QTableView *view, int row, int column, bool twice = false)
    {
        const QModelIndex index = view->model()->index(row, column);
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        if (twice) {
            // As a real double click arrives: a click, then the second press as a double
            // click.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        }
    }

    struct Printed : Tysyfmxz
    {
        using Tysyfmxz::Tysyfmxz;
        QStringList vars;
        QString key;
        void runPrint() override
        {
            const core::SharedState &s = core::shared();
            key = s.PrintFormKey;
            vars.clear();
            for (int i = 0; i < s.PrintVarCount; ++i)
                vars << s.PrintVarNames[size_t(i)] + QLatin1Char('=') + s.PrintVarValues[size_t(i)];
        }
    };

    void addPartner(const QString &dwbm, double ys, double yf)
    {
        m_account.conn().execute(
            QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, qcys, qcyf, qmys, qmyf) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {dwbm, dwbm, ys, yf, ys, yf});
    }

    QStringList stored()
    {
        QStringList out;
        db::Rows q = m_account.conn().exec(QStringLiteral(
            "SELECT id, coalesce(dzbz, 0), coalesce(kpje, 0) FROM prindx ORDER BY id"));
        while (q.next()) {
            out << QStringLiteral("%1:%2:%3").arg(q.value(0).toString(), q.value(1).toString(),
                                                 QString::number(q.value(2).toDouble()));
        }
        return out;
    }

    documents::DocumentSettings settingsOn(const QDate &day)
    {
        documents::DocumentSettings s;
        s.businessDate = day;
        s.operatorName = QStringLiteral("张三");
        return s;
    }

    // A sale of `sl` pencils at `dj` to CT001, `sfje` received, dated `day`.
    qint64 save(int djlx, double sl, double dj, double sfje, const QDate &day)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document doc = service.newDocument(djlx);
        doc.header.dwbm = QStringLiteral("CT001");
        doc.header.ckbm = QStringLiteral("CK001");
        doc.header.xjyhbm = QStringLiteral("YH001");
        doc.header.sfje = sfje;
        documents::DocumentLine line;
        line.spbm = QStringLiteral("SP01");
        line.sl = sl;
        line.dj = dj;
        line.zk = 1;
        line.cbjj = 5;
        documents::recalcLine(line, QStringLiteral("0.##"));
        doc.lines << line;
        const auto failure = service.check(doc);
        if (failure)
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(doc);
        if (!r.saved())
            qWarning() << r.message;
        return r.id;
    }

    qint64 receipt(double sfje, const QDate &day)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document doc = service.newDocument(6);
        doc.header.dwbm = QStringLiteral("CT001");
        doc.header.xjyhbm = QStringLiteral("YH001");
        doc.header.sfje = sfje;
        const auto failure = service.check(doc);
        if (failure)
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(doc);
        if (!r.saved())
            qWarning() << r.message;
        return r.id;
    }

    void showLedger(Tysyfmxz &w, const char *side, const char *kind)
    {
        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("2024-03-01");
        s.Param2 = QStringLiteral("2024-03-31");
        s.Param3 = QStringLiteral("CT001");
        s.Param4 = QString::fromLatin1(side);
        s.Param5 = QString::fromLatin1(kind);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

JXC_QTEST(PartnerWindowsTest)

#include "partner_windows_test.moc"
