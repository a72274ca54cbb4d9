/*
 * Drives the money document windows the way a user would, through keys, clicks, scripted message
 * boxes and a scripted code picker, then checks the database they write. Each test opens its own
 * data set and adds a few items and a second account. It picks the new-document case before
 * building a window, and sets its dialogs before showing it. Expense, income and partner-balance
 * documents are saved, reopened in view mode, printed where shown and reversed. The transfer
 * window is checked for its same-account refusal. After each reversal the test checks that
 * balances are back and that checkInvariants reports nothing.
 */
#include "sales_window_support.h"

#include "core/bill_forms.h"
#include "documents/document_service.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/line_grid_view.h"
#include "documents/invariant_checker.h"
#include "masterdata/forms/number_box.h"
#include "masterdata/forms/partner_editor.h"
#include "stockdocs/forms/money_document_windows.h"
#include "stockdocs/money_policies.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "../ui/window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

using documents::forms::FrameDialogs;
using documents::forms::HeaderSlot;
using salestest::enter;
using salestest::focused;
using salestest::number;
using salestest::refusingDialogs;
using salestest::showActive;
using salestest::type;
using stockdocs::forms::Tfyzc;
using stockdocs::forms::Tyfys;
using stockdocs::forms::Tyhcq;

namespace {

// Expense items FY01 差旅费, FY02 办公费; income item SR01 利息收入; a second account YH002
// 银行 holding nothing.
void addItemsAndAccount(db::Connection &conn)
{
    conn.execute(QStringLiteral("INSERT INTO fybm (fybm, fymc) VALUES ('FY01', '差旅费')"));
    conn.execute(QStringLiteral("INSERT INTO fybm (fybm, fymc) VALUES ('FY02', '办公费')"));
    conn.execute(QStringLiteral("INSERT INTO sybm (sybm, symc) VALUES ('SR01', '利息收入')"));
    // The second account starts with zero opening and closing balances, so the transfer test can
    // watch it rise to 500 and fall back to 0.
    conn.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                "VALUES ('YH002', '银行', 0, 0)"));
}

// Looks the column up by field name through columnOf, so the assertions do not depend on column
// order; reads the display text of that cell.
QString cell(const documents::forms::LineGridModel *m, int row, const QString &field)
{
    return m->data(m->index(row, m->columnOf(field))).toString();
}

// Maps the grid's current view column back to the model column's field name, so tests can say
// where Enter left the cursor ("bm", "je", "bz").
QString currentField(const documents::forms::DocumentFrame &w)
{
    return w.lineModel()->column(w.grid()->currentIndex().column()).field;
}

// A code picker that records what it was asked ("<kind> <typed>") and answers from a
// script: a code and name chooses that row, an empty code cancels.
struct ScriptedPicker
{
    // Every request is appended as kind, space, typed text, e.g. "fybm XX"; tests clear it between
    // steps when they check only the latest request.
    QStringList asked;
    // Consumed first-in first-out by takeFirst; with no answer left the picker returns false, the
    // same as a cancel.
    QList<QPair<QString, QString>> answers;

    // Starts from refusingDialogs so every other dialog is still recorded into shown, and replaces
    // only the code picker; the lambda keeps this, so the picker must outlive any window given
    // these dialogs.
    FrameDialogs dialogs(QStringList *shown)
    {
        FrameDialogs d = refusingDialogs(shown);
        d.codePicker = [this](const QString &kind, const QString &typed) {
            asked << kind + QLatin1Char(' ') + typed;
            if (answers.isEmpty())
                return false;
            const QPair<QString, QString> a = answers.takeFirst();
            // The chosen code and name travel back through the shared state, not through the
            // return value, which only says whether a row was chosen.
            core::shared().Result1 = a.first;
            core::shared().Result2 = a.second;
            // An empty code is a cancel: the answer is used up but false is returned.
            return !a.first.isEmpty();
        };
        return d;
    }
};

// Ctrl+A selects what the focused edit already holds, so the typed text replaces it instead of
// being appended, as when CT001 replaces NOPE.
void selectAllAndType(const QString &text)
{
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    type(text);
}

} // namespace

// QtTest runs each private slot below as its own test function; each builds its own connection and
// windows.
class MoneyWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An expense payment typed from the keyboard: an item by code, one by its name, an
    // unknown code through the picker, a refused amount, a cancelled picker; saved after
    // the question, then reversed.
    void expenseFromTheKeyboardAndItsReversal()
    {
        OPEN_SALES_SET(conn)
        addItemsAndAccount(conn);
        // Shown message texts are collected in texts(); answer() queues the reply to the next
        // question, so it must be called before the click that asks.
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        ScriptedPicker picker;
        // Mode 1 with type 21 is the new-expense case; later mode 2 with a stored id opens that
        // saved document.
        salestest::openDocument(1, 21);
        {
            // The block destroys the window before the stored rows and balances are read below.
            Tfyzc w(conn);
            w.setDialogs(picker.dialogs(&shown));
            QVERIFY(showActive(w));
            QCOMPARE(w.titleLabel()->text(), QStringLiteral("____费用支出____"));
            QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("FY-")));
            QVERIFY(!w.button(QStringLiteral("config"))->isVisible());
            // button returns null for a name the window lacks, so this asserts there is no newLine
            // button at all.
            QVERIFY(!w.button(QStringLiteral("newLine")));
            // The first account is chosen already.
            QCOMPARE(w.headerEdit(HeaderSlot::Account)->text(), QStringLiteral("现金"));
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Account)->edit());
            // Enter visits every header field in the order shown, then the lines.
            enter();
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Department)->edit());
            enter();
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Handler)->edit());
            enter();
            QCOMPARE(focused(), w.summaryEdit());
            // The empty department and handler, which an expense can do without, were
            // passed without a picker.
            QCOMPARE(picker.asked, QStringList());
            enter();
            QCOMPARE(focused(), w.grid());
            QCOMPARE(currentField(w), QStringLiteral("bm"));

            // The first line: a known code fills the name and skips straight to the amount; after
            // the amount Enter goes to the remark, and Enter on the remark starts the next row at
            // its code.
            type(QStringLiteral("FY01"));
            enter();
            QCOMPARE(cell(w.lineModel(), 0, QStringLiteral("mc")), QStringLiteral("差旅费"));
            QCOMPARE(currentField(w), QStringLiteral("je"));
            type(QStringLiteral("30"));
            enter();
            QCOMPARE(currentField(w), QStringLiteral("bz"));
            enter();
            // An item typed by its exact name takes the item's code (F2 opens the cell for
            // the input method).
            QTest::keyClick(focused(), Qt::Key_F2);
            type(QStringLiteral("办公费"));
            enter();
            QCOMPARE(cell(w.lineModel(), 1, QStringLiteral("bm")), QStringLiteral("FY02"));
            type(QStringLiteral("20.5"));
            enter();
            // One Enter leaves the amount, the second leaves the empty remark, landing on row 2's
            // code.
            enter();
            // An unknown code opens the picker with the typed text.
            picker.answers << qMakePair(QStringLiteral("FY01"), QStringLiteral("差旅费"));
            type(QStringLiteral("XX"));
            enter();
            QCOMPARE(picker.asked, QStringList{QStringLiteral("fybm XX")});
            QCOMPARE(cell(w.lineModel(), 2, QStringLiteral("bm")), QStringLiteral("FY01"));
            QCOMPARE(currentField(w), QStringLiteral("je"));
            // An amount that is no number, or more than its column holds, is refused in its
            // cell, each told so.
            const QList<QPair<QString, QString>> refused = {
                {QStringLiteral("5x"), QStringLiteral("请输入数字。")},
                {QStringLiteral("100000000000000000"),
                 documents::forms::CellNumberTooLargeMessage}};
            // 10^17 is the too-large case; for both entries the amount stays 0 and the cursor
            // stays in je, so a retype is possible.
            for (const auto &[bad, message] : refused) {
                prompts.clear();
                type(bad);
                enter();
                QCOMPARE(prompts.texts(), QStringList{message});
                QCOMPARE(w.document().lines[2].je, 0.0);
                QCOMPARE(currentField(w), QStringLiteral("je"));
            }
            type(QStringLiteral("5"));
            enter();
            QCOMPARE(w.document().lines[2].je, 5.0);
            // Leaves the remark of row 2 for row 3's code.
            enter();
            // A cancelled picker empties a line whose code names no item.
            type(QStringLiteral("ZZ"));
            enter();
            // Row 3 is left blank; the double-click below therefore works on row 4.
            QVERIFY(w.document().lines[3].isBlank());
            // A double-click on a code cell opens the picker at once.
            picker.asked.clear();
            picker.answers << qMakePair(QStringLiteral("FY02"), QStringLiteral("办公费"));
            // Column 0 is the code column; the single click makes row 4's code current, and the
            // double-click then opens the picker with nothing typed, hence "fybm " with a trailing
            // space.
            const QPoint code = w.grid()->visualRect(w.lineModel()->index(4, 0)).center();
            QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, code);
            QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, code);
            QCOMPARE(picker.asked, QStringList{QStringLiteral("fybm ")});
            QCOMPARE(cell(w.lineModel(), 4, QStringLiteral("mc")), QStringLiteral("办公费"));
            QCOMPARE(currentField(w), QStringLiteral("je"));
            type(QStringLiteral("4.5"));
            enter();
            // The footer sums the amounts: 30 + 20.5 + 5 + 4.5 = 60, shown with two decimals.
            QCOMPARE(w.lineModel()->footerText(w.lineModel()->columnOf("je")),
                     QStringLiteral("60.00"));
            uitest::saveShot(&w, QStringLiteral("Tfyzc-expense"));

            prompts.clear();
            prompts.answer(true);
            w.button(QStringLiteral("save"))->click();
            QCOMPARE(prompts.texts(), QStringList{documents::SaveQuestion});
            // After saving, the window starts a new blank document but keeps the chosen account.
            QVERIFY(w.document().lines.at(0).isBlank());
            QCOMPARE(w.headerEdit(HeaderSlot::Account)->text(), QStringLiteral("现金"));
        }
        // 940 is 1000 less the 60 paid; the 1000 is the value the reversal below brings back.
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 940.0);
        // One header row in prindx carries the document total.
        QCOMPARE(number(conn, "SELECT je FROM prindx"), 60.0);
        // Lines 1, 2, 3 and 5 of the window are stored as 1..4.
        QCOMPARE(number(conn, "SELECT count(*) FROM fyzc"), 4.0);
        QCOMPARE(number(conn, "SELECT max(hh) FROM fyzc"), 4.0);
        // The stored header id is what reopens the document in mode 2.
        const qint64 id = conn.scalar(QStringLiteral("SELECT id FROM prindx")).toLongLong();

        salestest::openDocument(2, 21, id);
        Tfyzc saved(conn);
        saved.setDialogs(picker.dialogs(&shown));
        QVERIFY(showActive(saved));
        QCOMPARE(cell(saved.lineModel(), 1, QStringLiteral("mc")), QStringLiteral("办公费"));
        // A saved document opened for viewing cannot be saved again.
        QVERIFY(!saved.button(QStringLiteral("save"))->isEnabled());
        saved.button(QStringLiteral("print"))->click();
        // Printing goes through the dialogs, which refusingDialogs records as "print"; the print
        // variables are then read from the shared state.
        QCOMPARE(shown, QStringList{QStringLiteral("print")});
        shown.clear();
        const core::SharedState &s = core::shared();
        QCOMPARE(s.PrintFormKey, QStringLiteral("fyzc"));
        QCOMPARE(s.PrintVarCount, 5);
        QCOMPARE(s.PrintVarValues[0], QStringLiteral("现金"));
        QCOMPARE(s.PrintVarNames[4], QStringLiteral("标题"));
        QCOMPARE(s.PrintVarValues[4], QStringLiteral("费用支出"));
        prompts.answer(true);
        // The reversal asks first, so a yes is queued; afterwards the stamp shows and the cash
        // account is back at 1000.
        saved.button(QStringLiteral("hc"))->click();
        QVERIFY(saved.reversedStamp()->isVisible());
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 1000.0);
        QVERIFY(shown.isEmpty());
        // An empty list from checkInvariants means every rule it checks held.
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // Each other item type: its title, its items (the picker's kind), the balance its save
    // moves and its reversal restores. A partner that does not exist is not taken.
    void everyItemTypeSavesAndReverses()
    {
        OPEN_SALES_SET(conn)
        addItemsAndAccount(conn);
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        // One row per document type: its title, the code column's header, the picker kind, the
        // item picked, its name, the balance query, and how far saving 100 moves that balance.
        const struct
        {
            int djlx;
            const char *title;
            const char *codeTitle;
            const char *kind;
            const char *item;
            const char *itemName;
            const char *balance;
            double delta;
        } cases[] = {
            {22, "____其它收入____", "收入项目编码", "sybm", "SR01", "利息收入",
             "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'", 100},
            {24, "____应付款增加____", "费用项目编码", "fybm", "FY01", "差旅费",
             "SELECT qmyf FROM wldwbm WHERE dwbm = 'CT001'", 100},
            {25, "____应付款减少____", "收入项目编码", "sybm", "SR01", "利息收入",
             "SELECT qmyf FROM wldwbm WHERE dwbm = 'CT001'", -100},
            {26, "____应收款增加____", "收入项目编码", "sybm", "SR01", "利息收入",
             "SELECT qmys FROM wldwbm WHERE dwbm = 'CT001'", 100},
            {27, "____应收款减少____", "费用项目编码", "fybm", "FY01", "差旅费",
             "SELECT qmys FROM wldwbm WHERE dwbm = 'CT001'", -100},
        };
        for (const auto &c : cases) {
            const QString trace = QString::number(c.djlx);
            const QString balanceSql = QString::fromLatin1(c.balance);
            // Read per case because the cases share balance columns: 24 and 25 both move qmyf, 26
            // and 27 both move qmys.
            const double before = number(conn, balanceSql);
            ScriptedPicker picker;
            // Held through the base class so type 22 can use Tfyzc and the rest Tyfys in the same
            // loop.
            std::unique_ptr<documents::forms::DocumentFrame> w;
            salestest::openDocument(1, c.djlx);
            if (c.djlx == 22)
                w = std::make_unique<Tfyzc>(conn);
            else
                w = std::make_unique<Tyfys>(conn);
            w->setDialogs(picker.dialogs(&shown));
            QVERIFY2(showActive(*w), qPrintable(trace));
            QCOMPARE(w->titleLabel()->text(), QString::fromUtf8(c.title));
            QCOMPARE(w->lineModel()->headerData(0, Qt::Horizontal).toString(),
                     QString::fromUtf8(c.codeTitle));
            // These types start at the partner field; NOPE goes to the picker, which has no answer
            // queued and so cancels, leaving no partner code before CT001 is typed over it.
            if (c.djlx != 22) {
                QCOMPARE(focused(), w->headerEdit(HeaderSlot::Partner)->edit());
                type(QStringLiteral("NOPE"));
                enter();
                QCOMPARE(picker.asked.value(0), QStringLiteral("wldw NOPE"));
                QVERIFY(w->headerEdit(HeaderSlot::Partner)->code().isEmpty());
                selectAllAndType(QStringLiteral("CT001"));
            }
            // The first Enter leaves the account for type 22, or the partner code just typed for
            // the others.
            for (HeaderSlot slot : {HeaderSlot::Department, HeaderSlot::Handler}) {
                enter();
                QCOMPARE(focused(), w->headerEdit(slot)->edit());
            }
            enter();
            QCOMPARE(focused(), w->summaryEdit());
            enter();
            picker.asked.clear();
            // The name shown is the item's own, whatever the picker handed back with the code.
            picker.answers << qMakePair(QString::fromLatin1(c.item), QString());
            type(QStringLiteral("QQ"));
            enter();
            QCOMPARE(picker.asked,
                     QStringList{QString::fromLatin1(c.kind) + QStringLiteral(" QQ")});
            QCOMPARE(cell(w->lineModel(), 0, QStringLiteral("mc")),
                     QString::fromUtf8(c.itemName));
            type(QStringLiteral("100"));
            enter();
            uitest::saveShot(w.get(), QStringLiteral("item-document-%1").arg(c.djlx));
            prompts.clear();
            // Only type 22 gets a reply queued; if the line is not cleared, the failure message
            // joins every prompt that appeared.
            if (c.djlx == 22)
                prompts.answer(true);
            w->button(QStringLiteral("save"))->click();
            QVERIFY2(w->document().lines.at(0).isBlank(), qPrintable(prompts.texts().join('|')));
            // For example, type 25 lowers the partner's qmyf by 100, so the difference is -100.
            QCOMPARE(number(conn, balanceSql) - before, c.delta);
            // The window is destroyed before its saved id is looked up.
            w.reset();

            // max(id) picks this case's header, since earlier cases left their rows in prindx.
            const qint64 id = conn.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong();
            QVERIFY(core::hasBillForm(c.djlx));
            salestest::openDocument(2, c.djlx, id);
            if (c.djlx == 22)
                w = std::make_unique<Tfyzc>(conn);
            else
                w = std::make_unique<Tyfys>(conn);
            w->setDialogs(picker.dialogs(&shown));
            QVERIFY(showActive(*w));
            QCOMPARE(w->document().header.djlx, c.djlx);
            if (c.djlx != 22) {
                // 往来单位详情 shows the document's partner, read-only.
                QString partnerShown;
                // The zero timer fires once the event loop turns inside the modal editor the click
                // opens; it reads the partner name and the view mode, then rejects the editor so
                // the click returns.
                QTimer::singleShot(0, [&partnerShown] {
                    auto *editor = qobject_cast<masterdata::forms::Twldwbm1 *>(
                        QApplication::activeModalWidget());
                    // With no modal editor open, partnerShown stays empty and the comparison below
                    // fails.
                    if (!editor)
                        return;
                    partnerShown = editor->edit(QStringLiteral("dwmc"))->text();
                    if (editor->mode() == masterdata::EditorMode::View)
                        partnerShown += QStringLiteral(" read-only");
                    editor->reject();
                });
                w->button(QStringLiteral("partner"))->click();
                QCOMPARE(partnerShown, QStringLiteral("甲公司 read-only"));
            }
            prompts.answer(true);
            w->button(QStringLiteral("hc"))->click();
            // After the reversal the balance equals the value read before this case's save.
            QCOMPARE(number(conn, balanceSql), before);
            w.reset();
        }
        QVERIFY(shown.isEmpty());
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A transfer typed from the keyboard: 取款账户, 存款账户, amount, 部门, 经手人, 说明, 保存.
    // The same account on both sides is refused; the reversal gives both accounts their
    // balances back.
    void transferFromTheKeyboardAndItsReversal()
    {
        OPEN_SALES_SET(conn)
        addItemsAndAccount(conn);
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        core::shared().Param1 = QStringLiteral("21");  // ignored: the window is type 23
        // New-document mode is set directly here, without openDocument.
        core::shared().OpenMode = 1;
        {
            Tyhcq w(conn);
            w.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(w));
            QCOMPARE(w.titleLabel()->text(), QStringLiteral("    存现取现转账    "));
            QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("YX-")));
            // A transfer has no lines: its amount is the single amountBox.
            QVERIFY(!w.grid()->isVisible());
            // Unlike the expense, no account is chosen in advance.
            QVERIFY(w.headerEdit(HeaderSlot::Account)->text().isEmpty());
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Account)->edit());
            type(QStringLiteral("YH001"));
            enter();
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::SecondAccount)->edit());
            // The same account on both sides, to reach the refusal on save.
            type(QStringLiteral("YH001"));
            enter();
            // The cast gives both sides of QCOMPARE the same pointer type.
            QCOMPARE(focused(), static_cast<QWidget *>(w.amountBox()));
            // Entered by Enter, the box's 0 is selected: the typed amount replaces it.
            type(QStringLiteral("500"));
            QCOMPARE(w.amountBox()->text(), QStringLiteral("500"));
            for (HeaderSlot slot : {HeaderSlot::Department, HeaderSlot::Handler}) {
                enter();
                QCOMPARE(focused(), w.headerEdit(slot)->edit());
            }
            enter();
            QCOMPARE(focused(), w.summaryEdit());
            // The empty department and handler were passed without a picker.
            QCOMPARE(shown, QStringList());
            enter();
            // Enter from the summary lands on the save button, and Enter there saves.
            QCOMPARE(focused(), w.button(QStringLiteral("save")));
            enter();
            // The refusal sends focus back to the paying account and stores nothing.
            QCOMPARE(prompts.texts(), QStringList{stockdocs::SameAccountMessage});
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Account)->edit());
            QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 0.0);

            // Enter keeps YH001 as the paying account and moves on, so only the receiving account
            // is replaced.
            enter();
            selectAllAndType(QStringLiteral("YH002"));
            enter();
            QCOMPARE(w.headerEdit(HeaderSlot::SecondAccount)->text(), QStringLiteral("银行"));
            uitest::saveShot(&w, QStringLiteral("Tyhcq-transfer"));
            // Four Enters pass the amount, still 500, then department, handler and summary,
            // reaching save.
            for (int i = 0; i < 4; ++i)
                enter();
            QCOMPARE(focused(), w.button(QStringLiteral("save")));
            shown.clear();
            enter();
            // prompts was not cleared after the refusal, so a count of 1 shows the successful save
            // asked nothing.
            QCOMPARE(prompts.texts().size(), 1);
            // A new transfer follows, entered again from the paying account.
            QVERIFY(w.headerEdit(HeaderSlot::Account)->text().isEmpty());
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Account)->edit());
            QCOMPARE(w.amountBox()->value(), 0.0);
        }
        // 500 left YH001 (1000 to 500) and arrived in YH002 (0 to 500).
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 500.0);
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH002'"), 500.0);
        // The receiving account is stored in the header as ckbm2.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT ckbm2 FROM prindx")).toString(),
                 QStringLiteral("YH002"));
        QCOMPARE(number(conn, "SELECT je FROM prindx"), 500.0);
        const qint64 id = conn.scalar(QStringLiteral("SELECT id FROM prindx")).toLongLong();

        QVERIFY(core::hasBillForm(23));
        salestest::openDocument(2, 23, id);
        Tyhcq saved(conn);
        saved.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(saved));
        QCOMPARE(saved.headerEdit(HeaderSlot::Account)->text(), QStringLiteral("现金"));
        QCOMPARE(saved.headerEdit(HeaderSlot::SecondAccount)->text(), QStringLiteral("银行"));
        QCOMPARE(saved.amountBox()->value(), 500.0);
        saved.button(QStringLiteral("print"))->click();
        QCOMPARE(shown, QStringList{QStringLiteral("print")});
        shown.clear();
        const core::SharedState &s = core::shared();
        QCOMPARE(s.PrintFormKey, QStringLiteral("yhcq"));
        QStringList vars;
        for (int i = 0; i < s.PrintVarCount; ++i)
            vars << s.PrintVarNames[i] + QLatin1Char('=') + s.PrintVarValues[i];
        // Six variables in this order; the summary is empty and the amount has two decimals.
        QCOMPARE(vars, (QStringList{"取款账户=现金", "制单日期=2024-03-05",
                                    "单据编号=YX-2024-03-05-1", "摘要=", "存款账户=银行",
                                    "金额=500.00"}));
        prompts.answer(true);
        saved.button(QStringLiteral("hc"))->click();
        QVERIFY(saved.reversedStamp()->isVisible());
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 1000.0);
        // The reversal returns YH002 to its starting 0.
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH002'"), 0.0);
        QVERIFY(shown.isEmpty());
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // Leaving a new document asks to save it only when there is something to save: an
    // expense with an account but no line closes at once; a transfer with a paying
    // account asks, and No drops it.
    void exitAsksOnlyWithEntries()
    {
        OPEN_SALES_SET(conn)
        addItemsAndAccount(conn);
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        salestest::openDocument(1, 21);
        {
            Tfyzc w(conn);
            w.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(w));
            // The preset account is selected: a typed code replaces it.
            type(QStringLiteral("YH002"));
            enter();
            QCOMPARE(w.headerEdit(HeaderSlot::Account)->text(), QStringLiteral("银行"));
            // Escape closes at once because there is no line to save.
            QTest::keyClick(focused(), Qt::Key_Escape);
            QVERIFY(!w.isVisible());
            QVERIFY(prompts.texts().isEmpty());
        }
        core::shared().OpenMode = 1;
        Tyhcq w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        // Only a paying account is filled, which already counts as something to save; No is queued
        // for the question.
        type(QStringLiteral("YH001"));
        enter();
        prompts.answer(false);
        QTest::keyClick(focused(), Qt::Key_Escape);
        // The question text is compared exactly, trailing spaces included.
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("单据是否保存。   ")});
        QVERIFY(!w.isVisible());
        // Answering No leaves no header stored.
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 0.0);
    }
};

JXC_QTEST(MoneyWindowsTest)
#include "money_windows_test.moc"
