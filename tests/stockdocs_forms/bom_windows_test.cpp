#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "stockdocs/bom_store.h"
#include "stockdocs/forms/bom_editor.h"
#include "stockdocs/forms/bom_list_window.h"
#include "stockdocs/stock_texts.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/answered_boxes.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "../ui/window_test_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

namespace texts = stockdocs::texts;
using stockdocs::forms::Tbom;
using stockdocs::forms::Tbom1;

// The editor with the goods picker replaced by a scripted answer.
class ScriptedEditor : public Tbom1
{
public:
    using Tbom1::Tbom1;
    QString pickAnswer;  // empty: the picker is cancelled
    QStringList asked;

protected:
    bool runPicker(const QString &text) override
    {
        asked << text;
        core::shared().Result1 = pickAnswer;
        return !pickAnswer.isEmpty();
    }
};

// Types as a user would: each key goes to the widget that has the focus then (the first
// key of a grid cell opens its editor).
void typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

class BomWindowsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<testsupport::AccountSet> m_set;
    db::Connection &conn() { return m_set->conn(); }

private Q_SLOTS:
    void init()
    {
        m_set.reset();
        if (!testsupport::testBackendAvailable())
            QSKIP("no PostgreSQL test server configured");
        m_set = std::make_unique<testsupport::AccountSet>();
        conn().execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, sptm, cbsf, jbdw) VALUES "
                                      "('SP00001', '螺丝', '690001', '加权平均法', '个'), "
                                      "('SP00002', '螺母', '690002', '加权平均法', '个')"));
    }
    void cleanup() { m_set.reset(); }

    // A list typed from the keyboard: name, Enter into the grid, flag, barcode, quantity.
    void editorBuildsAListFromTheKeyboard()
    {
        testsupport::ScriptedPrompts prompts;
        core::shared().OpenMode = 1;
        ScriptedEditor editor(conn());
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTableWidget *grid = editor.grid();
        QCOMPARE(grid->rowCount(), 20);

        // Saving without a name, then without lines, is refused.
        editor.okButton()->click();
        QCOMPARE(prompts.lastText(), texts::BomNameMissing);
        editor.nameEdit()->setText(QStringLiteral("组装"));
        editor.okButton()->click();
        QCOMPARE(prompts.lastText(), texts::BomNoLines);

        // A barcode typed into the code cell becomes the code, with quantity 1.
        grid->setFocus();
        grid->setCurrentCell(0, Tbom1::CodeColumn);
        typeText(QStringLiteral("690001"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(editor.draft().lines.at(0).spbm, QStringLiteral("SP00001"));
        QCOMPARE(grid->item(0, Tbom1::NameColumn)->text(), QStringLiteral("螺丝"));
        QCOMPARE(editor.draft().lines.at(0).sl, 1.0);
        QCOMPARE(grid->currentColumn(), int(Tbom1::QuantityColumn));

        // Text left in the code cell without Enter changes nothing.
        grid->setCurrentCell(2, Tbom1::CodeColumn);
        typeText(QStringLiteral("690002"));
        grid->setCurrentCell(3, Tbom1::CodeColumn);
        QTest::qWait(0);
        QVERIFY(editor.draft().lines.at(2).spbm.isEmpty());
        QVERIFY(grid->item(2, Tbom1::CodeColumn)->text().isEmpty());
        QVERIFY(editor.asked.isEmpty());

        // Without a flag the save is refused.
        editor.okButton()->click();
        QCOMPARE(prompts.lastText(), texts::BomFlagMissing);
        grid->item(0, Tbom1::FlagColumn)->setText(texts::BomOut);

        // Unknown text opens the picker with it; a cancelled picker clears the line.
        grid->setCurrentCell(1, Tbom1::CodeColumn);
        editor.enterGoods(1, QStringLiteral("无此商品"));
        QCOMPARE(editor.asked, QStringList{QStringLiteral("无此商品")});
        QVERIFY(editor.draft().lines.at(1).spbm.isEmpty());
        editor.pickAnswer = QStringLiteral("SP00002");
        editor.enterGoods(1, QStringLiteral("螺"));
        QCOMPARE(editor.draft().lines.at(1).spbm, QStringLiteral("SP00002"));
        grid->item(1, Tbom1::FlagColumn)->setText(texts::BomIn);
        grid->item(1, Tbom1::QuantityColumn)->setText(QStringLiteral("2.5"));

        uitest::saveShot(&editor, QStringLiteral("Tbom1"));
        editor.okButton()->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        const auto saved = stockdocs::BomStore(conn()).load(1);
        QVERIFY(saved);
        QCOMPARE(saved->lines.size(), 2);
        QCOMPARE(saved->lines.at(1).sl, 2.5);
        QCOMPARE(saved->lines.at(1).rkbz, texts::BomIn);
    }

    // A quantity typed with a comma is told and stays in the cell's editor; the line keeps
    // its quantity until it is mended. Alike with the program's real message box answered
    // by Enter or by a click on 确定: the program runs on.
    void quantityWithACommaIsRefusedAndKept()
    {
        using Answer = testsupport::AnsweredBoxes::Answer;
        for (const int way : {0, 1, 2}) {
            std::unique_ptr<testsupport::ScriptedPrompts> scripted;
            std::unique_ptr<testsupport::AnsweredBoxes> boxes;
            if (way == 0)
                scripted = std::make_unique<testsupport::ScriptedPrompts>();
            else
                boxes = std::make_unique<testsupport::AnsweredBoxes>(way == 1 ? Answer::Enter
                                                                              : Answer::Click);
            const auto told = [&] { return scripted ? scripted->texts() : boxes->texts(); };
            core::shared().OpenMode = 1;
            ScriptedEditor editor(conn());
            editor.show();
            editor.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            QTableWidget *grid = editor.grid();
            grid->setFocus();
            grid->setCurrentCell(0, Tbom1::CodeColumn);
            typeText(QStringLiteral("690001"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(grid->currentColumn(), int(Tbom1::QuantityColumn));
            typeText(QStringLiteral("1,5"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(told(), QStringList{QStringLiteral("请输入数字。")});
            QCOMPARE(editor.draft().lines.at(0).sl, 1.0);
            QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget())
                        && grid->isAncestorOf(QApplication::focusWidget()));
            auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QCOMPARE(cell->text(), QStringLiteral("1,5"));
            cell->selectAll();
            typeText(QStringLiteral("1.5"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(editor.draft().lines.at(0).sl, 1.5);
            QCOMPARE(told().size(), 1);
        }
    }

    // Enter only: from the name into the grid, the flag of a new row chosen in its pick
    // list and kept while the goods follow, the quantity, 确定. Every column is in sight.
    void editorFlagByKeyboardOnNewRow()
    {
        testsupport::ScriptedPrompts prompts;
        core::shared().OpenMode = 1;
        ScriptedEditor editor(conn());
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTableWidget *grid = editor.grid();
        const int quantityRight = grid->columnViewportPosition(Tbom1::QuantityColumn)
                                  + grid->columnWidth(Tbom1::QuantityColumn);
        QVERIFY(quantityRight <= grid->viewport()->width());

        editor.nameEdit()->setText(QStringLiteral("拆卸"));
        QTest::keyClick(editor.nameEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
        QCOMPARE(grid->currentColumn(), int(Tbom1::FlagColumn));
        // Enter opens the pick list, Down takes 入库, Enter keeps it and moves on.
        QTest::keyClick(grid, Qt::Key_Return);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QWidget *pickList = grid->findChild<QComboBox *>()->view();
        QTest::keyClick(pickList, Qt::Key_Down);
        QTest::keyClick(pickList, Qt::Key_Return);
        QTRY_COMPARE(grid->currentColumn(), int(Tbom1::CodeColumn));
        QCOMPARE(grid->item(0, Tbom1::FlagColumn)->text(), texts::BomIn);

        typeText(QStringLiteral("690002"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(editor.draft().lines.at(0).spbm, QStringLiteral("SP00002"));
        QCOMPARE(grid->item(0, Tbom1::FlagColumn)->text(), texts::BomIn);
        QCOMPARE(grid->currentColumn(), int(Tbom1::QuantityColumn));
        typeText(QStringLiteral("3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(editor.draft().lines.at(0).sl, 3.0);

        editor.okButton()->setFocus();
        QTest::keyClick(editor.okButton(), Qt::Key_Return);
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
        const auto saved = stockdocs::BomStore(conn()).load(1);
        QVERIFY(saved);
        QCOMPARE(saved->lines.size(), 1);
        QCOMPARE(saved->lines.at(0).rkbz, texts::BomIn);
        QCOMPARE(saved->lines.at(0).sl, 3.0);
    }

    // The 入库/出库 cell from the keyboard: Enter or F2 opens its list, Enter takes the flag
    // the list shows and moves on to the goods; Esc closes the list and leaves the cell as
    // it was. Passing through the cells of blank lines, their editors opened and left,
    // flags none and shows nothing.
    void flagListOpensOnEnterOrF2AndPassingLeavesNoRows()
    {
        core::shared().OpenMode = 1;
        ScriptedEditor editor(conn());
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTableWidget *grid = editor.grid();
        grid->setFocus();
        grid->setCurrentCell(0, Tbom1::FlagColumn);
        // The list of the flag cell's editor, once shown.
        const auto shownList = [grid]() -> QAbstractItemView * {
            auto *box = grid->findChild<QComboBox *>();
            return box && QApplication::activePopupWidget() ? box->view() : nullptr;
        };

        // Enter: the list shows 出库 first; Down and Enter take 入库 and go to the goods.
        QTest::keyClick(grid, Qt::Key_Return);
        QTRY_VERIFY(shownList());
        QAbstractItemView *list = shownList();
        QCOMPARE(list->currentIndex().data().toString(), texts::BomOut);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(grid->currentColumn(), int(Tbom1::CodeColumn));
        QCOMPARE(grid->item(0, Tbom1::FlagColumn)->text(), texts::BomIn);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));

        // F2 on a chosen flag: the list shows it; Esc keeps it.
        grid->setCurrentCell(0, Tbom1::FlagColumn);
        QTest::keyClick(grid, Qt::Key_F2);
        QTRY_VERIFY(shownList());
        list = shownList();
        QCOMPARE(list->currentIndex().data().toString(), texts::BomIn);
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!grid->findChild<QComboBox *>());
        QCOMPARE(grid->item(0, Tbom1::FlagColumn)->text(), texts::BomIn);

        // Through the next lines: each flag's list opened and closed with Esc, a quantity
        // typed on a line without goods, the arrows across every cell.
        for (int row = 1; row <= 3; ++row) {
            // The offscreen platform may leave no window active once a list has closed.
            editor.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            grid->setFocus();
            grid->setCurrentCell(row, Tbom1::FlagColumn);
            QTest::keyClick(grid, row == 2 ? Qt::Key_F2 : Qt::Key_Return);
            QTRY_VERIFY(shownList());
            QTest::keyClick(shownList(), Qt::Key_Escape);
            QTRY_VERIFY(!grid->findChild<QComboBox *>());
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
            grid->setCurrentCell(row, Tbom1::QuantityColumn);
            typeText(QStringLiteral("5"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
            for (int i = 0; i < Tbom1::ColumnCount; ++i)
                QTest::keyClick(grid, Qt::Key_Left);
            QTest::keyClick(grid, Qt::Key_Down);
        }
        QCoreApplication::processEvents();
        const stockdocs::BomDraft d = editor.draft();
        QCOMPARE(d.lines.at(0).rkbz, texts::BomIn);
        for (int row = 1; row < grid->rowCount(); ++row) {
            const QString trace = QString::number(row);
            QVERIFY2(d.lines.at(row).spbm.isEmpty() && d.lines.at(row).rkbz.isEmpty()
                         && d.lines.at(row).sl == 0,
                     qPrintable(trace));
            for (int column = 0; column < Tbom1::ColumnCount; ++column) {
                const QTableWidgetItem *item = grid->item(row, column);
                QVERIFY2(!item || item->text().isEmpty(),
                         qPrintable(trace + QLatin1Char(' ') + item->text()));
            }
        }
        QVERIFY(editor.asked.isEmpty());
    }

    // The list window as the pull-in's picker: the set count must be a whole number.
    // Esc in the open code cell closes only the cell; with a name and goods typed, Esc asks:
    // 取消 stays with them, 否 leaves without the list, 是 saves it as 确定 would.
    void editorAsksBeforeLeavingTypedLines()
    {
        testsupport::ScriptedPrompts prompts;
        core::shared().OpenMode = 1;
        const auto lists = [this] {
            return conn().scalar(QStringLiteral("SELECT count(*) FROM bomindex")).toInt();
        };
        const auto open = [this](std::unique_ptr<ScriptedEditor> &editor) {
            editor = std::make_unique<ScriptedEditor>(conn());
            editor->show();
            editor->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        };
        // The name, Enter into the grid, 出库 from the flag's list, a barcode in the code cell.
        const auto typeList = [](ScriptedEditor &editor, bool enter) {
            QCOMPARE(QApplication::focusWidget(), editor.nameEdit());
            typeText(QStringLiteral("Kit"));
            QTest::keyClick(editor.nameEdit(), Qt::Key_Return);
            QTableWidget *grid = editor.grid();
            QTest::keyClick(grid, Qt::Key_Return);
            QTRY_VERIFY(grid->findChild<QComboBox *>() && QApplication::activePopupWidget());
            QTest::keyClick(grid->findChild<QComboBox *>()->view(), Qt::Key_Return);
            QTRY_COMPARE(grid->currentColumn(), int(Tbom1::CodeColumn));
            editor.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
            typeText(QStringLiteral("690001"));
            if (enter)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        std::unique_ptr<ScriptedEditor> editor;
        open(editor);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        QVERIFY(prompts.entries().isEmpty());

        open(editor);
        typeList(*editor, false);
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(editor->isVisible());
        QVERIFY(prompts.entries().isEmpty());
        QVERIFY(editor->draft().lines.at(0).spbm.isEmpty());
        QCOMPARE(editor->draft().lines.at(0).rkbz, texts::BomOut);

        prompts.answerChoice(core::PromptPort::Choice::Cancel);
        QTest::keyClick(editor->grid(), Qt::Key_Escape);
        QCOMPARE(prompts.texts(), QStringList{core::SaveChangesQuestion});
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->nameEdit()->text(), QStringLiteral("Kit"));
        prompts.answerChoice(core::PromptPort::Choice::No);
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        QVERIFY(!editor->isVisible());
        QCOMPARE(lists(), 0);

        open(editor);
        typeList(*editor, true);
        QTRY_COMPARE(editor->draft().lines.at(0).spbm, QStringLiteral("SP00001"));
        prompts.answerChoice(core::PromptPort::Choice::Yes);
        editor->close();
        QVERIFY(!editor->isVisible());
        QCOMPARE(lists(), 1);
    }

    void listWindowReturnsListAndSetCount()
    {
        testsupport::ScriptedPrompts prompts;
        stockdocs::BomStore store(conn());
        store.save({0, QStringLiteral("甲"), {{QStringLiteral("SP00001"), 3, texts::BomOut}}});
        store.save({0, QStringLiteral("乙"), {{QStringLiteral("SP00002"), 1, texts::BomOut}}});
        Tbom window(conn());
        window.show();
        QCOMPARE(window.listGrid()->gridModel()->rowCount(), 2);
        QCOMPARE(window.lineGrid()->gridModel()->rowCount(), 1);
        window.listGrid()->setCurrentSourceRow(1);
        QCOMPARE(window.lineGrid()->gridModel()->value(0, QStringLiteral("spmc")).toString(),
                 QStringLiteral("螺母"));

        for (const char *bad : {"", "0", "x"}) {
            window.setCountEdit()->setText(QString::fromLatin1(bad));
            QTest::keyClick(window.setCountEdit(), Qt::Key_Return);
            QCOMPARE(prompts.lastText(), texts::SetCountInvalid);
            QVERIFY(window.isVisible());
        }
        window.setCountEdit()->setText(QStringLiteral("5"));
        QTest::keyClick(window.setCountEdit(), Qt::Key_Return);
        QCOMPARE(core::shared().DialogResult, 2);
        QCOMPARE(core::shared().ResultInt, 5);

        // Deleting asks first and removes the list with its lines.
        window.show();
        prompts.answer(true);
        window.deleteButton()->click();
        QCOMPARE(prompts.lastText(), texts::ConfirmDelete);
        QCOMPARE(window.listGrid()->gridModel()->rowCount(), 1);
        QCOMPARE(conn().scalar(QStringLiteral("SELECT count(*) FROM bomdetail")).toInt(), 1);
    }
};

} // namespace

JXC_QTEST(BomWindowsTest)
#include "bom_windows_test.moc"
