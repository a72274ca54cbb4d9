/*
 * Tests the Txzrq family of period dialogs and the Tbmcxtj code-and-name filter dialog, which
 * report back through the shared state: DialogResult says which dialog accepted, and
 * Result1..Result7 carry the dates, radio choice and chosen codes. resetState fills every result
 * slot with "old" and DialogResult with 9, so each test can see which slots a dialog wrote and
 * that showing it cleared the result to 0. Kept dates and kept radio choices last for the run, so
 * they are forgotten before every test. Pickers and choosers are faked with FakeWindow answers
 * queued in order, and prompts are captured with ScriptedPrompts.
 */
#include "core/shared_state.h"
#include "ledgers/forms/code_name_filter_dialog.h"
#include "ledgers/forms/period_dialogs.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/date_box.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace ledgers::forms;
using ledgertest::FakeWindow;

namespace {

// The business date every test starts from; the default periods below are derived from it.
const QDate Business{2024, 3, 31};

// One member of the family, made fresh for each use as a window makes it.
struct Member
{
    // Used in QVERIFY2 messages, so a failing loop pass names the member.
    const char *name;
    // A factory rather than an instance, so each loop pass gets a dialog built fresh, as a window
    // would build it.
    std::function<ui::Txzrq *()> make;
    // The DialogResult the member sets on acceptance, 2 for the base and up to 7 for Txzrq3.
    int accepted;
    // Txzrq through Txzrq4 start on 2024-03-01, Txzrq5 and Txzrq6 on the business date itself.
    QDate defaultStart;
};

QList<Member> members()
{
    return {
        {"Txzrq", [] { return new ui::Txzrq; }, 2, QDate(2024, 3, 1)},
        {"Txzrq1", [] { return new Txzrq1; }, 3, QDate(2024, 3, 1)},
        {"Txzrq2", [] { return new Txzrq2; }, 3, QDate(2024, 3, 1)},
        {"Txzrq3", [] { return new Txzrq3; }, 7, QDate(2024, 3, 1)},
        {"Txzrq4", [] { return new Txzrq4; }, 3, QDate(2024, 3, 1)},
        {"Txzrq5", [] { return new Txzrq5; }, 3, Business},
        {"Txzrq6", [] { return new Txzrq6; }, 4, Business},
    };
}

// Called in init and again at the top of each loop pass, since one member's accepted dates or
// radio choice would otherwise leak into the next member.
void resetState()
{
    core::SharedState &s = core::shared();
    s.BusinessDate = Business;
    // 9 is a value no dialog reports, so a 0 after show proves that showing reset it.
    s.DialogResult = 9;
    for (QString *r : {&s.Result1, &s.Result2, &s.Result3, &s.Result4, &s.Result5, &s.Result6,
                       &s.Result7})
        *r = QStringLiteral("old");
    ui::Txzrq::forgetKeptDates();
    forgetKeptPeriodChoices();
}

// The seven slots in order, so results().mid(2) is Result3..Result7.
QStringList results()
{
    const core::SharedState &s = core::shared();
    return {s.Result1, s.Result2, s.Result3, s.Result4, s.Result5, s.Result6, s.Result7};
}

} // namespace

class PeriodDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { resetState(); }

    // Every member: its default period, Enter accepting with its own DialogResult, the
    // result slots it fills and the ones it leaves alone.
    void acceptsWithItsOwnResults()
    {
        // Result1 and Result2 always hold the dates; the other slots show each member's own
        // fields, and "old" marks a slot the member leaves alone.
        const QHash<QString, QStringList> expected{
            {"Txzrq", {"2024-03-01", "2024-03-31", "old", "old", "old", "old", "old"}},
            {"Txzrq1", {"2024-03-01", "2024-03-31", "ys", "old", "old", "old", "old"}},
            {"Txzrq2", {"2024-03-01", "2024-03-31", "", "old", "old", "old", "old"}},
            {"Txzrq3", {"2024-03-01", "2024-03-31", "", "", "", "", ""}},
            {"Txzrq4", {"2024-03-01", "2024-03-31", "", "old", "old", "old", "old"}},
            {"Txzrq5", {"2024-03-31", "2024-03-31", "1", "old", "old", "old", "old"}},
            {"Txzrq6", {"2024-03-31", "2024-03-31", "", "", "old", "old", "old"}},
        };
        for (const Member &m : members()) {
            resetState();
            std::unique_ptr<ui::Txzrq> dlg(m.make());
            dlg->show();
            QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
            QCOMPARE(dlg->windowTitle(), QStringLiteral("选择日期范围"));
            QCOMPARE(core::shared().DialogResult, 0);
            QCOMPARE(dlg->startEdit()->value(), m.defaultStart);
            QCOMPARE(dlg->endEdit()->value(), Business);
            QVERIFY(dlg->startEdit()->hasFocus());
            // Enter in the start box accepts the whole dialog rather than only moving focus.
            QTest::keyClick(dlg->startEdit(), Qt::Key_Return);
            QVERIFY2(!dlg->isVisible(), m.name);
            QCOMPARE(core::shared().DialogResult, m.accepted);
            QCOMPARE(results(), expected.value(QString::fromLatin1(m.name)));
        }
    }

    // Start equal to end is accepted; a start one day later is refused and the dialog
    // stays open with DialogResult 0; 取消 gives 0.
    void dateOrder()
    {
        for (const Member &m : members()) {
            resetState();
            testsupport::ScriptedPrompts prompts;
            std::unique_ptr<ui::Txzrq> dlg(m.make());
            dlg->show();
            // A start one day after the end must be refused with the order message and leave
            // Result1 at "old".
            dlg->startEdit()->setValue(QDate(2024, 2, 11));
            dlg->endEdit()->setValue(QDate(2024, 2, 10));
            dlg->okButton()->click();
            QCOMPARE(prompts.texts(), QStringList{QStringLiteral("结束日期不能小于开始日期。  ")});
            QVERIFY(dlg->isVisible());
            QCOMPARE(core::shared().DialogResult, 0);
            QCOMPARE(core::shared().Result1, QStringLiteral("old"));

            // Start equal to end, 2024-02-11, is accepted and written to both date slots.
            dlg->endEdit()->setValue(QDate(2024, 2, 11));
            dlg->okButton()->click();
            QVERIFY(!dlg->isVisible());
            QCOMPARE(core::shared().DialogResult, m.accepted);
            QCOMPARE(core::shared().Result1, QStringLiteral("2024-02-11"));
            QCOMPARE(core::shared().Result2, QStringLiteral("2024-02-11"));

            // Showing again clears DialogResult, so cancelling must leave it at 0 rather than at
            // the earlier acceptance.
            dlg->show();
            dlg->cancelButton()->click();
            QCOMPARE(core::shared().DialogResult, 0);
        }
    }

    // Every member takes a date typed after its box was emptied key by key, and tells a
    // date that does not exist: Enter keeps it in the box to be mended, 确定 by mouse is
    // refused with the same text; moving on by Tab gives way to the box's last date.
    void typedDates()
    {
        // The expected text is taken from DateBox itself, so the test follows whatever wording it
        // uses for 2024-02-30.
        const QString told = ui::DateBox::impossibleDateMessage(QStringLiteral("2024-02-30"));
        for (const Member &m : members()) {
            resetState();
            testsupport::ScriptedPrompts prompts;
            std::unique_ptr<ui::Txzrq> dlg(m.make());
            dlg->show();
            QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
            ui::DateBox *start = dlg->startEdit();
            ui::DateBox *end = dlg->endEdit();
            QVERIFY(start->hasFocus());
            QTest::keyClick(start, Qt::Key_End);
            // Ten backspaces from the end remove all ten characters of a yyyy-MM-dd date.
            for (int i = 0; i < 10; ++i)
                QTest::keyClick(start, Qt::Key_Backspace);
            QVERIFY(start->isEmpty());
            QTest::keyClicks(start, QStringLiteral("2024-01-15"));
            QCOMPARE(start->text(), QStringLiteral("2024-01-15"));
            QTest::keyClick(start, Qt::Key_Tab);
            QVERIFY(end->hasFocus());

            // 2024-02-30 does not exist; Enter must prompt once and keep both the text and focus
            // in the box so it can be mended.
            QTest::keyClicks(end, QStringLiteral("2024-02-30"));
            QTest::keyClick(end, Qt::Key_Return);
            QVERIFY2(dlg->isVisible(), m.name);
            QCOMPARE(prompts.texts(), QStringList{told});
            QCOMPARE(end->text(), QStringLiteral("2024-02-30"));
            QVERIFY(end->hasFocus());
            // Clicking 确定 with the bad date still in the box prompts again with the same text,
            // making two prompts.
            dlg->okButton()->click();
            QVERIFY(dlg->isVisible());
            QCOMPARE(prompts.texts(), (QStringList{told, told}));
            QCOMPARE(core::shared().DialogResult, 0);

            // Tab gives the third prompt and puts back the box's last valid date, the business
            // date.
            QTest::keyClick(end, Qt::Key_Tab);
            QCOMPARE(prompts.texts().size(), 3);
            QCOMPARE(end->value(), Business);
            end->setFocus();
            // Ctrl+A selects the restored date so the typing replaces it; 2024-02-29 exists
            // because 2024 is a leap year.
            QTest::keyClick(end, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(end, QStringLiteral("2024-02-29"));
            QTest::keyClick(end, Qt::Key_Return);
            QVERIFY2(!dlg->isVisible(), m.name);
            QCOMPARE(core::shared().DialogResult, m.accepted);
            QCOMPARE(core::shared().Result1, QStringLiteral("2024-01-15"));
            QCOMPARE(core::shared().Result2, QStringLiteral("2024-02-29"));
            // The valid date and acceptance add no further prompt.
            QCOMPARE(prompts.texts().size(), 3);
        }
    }

    // An emptied box takes its default when the edit commits: leaving it or Enter.
    void emptiedBoxTakesItsDefaultOnCommit()
    {
        std::unique_ptr<ui::Txzrq> dlg(new ui::Txzrq);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        ui::DateBox *start = dlg->startEdit();
        // Ctrl+A then Delete empties the start box in one step.
        QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(start, Qt::Key_Delete);
        QVERIFY(start->isEmpty());
        QTest::keyClick(start, Qt::Key_Tab);
        // Leaving the empty box restores the base default start of 2024-03-01.
        QCOMPARE(start->value(), QDate(2024, 3, 1));
        QTest::keyClick(dlg->endEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(dlg->endEdit(), Qt::Key_Backspace);
        QVERIFY(dlg->endEdit()->isEmpty());
        // Enter in the emptied end box commits its default, 2024-03-31, and accepts the dialog in
        // the same keystroke.
        QTest::keyClick(dlg->endEdit(), Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(core::shared().Result2, QStringLiteral("2024-03-31"));
    }

    // Each kind keeps its own dates for the run: Txzrq5 after Txzrq3 was accepted with
    // other dates still starts on the business day; Txzrq3 shows its own again, in a new
    // dialog, whatever the business date now is.
    void eachKindKeepsItsOwnDates()
    {
        {
            // Each block destroys its dialog when it closes, so the next block reads only the
            // dates kept by kind, not a live instance.
            Txzrq3 dlg;
            dlg.show();
            dlg.startEdit()->setValue(QDate(2023, 5, 1));
            dlg.endEdit()->setValue(QDate(2023, 6, 30));
            dlg.okButton()->click();
        }
        // Moving the business date shows which kinds follow it and which keep their own accepted
        // dates.
        core::shared().BusinessDate = QDate(2024, 4, 15);
        {
            Txzrq5 dlg;
            dlg.show();
            QCOMPARE(dlg.startEdit()->value(), QDate(2024, 4, 15));
            QCOMPARE(dlg.endEdit()->value(), QDate(2024, 4, 15));
            dlg.okButton()->click();
        }
        {
            ui::Txzrq base;
            base.show();
            // The expected start is 30 days before the new business date of 2024-04-15, just as
            // 2024-03-01 is 30 days before 2024-03-31.
            QCOMPARE(base.startEdit()->value(), QDate(2024, 3, 16));
            base.cancelButton()->click();
        }
        {
            Txzrq3 again;
            again.show();
            QCOMPARE(again.startEdit()->value(), QDate(2023, 5, 1));
            QCOMPARE(again.endEdit()->value(), QDate(2023, 6, 30));
            again.cancelButton()->click();
        }
        {
            Txzrq5 again;
            again.show();
            QCOMPARE(again.startEdit()->value(), QDate(2024, 4, 15));
            again.cancelButton()->click();
        }
    }

    // Txzrq3's five choosers fill Result3..Result7 in order; the pickers get an empty
    // Param1, the goods picker the goods chosen so far in Param2.
    void choosersFillTheirResults()
    {
        // One FakeWindow per picker; each answer is queued and handed to the next pick of that
        // picker in turn.
        FakeWindow partners(QStringLiteral("Twldwbmcx"));
        FakeWindow goods(QStringLiteral("Tspbmcx"));
        FakeWindow warehouses(QStringLiteral("Tckbmcx"));
        FakeWindow employees(QStringLiteral("Tygbmcx"));
        FakeWindow departments(QStringLiteral("Tbmbmcx"));
        partners.answer({QStringLiteral("CT001"), QStringLiteral("甲公司")});
        goods.answer({QStringLiteral("SP01"), QStringLiteral("铅笔")});
        // A second goods answer is queued for the extra button click below, which replaces SP01
        // with SP02.
        goods.answer({QStringLiteral("SP02"), QStringLiteral("钢笔")});
        warehouses.answer({QStringLiteral("CK001"), QStringLiteral("总仓")});
        employees.answer({QStringLiteral("YG01"), QStringLiteral("张三")});
        departments.answer({QStringLiteral("01"), QStringLiteral("销售部")});

        // Param1 is set to a stale value so the test can show that the pickers still receive an
        // empty Param1.
        core::shared().Param1 = QStringLiteral("CK009");
        Txzrq3 dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QList<CodeChooser *> &choosers = dlg.choosers();
        QCOMPARE(choosers.size(), 5);
        QStringList labels;
        QStringList shown;
        for (CodeChooser *c : choosers) {
            labels << c->label()->text();
            shown << c->nameBox()->text();
        }
        QCOMPARE(labels, (QStringList{"全部单位：", "全部商品：", "全部仓库：", "经手人：",
                                      "全部部门："}));
        QCOMPARE(shown, (QStringList{"全部单位", "全部商品", "全部仓库", "全体人员", "全部部门"}));
        for (CodeChooser *c : choosers) {
            c->nameBox()->setFocus();
            // F4 in a name box opens its picker; a pick must not accept the dialog, so
            // DialogResult stays 0.
            QTest::keyClick(c->nameBox(), Qt::Key_F4);
            QCOMPARE(core::shared().DialogResult, 0);
        }
        // The goods picker opens on the goods chosen: a second pick hands SP01.
        dlg.chooser(ChooserKind::Goods)->button()->click();
        QCOMPARE(goods.seen().size(), 2);
        QCOMPARE(goods.seen().at(0).param2, QString());
        QCOMPARE(goods.seen().at(1).param2, QStringLiteral("SP01"));
        QCOMPARE(partners.seen().at(0).param1, QString());
        QCOMPARE(dlg.chooser(ChooserKind::Goods)->nameBox()->text(), QStringLiteral("钢笔"));
        QVERIFY(dlg.isVisible());

        dlg.okButton()->click();
        QCOMPARE(core::shared().DialogResult, 7);
        // The five chooser codes land in Result3..Result7 in the chooser order, with the goods
        // slot holding the last pick, SP02.
        QCOMPARE(results().mid(2), (QStringList{"CT001", "SP02", "CK001", "YG01", "01"}));

        // Shown again: the choosers start on all again.
        dlg.show();
        QCOMPARE(dlg.chooser(ChooserKind::Partner)->nameBox()->text(), QStringLiteral("全部单位"));
        dlg.okButton()->click();
        QCOMPARE(results().mid(2), (QStringList{"", "", "", "", ""}));
    }

    // A chosen code no query can bind (a NUL, half of a surrogate pair) is refused with a
    // message before the window reads anything; a code without one is taken.
    void criteriaNoQueryTakesAreRefused()
    {
        // Each case gives the partner code a picker returns and whether 确定 must refuse it.
        const struct
        {
            QString code;
            bool refused;
        } cases[] = {
            {QStringLiteral("CT") + QChar(0) + QStringLiteral("01"), true},
            {QStringLiteral("CT") + QChar(0xDC00), true},
            {QStringLiteral("CT😀01"), false},
        };
        for (const auto &c : cases) {
            // Built inside the loop so each case starts with its own single queued answer.
            FakeWindow partners(QStringLiteral("Twldwbmcx"));
            partners.answer({c.code, QStringLiteral("甲公司")});
            testsupport::ScriptedPrompts prompts;
            Txzrq3 dlg;
            dlg.show();
            dlg.chooser(ChooserKind::Partner)->button()->click();
            // Cleared just before 确定, so an empty Result3 after a refusal shows that nothing was
            // written.
            core::shared().Result3.clear();
            dlg.okButton()->click();
            QCOMPARE(core::shared().DialogResult, c.refused ? 0 : 7);
            QCOMPARE(dlg.isVisible(), c.refused);
            QCOMPARE(prompts.texts(),
                     c.refused ? QStringList{ui::UnusableCriteriaMessage} : QStringList{});
            QCOMPARE(core::shared().Result3, c.refused ? QString() : c.code);
        }
    }

    // A chooser's label resets it; a cancelled picker keeps the choice; a pick followed by
    // 取消 of the dialog leaves DialogResult 0; Txzrq6 gives handler, then department.
    void resetsAndCancels()
    {
        FakeWindow partners(QStringLiteral("Twldwbmcx"));
        partners.answer({QStringLiteral("CT001"), QStringLiteral("甲公司")});
        // The first pick answers CT001 and the second is cancelled; a cancelled pick must leave
        // CT001 in place.
        partners.cancelNext();
        Txzrq3 dlg;
        dlg.show();
        CodeChooser *partner = dlg.chooser(ChooserKind::Partner);
        partner->button()->click();
        QCOMPARE(partner->code(), QStringLiteral("CT001"));
        partner->button()->click();
        QCOMPARE(partner->code(), QStringLiteral("CT001"));
        QCOMPARE(partner->nameBox()->text(), QStringLiteral("甲公司"));
        // Clicking the label clears the code and puts the all-text back.
        QTest::mouseClick(partner->label(), Qt::LeftButton);
        QCOMPARE(partner->code(), QString());
        QCOMPARE(partner->nameBox()->text(), QStringLiteral("全部单位"));
        dlg.okButton()->click();
        QCOMPARE(core::shared().Result3, QString());

        partners.answer({QStringLiteral("CT002"), QStringLiteral("乙公司")});
        Txzrq2 second;
        second.show();
        // The pick takes CT002 but does not accept the dialog; cancelling afterwards also leaves
        // DialogResult 0.
        second.chooser(ChooserKind::Partner)->button()->click();
        QCOMPARE(core::shared().DialogResult, 0);
        second.cancelButton()->click();
        QCOMPARE(core::shared().DialogResult, 0);

        FakeWindow employees(QStringLiteral("Tygbmcx"));
        FakeWindow departments(QStringLiteral("Tbmbmcx"));
        employees.answer({QStringLiteral("YG01"), QStringLiteral("张三")});
        departments.answer({QStringLiteral("0101"), QStringLiteral("一组")});
        Txzrq6 six;
        six.show();
        // The department is picked before the handler, yet Result3 holds the handler and Result4
        // the department.
        six.chooser(ChooserKind::Department)->button()->click();
        six.chooser(ChooserKind::Handler)->button()->click();
        six.okButton()->click();
        QCOMPARE(core::shared().DialogResult, 4);
        QCOMPARE(core::shared().Result3, QStringLiteral("YG01"));
        QCOMPARE(core::shared().Result4, QStringLiteral("0101"));
    }

    // The radio buttons keep the last choice for the run; the choosers of the other
    // members are reset, the radios are not.
    void radiosAreKept()
    {
        {
            Txzrq1 dlg;
            dlg.show();
            QVERIFY(dlg.radios().at(0)->isChecked());
            QCOMPARE(dlg.radios().at(0)->text(), QStringLiteral("应收账款"));
            // Choosing the second radio gives yf in Result3 and is kept for the next Txzrq1 of the
            // run.
            dlg.radios().at(1)->click();
            dlg.okButton()->click();
            QCOMPARE(core::shared().Result3, QStringLiteral("yf"));
        }
        {
            Txzrq1 again;
            again.show();
            QVERIFY(again.radios().at(1)->isChecked());
            QCOMPARE(again.radios().at(1)->text(), QStringLiteral("应付帐款"));
            again.okButton()->click();
            QCOMPARE(core::shared().Result3, QStringLiteral("yf"));
        }
        const QStringList values{"1", "2", "3"};
        for (int i = 0; i < 3; ++i) {
            {
                Txzrq5 dlg;
                dlg.show();
                dlg.radios().at(i)->click();
                // Cancelled on purpose: the radio choice is kept even when the dialog is not
                // accepted.
                dlg.cancelButton()->click();
            }
            Txzrq5 again;
            again.show();
            QVERIFY(again.radios().at(i)->isChecked());
            again.okButton()->click();
            // The radio at index i gives Result3 the text i + 1, from "1" to "3".
            QCOMPARE(core::shared().Result3, values.at(i));
        }
    }

    void pictures()
    {
        Txzrq3 dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Screenshots of the dialogs, with the filter boxes filled first so the picture shows
        // typed criteria.
        uitest::saveShot(&dlg, QStringLiteral("Txzrq3"));
        dlg.cancelButton()->click();
        Tbmcxtj filter;
        filter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&filter));
        filter.codeEdit()->setText(QStringLiteral("CT0"));
        filter.nameEdit()->setText(QStringLiteral("公司"));
        uitest::saveShot(&filter, QStringLiteral("Tbmcxtj"));
        filter.cancelButton()->click();
    }
};

// Checks the text Tbmcxtj produces for queries and the rows its filter value keeps for the same
// input.
class CodeNameFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { resetState(); }

    // Typed from the keyboard: Enter in the code goes to the name, Enter in the name to
    // 确定, Enter there accepts. Both result texts and the rows the value keeps.
    void resultsAndRowsKept()
    {
        struct Row
        {
            QString code;
            QString name;
        };
        // The rows cover upper- and lower-case codes, a quote, a percent sign, an underscore and a
        // name containing the text "mc".
        const QList<Row> rows{{"CT001", "甲公司"}, {"CT010", "乙商店"}, {"XBM01", "mc批发"},
                              {"O'K", "百分之50%"}, {"a_b", "aab"}, {"ct0x", "b公司"}};
        struct Case
        {
            QString code;
            QString name;
            QString result1;
            QString result2;
            QStringList kept;
        };
        // The cases show that the typed text is trimmed, that ' % and _ pass into the result texts
        // unchanged, and that matches compares without regard to case and takes % and _ literally:
        // "CT0" keeps ct0x and "_" keeps only a_b.
        const QList<Case> cases{
            {"CT0", "", "bm like '%CT0%'", "dwbm like '%CT0%'", {"CT001", "CT010", "ct0x"}},
            {"", "", "", "", {"CT001", "CT010", "XBM01", "O'K", "a_b", "ct0x"}},
            {"a", "b", "bm like '%a%' and mc like '%b%'", "dwbm like '%a%' and dwmc like '%b%'",
             {"a_b"}},
            {"", "b", "mc like '%b%'", "dwmc like '%b%'", {"a_b", "ct0x"}},
            {"  bm ", " mc", "bm like '%bm%' and mc like '%mc%'",
             "dwbm like '%bm%' and dwmc like '%mc%'", {"XBM01"}},
            {"'", "", "bm like '%'%'", "dwbm like '%'%'", {"O'K"}},
            {"", "%", "mc like '%%%'", "dwmc like '%%%'", {"O'K"}},
            {"_", "", "bm like '%_%'", "dwbm like '%_%'", {"a_b"}},
            {"", "公司", "mc like '%公司%'", "dwmc like '%公司%'", {"CT001", "ct0x"}},
        };
        // One dialog is reused for every case, so each show must clear both boxes and
        // DialogResult.
        Tbmcxtj dlg;
        for (const Case &c : cases) {
            // 5 is a value this dialog never gives, so the 0 checked after show proves that
            // showing resets it.
            core::shared().DialogResult = 5;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QCOMPARE(dlg.windowTitle(), QStringLiteral("过滤条件"));
            QCOMPARE(core::shared().DialogResult, 0);
            QVERIFY(dlg.codeEdit()->text().isEmpty());
            QVERIFY(dlg.codeEdit()->hasFocus());
            ledgertest::typeText(dlg.codeEdit(), c.code);
            QTest::keyClick(dlg.codeEdit(), Qt::Key_Return);
            QVERIFY(dlg.nameEdit()->hasFocus());
            ledgertest::typeText(dlg.nameEdit(), c.name);
            QTest::keyClick(dlg.nameEdit(), Qt::Key_Return);
            QVERIFY(dlg.okButton()->hasFocus());
            QTest::keyClick(dlg.okButton(), Qt::Key_Return);
            QVERIFY(!dlg.isVisible());
            // Acceptance always gives 1, whatever the criteria, including both boxes left empty.
            QCOMPARE(core::shared().DialogResult, 1);
            QCOMPARE(core::shared().Result1, c.result1);
            QCOMPARE(core::shared().Result2, c.result2);
            QStringList kept;
            // filter() is the value kept after acceptance; each row is tested against it rather
            // than against a database.
            for (const Row &r : rows) {
                if (dlg.filter().matches(r.code, r.name))
                    kept << r.code;
            }
            QCOMPARE(kept, c.kept);
        }

        dlg.show();
        ledgertest::typeText(dlg.codeEdit(), QStringLiteral("zz"));
        // Cancelling after typing gives 0, so the typed zz is not taken.
        dlg.cancelButton()->click();
        QCOMPARE(core::shared().DialogResult, 0);
    }

    // The boxes take 20 and 60 characters; longer typing is cut there.
    void lengths()
    {
        Tbmcxtj dlg;
        dlg.show();
        dlg.codeEdit()->setText(QString(1000, QLatin1Char('x')));
        // 1000 CJK characters plus an emoji are cut at 60 characters, so the emoji never enters
        // the box.
        dlg.nameEdit()->setText(QString(1000, QChar(0x4e2d)) + QStringLiteral("😀"));
        QCOMPARE(dlg.codeEdit()->text().size(), 20);
        QCOMPARE(dlg.nameEdit()->text().size(), 60);
        dlg.okButton()->click();
        // The stored filter code is the cut text of 20 x's, not the 1000 characters set.
        QCOMPARE(dlg.filter().code, QString(20, QLatin1Char('x')));
    }
};

// Both classes are registered with the project's test runner; the moc include is needed because
// both Q_OBJECT classes are defined in this .cpp file.
JXC_QTEST(PeriodDialogsTest)
JXC_QTEST(CodeNameFilterTest)

#include "period_dialogs_test.moc"
