/*
 * Drives the till's options dialog and its main cashier window through the keyboard and mouse. The
 * key test checks that a cancelled dialog leaves the settings untouched. It also checks that OK
 * with an empty or duplicated key is refused and focuses the offending box. Accepted keys are then
 * written to the settings file and read back by a new PosSettings. The rules test edits the role
 * and receipt pages and checks what reaches the settings and the stored receipt layout. The last
 * test replaces the cashier window's dialogs with counters to check which function keys open which
 * dialog.
 */
#include "pos/forms/cashier_keys.h"
#include "pos/forms/cashier_window.h"
#include "pos/forms/pos_options_dialog.h"

#include "db/connection.h"
#include "pos/pos_data_module.h"
#include "pos/pos_receipt.h"
#include "pos/pos_settings.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using pos::TFrm_PosOptions;

namespace {

// Waits until the window is active, so the following key clicks reach it.
void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

} // namespace

class PosOptionsDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysAreStoredOnlyWhenConfirmedAndComplete()
    {
        // Every test here needs a database backend and is skipped where none is set up.
        if (!testsupport::testBackendAvailable())
            QSKIP("no test server");
        testsupport::AccountSet set;
        testsupport::ScriptedPrompts prompts;
        QTemporaryDir dir;
        // The settings file lives in a temporary folder, so whether OK wrote it can be checked by
        // the file's existence.
        pos::PosSettings settings(QDir(dir.path()).filePath(QStringLiteral("POSSetting.ini")));
        {
            TFrm_PosOptions cancelled(settings, set.conn());
            QCOMPARE(cancelled.windowTitle(), QStringLiteral("参数设置"));
            QCOMPARE(cancelled.lvNav->count(), 3);
            QCOMPARE(cancelled.lvNav->item(2)->text(), QStringLiteral("小票打印"));
            QCOMPARE(cancelled.pnlContainer->currentWidget(), cancelled.keyPage);
            QLineEdit *qty = cancelled.keyPage->box(QStringLiteral("改数量"));
            QCOMPARE(qty->text(), QStringLiteral("Q"));
            showActive(&cancelled);
            qty->clear();
            // A lower-case x typed into a key box shows as X, so keys are stored in upper case.
            QTest::keyClick(qty, 'x');
            QCOMPARE(qty->text(), QStringLiteral("X"));
            // Rejected in its own scope: the edited X must not reach settings.keys, which still
            // holds Q afterwards.
            cancelled.reject();
        }
        QCOMPARE(settings.keys.ChangeQty, int('Q'));

        TFrm_PosOptions dialog(settings, set.conn());
        showActive(&dialog);
        QLineEdit *hold = dialog.keyPage->box(QStringLiteral("挂单"));
        hold->clear();
        // OK with the 挂单 box empty is refused. The dialog stays open, focus goes to that box, Hold
        // keeps G and no file is written.
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        QCOMPARE(prompts.lastText(), QStringLiteral("请设置\"挂单\"的快捷键!"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), hold);
        QCOMPARE(settings.keys.Hold, int('G'));
        QVERIFY(!QFile::exists(settings.path()));

        QTest::keyClick(hold, 'k');
        dialog.keyPage->box(QStringLiteral("结帐"))->setText(QStringLiteral("Z"));
        // Two actions on one key are refused, the second box focused.
        QLineEdit *del = dialog.keyPage->box(QStringLiteral("删一项"));
        QCOMPARE(del->text(), QStringLiteral("X"));
        del->clear();
        // D is the key 改折扣 already holds, so Return is refused with a message naming both actions.
        // The second box is focused and DeleteItem keeps X.
        QTest::keyClick(del, 'd');
        QTest::keyClick(del, Qt::Key_Return);
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("“改折扣”和“删一项”不能使用同一个键“D”，请为其中一项另设一个键!"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), del);
        QCOMPARE(settings.keys.DeleteItem, int('X'));
        del->selectAll();
        // Typing over the selection replaces D with R. The second Return then accepts, since every
        // key is set and distinct.
        QTest::keyClick(del, 'r');
        QTest::keyClick(del, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(settings.keys.Hold, int('K'));
        QCOMPARE(settings.keys.CheckOut, int('Z'));
        QCOMPARE(settings.keys.DeleteItem, int('R'));
        // Written to the file at once, and read back by the next opening.
        pos::PosSettings reread(settings.path());
        QCOMPARE(reread.keys.Hold, int('K'));
        QVERIFY(pos::actionKeyHelp(reread).contains(QStringLiteral("挂单    [K]")));
    }

    void rulesCodesAndReceiptColumns()
    {
        if (!testsupport::testBackendAvailable())
            QSKIP("no test server");
        testsupport::AccountSet set;
        testsupport::ScriptedPrompts prompts;
        db::Connection &c = set.conn();
        // Two warehouses, so the depot combo has a second entry to move to.
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '门店')"));
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK009', '后仓')"));
        pos::PosSettings settings;
        TFrm_PosOptions dialog(settings, c);
        showActive(&dialog);
        dialog.lvNav->setCurrentRow(1);
        pos::TFrm_OptionRole *role = dialog.rolePage;
        QCOMPARE(dialog.pnlContainer->currentWidget(), role);
        // ckAutoErase stays disabled until ckEraseDibs is checked.
        QVERIFY(role->ckAwaysNewRow->isChecked());
        QVERIFY(!role->ckAutoErase->isEnabled());
        // The unchecked box is what later stores SameGoodsAddNewLine as true after the accept.
        role->ckAwaysNewRow->setChecked(false);
        role->ckEraseDibs->setChecked(true);
        QVERIFY(role->ckAutoErase->isEnabled());
        role->rgEraseType[1]->setChecked(true);
        QCOMPARE(role->cbx_Depot->count(), 2);
        QCOMPARE(role->cbx_Depot->itemText(1), QStringLiteral("CK009 | 后仓"));
        // The depot code box is read-only and filled from the combo. Two Down keys move to the
        // second entry, CK009.
        QVERIFY(role->edtDepot->isReadOnly());
        role->cbx_Depot->setFocus();
        QTest::keyClick(role->cbx_Depot, Qt::Key_Down);
        QTest::keyClick(role->cbx_Depot, Qt::Key_Down);
        QCOMPARE(role->edtDepot->text(), QStringLiteral("CK009"));
        // Entered with spaces around it. The stored SiteID is ST09, trimmed.
        role->edtSite->setText(QStringLiteral(" ST09 "));

        dialog.lvNav->setCurrentRow(2);
        pos::TFrm_PosPrintDesign *print = dialog.printPage;
        QCOMPARE(print->tabs->currentIndex(), 0);
        QCOMPARE(print->layoutGrid->rowCount(), 4);
        print->memTitle->setPlainText(QStringLiteral("欢迎光临\n电话 8888"));
        print->ckPrinterEnabled->setChecked(true);
        print->cbPrintPort->setCurrentIndex(print->cbPrintPort->findText(QStringLiteral("COM2")));
        // The new column becomes row 4 of the layout grid, and its column 2 reads 4.
        QTest::mouseClick(print->addColumn, Qt::LeftButton);
        QCOMPARE(print->layoutGrid->item(4, 2)->text(), QStringLiteral("4"));
        print->layoutGrid->item(4, 0)->setText(QStringLiteral("spbm"));
        print->layoutGrid->item(4, 3)->setText(QStringLiteral("8"));
        // Row 4 has no caption in column 1, so OK is refused with 请选择字段!. The dialog jumps to tab
        // 2, row 4 and the grid, and the role page's changes are not yet saved.
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        QCOMPARE(prompts.lastText(), QStringLiteral("请选择字段!"));
        QCOMPARE(print->tabs->currentIndex(), 2);
        QCOMPARE(print->layoutGrid->currentRow(), 4);
        QCOMPARE(QApplication::focusWidget(), print->layoutGrid);
        QVERIFY(settings.role.SameGoodsAddNewLine == false);

        print->layoutGrid->item(4, 1)->setText(QStringLiteral("条码"));
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(settings.role.SameGoodsAddNewLine);
        QVERIFY(settings.role.EraseDibsAble);
        QCOMPARE(settings.role.EraseDibsType, 1);
        QCOMPARE(settings.defaults.DepotID, QStringLiteral("CK009"));
        QCOMPARE(settings.defaults.SiteID, QStringLiteral("ST09"));
        QCOMPARE(settings.print.titleLines(),
                 QStringList({QStringLiteral("欢迎光临"), QStringLiteral("电话 8888")}));
        QVERIFY(settings.print.PrinterAbaiable);
        QCOMPARE(settings.print.Port, QStringLiteral("COM2"));
        pos::ReceiptLayout layout;
        layout.load(c);
        QCOMPARE(layout.columns().size(), 5);
        // The field typed as spbm is stored upper-cased, with width 8, as the fifth receipt
        // column.
        QCOMPARE(layout.columns().last().field, QStringLiteral("SPBM"));
        QCOMPARE(layout.columns().last().width, 8);
        QVERIFY(layout.headerLine().endsWith(QStringLiteral("金额    条码")));
    }

    void cashierKeysOpenTheDialogsTheirCaptionsName()
    {
        if (!testsupport::testBackendAvailable())
            QSKIP("no test server");
        testsupport::AccountSet set;
        testsupport::ScriptedPrompts prompts;
        pos::PosSettings settings;
        // The cashier window runs on its own connection, opened from the same account set.
        pos::PosDataModule dm(set.openAnother(), settings);
        pos::TFrm_Main w(dm);
        int options = 0;
        int sync = 0;
        pos::CashierDialogs dialogs;
        // Counters stand in for the options and sync dialogs, so each key press can be counted
        // without a real dialog opening.
        dialogs.options = [&] { ++options; };
        dialogs.sync = [&] { ++sync; };
        w.setDialogs(dialogs);
        showActive(&w);
        // The empty set holds none of the till's codes: the options open at the start.
        QTRY_COMPARE(options, 1);
        QVERIFY(prompts.lastText().startsWith(QStringLiteral("收银台的设置不完整")));
        QCOMPARE(w.acPosOptions->text(), QStringLiteral("选项 [F3]"));
        QCOMPARE(w.acSyncToServer->text(), QStringLiteral("数据同步 [F8]"));
        QCOMPARE(w.sbPanel[2]->text(), QStringLiteral("快捷键帮助[F4]   退出[ESC]"));
        QTest::keyClick(&w, Qt::Key_F3);
        QTest::keyClick(&w, Qt::Key_F8);
        // F3 opens the options a second time and F8 opens the sync once, the keys named in the
        // actions' captions.
        QCOMPARE(options, 2);
        QCOMPARE(sync, 1);
        QVERIFY(!w.PnlAcckey->isVisible());
        // F4 shows the hidden key-help panel, whose text ends with the F3 and F4 entries.
        QTest::keyClick(&w, Qt::Key_F4);
        QVERIFY(w.PnlAcckey->isVisible());
        QVERIFY(w.memAccKeyInfo->toPlainText().endsWith(QStringLiteral("系统设置[F3]   快捷键帮助[F4].")));
    }
};

JXC_QTEST(PosOptionsDialogTest)
#include "pos_options_dialog_test.moc"
