/*
 * Tests the consignment windows against a PostgreSQL test account: the consignee query Twtkh, its
 * settlement ledger Twtkhmxz and the analysis Twtfx. The account is seeded with one warehouse, two
 * partners, two goods in stock and a clock fixed at 2024-03-31. Documents of types 28 (委托发货单) and
 * 29 (委托结算单) are saved for CT002 through DocumentService. The windows are wrapped so that printing
 * only leaves the form key and variables in SharedState, which printed() flattens. Windows opened
 * by buttons are caught by FakeWindow and modal dialogs are answered with onNextModal, so the
 * handed-off period, partner and goods can be read.
 */
#include "core/balance_postings.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/consignment_windows.h"
#include "ledgers/forms/period_dialogs.h"
#include "ledgers/forms/code_chooser.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/date_box.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace ledgers::forms;
using ledgertest::FakeWindow;

namespace {

using ledgertest::shownRows;

QString printed()
{
    const core::SharedState &s = core::shared();
    QStringList vars;
    // The result is "key|name=value|…"; with no variables it ends in a bare bar, as in "wtkh|".
    for (int i = 0; i < s.PrintVarCount; ++i)
        vars << s.PrintVarNames[size_t(i)] + QLatin1Char('=') + s.PrintVarValues[size_t(i)];
    return s.PrintFormKey + QLatin1Char('|') + vars.join(QLatin1Char('|'));
}

template<typename Window>
class Quiet : public Window
{
public:
    using Window::Window;

protected:
    // An empty runPrint lets printPreview fill the print state in SharedState without printing.
    void runPrint() override {}
};

class QuietConsignees : public Twtkh
{
public:
    using Twtkh::Twtkh;

protected:
    void runPrint() override {}
    // The period question is answered with March in Result1 and Result2, and true is returned, so
    // 结算明细 goes on without a dialog.
    bool askPeriod() override
    {
        core::SharedState &s = core::shared();
        s.Result1 = QStringLiteral("2024-03-01");
        s.Result2 = QStringLiteral("2024-03-31");
        return true;
    }
};

} // namespace

class ConsignmentWindowsTest : public QObject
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
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT001', '甲公司')"));
        // Every document in this file is saved for CT002; CT001 stays without consignment.
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) VALUES ('CT002', '乙公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP01', '铅笔', '加权平均法')"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP02', '橡皮', '加权平均法')"));
        // The opening stock of SP01 and SP02 is posted in one committed transaction.
        db::Transaction tx(c);
        core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 5, 100);
        core::StockIn(c, QStringLiteral("SP02"), QStringLiteral("CK001"), {}, {}, 2, 100);
        tx.commit();
        core::SharedState &s = core::shared();
        s.PeriodHandOff = false;
        s.BusinessDate = QDate(2024, 3, 31);
        ui::Txzrq::forgetKeptDates();
        // With today at 3-31, the analysis's default of the last 30 days runs from 3-01, as its
        // first title shows.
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

    // 委托客户查询 hides the partner without consignment under 金额不为0; 结算明细 hands the
    // period and the partner to the settlement ledger, whose labels, rows and print follow.
    void consigneesAndLedger()
    {
        // Worked numbers for CT002: the 2-20 dispatch of 1000 becomes the opening. The 3-02
        // dispatch takes it to 2000, and the 3-05 settlement of 400 to 1600; the April settlement
        // falls after the period.
        save(28, QStringLiteral("SP01"), 10, 100, QDate(2024, 2, 20));
        save(28, QStringLiteral("SP01"), 10, 100, QDate(2024, 3, 2));
        save(29, QStringLiteral("SP01"), 4, 100, QDate(2024, 3, 5));
        save(29, QStringLiteral("SP01"), 1, 100, QDate(2024, 4, 2));

        QuietConsignees w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("委托代销客户结算查询"));
        QVERIFY(w.amountFilter(2)->isChecked());
        // Over all dates, dxje is 1000 + 1000 - 400 - 100 = 1500. cbje is the remaining 15 pieces
        // at cost 5 = 75. CT001 is hidden by the default 金额不为0.
        QCOMPARE(shownRows(w, {"dwbm", "dxje", "cbje"}), QStringList{"CT002 1500 75"});
        w.amountFilter(0)->click();
        QCOMPARE(w.grid()->shownRowCount(), 2);
        w.amountFilter(2)->click();
        w.printPreview();
        QCOMPARE(printed(), QStringLiteral("wtkh|"));

        QStringList seen;
        FakeWindow ledger(QStringLiteral("Twtkhmxz"));
        ledger.onOpen([&] {
            Quiet<Twtkhmxz> d(m_account.conn());
            d.show();
            QApplication::processEvents();
            seen << d.windowTitle() << d.nameLabel()->text() << d.openingLabel()->text()
                 << shownRows(d, {"djlx", "zjje", "jsje", "ye"});
            d.printPreview();
            seen << printed();
        });
        w.button(QStringLiteral("结算明细"))->click();
        // The ledger receives CT002 in Param3, with the March bounds from askPeriod.
        QCOMPARE(ledger.seen().at(0).param3, QStringLiteral("CT002"));
        QCOMPARE(seen, (QStringList{"委托代理结算明细 期间2024-03-01至2024-03-31", "乙公司",
                                    "期初结算金额：1000", "委托发货单 1000  2000",
                                    "委托结算单  400 1600",
                                    "wtkhmxz|小标题=乙公司|期间=期间2024-03-01至2024-03-31"}));
    }

    // 过滤 takes the place of the amount filter: the partner it names shows even with
    // nothing on consignment; 全部 then shows every partner, and the next showing starts on
    // 金额不为0 without 过滤.
    void filterTakesTheAmountFiltersPlace()
    {
        save(28, QStringLiteral("SP01"), 10, 100, QDate(2024, 3, 2));
        QuietConsignees w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(shownRows(w, {"dwbm"}), QStringList{"CT002"});
        // The code is given in lower case and still finds CT001, whose dxje is blank because it
        // has no consignment.
        ledgertest::answerCodeNameFilter(QStringLiteral("ct001"));
        w.button(QStringLiteral("过滤"))->click();
        QCOMPARE(shownRows(w, {"dwbm", "dxje"}), QStringList{"CT001 "});
        w.amountFilter(0)->click();
        QCOMPARE(shownRows(w, {"dwbm"}), (QStringList{"CT001", "CT002"}));

        // A filter on the name part 乙 alone keeps CT002.
        ledgertest::answerCodeNameFilter({}, QStringLiteral("乙"));
        w.button(QStringLiteral("过滤"))->click();
        QCOMPARE(shownRows(w, {"dwbm"}), QStringList{"CT002"});
        // Hiding and showing again resets the amount filter to 金额不为0 and drops the filter, so only
        // CT002 shows until 全部 is clicked.
        w.hide();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.amountFilter(2)->isChecked());
        QCOMPARE(shownRows(w, {"dwbm"}), QStringList{"CT002"});
        w.amountFilter(0)->click();
        QCOMPARE(shownRows(w, {"dwbm"}), (QStringList{"CT001", "CT002"}));
    }

    // The analysis: the first opening covers every consignee for the last 30 days; 期间 with
    // a partner narrows it; the two options exclude each other; 往来明细 hands the goods, the
    // partner and the period to the consignment stock ledger; a period without documents
    // says so and still shows the position at its end.
    void analysis()
    {
        // Three pieces at 10/3 give an amount of 10 with a price shown as 3.33 under "0.##".
        // SP02's April dispatch lies after the default period, so SP02 is listed with nothing
        // dispatched.
        save(28, QStringLiteral("SP01"), 3, 10.0 / 3, QDate(2024, 3, 2));
        save(28, QStringLiteral("SP02"), 10, 100, QDate(2024, 4, 5));

        testsupport::ScriptedPrompts prompts;
        Quiet<Twtfx> w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("委托代销往来分析 期间2024-03-01至2024-03-31"));
        QCOMPARE(w.partnerLabel()->text(), QStringLiteral("全部单位"));
        const QStringList fields{"spbm", "fhsl", "fhjj", "fhje", "sl", "dxje"};
        QCOMPARE(shownRows(w, fields), (QStringList{"SP01 3 3.33 10 3 10", "SP02 0 0  0 "}));
        // The ScriptedPrompts capture messages; none is shown on the first opening.
        QVERIFY(prompts.texts().isEmpty());
        uitest::saveShot(&w, QStringLiteral("Twtfx"));

        // 仅发货 disables the unsettled option and keeps the one goods with a dispatch; clicking it
        // again restores both.
        w.dispatchedOnly()->click();
        QVERIFY(!w.unsettledOnly()->isEnabled());
        QCOMPARE(w.grid()->shownRowCount(), 1);
        w.dispatchedOnly()->click();
        QVERIFY(w.unsettledOnly()->isEnabled());
        QCOMPARE(w.grid()->shownRowCount(), 2);

        FakeWindow stockLedger(QStringLiteral("Twtmxz"));
        QString partner;
        stockLedger.onOpen([&] { partner = core::shared().Param4; });
        // Home selects SP01. 往来明细 then hands the goods and the period start, and leaves Param4
        // empty because no partner is chosen.
        QTest::keyClick(w.grid()->view(), Qt::Key_Home);
        w.button(QStringLiteral("往来明细"))->click();
        QCOMPARE(stockLedger.seen().at(0).param3, QStringLiteral("SP01"));
        QCOMPARE(stockLedger.seen().at(0).param1, QStringLiteral("2024-03-01"));
        QCOMPARE(partner, QString());

        // 期间: a month without documents for CT002; the position at its end was nothing.
        FakeWindow picker(QStringLiteral("Twldwbmcx"));
        // The partner picker answers CT002. The period dialog sets January, picks that partner
        // through its first chooser and confirms.
        picker.answer({QStringLiteral("CT002"), QStringLiteral("乙公司")});
        ledgertest::onNextModal<Txzrq2>([](Txzrq2 *d) {
            d->startEdit()->setValue(QDate(2024, 1, 1));
            d->endEdit()->setValue(QDate(2024, 1, 31));
            d->choosers().at(0)->pick();
            d->okButton()->click();
        });
        w.button(QStringLiteral("期间"))->click();
        // January has no documents, so the no-records prompt appears. Both goods still show a 0
        // position at the period end, and the title and print take the new period and partner.
        QCOMPARE(prompts.texts(), QStringList{"没有符合条件的记录。  "});
        QCOMPARE(w.partnerLabel()->text(), QStringLiteral("单位名称：乙公司"));
        QCOMPARE(w.windowTitle(), QStringLiteral("委托代销往来分析 期间2024-01-01至2024-01-31"));
        QCOMPARE(shownRows(w, {"spbm", "sl"}), (QStringList{"SP01 0", "SP02 0"}));
        w.printPreview();
        QCOMPARE(printed(), QStringLiteral("wtfx|小标题=单位名称：乙公司|期间=期间2024-01-01至2024-01-31"));
    }

private:
    void save(int djlx, const QString &spbm, double sl, double dj, const QDate &day)
    {
        documents::DocumentSettings settings;
        settings.businessDate = day;
        settings.operatorName = QStringLiteral("张三");
        // Prices are formatted with "0.##", which gives the 3.33 shown in the analysis.
        settings.priceFormat = QStringLiteral("0.##");
        documents::DocumentService service(m_account.conn(), settings);
        documents::Document d = service.newDocument(djlx);
        d.header.dwbm = QStringLiteral("CT002");
        d.header.ckbm = QStringLiteral("CK001");
        documents::DocumentLine l;
        l.spbm = spbm;
        l.sl = sl;
        l.dj = dj;
        l.cbjj = 5;
        // recalcStockLine derives the line amount from sl, dj and the cost price before saving.
        documents::recalcStockLine(l);
        d.lines << l;
        testsupport::ScriptedPrompts prompts;
        const auto failure = service.check(d);
        // The check must pass; on failure the captured prompt texts become the failure message.
        QVERIFY2(!failure, qPrintable(prompts.texts().join(QLatin1Char('|'))));
        QVERIFY(service.save(d).saved());
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

JXC_QTEST(ConsignmentWindowsTest)

#include "consignment_windows_test.moc"
