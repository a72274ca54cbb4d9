/*
 * Window tests of keyboard flow and date entry, plus the Chinese message boxes. A DateBox must
 * read typed dates, keep or revert them when left and open a Chinese calendar. An EnterChain moves
 * the focus on Enter through a small form, presses focused buttons and works with a table whose
 * cell edit is refused in a real message box. The grid's filter row keeps Enter to itself. The
 * message box tests answer the modal box from a zero delay timer that runs once message() is
 * showing the box, find it through activeModalWidget and copy what they need into locals before
 * closing it.
 */
#include "support/qt_test_registry.h"
#include "support/answered_boxes.h"

#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "ui/application_setup.h"
#include "ui/data_grid.h"
#include "ui/date_box.h"
#include "ui/grid_header.h"
#include "ui/keyboard_flow.h"
#include "db/failure_text.h"
#include "ui/prompt_boxes.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A small form: a text box, a date box and the buttons 确定 and 取消, as the editors have.
struct Form
{
    // dialog is declared first because members are built in declaration order, so it exists before
    // the initialisers below parent their widgets on it; as their parent it also deletes them.
    QDialog dialog;
    QLineEdit *name = new QLineEdit(&dialog);
    ui::DateBox *date = new ui::DateBox(&dialog);
    QPushButton *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    QPushButton *cancel = new QPushButton(QStringLiteral("取消"), &dialog);

    Form()
    {
        auto *layout = new QVBoxLayout(&dialog);
        for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(date),
                           static_cast<QWidget *>(ok), static_cast<QWidget *>(cancel)}) {
            layout->addWidget(w);
        }
        // With auto default off, neither button takes Enter as the dialog's default, which leaves
        // Enter to the EnterChain.
        ok->setAutoDefault(false);
        cancel->setAutoDefault(false);
        // The chain is parented on the dialog, which deletes it; cancel is not part of the chain.
        new ui::EnterChain({name, date, ok}, &dialog);
    }
};

class KeyboardAndDatesWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs the typed text with the date the box must read, or an invalid QDate where the
    // text is no date: 2023 has no 29 February while 2024 does, and 202001 has no day.
    void typedDatesAreReadWithoutLeavingTheBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::newRow("digits") << "20200105" << QDate(2020, 1, 5);
        QTest::newRow("dashes") << "2020-01-05" << QDate(2020, 1, 5);
        QTest::newRow("short parts") << "2020-1-5" << QDate(2020, 1, 5);
        QTest::newRow("slashes") << "2020/12/31" << QDate(2020, 12, 31);
        QTest::newRow("dots") << "2024.2.29" << QDate(2024, 2, 29);
        QTest::newRow("no such day") << "20230229" << QDate();
        QTest::newRow("month 13") << "2020-13-01" << QDate();
        QTest::newRow("too short") << "202001" << QDate();
        QTest::newRow("words") << "2020年1月5日" << QDate(2020, 1, 5);
        QTest::newRow("words, no day sign") << "2020年12月31" << QDate(2020, 12, 31);
    }
    void typedDatesAreReadWithoutLeavingTheBox()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        ui::DateBox box;
        box.show();
        QVERIFY(box.isEmpty());
        QVERIFY(!box.value().isValid());
        // Chinese characters come as the input method sends them.
        for (const QChar c : typed) {
            // ASCII goes in as key clicks, since keyClick takes a Latin-1 char; every other
            // character goes in as an input method commit of that one character.
            if (c.unicode() < 128) {
                QTest::keyClick(&box, c.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(&box, &commit);
            }
        }
        // While focused, the box keeps the text exactly as typed, yet value() already reads the
        // date from it.
        QCOMPARE(box.text(), typed);
        QCOMPARE(box.value(), date);
    }

    // Empty stays empty; a typed date is kept and written out when the box is left;
    // text that is no date gives way to the last date; Delete over the text empties it.
    void emptyTypedAndClearedDatesInAForm()
    {
        Form form;
        form.dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&form.dialog));
        form.name->setFocus();
        // Enter in the name box moves the focus to the date box, the next member of the chain.
        QTest::keyClick(form.name, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.date);
        // Enter on an empty date box keeps it empty and moves on to ok.
        QTest::keyClick(form.date, Qt::Key_Return);
        QVERIFY(form.date->isEmpty());
        QVERIFY(!form.date->value().isValid());
        QCOMPARE(QApplication::focusWidget(), form.ok);

        form.date->setFocus();
        QSignalSpy edited(form.date, &ui::DateBox::valueEdited);
        QTest::keyClicks(form.date, QStringLiteral("20200105"));
        // valueEdited is already emitted while typing, before Enter is pressed.
        QVERIFY(!edited.isEmpty());
        QTest::keyClick(form.date, Qt::Key_Return);
        // Leaving with Enter writes 20200105 out as 2020-01-05.
        QCOMPARE(form.date->text(), QStringLiteral("2020-01-05"));
        QCOMPARE(form.date->value(), QDate(2020, 1, 5));

        form.date->setFocus();
        form.date->selectAll();
        // 2020-02-30 is no date, so once the focus leaves, the box shows the last date,
        // 2020-01-05, again.
        QTest::keyClicks(form.date, QStringLiteral("2020-02-30"));
        form.name->setFocus();
        QCOMPARE(form.date->text(), QStringLiteral("2020-01-05"));

        form.date->setFocus();
        form.date->selectAll();
        // Delete over the selected text empties the box, and leaving it then keeps it empty
        // instead of bringing the last date back.
        QTest::keyClick(form.date, Qt::Key_Delete);
        form.name->setFocus();
        QVERIFY(form.date->isEmpty());
        QVERIFY(!form.date->value().isValid());
    }

    // The calendar of an empty box opens on the business date and speaks Chinese; Enter
    // picks, Escape leaves the box as it was.
    void calendarOpensOnTheBusinessDateAndPicks()
    {
        const QDate business(2026, 3, 18);
        // The business date lives in shared state; it is set back to an invalid QDate at the end
        // so later tests do not see it.
        core::shared().BusinessDate = business;
        Form form;
        form.dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&form.dialog));
        form.date->setFocus();
        // F4 opens the calendar; Alt+Down below opens it too.
        QTest::keyClick(form.date, Qt::Key_F4);
        QCalendarWidget *calendar = form.date->calendar();
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), business);
        QCOMPARE(calendar->monthShown(), 3);
        QCOMPARE(calendar->yearShown(), 2026);
        QCOMPARE(calendar->locale().language(), QLocale::Chinese);
        // Month 3 in the calendar's locale reads 三月.
        QCOMPARE(calendar->locale().monthName(3), QStringLiteral("三月"));

        // Escape goes to whatever has the focus, the open calendar, and QTRY waits until the
        // calendar is gone.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!form.date->calendar());
        QVERIFY(form.date->isEmpty());

        QTest::keyClick(form.date, Qt::Key_Down, Qt::AltModifier);
        calendar = form.date->calendar();
        QVERIFY(calendar);
        // Right moves the selection from the 18th to the 19th and Return picks it, after which the
        // focus is back on the date box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!form.date->calendar());
        QCOMPARE(form.date->value(), business.addDays(1));
        QCOMPARE(QApplication::focusWidget(), form.date);

        // A box holding a date opens on it.
        form.date->setValue(QDate(2019, 7, 1));
        form.date->openCalendar();
        QCOMPARE(form.date->calendar()->selectedDate(), QDate(2019, 7, 1));
        // The click only gives the calendar the focus; clicked is then emitted by hand for the
        // 9th, standing for a click on that day.
        QTest::mouseClick(form.date->calendar(), Qt::LeftButton);  // focus only
        form.date->calendar()->setSelectedDate(QDate(2019, 7, 9));
        Q_EMIT form.date->calendar()->clicked(QDate(2019, 7, 9));
        QCOMPARE(form.date->value(), QDate(2019, 7, 9));
        core::shared().BusinessDate = QDate();
    }

    // Enter on a focused button presses it, also where the button is no dialog default;
    // the chain moves the focus as Tab does, so the button shows its focus frame.
    void enterPressesTheFocusedButton()
    {
        Form form;
        QSignalSpy okClicks(form.ok, &QPushButton::clicked);
        QSignalSpy cancelClicks(form.cancel, &QPushButton::clicked);
        form.dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&form.dialog));
        form.name->setFocus();
        QTest::keyClick(form.name, Qt::Key_Return);
        // The keypad Enter counts as Enter for the chain and moves the focus from the date box to
        // ok.
        QTest::keyClick(form.date, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), form.ok);
        // The dialog carries WA_KeyboardFocusChange, the focus change a Tab would bring, which is
        // what lets ok show its focus frame.
        QVERIFY(form.dialog.testAttribute(Qt::WA_KeyboardFocusChange));
        QTest::keyClick(form.ok, Qt::Key_Return);
        QCOMPARE(okClicks.size(), 1);

        // A button outside any chain, reached with Tab.
        form.cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.cancel, Qt::Key_Return);
        QCOMPARE(cancelClicks.size(), 1);
        QCOMPARE(okClicks.size(), 1);
        // A disabled one does nothing.
        form.ok->setFocus();
        // With ok disabled but focused, Enter sent to the dialog clicks nothing.
        form.ok->setEnabled(false);
        QTest::keyClick(&form.dialog, Qt::Key_Return);
        QCOMPARE(okClicks.size(), 1);
    }

    // A grid in a chain: Enter in a cell's open editor takes the cell and leaves the focus
    // on the grid, also when the cell is refused in a real message box answered by Enter
    // or by a click; Enter on the grid itself goes on along the chain.
    void enterInACellEditorOfAChainedGrid()
    {
        using Answer = testsupport::AnsweredBoxes::Answer;
        // Each pass builds its own dialog, with the refusing box answered once by Enter and once
        // by a click.
        for (const Answer answer : {Answer::Enter, Answer::Click}) {
            // boxes answers the real message boxes of this pass as `answer` says, and texts() is
            // what they said.
            testsupport::AnsweredBoxes boxes(answer);
            QDialog dialog;
            auto *first = new QLineEdit(&dialog);
            auto *grid = new QTableWidget(1, 1, &dialog);
            auto *last = new QLineEdit(&dialog);
            grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
            auto *layout = new QVBoxLayout(&dialog);
            for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(grid),
                               static_cast<QWidget *>(last)})
                layout->addWidget(w);
            new ui::EnterChain({first, grid, last}, &dialog);
            // A cell that holds digits only; anything else is told and the cell keeps
            // its text.
            QString kept = QStringLiteral("1");
            // kept holds the last all-digit text; any other text prompts once and is set back to
            // kept, and that setText fires itemChanged again through the digits branch.
            QObject::connect(grid, &QTableWidget::itemChanged, &dialog,
                             [&kept](QTableWidgetItem *item) {
                                 bool digits = false;
                                 item->text().toInt(&digits);
                                 if (digits) {
                                     kept = item->text();
                                 } else if (item->text() != kept) {
                                     core::prompts().message({}, QStringLiteral("不是数字"),
                                                             core::PromptPort::Icon::Error);
                                     item->setText(kept);
                                 }
                             });
            dialog.show();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            // F2 opens the cell editor, which then holds the focus as a QLineEdit; Return commits
            // the typed text.
            const auto typeIntoCell = [grid](const QString &text) {
                grid->setFocus();
                grid->setCurrentCell(0, 0);
                QTest::keyClick(grid, Qt::Key_F2);
                auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                QVERIFY(editor);
                editor->selectAll();
                QTest::keyClicks(editor, text);
                QTest::keyClick(editor, Qt::Key_Return);
            };
            typeIntoCell(QStringLiteral("x"));
            // The box is answered while the event loop runs, hence QTRY: one box reading 不是数字, the
            // cell back at 1, and the focus on the grid, not moved on along the chain.
            QTRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("不是数字")});
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
            QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("1"));
            typeIntoCell(QStringLiteral("25"));
            QTRY_COMPARE(grid->item(0, 0)->text(), QStringLiteral("25"));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
            // With no editor open, Enter on the grid moves on to last, and over both typings there
            // has been only one box.
            QTest::keyClick(grid, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(last));
            QCOMPARE(boxes.texts().size(), 1);
        }
    }

    // Enter in the grid's filter row applies the filter and never reaches the grid, where
    // the list windows take it for "edit the current row".
    void enterInTheFilterRowStaysInTheFilterRow()
    {
        QTemporaryDir dir;
        // A throwaway SQLite file in a temporary directory supplies two rows without a server.
        auto conn = db::Connection::openSqlite(dir.filePath(QStringLiteral("g.db")));
        ui::DataGrid grid;
        grid.load(*conn, QStringLiteral("select 'SP1' as spbm, '苹果' as spmc "
                                        "union all select 'SP2', '香蕉'"));
        grid.setFilterRowVisible(true);
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        int entersOnGrid = 0;
        // Counts the Enter presses that reach the grid's view; returning false lets each one go
        // on.
        struct Counter : QObject
        {
            int *n;
            explicit Counter(int *count) : n(count) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress
                    && ui::isEnterKey(static_cast<QKeyEvent *>(e))) {
                    ++*n;
                }
                return false;
            }
        } counter(&entersOnGrid);
        grid.view()->installEventFilter(&counter);

        QLineEdit *filter = grid.header()->filterEditor(0);
        QVERIFY(filter);
        filter->setFocus();
        // sp2 matches SP2 only, leaving one row, so the filter ignores case.
        QTest::keyClicks(filter, QStringLiteral("sp2"));
        QTest::keyClick(filter, Qt::Key_Return);
        QCOMPARE(grid.shownRowCount(), 1);
        QCOMPARE(entersOnGrid, 0);
        // Enter sent straight to the view is counted, which shows the filter would have seen one
        // that reached the view.
        QTest::keyClick(grid.view(), Qt::Key_Return);
        QCOMPARE(entersOnGrid, 1);
    }

    // Qt's own texts are Chinese: the standard button of a message box reads 确定.
    void standardButtonsSpeakChinese()
    {
        // The check needs Qt's Chinese translation loaded and a Chinese default locale.
        QVERIFY(ui::qtChineseLoaded());
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QString okText;
        QTimer::singleShot(0, [&okText] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (QAbstractButton *b = box->button(QMessageBox::Ok))
                okText = b->text();
            box->accept();
        });
        ui::MessageBoxPrompts boxes;
        boxes.message(QStringLiteral("进销存"), QStringLiteral("测试"),
                      core::PromptPort::Icon::Information);
        // The '&' of a mnemonic is removed before the button text is compared.
        QCOMPARE(okText.remove(QLatin1Char('&')), QStringLiteral("确定"));
        // A button box that is never shown checks Qt's translation without a message box.
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
                 QStringLiteral("取消"));
    }

    // A message box with a short text is still as wide as its caption, which is never cut;
    // Enter closes it.
    void messageBoxIsAsWideAsItsCaption()
    {
        // Sixteen characters of caption against a one character text, so only the caption can make
        // the box wide.
        const QString caption = QStringLiteral("提示信息提示信息提示信息提示信息");
        int width = 0;
        QTimer::singleShot(0, [&width] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            width = box->width();
            QTest::keyClick(box, Qt::Key_Return);
        });
        ui::MessageBoxPrompts boxes;
        boxes.message(caption, QStringLiteral("好"), core::PromptPort::Icon::Information);
        // The bound is the caption's advance in the application font plus 100 pixels.
        QVERIFY(width >= QFontMetrics(QApplication::font()).horizontalAdvance(caption) + 100);
    }

    // An import's summary of 20,000 renumbered documents: the box says the counts above
    // (the lines before the list and the list's heading), lists the documents in a scrolling
    // box, and fits on the screen with its 确定, which Enter presses.
    void longSummaryFitsOnTheScreenWithItsOk()
    {
        constexpr int Renumbered = 20000;
        QStringList lines{QStringLiteral("\"a.xml\" 导入完成!"),
                          QStringLiteral("新增单据 %1 张, 已有而跳过 0 张。").arg(Renumbered),
                          QStringLiteral("%1 张单据按本账套的单据编号重新编号：").arg(Renumbered)};
        for (int i = 1; i <= Renumbered; ++i)
            lines << QStringLiteral("XS-2026-12-01-%1 → XS-2026-12-01-%2").arg(i).arg(i + Renumbered);
        QRect screen, frame, ok;
        QString head, listed;
        bool okShown = false;
        bool closed = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The screen's available area, the box's frame and ok's global rectangle are taken
            // while the box is still open.
            screen = box->screen()->availableGeometry();
            frame = box->frameGeometry();
            QAbstractButton *button = box->button(QMessageBox::Ok);
            okShown = button->isVisible()
                      && button->text().remove(QLatin1Char('&')) == QStringLiteral("确定");
            ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            head = box->text();
            // The list is found by the object name messageList; without it listed stays empty and
            // the comparison below fails.
            if (auto *list = box->findChild<QPlainTextEdit *>(QStringLiteral("messageList")))
                listed = list->toPlainText();
            QTest::keyClick(box, Qt::Key_Return);
            closed = true;
        });
        ui::MessageBoxPrompts boxes;
        boxes.message(QStringLiteral("提示"), lines.join(QLatin1Char('\n')),
                      core::PromptPort::Icon::Information);
        // closed is set only where the timer found a box and pressed Return on it.
        QVERIFY(closed);
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                        .arg(frame.width())
                                                        .arg(frame.height())
                                                        .arg(screen.width())
                                                        .arg(screen.height())));
        QVERIFY(okShown);
        QVERIFY(frame.contains(ok));
        // head is the first three lines, and listed runs from the heading through all 20000
        // document lines, so the heading is in both.
        QCOMPARE(head, lines.mid(0, 3).join(QLatin1Char('\n')));
        QCOMPARE(listed, lines.mid(2).join(QLatin1Char('\n')));
    }

    // A database failure's box says the house's sentence; the driver's own words are under
    // its details (Qt's button, "显示详情"), and kept by the failure recorder.
    void failureBoxKeepsTheDriversWordsInItsDetails()
    {
        const QString driver = QStringLiteral("could not connect to server: Connection refused");
        // message() of the failure built from the driver's text is what the box is given.
        const QString message = db::databaseFailure(db::Backend::Postgres, driver).message();
        QString text, details, closedName, openName;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            details = box->detailedText();
            // Only buttons with ActionRole are taken as the details button; its text before and
            // after the click must both contain 详情.
            for (QAbstractButton *b : box->buttons()) {
                if (box->buttonRole(b) != QMessageBox::ActionRole)
                    continue;
                closedName = b->text();
                b->click();
                openName = b->text();
            }
            box->accept();
        });
        QStringList recorded;
        // The recorder is set for this one message call and reset to nullptr after it; it must
        // have received exactly the driver's text, once.
        core::setFailureRecorder([&recorded](const QString &d) { recorded << d; });
        ui::MessageBoxPrompts boxes;
        boxes.message(QStringLiteral("进销存"), message, core::PromptPort::Icon::Error);
        core::setFailureRecorder(nullptr);
        // The box's main text is the sentence for ServerGone on Postgres that the refused
        // connection's text is matched to, while details hold the driver's words unchanged.
        QCOMPARE(text, db::failureSentence(db::FailureKind::ServerGone, db::Backend::Postgres));
        QCOMPARE(details, driver);
        QVERIFY2(closedName.contains(QStringLiteral("详情")), qPrintable(closedName));
        QVERIFY2(openName.contains(QStringLiteral("详情")), qPrintable(openName));
        QCOMPARE(recorded, QStringList{driver});
    }
};

} // namespace

JXC_QTEST(KeyboardAndDatesWindowTest)
#include "keyboard_and_dates_window_test.moc"
