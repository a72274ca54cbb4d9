/*
 * Checks what Enter does with typed text in number and date boxes: either the value is taken and
 * focus moves on, or exactly one message is shown while the text and focus stay put. A data-driven
 * test builds a TypedForm for each row, holding one NumberBox or ui::DateBox followed by a plain
 * line edit chained for Enter. It then types the row's text, presses Enter and compares the value,
 * or the message, against the row. The remaining tests drive real editor and opening-balance
 * windows on a fresh account set. They show that a refused value also blocks 确定 or 保存退出, with
 * nothing reaching the database until the text is mended. init resets shared settings before each
 * test function.
 */
#include "core/shared_state.h"
#include "masterdata/forms/flat_master_windows.h"
#include "masterdata/forms/goods_editor.h"
#include "masterdata/forms/number_box.h"
#include "masterdata/forms/opening_balance_windows.h"
#include "opening_window_support.h"
#include "support/answered_boxes.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/date_box.h"
#include "ui/keyboard_flow.h"
#include "window_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace masterdata::forms;

namespace {

// What is typed into a number or date box and what Enter makes of it: the value taken, or
// the message told with the text kept in the box.
enum class Box { Price, Whole, Date };

// The dialog is declared before next so that it already exists when next's initializer runs `new
// QLineEdit(&dialog)`. Both boxes and the chain are the dialog's children and are deleted with it.
struct TypedForm
{
    QDialog dialog;
    QLineEdit *box = nullptr;
    QLineEdit *next = new QLineEdit(&dialog);

    // The rows below show the second NumberBox argument acting as the whole-digit limit: a limit
    // of 12 takes 999999999999 and refuses 13 digits, and a limit of 4 refuses 12345.
    explicit TypedForm(Box kind)
    {
        if (kind == Box::Date)
            box = new ui::DateBox(&dialog);
        else if (kind == Box::Price)
            box = new NumberBox(6, 12, QStringLiteral("#.######"), &dialog);
        else
            box = new NumberBox(0, 4, QStringLiteral("#"), &dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(box);
        layout->addWidget(next);
        // An accepted Enter moves focus from box to next, which is how the test tells acceptance
        // apart from refusal.
        new ui::EnterChain({box, next}, &dialog);
    }
};

} // namespace

// This registration lets QTest::addColumn<Box> and QFETCH carry the enum as a column value.
Q_DECLARE_METATYPE(Box)

class TypedValuesWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init before every test function, so values left by another test cannot leak
    // into this one.
    void init()
    {
        core::shared().OpenMode = 1;
        core::shared().DefaultGroupCode.clear();
    }

    // Qt Test pairs this function with the one named without the _data suffix. An empty message
    // means the text is taken; otherwise value is null and unused.
    void typedTextsAreTakenOrRefusedAndKept_data()
    {
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value");  // the value taken; null when refused
        QTest::addColumn<QString>("message");
        const QString notANumber = QStringLiteral("请输入数字。");
        const QString tooLarge = QStringLiteral("数值超出可以保存的范围。");
        const auto notADate = [](const char *t) {
            return QStringLiteral("不是有效的日期：") + QString::fromLatin1(t);
        };
        const QVariant none;
        QTest::newRow("point") << Box::Price << "1.50" << QVariant(1.5) << QString();
        QTest::newRow("comma") << Box::Price << "1,50" << none << notANumber;
        QTest::newRow("grouped") << Box::Price << "1,500.00" << none << notANumber;
        QTest::newRow("blanks") << Box::Price << " 12 " << QVariant(12.0) << QString();
        QTest::newRow("negative") << Box::Price << "-3.5" << QVariant(-3.5) << QString();
        QTest::newRow("no whole digit") << Box::Price << ".5" << QVariant(0.5) << QString();
        // Empty text is taken as 0.0 rather than refused.
        QTest::newRow("empty") << Box::Price << "" << QVariant(0.0) << QString();
        QTest::newRow("two points") << Box::Price << "1.2.3" << none << notANumber;
        QTest::newRow("minus inside") << Box::Price << "1-2" << none << notANumber;
        // This row and the next mark the price box's edge: 13 whole digits are refused as too
        // large, while 12 digits of nines are taken.
        QTest::newRow("13 whole digits") << Box::Price << "1234567890123" << none << tooLarge;
        QTest::newRow("12 whole digits")
            << Box::Price << "999999999999" << QVariant(999999999999.0) << QString();
        QTest::newRow("whole") << Box::Whole << "30" << QVariant(30.0) << QString();
        QTest::newRow("fraction in a whole box")
            << Box::Whole << "1.5" << none << QStringLiteral("请输入整数。");
        QTest::newRow("5 digits in a box of 4") << Box::Whole << "12345" << none << tooLarge;
        QTest::newRow("iso date") << Box::Date << "2026-12-14" << QVariant(QDate(2026, 12, 14))
                                  << QString();
        QTest::newRow("slashed date") << Box::Date << "2026/12/14"
                                      << QVariant(QDate(2026, 12, 14)) << QString();
        QTest::newRow("dotted date") << Box::Date << "2026.12.14"
                                     << QVariant(QDate(2026, 12, 14)) << QString();
        QTest::newRow("dotted date, day first")
            << Box::Date << "14.12.2026" << QVariant(QDate(2026, 12, 14)) << QString();
        // Dotted dates read day first even with one-digit parts, so "5.1.2026" is 5 January. A
        // slashed date read day first is refused instead.
        QTest::newRow("dotted date, short parts")
            << Box::Date << "5.1.2026" << QVariant(QDate(2026, 1, 5)) << QString();
        QTest::newRow("digits only") << Box::Date << "20261214" << QVariant(QDate(2026, 12, 14))
                                     << QString();
        QTest::newRow("slashed date, day first")
            << Box::Date << "14/12/2026" << none << notADate("14/12/2026");
        QTest::newRow("two-digit year") << Box::Date << "14.12.26" << none
                                        << notADate("14.12.26");
        QTest::newRow("no such day") << Box::Date << "30.2.2026" << none << notADate("30.2.2026");
    }
    void typedTextsAreTakenOrRefusedAndKept()
    {
        QFETCH(Box, box);
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        testsupport::ScriptedPrompts prompts;
        TypedForm form(box);
        form.dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&form.dialog));
        form.box->setFocus();
        QTest::keyClicks(form.box, typed);
        // Nothing typed is dropped.
        QCOMPARE(form.box->text(), typed);
        QTest::keyClick(form.box, Qt::Key_Return);
        if (message.isEmpty()) {
            QVERIFY(prompts.entries().isEmpty());
            QCOMPARE(QApplication::focusWidget(), form.next);
            // The box is cast back to its own type to read a typed value. Wrapping that value in a
            // QVariant lets it be compared with the row's QDate or double.
            if (box == Box::Date)
                QCOMPARE(QVariant(static_cast<ui::DateBox *>(form.box)->value()), value);
            else
                QCOMPARE(QVariant(static_cast<NumberBox *>(form.box)->value()), value);
        } else {
            // Exactly one prompt with the expected text, with the typed text and focus left in the
            // box.
            QCOMPARE(prompts.texts(), QStringList{message});
            QCOMPARE(QApplication::focusWidget(), form.box);
            QCOMPARE(form.box->text(), typed);
        }
    }

    // 零售价 "1,50" is told and kept, and 确定 saves nothing until it is mended.
    void goodsRetailPriceWithACommaIsRefusedAndKept()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        Tspbm1 editor(conn);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // A name is filled in so that the retail price is the only fault when 确定 is pressed.
        QTest::keyClicks(editor.nameBox(), QStringLiteral("Bolt"));
        NumberBox *retail = editor.numberBox(QStringLiteral("lsj"));
        retail->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(retail, QStringLiteral("1,50"));
        QTest::keyClick(retail, Qt::Key_Return);
        QCOMPARE(prompts.lastText(), QStringLiteral("请输入数字。"));
        QCOMPARE(retail->text(), QStringLiteral("1,50"));
        QCOMPARE(QApplication::focusWidget(), retail);

        prompts.clear();
        // 确定 checks the box again and shows the same message once. The editor stays open and spbm
        // stays empty.
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("请输入数字。")});
        QVERIFY(editor.isVisible());
        QCOMPARE(retail->text(), QStringLiteral("1,50"));
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from spbm")), 0);

        // Selecting all first makes the typing replace "1,50" instead of appending to it.
        retail->selectAll();
        QTest::keyClicks(retail, QStringLiteral("1.50"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from spbm "
                                                    "where spmc = 'Bolt' and lsj = 1.5")),
                 1);
    }

    // A name pasted with a line break is refused naming the character and where it is.
    void goodsNameWithALineBreakNamesTheCharacter()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        Tspbm1 editor(conn);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // Pasted from the clipboard, and the next check confirms the line break stays in the box.
        QApplication::clipboard()->setText(QStringLiteral("螺丝\nM6"));
        editor.nameBox()->setFocus();
        QTest::keyClick(editor.nameBox(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor.nameBox()->text(), QStringLiteral("螺丝\nM6"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        // The position counts characters: in "螺丝\nM6" the line break is the 3rd. The trailing
        // blanks in the text are compared exactly.
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("商品名称含有不能保存的字符：第3个字符是换行。   "));
        QCOMPARE(editor.focusWidget(), editor.nameBox());
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from spbm")), 0);
    }

    // The opening grid's refusal in the program's real message box, answered by Enter or
    // by a click on 确定: the program runs on and the cell's editor holds what was typed.
    void openingCellRefusedInTheRealBox()
    {
        MD_OPEN_SET(conn)
        openingtest::addMasters(conn);
        using Answer = testsupport::AnsweredBoxes::Answer;
        // Each way of answering gets its own AnsweredBoxes and window, so the message count starts
        // fresh for both.
        for (const Answer answer : {Answer::Enter, Answer::Click}) {
            testsupport::AnsweredBoxes boxes(answer);
            Tqcysyf window(conn);
            window.show();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTableWidget *grid = window.grid();
            grid->setFocus();
            // Opens the editor of cell (0, 2) with F2 and fetches it as the focused line edit.
            grid->setCurrentCell(0, 2);
            QTest::keyClick(grid, Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("1,50"));
            QTest::keyClick(editor, Qt::Key_Return);
            // The QTRY_ forms wait on the event loop until the message box has been answered and
            // the cell editor has reopened.
            QTRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("请输入数字。")});
            QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget())
                        && grid->isAncestorOf(QApplication::focusWidget()));
            editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QCOMPARE(editor->text(), QStringLiteral("1,50"));
            QCOMPARE(window.amountAt(0, QStringLiteral("qcys")), 0.0);
            // Escaping the reopened editor must not raise a second message.
            QTest::keyClick(editor, Qt::Key_Escape);
            QCOMPARE(boxes.texts().size(), 1);
        }
    }

    // The opening grid refuses "1,50" and opens the cell again on it; 保存退出 with the
    // text still typed saves nothing; the mended amount is saved.
    void openingCellWithACommaIsRefusedAndKept()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        Tqcysyf window(conn);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTableWidget *grid = window.grid();
        // Returns null when F2 leaves no line edit focused, so the caller can QVERIFY the result.
        const auto typeIntoCell = [grid](const QString &text) -> QLineEdit * {
            grid->setFocus();
            grid->setCurrentCell(0, 2);
            QTest::keyClick(grid, Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (editor) {
                editor->selectAll();
                QTest::keyClicks(editor, text);
            }
            return editor;
        };
        QLineEdit *editor = typeIntoCell(QStringLiteral("1,50"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(prompts.lastText(), QStringLiteral("请输入数字。"));
        QCOMPARE(window.amountAt(0, QStringLiteral("qcys")), 0.0);
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QCOMPARE(editor->text(), QStringLiteral("1,50"));

        // 保存退出 while the refused text is still typed: told again, nothing saved.
        prompts.clear();
        // Saving while the refused text is still typed repeats the message once, keeps the window
        // open and leaves qcys at 0 for the addMasters partner CT00001.
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("请输入数字。")});
        QVERIFY(window.isVisible());
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT qcys FROM wldwbm "
                                                          "WHERE dwbm = 'CT00001'")),
                 0.0);

        // The cell editor opens again after the refused save, and the mended "1.50" is then taken
        // as 1.5.
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("1.50"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(window.amountAt(0, QStringLiteral("qcys")), 1.5);
        // Now the save closes the window and stores 1.5.
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT qcys FROM wldwbm "
                                                          "WHERE dwbm = 'CT00001'")),
                 1.5);
    }

    // A birth date typed with dots, day first, is saved whole; a slashed one, day first,
    // is told on Enter and stays typed.
    void employeeDottedBirthDateIsTaken()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        Tygbm1 editor(conn, QString());
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // Boxes are fetched by column name, and the static_cast assumes csrq is a ui::DateBox.
        auto *name = qobject_cast<QLineEdit *>(editor.box(QStringLiteral("ygmc")));
        auto *date = static_cast<ui::DateBox *>(editor.box(QStringLiteral("csrq")));
        QTest::keyClicks(name, QStringLiteral("Zhang"));

        date->setFocus();
        QTest::keyClicks(date, QStringLiteral("14/12/1990"));
        // The slashed, day-first date is refused on Enter, keeping its text and focus.
        QTest::keyClick(date, Qt::Key_Return);
        QCOMPARE(prompts.lastText(), QStringLiteral("不是有效的日期：14/12/1990"));
        QCOMPARE(QApplication::focusWidget(), date);
        QCOMPARE(date->text(), QStringLiteral("14/12/1990"));

        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("14.12.1990"));
        // The box keeps the dotted text as typed, and 确定 then saves it as 14 December 1990.
        QCOMPARE(date->text(), QStringLiteral("14.12.1990"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from ygbm where csrq = ?"),
                               {QDate(1990, 12, 14)}),
                 1);
    }
};

// The .moc include supplies the meta-object code for this .cpp's Q_OBJECT class.
JXC_QTEST(TypedValuesWindowTest)
#include "typed_values_window_test.moc"
