/*
 * Tests the partner opening-balance window (Tqcysyf) and the cash and bank opening window
 * (Tqcxjyh), driving them as a user would against data seeded by openingtest::addMasters. Each
 * test opens its own set with MD_OPEN_SET and scripts prompt answers through ScriptedPrompts. It
 * types into grid cells and clicks buttons, then checks both the grid and footer on screen and the
 * stored columns, read back with openingtest::number. CountingPrints replaces the print dialog so
 * a click on print can be checked. Inside the partner test the steps depend on each other, because
 * one window's state carries across save, show again and close.
 */
#include "core/balance_postings.h"
#include "masterdata/forms/opening_balance_windows.h"
#include "opening_window_support.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/report_data.h"
#include "ui/report_renderer.h"
#include "ui/report_store.h"
#include "ui/report_template.h"
#include "window_support.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace masterdata::forms;

// The partner window with the print dialog replaced by a count of the rows handed to it
// and the report its default template makes of them.
class CountingPrints : public masterdata::forms::Tqcysyf
{
public:
    // Keeps the connection so runPrint can load the report templates from it later.
    explicit CountingPrints(db::Connection &conn)
        : Tqcysyf(conn)
        , m_conn(conn)
    {}
    // Codes from column 0 of the rows handed to the last print, cleared at each print so each
    // click is checked on its own.
    QStringList printedCodes;
    // Layout of the last print; left as it was when the first template's JSON does not parse.
    ui::ReportDocument report;

protected:
    // Receives the model of the rows the amount filter shows, which is why each filter gives a
    // different code list. It lays them out with the first template stored under "qcysyf", so the
    // report carries the footer as well.
    void runPrint(const QAbstractItemModel *rows) override
    {
        printedCodes.clear();
        for (int r = 0; r < rows->rowCount(); ++r)
            printedCodes << rows->index(r, 0).data().toString();
        ui::ReportTemplateList templates;
        templates.load(m_conn, QStringLiteral("qcysyf"));
        if (const auto tpl = ui::ReportTemplate::fromJson(templates.at(0).report))
            report = ui::ReportRenderer::layout(*tpl, ui::ReportData::fromModel(rows), {});
    }

private:
    // A reference, so the window must not outlive the connection it was built with.
    db::Connection &m_conn;
};

class OpeningBalanceWindowsTest : public QObject
{
    Q_OBJECT

private:
    // Dereferences each column's header item, so every column must have one.
    static QStringList headers(QTableWidget *grid)
    {
        QStringList h;
        for (int c = 0; c < grid->columnCount(); ++c)
            h << grid->horizontalHeaderItem(c)->text();
        return h;
    }

private Q_SLOTS:
    void partnerOpeningsAreTypedFilteredAndSavedByTheirChange()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        // Gives CT00002 a nonzero opening payable while CT00001 stays at zero for both, so each
        // amount filter picks out a different partner.
        conn.execute(QStringLiteral("UPDATE wldwbm SET qcyf = 20, qmyf = 20 "
                                    "WHERE dwbm = 'CT00002'"));
        Tqcysyf window(conn);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("期初应收应付"));
        QCOMPARE(headers(window.grid()),
                 (QStringList{"单位编码", "单位名称", "期初应收金额", "期初应付金额", "电话",
                              "联系人"}));
        QCOMPARE(window.grid()->rowCount(), 2);  // the inactive partner is not listed
        QVERIFY(window.allButton()->isChecked());
        // The footer puts the label under the code, the count of shown rows under the name, and
        // sums under the amounts (0 + 20 = 20).
        QCOMPARE(window.footerText(QStringLiteral("dwbm")), QStringLiteral("合计"));
        QCOMPARE(window.footerText(QStringLiteral("dwmc")), QStringLiteral("2"));
        QCOMPARE(window.footerText(QStringLiteral("qcyf")), QStringLiteral("20"));
        QVERIFY(!(window.grid()->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(window.grid()->item(0, 2)->flags() & Qt::ItemIsEditable);

        // Typed amounts: two decimals, an emptied cell is 0, text is refused.
        QTableWidgetItem *ys = window.grid()->item(0, 2);
        ys->setText(QStringLiteral("3.14159"));
        QCOMPARE(ys->text(), QStringLiteral("3.14"));
        ys->setText(QStringLiteral("abc"));
        QCOMPARE(ys->text(), QStringLiteral("3.14"));
        // The refusal goes through the prompt port, so ScriptedPrompts records the text instead of
        // a modal box blocking the test.
        QCOMPARE(prompts.lastText(), QStringLiteral("请输入数字。"));
        ys->setText(QString());
        QCOMPARE(ys->text(), QStringLiteral("0"));
        ys->setText(QStringLiteral("1000"));
        // The footer sum follows the edit at once: 1000 + 0 = 1000.
        QCOMPARE(window.footerText(QStringLiteral("qcys")), QStringLiteral("1000"));

        // 金额为0 shows only the partners whose opening values are both 0 (as typed).
        window.zeroButton()->setChecked(true);
        // Row 0 now holds 1000 and row 1 a payable of 20, so neither is zero on both values and
        // the count falls to 0.
        QVERIFY(window.grid()->isRowHidden(0));
        QVERIFY(window.grid()->isRowHidden(1));
        QCOMPARE(window.footerText(QStringLiteral("dwmc")), QStringLiteral("0"));
        window.nonZeroButton()->setChecked(true);
        QVERIFY(!window.grid()->isRowHidden(0));

        // 打印预览 prints the rows the amount filter shows.
        {
            // A second window reads the stored values, not the unsaved 1000 typed in the first, so
            // CT00001 is still the zero partner here.
            CountingPrints printing(conn);
            printing.show();
            printing.zeroButton()->setChecked(true);
            QTest::mouseClick(printing.printButton(), Qt::LeftButton);
            QCOMPARE(printing.printedCodes, QStringList{QStringLiteral("CT00001")});
            printing.nonZeroButton()->setChecked(true);
            QTest::mouseClick(printing.printButton(), Qt::LeftButton);
            QCOMPARE(printing.printedCodes, QStringList{QStringLiteral("CT00002")});
            printing.allButton()->setChecked(true);
            QTest::mouseClick(printing.printButton(), Qt::LeftButton);
            QCOMPARE(printing.printedCodes.size(), 2);
            // The footer's 合计 line is printed as the screen shows it, after the rows.
            const QStringList lines = printing.report.text().split(QLatin1Char('\n'));
            // The failure message joins every report line with '|', so the whole layout shows when
            // the order is wrong.
            const qsizetype total = lines.indexOf(QStringLiteral("合计"));
            QVERIFY2(total > lines.indexOf(QStringLiteral("CT00002")),
                     qPrintable(lines.join(QLatin1Char('|'))));
            // 期初应收金额 adds up to 0, which the footer shows as nothing, as the print does.
            QCOMPARE(printing.footerText(QStringLiteral("qcys")), QString());
            // The empty receivable sum gives no line, so the payable sum follows the count
            // directly, then the row-count line.
            QCOMPARE(lines.mid(total, 4),
                     (QStringList{"合计", "2", printing.footerText(QStringLiteral("qcyf")),
                                  QStringLiteral("共 2 条")}));
            printing.close();
        }

        // A sale is posted while the window is open; saving keeps it in the running value.
        {
            // Committed before saving, so the running receivable already holds 500 when the window
            // writes.
            db::Transaction t(conn);
            core::AddPartnerBalance(conn, QStringLiteral("CT00001"), QStringLiteral("ys"), 500);
            t.commit();
        }
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        // Saving hides the window and puts the filter back to 全部, although 金额不为0 was chosen last.
        QVERIFY(!window.isVisible());
        QVERIFY(window.allButton()->isChecked());
        // 1500 = 500 posted + the opening's change from 0 to 1000; writing the opening straight
        // over the running value would leave 1000.
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT qmys FROM wldwbm "
                                                          "WHERE dwbm = 'CT00001'")),
                 1500.0);
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT qmyf FROM wldwbm "
                                                          "WHERE dwbm = 'CT00002'")),
                 20.0);

        // Shown again: reads the stored values; 800 then moves the running value to 1300.
        window.show();
        QCOMPARE(window.grid()->item(0, 2)->text(), QStringLiteral("1000"));
        window.grid()->item(0, 2)->setText(QStringLiteral("800"));
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        // 1300 = 1500 + (800 − 1000): only the change of the opening moves the running value.
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT qmys FROM wldwbm "
                                                          "WHERE dwbm = 'CT00001'")),
                 1300.0);

        // Typed and closed without saving (否 to the question): nothing is written.
        window.show();
        window.grid()->item(0, 2)->setText(QStringLiteral("5"));
        // Queued before close because closing with a typed change asks whether to save; 否 discards
        // the 5.
        prompts.answerChoice(core::PromptPort::Choice::No);
        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT qcys FROM wldwbm "
                                                          "WHERE dwbm = 'CT00001'")),
                 800.0);
    }

    void cashOpeningsAreSaved()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        Tqcxjyh window(conn);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("期初现金银行"));
        QCOMPARE(headers(window.grid()), (QStringList{"编码", "现金银行名称", "期初金额"}));
        QCOMPARE(window.grid()->rowCount(), 2);
        // Row 1 is YH002; the footer shows 250.5 because YH001 stays 0.
        window.grid()->item(1, 2)->setText(QStringLiteral("250.5"));
        QCOMPARE(window.footerText(QStringLiteral("qcye")), QStringLiteral("250.5"));
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT qmye FROM xjyhbm "
                                                          "WHERE bm = 'YH002'")),
                 250.5);
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT qmye FROM xjyhbm "
                                                          "WHERE bm = 'YH001'")),
                 0.0);

        // Large amounts and their sum are shown whole, not cut short.
        conn.execute(QStringLiteral("update xjyhbm set qcye = 98765432.1, qmye = 98765432.1"));
        Tqcxjyh again(conn);
        again.show();
        // Waits for the window to be exposed so the column widths are laid out before they are
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        const QString sum = again.footerText(QStringLiteral("qcye"));
        QCOMPARE(sum, QStringLiteral("197530864.2"));
        const QFontMetrics metrics(again.grid()->font());
        // The column must be wider than the sum's text in pixels, or the figure would be shown cut
        // short.
        QVERIFY(again.grid()->columnWidth(2) > metrics.horizontalAdvance(sum));
    }
};

JXC_QTEST(OpeningBalanceWindowsTest)
#include "opening_balance_windows_test.moc"
