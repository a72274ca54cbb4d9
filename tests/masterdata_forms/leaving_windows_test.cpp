/*
 * Checks that windows holding typed values ask SaveChanges when left by Esc, by close() or by a
 * cancel button. Each answer is queued on ScriptedPrompts before the leaving action, and
 * prompts.texts() records every question asked. Untouched windows must leave without asking. 取消
 * keeps the window and its values, 否 leaves without writing, and 是 writes as 确定 would, which the
 * tests check by querying the database. Each test waits for its window to be active, so that
 * pressEscape reaches a widget inside it.
 */
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "masterdata/forms/flat_master_windows.h"
#include "masterdata/forms/goods_editor.h"
#include "masterdata/forms/maintenance_expense_windows.h"
#include "masterdata/forms/member_card_editor.h"
#include "masterdata/forms/number_box.h"
#include "masterdata/forms/opening_batch_entry.h"
#include "masterdata/forms/price_windows.h"
#include "masterdata/forms/opening_balance_windows.h"
#include "masterdata/forms/tree_master_windows.h"
#include "opening_window_support.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "window_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

using namespace masterdata::forms;
using Choice = core::PromptPort::Choice;

namespace {

// This is the exact question compared against prompts.texts() in every test.
const QString SaveChanges = QStringLiteral("是否保存已做的修改？");

// The key goes to whatever has focus, so one call reaches a line edit, an open list or a cell
// editor. A focused widget must exist here.
void pressEscape()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

} // namespace

// Esc and the close box never throw typed values away unasked: a window holding them asks
// "是否保存已做的修改？" — 取消 stays with them, 否 leaves without saving, 是 saves and
// leaves. Esc in an open list or cell editor closes only that.
class LeavingWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() before each slot, so shared values changed by one test do not carry into
    // the next.
    void init()
    {
        core::shared().OpenMode = 1;
        core::shared().DefaultGroupCode.clear();
    }

    // The frame of the flat masters' editors, with the warehouse editor.
    void flatEditorAsksBeforeLeaving()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        {
            // Untouched: Esc leaves unasked.
            Tckbm1 editor(conn, QString());
            editor.show();
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            pressEscape();
            QVERIFY(!editor.isVisible());
            QVERIFY(prompts.entries().isEmpty());
        }
        Tckbm1 editor(conn, QString());
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        auto *name = qobject_cast<QLineEdit *>(editor.box(QStringLiteral("ckmc")));
        // The name box takes focus on opening, which is why later typing into focusWidget()
        // reaches it.
        QCOMPARE(QApplication::focusWidget(), name);
        QTest::keyClicks(name, QStringLiteral("Main"));
        // The answer is queued first, because the question is asked while the Esc is being
        // handled.
        prompts.answerChoice(Choice::Cancel);
        pressEscape();
        QCOMPARE(prompts.texts(), QStringList{SaveChanges});
        QVERIFY(editor.isVisible());
        QCOMPARE(name->text(), QStringLiteral("Main"));

        prompts.answerChoice(Choice::No);
        // close() takes the close-box path and asks the same question; with 否 no ckbm row is
        // written.
        editor.close();
        QVERIFY(!editor.isVisible());
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from ckbm")), 0);

        Tckbm1 again(conn, QString());
        again.show();
        QVERIFY(QTest::qWaitForWindowActive(&again));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Main"));
        prompts.answerChoice(Choice::Yes);
        pressEscape();
        QVERIFY(!again.isVisible());
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from ckbm "
                                                    "where ckmc = 'Main'")),
                 1);
    }

    // Esc on the empty unit box of the goods editor: the open list closes alone; then the
    // editor asks, and the name typed stays or is saved as answered.
    void goodsEditorAsksBeforeLeaving()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // The units offered are those of the goods already kept.
        conn.execute(QStringLiteral("insert into spbm (spbm, spmc, jbdw) "
                                    "values ('SP00009', 'Nut', 'pc')"));
        Tspbm1 editor(conn);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTest::keyClicks(editor.nameBox(), QStringLiteral("Bolt"));
        // Return moves focus from the name box to the unit box.
        QTest::keyClick(editor.nameBox(), Qt::Key_Return);
        QVERIFY(editor.unitBox()->hasFocus());
        QVERIFY(editor.unitBox()->currentText().isEmpty());

        // The seeded row's unit gives the list an entry to show. Esc on the open list closes only
        // the list: no question is asked and the editor stays.
        editor.unitBox()->showPopup();
        QAbstractItemView *list = editor.unitBox()->view();
        // QTRY waits because the popup shows and hides through the event loop.
        QTRY_VERIFY(list->isVisible());
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QVERIFY(editor.isVisible());
        QVERIFY(prompts.entries().isEmpty());

        prompts.answerChoice(Choice::Cancel);
        pressEscape();
        QCOMPARE(prompts.texts(), QStringList{SaveChanges});
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.nameBox()->text(), QStringLiteral("Bolt"));

        prompts.answerChoice(Choice::No);
        pressEscape();
        QVERIFY(!editor.isVisible());
        // The one row counted is the seeded Nut, so Bolt was not saved.
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from spbm")), 1);

        Tspbm1 again(conn);
        again.show();
        QVERIFY(QTest::qWaitForWindowActive(&again));
        QTest::keyClicks(again.nameBox(), QStringLiteral("Bolt"));
        prompts.answerChoice(Choice::Yes);
        pressEscape();
        QVERIFY(!again.isVisible());
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from spbm "
                                                    "where spmc = 'Bolt'")),
                 1);
    }

    // The member card and tree editors: typed and left, 取消 stays with the text, 否 leaves
    // without saving.
    void memberCardAndTreeEditorsAskBeforeLeaving()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // A shared helper runs 取消 and then 否 on one editor. It compares only the last two
        // characters because the box may already hold text ahead of the typed A1.
        const auto leaveTyped = [&prompts](QDialog &editor, QLineEdit *box) {
            box->setFocus();
            QTest::keyClicks(box, QStringLiteral("A1"));
            prompts.answerChoice(Choice::Cancel);
            QTest::keyClick(box, Qt::Key_Escape);
            QCOMPARE(prompts.texts(), QStringList{SaveChanges});
            QVERIFY(editor.isVisible());
            QCOMPARE(box->text().right(2), QStringLiteral("A1"));
            prompts.answerChoice(Choice::No);
            QTest::keyClick(box, Qt::Key_Escape);
            QVERIFY(!editor.isVisible());
        };
        Thyk1 card(conn, QString());
        card.show();
        QVERIFY(QTest::qWaitForWindowActive(&card));
        leaveTyped(card, card.nameBox());
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from hyk")), 0);

        // The log is cleared so the two questions checked below come only from the tree editor.
        prompts.clear();
        Tdqbm list(conn);
        list.show();
        // The add-sibling button opens Tdqbm1 modally, so the helper must run from the modal
        // handler.
        mdtest::onNextModal([&leaveTyped](QWidget *w) {
            auto *editor = qobject_cast<Tdqbm1 *>(w);
            QVERIFY(editor);
            leaveTyped(*editor, editor->nameBox());
        });
        QTest::mouseClick(list.addSiblingButton(), Qt::LeftButton);
        QCOMPARE(prompts.texts(), (QStringList{SaveChanges, SaveChanges}));
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from dqbm")), 0);
    }

    // 期初应收应付 after typing 300: Esc in the open cell closes only the cell; once taken,
    // leaving asks.
    void openingBalancesAskBeforeLeaving()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        Tqcysyf window(conn);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTableWidget *grid = window.grid();
        // The helper types 300 in cell (0,2). With enter false, the value stays in the open cell
        // editor, not yet taken. With enter true, Return commits it and the helper waits until
        // amountAt reports 300.
        const auto type300 = [grid, &window](bool enter) {
            grid->setFocus();
            grid->setCurrentCell(0, 2);
            // The first key opens the cell's editor; the others go to it.
            for (const char c : {'3', '0', '0'})
                QTest::keyClick(QApplication::focusWidget(), c);
            if (enter) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QTRY_COMPARE(window.amountAt(0, QStringLiteral("qcys")), 300.0);
            }
        };
        const auto stored = [&conn] {
            return openingtest::number(conn, QStringLiteral("SELECT qcys FROM wldwbm "
                                                            "WHERE dwbm = 'CT00001'"));
        };

        // The value is still in the cell editor, so Esc closes only that editor: there is no
        // question and the amount stays 0.
        type300(false);
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        pressEscape();
        QVERIFY(window.isVisible());
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(window.amountAt(0, QStringLiteral("qcys")), 0.0);

        type300(true);
        prompts.answerChoice(Choice::Cancel);
        pressEscape();
        QCOMPARE(prompts.texts(), QStringList{SaveChanges});
        QVERIFY(window.isVisible());
        QCOMPARE(window.amountAt(0, QStringLiteral("qcys")), 300.0);

        prompts.answerChoice(Choice::No);
        // With 否 on close, the stored qcys for CT00001 stays 0.
        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(stored(), 0.0);

        // The close box with 300 still typed in the cell asks too; 是 saves it.
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Even uncommitted text in the cell counts as a change: the close asks, and 是 stores 300.
        type300(false);
        prompts.answerChoice(Choice::Yes);
        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(stored(), 300.0);
    }

    // 批次录入 with a quantity, price and batch number typed: 取消 stays with them, 否 leaves
    // without the batch, 是 writes it as 确定 would.
    void batchEntryAsksBeforeLeaving()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        const auto batches = [&conn] {
            return openingtest::number(conn, QStringLiteral("SELECT count(*) FROM sppctz"));
        };
        // The helper types 10, 3 and A1, pressing Return after each except when focus is already
        // on the batch-number box. The Returns move focus along until that box, as the last check
        // requires.
        const auto typeBatch = [](Tqcsp3 &entry) {
            entry.show();
            QVERIFY(QTest::qWaitForWindowActive(&entry));
            for (const char *typed : {"10", "3", "A1"}) {
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
                if (QApplication::focusWidget() != entry.batchNumberBox())
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            QCOMPARE(QApplication::focusWidget(), entry.batchNumberBox());
        };
        {
            Tqcsp3 untouched(conn, QStringLiteral("CK001"), QStringLiteral("SP00002"));
            untouched.show();
            QVERIFY(QTest::qWaitForWindowActive(&untouched));
            pressEscape();
            QVERIFY(!untouched.isVisible());
            QVERIFY(prompts.entries().isEmpty());
        }
        Tqcsp3 entry(conn, QStringLiteral("CK001"), QStringLiteral("SP00002"));
        typeBatch(entry);
        prompts.answerChoice(Choice::Cancel);
        pressEscape();
        QCOMPARE(prompts.texts(), QStringList{SaveChanges});
        QVERIFY(entry.isVisible());
        QCOMPARE(entry.batchNumberBox()->text(), QStringLiteral("A1"));
        QCOMPARE(entry.quantityBox()->value(), 10.0);

        prompts.answerChoice(Choice::No);
        // The cancel button asks the same question as Esc; with 否 no sppctz row is written.
        QTest::mouseClick(entry.cancelButton(), Qt::LeftButton);
        QVERIFY(!entry.isVisible());
        QCOMPARE(batches(), 0.0);

        // The entry closed above is reused, and typeBatch shows it again.
        typeBatch(entry);
        prompts.answerChoice(Choice::Yes);
        pressEscape();
        QVERIFY(!entry.isVisible());
        QCOMPARE(batches(), 1.0);
        // After 是, saved() holds a value, as it would after 确定.
        QVERIFY(entry.saved().has_value());
    }

    // 价格修改 with a new 预售价1 typed: 取消 stays with it, 否 keeps the old price, 是 writes
    // it as 确定 would.
    void priceEditorAsksBeforeLeaving()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        conn.execute(QStringLiteral("insert into spbm (spbm, spmc, ysj1) "
                                    "values ('SP00001', 'Bolt', 10)"));
        const auto ysj1 = [&conn] {
            return conn.scalar(QStringLiteral("select ysj1 from spbm")).toDouble();
        };
        // The prices passed in match the stored ysj1 of 10.
        masterdata::GoodsPrices prices;
        prices.ysj1 = 10;
        // Each call replaces the editor, destroying the previous one.
        const auto open = [&conn, &prices](std::unique_ptr<Twjgl1> &editor) {
            editor = std::make_unique<Twjgl1>(conn, QStringLiteral("SP00001"), prices);
            editor->show();
            QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        };
        std::unique_ptr<Twjgl1> editor;
        open(editor);
        pressEscape();
        QVERIFY(!editor->isVisible());
        QVERIFY(prompts.entries().isEmpty());

        open(editor);
        NumberBox *box = editor->priceBox(QStringLiteral("ysj1"));
        QCOMPARE(QApplication::focusWidget(), box);
        // Selecting all makes "16" replace the 10 instead of being appended to it.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("16"));
        prompts.answerChoice(Choice::Cancel);
        pressEscape();
        QCOMPARE(prompts.texts(), QStringList{SaveChanges});
        QVERIFY(editor->isVisible());
        QCOMPARE(box->text(), QStringLiteral("16"));
        prompts.answerChoice(Choice::No);
        pressEscape();
        QVERIFY(!editor->isVisible());
        QCOMPARE(ysj1(), 10.0);

        open(editor);
        editor->priceBox(QStringLiteral("ysj1"))->selectAll();
        // Focus is on the ysj1 box, whose text was just selected, so these keys replace it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("16"));
        prompts.answerChoice(Choice::Yes);
        editor->close();
        QVERIFY(!editor->isVisible());
        QCOMPARE(ysj1(), 16.0);
    }

    // 客户维护费用 with an amount typed: 取消 stays with it, 否 adds nothing, 是 adds the
    // expense as 确定 would.
    void maintenanceExpenseAsksBeforeLeaving()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        const auto expenses = [&conn] {
            return mdtest::count(conn, QStringLiteral("select count(*) from CuXiaoFeiYong"));
        };
        TfrmAccountCuXiaoBrowser list(conn, QStringLiteral("CT00001"), QStringLiteral("Acme"));
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        // The handler is armed before clicking 新增, because the entry opens modally. The use
        // callback is held by reference, which holds only while the click runs inside this call.
        // The entry must be hidden once use returns.
        const auto addExpense = [&list](const std::function<void(TfrmAccountCuXiao &)> &use) {
            mdtest::onNextModal([&use](QWidget *w) {
                auto *entry = qobject_cast<TfrmAccountCuXiao *>(w);
                QVERIFY(entry);
                use(*entry);
                QVERIFY(!entry->isVisible());
            });
            QTest::mouseClick(list.button(QStringLiteral("新增")), Qt::LeftButton);
        };
        addExpense([](TfrmAccountCuXiao &entry) {
            // Nothing is typed, so Esc leaves without asking.
            QTest::keyClick(&entry, Qt::Key_Escape);
        });
        QVERIFY(prompts.entries().isEmpty());

        addExpense([&prompts](TfrmAccountCuXiao &entry) {
            entry.amountBox()->setFocus();
            QTest::keyClicks(entry.amountBox(), QStringLiteral("12"));
            prompts.answerChoice(Choice::Cancel);
            QTest::keyClick(entry.amountBox(), Qt::Key_Escape);
            QVERIFY(entry.isVisible());
            QCOMPARE(entry.amountBox()->text(), QStringLiteral("12"));
            prompts.answerChoice(Choice::No);
            QTest::mouseClick(entry.cancelButton(), Qt::LeftButton);
        });
        // Both questions come from the second entry: one from the Esc answered 取消, one from the
        // cancel button answered 否.
        QCOMPARE(prompts.texts(), (QStringList{SaveChanges, SaveChanges}));
        QCOMPARE(expenses(), 0);

        addExpense([&prompts](TfrmAccountCuXiao &entry) {
            entry.amountBox()->setFocus();
            QTest::keyClicks(entry.amountBox(), QStringLiteral("12"));
            prompts.answerChoice(Choice::Yes);
            QTest::keyClick(entry.amountBox(), Qt::Key_Escape);
        });
        // 是 on Esc adds exactly one CuXiaoFeiYong row.
        QCOMPARE(expenses(), 1);
    }
};

JXC_QTEST(LeavingWindowsTest)
#include "leaving_windows_test.moc"
