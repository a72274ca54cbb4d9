/*
 * Drives the flat master-data windows through Qt Test: the Tckbm1 and Tygbm1 editors, the Tckbm
 * list and the Tckbmcx, Tygbmcx and Txjyhbmcx pickers. Each test opens its connection with
 * MD_OPEN_SET and creates ScriptedPrompts, which records each message shown and supplies scripted
 * answers to questions. Windows take their inputs from core::shared(): OpenMode must be set before
 * an editor is built, and Param1 before a picker is shown. Pickers hand the choice back through
 * DialogResult, Result1 and Result2. A modal child window is driven by a callback passed to
 * mdtest::onNextModal before the click that opens it, and saves are checked by counting rows in
 * the database.
 */
#include "core/shared_state.h"
#include "ui/date_box.h"
#include "masterdata/forms/flat_master_windows.h"
#include "masterdata/master_texts.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "window_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace masterdata::forms;
namespace texts = masterdata::texts;

class FlatWindowsTest : public QObject
{
    Q_OBJECT

private:
    // Returns the named box of a FlatEditor as a QLineEdit. The static cast requires the widget to
    // really be a FlatEditor, and qobject_cast yields null when the box is some other widget type.
    static QLineEdit *edit(QWidget *editor, const char *column)
    {
        return qobject_cast<QLineEdit *>(
            static_cast<FlatEditor *>(editor)->box(QString::fromLatin1(column)));
    }

private Q_SLOTS:
    // Takes one new Tckbm1 row through its checks in order and saves it with 增加, which keeps the
    // window open on the next code. Cancelling then drops the fresh row and nothing else.
    void editorChecksInOrderAndSavesAnAddedRow()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // The editor reads OpenMode when it is built, so it is set first; with 1 the editor starts
        // a new row, as isNew() confirms.
        core::shared().OpenMode = 1;
        Tckbm1 editor(conn, QString());
        editor.show();
        QCOMPARE(editor.windowTitle(), QStringLiteral("仓库资料编辑"));
        // With the ckbm table empty, the first code offered is CK001.
        QCOMPARE(edit(&editor, "ckbm")->text(), QStringLiteral("CK001"));
        QVERIFY(editor.isNew());

        // No name: refused, nothing written, the name box gets the focus.
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::NameMissing);
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.focusWidget(), edit(&editor, "ckmc"));
        // The refused save wrote nothing.
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from ckbm")), 0);

        // A code of blanks is refused before the name.
        edit(&editor, "ckbm")->setText(QStringLiteral("   "));
        // Blanks alone count as no code, and the code is checked before the name.
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::CodeMissing);

        edit(&editor, "ckbm")->setText(QStringLiteral("CK001"));
        // The name mixes a quote, a percent sign and an underscore; the count below binds it as a
        // parameter, so a match shows it was stored exactly as typed.
        edit(&editor, "ckmc")->setText(QStringLiteral("O'Neil 50%_仓"));
        QTest::mouseClick(editor.addButton(), Qt::LeftButton);
        QVERIFY(editor.isVisible());
        // savedCode reports the row just written, while the boxes already show the next one.
        QCOMPARE(editor.savedCode(), QStringLiteral("CK001"));
        // 增加 starts the next row with the next code.
        QCOMPARE(edit(&editor, "ckbm")->text(), QStringLiteral("CK002"));
        QVERIFY(edit(&editor, "ckmc")->text().isEmpty());
        // The save is checked by counting, with the name bound as a value rather than spliced into
        // the SQL.
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from ckbm where ckmc = ?"),
                               {QStringLiteral("O'Neil 50%_仓")}),
                 1);

        // 取消 drops the unsaved row.
        QTest::mouseClick(editor.cancelButton(), Qt::LeftButton);
        // 取消 closes the window.
        QVERIFY(!editor.isVisible());
        // Still one row: CK001 stays saved, and only the unsaved CK002 is gone.
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from ckbm")), 1);
    }

    // Covers 增加, 修改 and 删除 on the Tckbm list, including the refusal to delete a row that sptz
    // still names.
    void listAddsEditsAndRefusesToDeleteARowInUse()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        conn.execute(QStringLiteral("insert into ckbm (ckbm, ckmc) values ('CK001', '总仓')"));
        conn.execute(QStringLiteral("insert into ckbm (ckbm, ckmc) values ('CK002', '门店')"));
        // This sptz row naming CK001 is what makes CK001 in use, both for the locked code box and
        // for the delete refusal below.
        conn.execute(QStringLiteral("insert into sptz (ckbm, spbm, sl) values ('CK001', "
                                    "'SP00001', 3)"));

        Tckbm list(conn);
        list.show();
        QCOMPARE(list.grid()->shownRowCount(), 2);
        // After opening, the first row is current.
        QCOMPARE(list.currentCode(), QStringLiteral("CK001"));

        // 增加: the editor opens with CK003; the saved row is then current.
        mdtest::onNextModal([](QWidget *w) {
            // The callback runs on the modal window the next click opens, and it must close that
            // window itself, here with 确定.
            QVERIFY(qobject_cast<Tckbm1 *>(w));
            QCOMPARE(edit(w, "ckbm")->text(), QStringLiteral("CK003"));
            edit(w, "ckmc")->setText(QStringLiteral("三号仓"));
            QTest::mouseClick(static_cast<FlatEditor *>(w)->okButton(), Qt::LeftButton);
        });
        // The callback is registered before this click so that it is waiting when the editor
        // opens.
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        QCOMPARE(list.grid()->shownRowCount(), 3);
        // After the editor closes, the list reads the rows again and moves to the saved code.
        QCOMPARE(list.currentCode(), QStringLiteral("CK003"));

        // 修改 of a warehouse that stock names: its code box is locked.
        list.reload(QStringLiteral("CK001"));
        // reload with a code makes CK001 current, so 修改 opens the editor on it.
        mdtest::onNextModal([](QWidget *w) {
            QVERIFY(!edit(w, "ckbm")->isEnabled());
            QVERIFY(edit(w, "ckmc")->isEnabled());
            QTest::mouseClick(static_cast<FlatEditor *>(w)->cancelButton(), Qt::LeftButton);
        });
        // 修改 opens the editor on the current row, CK001.
        QTest::mouseClick(list.editButton(), Qt::LeftButton);

        // 删除 of it: asked, refused, nothing deleted.
        prompts.answer(true);
        // The scripted yes answers the confirm question. The list then still refuses, so two
        // entries are recorded: the question, then InUse.
        QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
        QCOMPARE(prompts.entries().size(), 2);
        QCOMPARE(prompts.entries().at(0).text, texts::ConfirmDelete);
        QCOMPARE(prompts.lastText(), texts::InUse);
        QCOMPARE(list.grid()->shownRowCount(), 3);
        // The database keeps all three rows, not just the grid.
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from ckbm")), 3);

        // An unused one goes, after the question.
        prompts.clear();
        // Clearing the prompts first lets the count below see only this delete's messages.
        list.reload(QStringLiteral("CK002"));
        prompts.answer(true);
        QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
        // Only the confirm question appears this time; no refusal follows.
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(list.grid()->shownRowCount(), 2);
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from ckbm where ckbm = "
                                                    "'CK002'")), 0);
    }

    // A list read again whose read fails midway shows the error and none of the rows it
    // showed before, which would pass for current; read again whole, it shows them all.
    void aListReadFailingMidwayShowsNoOldRows()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        conn.execute(QStringLiteral("insert into ckbm (ckbm, ckmc) values ('CK001', '总仓')"));
        conn.execute(QStringLiteral("insert into ckbm (ckbm, ckmc) values ('CK002', '门店')"));
        Tckbm list(conn);
        list.show();
        // Both rows show before any read fails.
        QCOMPARE(list.grid()->shownRowCount(), 2);
        {
            // While broken is in scope, reading ckbm fails partway; the end of the block removes
            // it, which the later reload relies on.
            const testsupport::FailingRows broken(conn, QStringLiteral("ckbm"),
                                                  QStringLiteral("ckmc"),
                                                  QStringLiteral("ckbm = 'CK002'"));
            // The reload that fails reports one message and leaves an empty grid with no current
            // code.
            list.reload(QStringLiteral("CK001"));
            QCOMPARE(prompts.entries().size(), 1);
            QVERIFY(!prompts.lastText().isEmpty());
            QCOMPARE(list.grid()->shownRowCount(), 0);
            QVERIFY(list.currentCode().isEmpty());
        }
        list.reload(QStringLiteral("CK002"));
        // The count is still one: the successful reload shows no message.
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(list.grid()->shownRowCount(), 2);
        QCOMPARE(list.currentCode(), QStringLiteral("CK002"));
    }

    // Saves a new Tygbm1 row with a date and a ticked check box, then shows that Tygbmcx,
    // searching by that name, offers no row.
    void employeeEditorKeepsDateAndLeftFlag()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().OpenMode = 1;
        // The first code offered for an empty ygbm table is YG0001.
        Tygbm1 editor(conn, QString());
        editor.show();
        QCOMPARE(edit(&editor, "ygbm")->text(), QStringLiteral("YG0001"));
        edit(&editor, "ygmc")->setText(QStringLiteral("张三"));
        // The date and check boxes are cast to their own types, since edit() only returns line
        // edits.
        static_cast<ui::DateBox *>(editor.box(QStringLiteral("csrq")))->setValue(QDate(1990, 5, 6));
        static_cast<QCheckBox *>(editor.box(QStringLiteral("zz")))->setChecked(true);
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        // A clean save shows no message and closes the editor.
        QVERIFY(prompts.entries().isEmpty());
        QVERIFY(!editor.isVisible());
        // The ticked box is stored as 1, and the date is bound as a QDate parameter.
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from ygbm where zz = 1 "
                                                    "and csrq = ?"),
                               {QDate(1990, 5, 6)}),
                 1);

        // An employee who left is listed but not offered by the picker.
        core::shared().Param1 = QStringLiteral("张三");
        // The picker takes the saved name from Param1 as its search.
        Tygbmcx picker(conn);
        picker.show();
        // No row is offered, so the choose button below answers DialogResult 0.
        QVERIFY(picker.rows().isEmpty());
        QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
        QCOMPARE(core::shared().DialogResult, 0);
    }

    // A birth date typed into the empty box is saved by 确定 straight away; an untouched
    // box saves no date.
    void employeeBirthDateTypedIntoTheEmptyBoxIsSaved()
    {
        // Saves one employee by typing into an empty date box, and a second one with the box left
        // alone.
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().OpenMode = 1;
        Tygbm1 editor(conn, QString());
        editor.show();
        // The window must be active for focus and typed keys to reach the date box.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        auto *birth = static_cast<ui::DateBox *>(editor.box(QStringLiteral("csrq")));
        QVERIFY(birth->isEmpty());
        edit(&editor, "ygmc")->setText(QStringLiteral("李四"));
        birth->setFocus();
        // The eight digits are read as year, month and day: 20200105 becomes 5 January 2020, as
        // the scalar check below confirms.
        QTest::keyClicks(birth, QStringLiteral("20200105"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(conn.scalar(QStringLiteral("select csrq from ygbm where ygmc = ?"),
                             {QStringLiteral("李四")}).toDate(),
                 QDate(2020, 1, 5));

        // Each editor reads OpenMode when it is built, so it is set before the second one.
        core::shared().OpenMode = 1;
        Tygbm1 second(conn, QString());
        second.show();
        edit(&second, "ygmc")->setText(QStringLiteral("王五"));
        QTest::mouseClick(second.okButton(), Qt::LeftButton);
        // An untouched date box stores NULL rather than any default date.
        QVERIFY(conn.scalar(QStringLiteral("select csrq from ygbm where ygmc = ?"),
                            {QStringLiteral("王五")}).isNull());
    }

    // Seeds three xjyhbm rows, then shows the same Txjyhbmcx three times with a different Param1:
    // a partial name, a text matching nothing, and an exact code in another case.
    void pickerFiltersByTypedTextAndReturnsTheChoice()
    {
        MD_OPEN_SET(conn)
        for (const char *row : {"YH001|现金", "YH002|工商银行", "YH003|建设银行"}) {
            // Each literal is split at '|' into the code and the name, which are bound in that
            // order.
            const QStringList p = QString::fromUtf8(row).split(QLatin1Char('|'));
            conn.execute(QStringLiteral("insert into xjyhbm (bm, mc) values (?, ?)"), {p[0], p[1]});
        }
        core::SharedState &s = core::shared();
        // Result1 is cleared so that the YH003 checked below cannot be left over from an earlier
        // test.
        s.Result1.clear();

        // Part of a name: only the accounts containing it, the text in the box.
        s.Param1 = QStringLiteral("银行");
        Txjyhbmcx picker(conn);
        picker.show();
        QCOMPARE(picker.windowTitle(), QStringLiteral("账户查询"));
        QCOMPARE(picker.searchBox()->text(), QStringLiteral("银行"));
        // Two of the three names contain 银行.
        QCOMPARE(picker.grid()->shownRowCount(), 2);
        // Showing the picker chooses nothing yet.
        QCOMPARE(s.DialogResult, 0);
        // Down moves from the first shown row to the second, YH003; Return chooses it, closes the
        // picker and fills Result1 and Result2.
        QTest::keyClick(picker.grid()->view(), Qt::Key_Down);
        QTest::keyClick(picker.grid()->view(), Qt::Key_Return);
        QCOMPARE(s.DialogResult, 2);
        QCOMPARE(s.Result1, QStringLiteral("YH003"));
        QCOMPARE(s.Result2, QStringLiteral("建设银行"));
        QVERIFY(!picker.isVisible());

        // Matching nothing: every account, the text kept; a search that hides every
        // row makes 选中 answer 0.
        s.Param1 = QStringLiteral("邮政");
        // Showing the same picker again makes it read Param1 afresh.
        picker.show();
        QCOMPARE(picker.grid()->shownRowCount(), 3);
        QCOMPARE(picker.searchBox()->text(), QStringLiteral("邮政"));
        // An explicit search applies the kept text, and it hides every row.
        QTest::mouseClick(picker.searchButton(), Qt::LeftButton);
        QCOMPARE(picker.grid()->shownRowCount(), 0);
        QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
        // 选中 with no row shown answers 0.
        QCOMPARE(s.DialogResult, 0);

        // An exact code in another case: that row, the whole list.
        s.Param1 = QStringLiteral("yh002");
        picker.show();
        // An exact code match, ignoring case, clears the box, shows all three rows and makes YH002
        // current, which 选中 then returns.
        QVERIFY(picker.searchBox()->text().isEmpty());
        QCOMPARE(picker.grid()->shownRowCount(), 3);
        QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
        QCOMPARE(s.Result1, QStringLiteral("YH002"));
    }

    // Checks that 增加 in Tckbmcx opens the Tckbm list and, once it closes, reads the rows again
    // under the same search.
    void pickerAddShowsTheListAndRereadsTheRows()
    {
        MD_OPEN_SET(conn)
        core::shared().Param1 = QStringLiteral("仓");
        conn.execute(QStringLiteral("insert into ckbm (ckbm, ckmc) values ('CK001', '总仓')"));
        conn.execute(QStringLiteral("insert into ckbm (ckbm, ckmc) values ('CK002', '门店')"));
        Tckbmcx picker(conn);
        picker.show();
        // Only 总仓 contains 仓.
        QCOMPARE(picker.grid()->shownRowCount(), 1);
        // The callback plays a user adding in the list: it inserts CK003 through the shared
        // connection and accepts the Tckbm window.
        mdtest::onNextModal([&conn](QWidget *w) {
            QVERIFY(qobject_cast<Tckbm *>(w));
            conn.execute(QStringLiteral("insert into ckbm (ckbm, ckmc) values ('CK003', '新仓')"));
            static_cast<QDialog *>(w)->accept();
        });
        QTest::mouseClick(picker.addButton(), Qt::LeftButton);
        // The search in force stays; the new row is listed.
        QCOMPARE(picker.grid()->shownRowCount(), 2);
        // 增加 leaves the picker open.
        QVERIFY(picker.isVisible());
    }
};

// Registers the class with the project's test registry; the moc include provides the Q_OBJECT meta
// code for a class defined in a .cpp file.
JXC_QTEST(FlatWindowsTest)
#include "flat_windows_test.moc"
