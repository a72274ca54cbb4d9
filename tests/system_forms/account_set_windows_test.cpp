/*
 * Drives the account-set windows on the embedded store inside a temporary program folder. Covered
 * are the chooser Tlogin1, the login Tlogin2, the new-set dialog Tlogin3, the connection dialogs,
 * the wait window Tjdt, the backup and restore commands, and the start-up step. init points the
 * program folder and the AccountSession singleton's store at a fresh directory, resets the shared
 * state, and installs handlers that count terminations and main-window closes; cleanup removes
 * them again. A modal window is answered by a callback queued with whenModal before the click that
 * opens it. ScriptedPrompts records and answers message boxes.
 */
#include "login_window_support.h"

#include "core/account_session.h"
#include "system/account_sets.h"
#include "core/data_module.h"
#include "system/forms/account_set_chooser.h"
#include "system/forms/account_set_commands.h"
#include "system/forms/connection_dialog.h"
#include "system/forms/connection_settings_window.h"
#include "system/forms/new_account_set_dialog.h"
#include "system/forms/operator_login_window.h"
#include "system/forms/startup_step.h"
#include "system/forms/wait_window.h"
#include "core/ini_settings.h"
#include "system/password_hash.h"
#include "system/system_config.h"
#include "core/program_folder.h"
#include "core/shared_state.h"
#include "db/embedded_store.h"
#include "db/failure_text.h"
#include "ui/date_box.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <functional>
#include <memory>

using core::AccountSession;
using core::forms::Tlogin1;
using core::forms::Tlogin2;
using core::forms::Tlogin3;
using testsupport::whenModal;

// The account-set windows over a data folder of their own, with the embedded store.
class AccountSetWindowsTest : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary data folder; cleanup resets it only after the store that uses it is
    // released.
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_terminations = 0;
    int m_mainWindowCloses = 0;

    AccountSession &session() { return AccountSession::instance(); }
    // Dereferences the session's store. It is valid only while a store is set: from init, or from
    // the start-up step in tests that clear the store.
    db::AccountSetStore &store() { return *session().store(); }

    // Gives the administrator of set `code` the password `pw`.
    void setAdminPassword(const QString &code, const QString &pw)
    {
        // Writes the hash into czyxx directly, with 1000 rounds, so the login window has a
        // password to check.
        auto conn = store().openSet(code);
        conn->execute(QStringLiteral("UPDATE czyxx SET mm = ? WHERE id = 1"),
                      {core::password::hash(pw, 1000)});
    }

    // Logs in on the next login window: first `wrong` (when given), then `right`.
    void loginWhenAsked(const QString &right, const QString &wrong = QString())
    {
        // Queued before the click that opens the login; the lambda copies the texts because it
        // runs later.
        whenModal<Tlogin2>([right, wrong](Tlogin2 *login) {
            // A null wrong means no failed attempt. An empty but non-null text would still be
            // tried.
            if (!wrong.isNull()) {
                login->passwordEdit()->setText(wrong);
                login->okButton()->click();
            }
            login->passwordEdit()->setText(right);
            login->okButton()->click();
        });
    }

    QStringList listedCodes(Tlogin1 &chooser)
    {
        QStringList out;
        // Codes come from column 0, in display order.
        for (int r = 0; r < chooser.list()->rowCount(); ++r)
            out << chooser.list()->item(r, 0)->text();
        return out;
    }

    int rowOf(Tlogin1 &chooser, const QString &code)
    {
        for (int r = 0; r < chooser.list()->rowCount(); ++r)
            if (chooser.list()->item(r, 0)->text() == code)
                return r;
        // -1 when the code is not listed.
        return -1;
    }

private Q_SLOTS:
    void init()
    {
        if (testsupport::testBackend() != db::Backend::Sqlite)
            QSKIP("these windows are tried on the embedded store");
        m_dir = std::make_unique<QTemporaryDir>();
        core::setProgramFolder(m_dir->path());
        // The store is built on the data folder under the program folder set just above, so these
        // two lines must stay in this order.
        session().setStore(std::make_unique<db::EmbeddedStore>(core::embeddedDataFolder()));
        // Resets the process-wide shared state, so nothing from an earlier test's login carries
        // over.
        core::shared() = core::SharedState();
        m_terminations = 0;
        m_mainWindowCloses = 0;
        // Counts each request to end the program, so the test process keeps running.
        Tlogin1::setTerminationHandler([this] { ++m_terminations; });
        // Counts each request the start-up makes to close the main window, and returns true to the
        // caller.
        core::forms::setStartupCloseHandler([this](QWidget *) {
            ++m_mainWindowCloses;
            return true;
        });
    }

    void cleanup()
    {
        Tlogin1::setTerminationHandler(nullptr);
        core::forms::setStartupCloseHandler(nullptr);
        // Tests set a backup file chooser that captures their locals by reference, so it must not
        // outlive them.
        core::forms::setBackupFileChooser(nullptr);
        // The store is released before the folder it lives in is removed.
        session().setStore(nullptr);
        core::setProgramFolder(QString());
        m_dir.reset();
    }

    void chooserMakesTheDemoSetAndListsIt()
    {
        testsupport::ScriptedPrompts prompts;
        Tlogin1 chooser(session());
        QCOMPARE(chooser.windowTitle(), QStringLiteral("选择帐套"));
        QVERIFY(!(chooser.windowFlags() & Qt::WindowCloseButtonHint));
        chooser.show();
        QCOMPARE(chooser.list()->horizontalHeaderItem(0)->text(), QStringLiteral("帐套代码"));
        QCOMPARE(chooser.list()->horizontalHeaderItem(1)->text(), QStringLiteral("帐套名称"));
        QCOMPARE(chooser.list()->horizontalHeaderItem(2)->text(), QStringLiteral("默认帐套"));
        // On its first show, the chooser creates the list with the demo set YS888888 and shows no
        // message while doing so.
        QCOMPARE(listedCodes(chooser), QStringList{QStringLiteral("YS888888")});
        QCOMPARE(chooser.list()->item(0, 1)->text(), QStringLiteral("演示数据库"));
        // The code column cannot be edited.
        QVERIFY(!(chooser.list()->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(prompts.texts().isEmpty());

        // Name and default flag are edited in the list and written at once.
        chooser.list()->item(0, 1)->setText(QStringLiteral("演示'帐套"));
        chooser.list()->item(0, 2)->setCheckState(Qt::Checked);
        // Read back from the store right after the edits; the quote in the name arrives unchanged.
        const db::AccountSetInfo info = store().listSets().first();
        QCOMPARE(info.name, QStringLiteral("演示'帐套"));
        QVERIFY(info.isDefault);

        // Cancel asks the termination handler to end the program, and the chooser records that it
        // did.
        chooser.cancelButton()->click();
        QCOMPARE(m_terminations, 1);
        QVERIFY(chooser.terminationRequested());
    }

    void newSetDialogChecksTheCodeAsTheFieldIsLeft()
    {
        testsupport::ScriptedPrompts prompts;
        store().createList();
        Tlogin3 dialog(store());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("帐套基本信息"));
        QVERIFY(!dialog.findChildren<QLabel *>().isEmpty());
        bool noteShown = false;
        for (QLabel *l : dialog.findChildren<QLabel *>())
            noteShown
                |= l->text() == QStringLiteral("注意：帐套代码不能用汉字并且第一位不能用数字");
        QVERIFY(noteShown);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        dialog.codeEdit()->setFocus();
        // The code edit turns letters to upper case as they are typed.
        QTest::keyClicks(dialog.codeEdit(), QStringLiteral("ab12"));
        QCOMPARE(dialog.codeEdit()->text(), QStringLiteral("AB12"));

        struct Case
        {
            QString typed;
            QString message;
        };
        // A leading digit and a Chinese character each give their own message. The field is then
        // emptied and gets the focus back.
        const Case cases[] = {
            {QStringLiteral("1ab"), QStringLiteral("帐套代号第一位不能用数字")},
            {QStringLiteral("AB中"), QStringLiteral("注意：帐套代码不能用汉字  ")},
        };
        for (const Case &c : cases) {
            prompts.clear();
            dialog.codeEdit()->clear();
            dialog.codeEdit()->setFocus();
            testsupport::typeText(dialog.codeEdit(), c.typed);
            // Moving the focus away is what triggers the check of the code.
            dialog.nameEdit()->setFocus();
            // QTRY waits, because the check and its message follow only after the focus change is
            // processed.
            QTRY_COMPARE(prompts.texts(), QStringList{c.message});
            QCOMPARE(dialog.codeEdit()->text(), QString());
            QTRY_VERIFY(dialog.codeEdit()->hasFocus());
        }

        // A trailing sign passes; Enter moves from the code to the name.
        prompts.clear();
        // A sign after letters passes the check.
        testsupport::typeText(dialog.codeEdit(), QStringLiteral("ab-"));
        QCOMPARE(dialog.codeEdit()->text(), QStringLiteral("AB-"));
        QTest::keyClick(dialog.codeEdit(), Qt::Key_Return);
        QTRY_VERIFY(dialog.nameEdit()->hasFocus());
        // A short wait gives a late check the chance to show a message before the list is found
        // empty.
        QTest::qWait(20);
        QVERIFY(prompts.texts().isEmpty());
    }

    void newSetDialogRefusalsAndSuccess()
    {
        testsupport::ScriptedPrompts prompts;
        core::prepareAccountSetList(store());
        Tlogin3 dialog(store());
        dialog.show();

        // OK checks in order: the code, then the name, then whether the code is already taken. The
        // dialog stays open after each refusal.
        dialog.okButton()->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("请输入帐套代号。   "));
        dialog.codeEdit()->setText(QStringLiteral("ZT01"));
        dialog.okButton()->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("请输入帐套名称。   "));
        dialog.codeEdit()->setText(QStringLiteral("YS888888"));
        dialog.nameEdit()->setText(QStringLiteral("重复"));
        dialog.okButton()->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("帐套代码已经使用。   "));
        QVERIFY(dialog.isVisible());

        dialog.codeEdit()->setText(QStringLiteral("ZT01"));
        testsupport::typeText(dialog.nameEdit(), QStringLiteral("一号"));
        // Enter in the name field accepts, like the OK button.
        QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
        QCOMPARE(prompts.lastText(), QStringLiteral("成功完成！   "));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // After success, the code field is emptied.
        QVERIFY(dialog.codeEdit()->text().isEmpty());
        QVERIFY(store().isListed(QStringLiteral("ZT01")));
        // Creating the set opens no connection in the session.
        QCOMPARE(session().connection(), nullptr);
    }

    void chooserRunsTheLoginAndOpensTheSet()
    {
        testsupport::ScriptedPrompts prompts;
        testsupport::RecordingStatusBar bar;
        core::prepareAccountSetList(store());
        setAdminPassword(QStringLiteral("YS888888"), QStringLiteral("pw"));
        // The shared date differs from today, so the login box's default shown below is today and
        // not the shared value.
        core::shared().BusinessDate = QDate(2000, 1, 1);

        Tlogin1 chooser(session());
        chooser.show();

        // A cancelled login keeps the chooser open, on the chosen set.
        whenModal<Tlogin2>([](Tlogin2 *login) {
            QCOMPARE(login->windowTitle(), QStringLiteral("登陆"));
            QCOMPARE(login->operatorList()->count(), 1);
            QCOMPARE(login->operatorList()->currentItem()->text(), QStringLiteral("管理员"));
            // The date box starts on today and shows it as yyyy年MM月dd日.
            QCOMPARE(login->dateEdit()->value(), QDate::currentDate());
            QCOMPARE(login->dateEdit()->text(),
                     QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日")));
            QCOMPARE(login->passwordEdit()->echoMode(), QLineEdit::Password);
            login->cancelButton()->click();
        });
        // A double click on the row chooses it.
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        const QRect cell = chooser.list()->visualItemRect(chooser.list()->item(0, 1));
        QTest::mouseClick(chooser.list()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(chooser.list()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(chooser.isVisible());
        // The cancelled login leaves the session connected to the chosen set, but the shared state
        // names no set and LoginResult stays "0".
        QCOMPARE(core::shared().LoginResult, QStringLiteral("0"));
        QCOMPARE(session().connectionCode(), QStringLiteral("YS888888"));
        QVERIFY(core::shared().AccountSetCode.isEmpty());

        // Wrong, then right password.
        whenModal<Tlogin2>([](Tlogin2 *login) {
            login->passwordEdit()->setText(QStringLiteral("x"));
            login->okButton()->click();
            QVERIFY(login->isVisible());
            // Emptied, the box stays empty while the date is typed; the typed one is taken.
            login->dateEdit()->setFocus();
            login->dateEdit()->selectAll();
            QTest::keyClick(login->dateEdit(), Qt::Key_Delete);
            QVERIFY(login->dateEdit()->text().isEmpty());
            // Digits typed without separators read as 2008-01-31.
            QTest::keyClicks(login->dateEdit(), QStringLiteral("20080131"));
            QCOMPARE(login->dateEdit()->value(), QDate(2008, 1, 31));
            login->passwordEdit()->setText(QStringLiteral("pw"));
            login->okButton()->click();
        });
        // OK opens the login queued above for the current row.
        chooser.okButton()->click();
        // The only prompt is the wrong password. The success shows none.
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("密码错误！        ")});
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        core::SharedState &s = core::shared();
        QCOMPARE(s.LoginResult, QStringLiteral("1"));
        QCOMPARE(s.AccountSetCode, QStringLiteral("YS888888"));
        QCOMPARE(s.AccountSetName, QStringLiteral("演示数据库"));
        QCOMPARE(s.OperatorName, QStringLiteral("管理员"));
        QCOMPARE(s.OperatorId, 1);
        QCOMPARE(s.BusinessDate, QDate(2008, 1, 31));
        QCOMPARE(s.PriceFormat, QStringLiteral("0.##")); // the configuration is loaded
        QCOMPARE(bar.last.date, QStringLiteral("日期：2008-01-31"));
        QCOMPARE(bar.last.accountSet, QStringLiteral("帐套（数据库）：演示数据库"));
        QCOMPARE(bar.last.operatorName, QStringLiteral("操作员：管理员"));
        // The administrator's rights are loaded into the data module.
        QVERIFY(core::dm1().CheckRight(QStringLiteral("销售单")));
    }

    void chooserDeleteAsksTheAdministratorOfThatSet()
    {
        testsupport::ScriptedPrompts prompts;
        core::prepareAccountSetList(store());
        core::createAccountSet(store(), QStringLiteral("ZT01"), QStringLiteral("一号"));
        setAdminPassword(QStringLiteral("ZT01"), QStringLiteral("adm"));
        // Marks YS888888 as the set in use here, so deleting it is refused.
        core::shared().AccountSetCode = QStringLiteral("YS888888");
        Tlogin1 chooser(session());
        chooser.show();

        // The set in use here cannot go.
        prompts.clear();
        chooser.list()->setCurrentCell(rowOf(chooser, QStringLiteral("YS888888")), 1);
        chooser.deleteButton()->click();
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral("正在打开的帐套不能在这里删除！    ")});

        // A wrong password and "取消" keep the set.
        prompts.clear();
        // Answers yes to the delete question; a login for the set's own administrator then asks
        // for his password.
        prompts.answer(true);
        chooser.list()->setCurrentCell(rowOf(chooser, QStringLiteral("ZT01")), 1);
        whenModal<Tlogin2>([](Tlogin2 *login) {
            QCOMPARE(login->operatorList()->count(), 1);
            login->passwordEdit()->setText(QStringLiteral("bad"));
            login->okButton()->click();
            // The wrong password keeps the login open, and cancel then ends the check without
            // deleting.
            login->cancelButton()->click();
        });
        chooser.deleteButton()->click();
        QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("确实要删除吗?    "),
                                               QStringLiteral("密码错误！        ")}));
        QCOMPARE(prompts.entries().first().caption, QStringLiteral("操作确认"));
        QCOMPARE(listedCodes(chooser),
                 (QStringList{QStringLiteral("YS888888"), QStringLiteral("ZT01")}));

        // Used by another connection: refused.
        {
            // This open connection keeps ZT01 in use until the block ends, so the delete fails
            // even with the right password, and the set stays listed.
            auto other = store().openSet(QStringLiteral("ZT01"));
            prompts.clear();
            prompts.answer(true);
            loginWhenAsked(QStringLiteral("adm"));
            chooser.deleteButton()->click();
            QCOMPARE(prompts.lastText(), QStringLiteral("删除出错！    "));
            QVERIFY(store().isListed(QStringLiteral("ZT01")));
        }

        // With the administrator's password it goes.
        prompts.clear();
        prompts.answer(true);
        loginWhenAsked(QStringLiteral("adm"));
        chooser.deleteButton()->click();
        QCOMPARE(listedCodes(chooser), QStringList{QStringLiteral("YS888888")});
        QVERIFY(!store().isListed(QStringLiteral("ZT01")));
        // Checking the password logs nobody in.
        QCOMPARE(core::shared().OperatorName, QString());
    }

    void backupAndRestoreCommands()
    {
        testsupport::ScriptedPrompts prompts;
        core::prepareAccountSetList(store());
        core::createAccountSet(store(), QStringLiteral("ZT01"), QStringLiteral("一号"));
        session().openSet(QStringLiteral("YS888888"));
        // Logs the administrator in on the open connection and fills the shared state the commands
        // read.
        testsupport::logInAdministrator(*session().connection());
        core::shared().AccountSetCode = QStringLiteral("YS888888");
        core::shared().OperatorName = QStringLiteral("管理员");
        db::Connection *conn = session().connection();

        QString proposed;
        QString answer;
        // Records the proposed path and returns whatever answer holds at the moment of the call.
        core::forms::setBackupFileChooser([&](QWidget *, bool, const QString &p) {
            proposed = p;
            return answer;
        });

        // No stops before anything happens.
        prompts.clear();
        core::forms::backupOpenAccountSet();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("确认进行帐套备份吗？  ")});
        // A declined question leaves no entry in sjlog.
        QCOMPARE(conn->scalar(QStringLiteral("SELECT count(*) FROM sjlog")).toInt(), 0);

        prompts.clear();
        prompts.answer(true);
        const QDate today = QDate::currentDate();
        answer = QDir(m_dir->path()).filePath(QStringLiteral("bak/ys.bak"));
        core::forms::backupOpenAccountSet();
        // The proposed name is the set code and today's year, month and day, with no leading
        // zeros, in the bak folder under the program folder.
        QCOMPARE(proposed, QDir(m_dir->path())
                               .filePath(QStringLiteral("bak/YS888888-%1-%2-%3.bak")
                                             .arg(today.year())
                                             .arg(today.month())
                                             .arg(today.day())));
        QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("确认进行帐套备份吗？  "),
                                               QStringLiteral("备份完成！   ")}));
        // The backup is logged in sjlog with the title 进行备份.
        QCOMPARE(conn->scalar(QStringLiteral("SELECT title FROM sjlog")).toString(),
                 QStringLiteral("进行备份"));
        QVERIFY(QFile::exists(answer));
        // The folder of backups is the program's account's alone, as the backups in it.
        QCOMPARE(QFile::permissions(QDir(m_dir->path()).filePath(QStringLiteral("bak")))
                     & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());

        // The set's own file is no place for a backup: refused in words, the set as it was.
        answer = QDir(m_dir->path()).filePath(QStringLiteral("data/YS888888.db"));
        prompts.clear();
        prompts.answer(true);
        core::forms::backupOpenAccountSet();
        QCOMPARE(prompts.texts(),
                 (QStringList{QStringLiteral("确认进行帐套备份吗？  "),
                              QStringLiteral("备份出错！   \n所选文件是帐套的数据文件，"
                                             "不能用作备份文件。")}));
        // Back to the good backup for the restore below.
        answer = QDir(m_dir->path()).filePath(QStringLiteral("bak/ys.bak"));

        // Change, restore: the data of the backup is back.
        conn->execute(QStringLiteral("UPDATE xtpz SET DWQC = 'changed'"));
        // DWQC was changed after the backup, so the empty DWQC read below shows that the backup's
        // data came back.
        prompts.clear();
        prompts.answer(true);
        core::forms::restoreOpenAccountSet();
        QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("确认进行帐套恢复吗？  "),
                                               QStringLiteral("恢复完成！   ")}));
        // The session has a connection again after the restore, and the data module uses the same
        // database.
        QVERIFY(session().connection());
        QCOMPARE(session().connection()->scalar(QStringLiteral("SELECT DWQC FROM xtpz")).toString(),
                 QString());
        QCOMPARE(core::dm1().connection().databaseName(), session().connection()->databaseName());

        // Another set's backup is refused and the open set keeps working.
        {
            // A backup of ZT01 made through its own connection, which closes when the block ends.
            auto zt = store().openSet(QStringLiteral("ZT01"));
            store().backup(*zt, QStringLiteral("ZT01"),
                           QDir(m_dir->path()).filePath(QStringLiteral("zt.bak")));
        }
        session().connection()->execute(QStringLiteral("UPDATE xtpz SET DWQC = 'kept'"));
        answer = QDir(m_dir->path()).filePath(QStringLiteral("zt.bak"));
        prompts.clear();
        prompts.answer(true);
        core::forms::restoreOpenAccountSet();
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("恢复出错！   \n所选备份不是当前帐套的备份。"));
        QCOMPARE(session().connection()->scalar(QStringLiteral("SELECT DWQC FROM xtpz")).toString(),
                 QStringLiteral("kept"));

        // A file that is no backup at all says so below the same first line.
        answer = QDir(m_dir->path()).filePath(QStringLiteral("notes.bak"));
        {
            // A file with text in it that is not a backup.
            QFile notes(answer);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("备忘");
        }
        prompts.clear();
        prompts.answer(true);
        core::forms::restoreOpenAccountSet();
        QCOMPARE(prompts.lastText().split(QLatin1Char('\n')),
                 (QStringList{QStringLiteral("恢复出错！   "),
                              QStringLiteral("所选文件不是本程序的帐套备份文件。")}));
        QCOMPARE(session().connection()->scalar(QStringLiteral("SELECT DWQC FROM xtpz")).toString(),
                 QStringLiteral("kept"));
        // The entry of the first restore went with the data it replaced; the refused ones
        // stay.
        QCOMPARE(session()
                     .connection()
                     ->scalar(QStringLiteral("SELECT count(*) FROM sjlog WHERE title = '进行恢复'"))
                     .toInt(),
                 2);
    }

    // After a restore the header and the status bar name the company of the restored
    // data at once, not what was shown before (or nothing) until the next login.
    void restoreShowsTheRestoredCompany()
    {
        testsupport::ScriptedPrompts prompts;
        testsupport::RecordingStatusBar bar;
        core::prepareAccountSetList(store());
        session().openSet(QStringLiteral("YS888888"));
        core::shared().AccountSetCode = QStringLiteral("YS888888");
        testsupport::logInAdministrator(*session().connection());
        db::Connection *conn = session().connection();
        // The backup below is made with this company name.
        conn->execute(QStringLiteral("UPDATE xtpz SET DWQC = ?"), {QStringLiteral("备份时的公司")});
        const QString bak = QDir(m_dir->path()).filePath(QStringLiteral("bak/company.bak"));
        // Every file question gets the same backup path.
        core::forms::setBackupFileChooser([&](QWidget *, bool, const QString &) { return bak; });
        prompts.answer(true);
        core::forms::backupOpenAccountSet();
        QCOMPARE(prompts.lastText(), QStringLiteral("备份完成！   "));

        // The name is changed and reloaded after the backup, so before the restore the status bar
        // shows the later name.
        conn->execute(QStringLiteral("UPDATE xtpz SET DWQC = ?"), {QStringLiteral("后来的名称")});
        core::LoadSystemConfig(*conn);
        core::RefreshStatusBar();
        QCOMPARE(bar.last.company, QStringLiteral("后来的名称"));
        // The restore must refresh the bar at least once after this count.
        const int before = bar.calls;
        prompts.answer(true);
        core::forms::restoreOpenAccountSet();
        QCOMPARE(prompts.lastText(), QStringLiteral("恢复完成！   "));
        QVERIFY(bar.calls > before);
        QCOMPARE(bar.last.company, QStringLiteral("备份时的公司"));
        QCOMPARE(core::shared().CompanyName, QStringLiteral("备份时的公司"));
    }

    // Backup and restore test the logged-in operator's right themselves, however they are
    // reached: without it the refusal is all that happens (no question, no file, no log).
    void backupAndRestoreNeedTheirRights()
    {
        core::prepareAccountSetList(store());
        session().openSet(QStringLiteral("YS888888"));
        db::Connection &conn = *session().connection();
        // Operator 2 with an empty password; his grants are written in each round below.
        conn.execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (2, ?, '')"),
                     {QStringLiteral("营业员")});
        core::shared().AccountSetCode = QStringLiteral("YS888888");
        int filesAsked = 0;
        // Counts the file questions and returns an empty path.
        core::forms::setBackupFileChooser([&](QWidget *, bool, const QString &) {
            ++filesAsked;
            return QString();
        });
        struct Case
        {
            const char *name;
            QString right;
            std::function<void()> run;
        };
        const Case cases[] = {
            {"backup", QStringLiteral("数据备份"), [] { core::forms::backupOpenAccountSet(); }},
            {"restore", QStringLiteral("数据恢复"), [] { core::forms::restoreOpenAccountSet(); }},
        };
        for (const Case &c : cases) {
            testsupport::ScriptedPrompts prompts;
            prompts.answer(true);
            // The operator holds the other command's right only.
            const QString other = c.right == QStringLiteral("数据备份")
                                      ? QStringLiteral("数据恢复")
                                      : QStringLiteral("数据备份");
            // Each round rebuilds operator 2's grants, so he holds only the other command's right,
            // enabled as -1.
            conn.execute(QStringLiteral("DELETE FROM UserPromis WHERE UserID = 2"));
            conn.execute(QStringLiteral("INSERT INTO UserPromis (UserID, PromiseID, Enabled) "
                                        "SELECT 2, ID, -1 FROM zltPromises WHERE PromiseName = ?"),
                         {other});
            // The commands check the data module's rights, so those are reloaded for operator 2.
            core::dm1().LoadUserRights(2);
            filesAsked = 0;
            const QVariant logged = conn.scalar(QStringLiteral("SELECT count(*) FROM sjlog"));
            c.run();
            // The refusal is the only prompt, under the caption 权限检查; no file is asked for and
            // nothing is logged.
            QCOMPARE(prompts.texts(), QStringList{core::rightRefusalText(c.right)});
            QCOMPARE(prompts.entries().first().caption, QStringLiteral("权限检查"));
            QCOMPARE(filesAsked, 0);
            QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM sjlog")), logged);

            // With its right it goes on to its question and the file.
            conn.execute(QStringLiteral("INSERT INTO UserPromis (UserID, PromiseID, Enabled) "
                                        "SELECT 2, ID, -1 FROM zltPromises WHERE PromiseName = ?"),
                         {c.right});
            core::dm1().LoadUserRights(2);
            prompts.clear();
            prompts.answer(true);
            c.run();
            QVERIFY2(!prompts.texts().isEmpty(), c.name);
            // The first prompt is now the command's own question rather than the refusal.
            QVERIFY2(prompts.texts().first() != core::rightRefusalText(c.right), c.name);
            QCOMPARE(filesAsked, 1);
        }
        // Gives the data module the administrator's rights again.
        core::dm1().LoadUserRights(core::RightsCache::AdministratorId);
    }

    // The wait window tells the step at work and fills its bar while a backup or a restore
    // runs; what it shows is read from the screen as the work goes.
    void backupAndRestoreShowTheirProgress()
    {
        testsupport::ScriptedPrompts prompts;
        core::prepareAccountSetList(store());
        session().openSet(QStringLiteral("YS888888"));
        testsupport::logInAdministrator(*session().connection());
        core::shared().AccountSetCode = QStringLiteral("YS888888");
        core::shared().OperatorName = QStringLiteral("管理员");
        const QString bak = QDir(m_dir->path()).filePath(QStringLiteral("bak/shown.bak"));
        core::forms::setBackupFileChooser([&](QWidget *, bool, const QString &) { return bak; });

        // Whatever the wait window shows whenever the work lets the screen paint.
        QStringList shown;
        int fullBars = 0;
        QTimer watch;
        // A zero interval runs the slot at every pass of the event loop that the work allows.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *wait = qobject_cast<core::forms::Tjdt *>(w);
                // Only visible wait windows whose step line is shown are read.
                if (!wait || !wait->isVisible() || wait->stepLabel()->isHidden())
                    continue;
                // A text is added only when it differs from the last one, so each step appears
                // once per change.
                if (shown.isEmpty() || shown.last() != wait->stepLabel()->text())
                    shown << wait->stepLabel()->text();
                if (wait->progressBar()->value() == wait->progressBar()->maximum())
                    ++fullBars;
            }
        });
        watch.start();

        prompts.answer(true);
        core::forms::backupOpenAccountSet();
        QCOMPARE(prompts.lastText(), QStringLiteral("备份完成！   "));
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.last().startsWith(QStringLiteral("正在备份：")), qPrintable(shown.last()));
        QVERIFY(fullBars > 0);

        shown.clear();
        fullBars = 0;
        prompts.answer(true);
        core::forms::restoreOpenAccountSet();
        QCOMPARE(prompts.lastText(), QStringLiteral("恢复完成！   "));
        QVERIFY(!shown.isEmpty());
        // The check of the file first, then the rows of each table, then the indexes after
        // them, and at most the word that the set is restored and being opened again.
        QCOMPARE(shown.first(), QStringLiteral("正在检查备份文件"));
        QVERIFY2(shown.value(1).startsWith(QStringLiteral("正在恢复 ")), qPrintable(shown.value(1)));
        // The reopening line may or may not be caught. Dropping it lets the check below look at
        // the index step either way.
        if (shown.last() == QStringLiteral("帐套已恢复，正在重新打开"))
            shown.removeLast();
        QVERIFY2(shown.last().startsWith(QStringLiteral("正在建立索引 ")), qPrintable(shown.last()));
        QVERIFY(fullBars > 0);
    }

    // The line for each step and the bar for the whole, as the wait window shows them.
    void waitWindowProgressTexts()
    {
        using Step = db::CopyProgress::Step;
        using Work = core::forms::Tjdt::Work;
        // The last two progress numbers are the done and total of the whole job. The bar follows
        // them when that total is not zero, as 20000 of 80000 gives 250. Otherwise it follows the
        // step's own counts, as 3 of 4 pages gives 750 and 30 of 120 gives 250. With nothing to
        // count, 0 of 0, it is full at 1000.
        const struct
        {
            Work work;
            db::CopyProgress progress;
            QString text;
            int bar;  // thousandths
        } cases[] = {
            {Work::Restore, {Step::Rows, QStringLiteral("xsd"), 16384, 360379, 20000, 80000},
             QStringLiteral("正在恢复 xsd：16384 / 360379 行"), 250},
            {Work::Backup, {Step::Rows, QStringLiteral("spbm"), 0, 0, 0, 0},
             QStringLiteral("正在备份 spbm：0 / 0 行"), 1000},
            {Work::Restore, {Step::Pages, QString(), 3, 4, 0, 0},
             QStringLiteral("正在恢复：3 / 4 页"), 750},
            {Work::Backup, {Step::Pages, QString(), 4096, 4096, 0, 0},
             QStringLiteral("正在备份：4096 / 4096 页"), 1000},
            {Work::Restore, {Step::Indexes, QStringLiteral("prindx"), 0, 0, 80000, 80000},
             QStringLiteral("正在建立索引 prindx"), 1000},
            {Work::Restore, {Step::Statistics, QString(), 0, 0, 80000, 80000},
             QStringLiteral("正在更新统计信息"), 1000},
            {Work::Restore, {Step::Check, QString(), 30, 120, 0, 0},
             QStringLiteral("正在检查备份文件"), 250},
            // A restore in place says so, whatever comes after it.
            {Work::Restore, {Step::Committed, QString(), 0, 0, 80000, 80000},
             QStringLiteral("帐套已恢复，正在重新打开"), 1000},
        };
        core::forms::Tjdt wait;
        // The step line stays hidden until the first progress arrives.
        QVERIFY(wait.stepLabel()->isHidden());
        for (const auto &c : cases) {
            wait.showProgress(c.work, c.progress);
            QCOMPARE(wait.stepLabel()->text(), c.text);
            QVERIFY(!wait.stepLabel()->isHidden());
            // Integer arithmetic, value*1000/maximum, so the bar's maximum need not be 1000.
            QCOMPARE(wait.progressBar()->value() * 1000 / wait.progressBar()->maximum(), c.bar);
        }
        // Progress changes only the step line; the general text stays.
        QCOMPARE(wait.textLabel()->text(), QStringLiteral("正在处理，请稍候 ……"));
    }

    void waitWindowText()
    {
        core::forms::Tjdt wait;
        QCOMPARE(wait.textLabel()->text(), QStringLiteral("正在处理，请稍候 ……"));
        QVERIFY(wait.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(wait.size(), QSize(421, 65));
    }

    void startupWithoutIniUsesTheLocalSetsAndLogsIn()
    {
        testsupport::ScriptedPrompts prompts;
        // With no store set, runStartupStep has to choose and make one itself; here there is no
        // ini, so it uses the embedded sets.
        session().setStore(nullptr);
        // What a backup and a restore killed on their way left: gone after the start.
        const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
        // The leftover files carry a .<32 hex digits>.tmp suffix after the name of the file they
        // belonged to, plus the journal of one of them.
        const QStringList left{
            QStringLiteral("bak/YS888888-2024-3-5.bak.%1.tmp").arg(hex),
            QStringLiteral("data/YS888888.db.%1.tmp").arg(hex),
            QStringLiteral("data/YS888888.db.%1.tmp-journal").arg(hex),
        };
        for (const QString &name : left) {
            const QString path = QDir(m_dir->path()).filePath(name);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("partial");
        }
        // The administrator of the demo set is given a password as soon as it exists.
        whenModal<Tlogin1>([this](Tlogin1 *chooser) {
            // Runs once the chooser is modal, by which time the demo set exists.
            setAdminPassword(QStringLiteral("YS888888"), QStringLiteral("pw"));
            // Queued inside, so the login opened by the chooser's OK is answered.
            loginWhenAsked(QStringLiteral("pw"));
            chooser->okButton()->click();
        });
        QVERIFY(core::forms::runStartupStep());
        QCOMPARE(core::shared().AccountSetCode, QStringLiteral("YS888888"));
        // Without an ini, ConnectBase still gets this default text.
        QCOMPARE(core::shared().ConnectBase,
                 QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Data "
                                "Source=(LOCAL);Initial Catalog="));
        QVERIFY(QFile::exists(QDir(m_dir->path()).filePath(QStringLiteral("data/master.db"))));
        // Nothing asked the main window to close.
        QCOMPARE(m_mainWindowCloses, 0);
        for (const QString &name : left)
            QVERIFY2(!QFile::exists(QDir(m_dir->path()).filePath(name)), qPrintable(name));
    }

    void startupGivesUpWhenTheChooserIsLeft()
    {
        session().setStore(nullptr);
        // Rejecting the chooser asks for the main window to close.
        whenModal<Tlogin1>([](Tlogin1 *chooser) { chooser->reject(); });
        QVERIFY(!core::forms::runStartupStep());
        QCOMPARE(m_mainWindowCloses, 1);

        // "取消" ends the program without the main window's question.
        whenModal<Tlogin1>([](Tlogin1 *chooser) { chooser->cancelButton()->click(); });
        // Cancel goes through the termination handler, and the close count stays at 1.
        QVERIFY(!core::forms::runStartupStep());
        QCOMPARE(m_terminations, 1);
        QCOMPARE(m_mainWindowCloses, 1);
    }

    void startupShowsTheConnectionDialogWhenTheServerFails()
    {
        testsupport::ScriptedPrompts prompts;
        session().setStore(nullptr);
        core::IniSettings ini;
        // An ini naming a server that cannot be reached, so the start-up connection fails.
        ini.write(QStringLiteral("no-such-server"), QStringLiteral("erp"),
                  QStringLiteral("secret"));

        // Cancelled: the main window is asked to close. The dialog says why the start-up
        // could not connect.
        whenModal<core::forms::Tlogin>([](core::forms::Tlogin *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("设置数据库链接"));
            QVERIFY(dialog->failureLabel()->isVisible());
            const QStringList why = dialog->failureLabel()->text().split(QLatin1Char('\n'));
            QCOMPARE(why.value(0), QStringLiteral("数据库连接失败！    "));
            QCOMPARE(why.value(1),
                     db::failureSentence(db::FailureKind::ServerGone, db::Backend::Postgres));
            // The library's own words are on the label's tip, not in its text.
            QCOMPARE(why.size(), 2);
            QVERIFY(dialog->failureLabel()->toolTip().contains(QStringLiteral("no-such-server")));
            QCOMPARE(dialog->serverEdit()->text(), QStringLiteral("no-such-server"));
            QCOMPARE(dialog->userEdit()->text(), QStringLiteral("erp"));
            QCOMPARE(dialog->passwordEdit()->echoMode(), QLineEdit::Password);
            dialog->cancelButton()->click();
        });
        QVERIFY(!core::forms::runStartupStep());
        QCOMPARE(m_mainWindowCloses, 1);

        // A server that fails again keeps the dialog open; "(LOCAL)" connects and is kept.
        whenModal<core::forms::Tlogin>([](core::forms::Tlogin *dialog) {
            // Accepting with the same settings fails again and keeps the dialog open.
            dialog->acceptButton()->click();
            QVERIFY(dialog->isVisible());
            dialog->serverEdit()->setText(QStringLiteral("(LOCAL)"));
            dialog->passwordEdit()->clear();
            // Queued inside the dialog's callback, so the chooser that follows the successful
            // connection gets rejected.
            whenModal<Tlogin1>([](Tlogin1 *chooser) { chooser->reject(); });
            dialog->acceptButton()->click();
        });
        QVERIFY(!core::forms::runStartupStep());
        // Said in the house's words, with the library's own apart, as the box's details.
        QCOMPARE(prompts.texts().size(), 1);
        const QStringList said = prompts.texts().first().split(QLatin1Char('\n'));
        QCOMPARE(said.size(), 2);
        QCOMPARE(said.at(0), QStringLiteral("数据库连接失败！    "));
        QCOMPARE(said.at(1),
                 db::failureSentence(db::FailureKind::ServerGone, db::Backend::Postgres));
        QVERIFY(prompts.entries().first().details.contains(QStringLiteral("no-such-server")));
        // (LOCAL) was written to the ini once it connected.
        QCOMPARE(core::IniSettings().readForStartup().name, QStringLiteral("(LOCAL)"));
        QVERIFY(session().store());
    }

    // The dialog connects as the start-up would, with the ini's TLS mode: a server that
    // cannot give TLS is refused under "require", and said to be, never reached without it.
    void connectionDialogKeepsTheTlsModeOfTheIni()
    {
        const db::ServerParams server = testsupport::testServer();
        // Needs a configured test server; without one the test is skipped.
        if (server.port <= 0)
            QSKIP("no PostgreSQL test server configured");
        testsupport::ScriptedPrompts prompts;
        session().setStore(nullptr);
        const QString name = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
        core::IniSettings ini;
        QVERIFY(ini.write(name, server.user, server.password));
        {
            QSettings settings(ini.iniPath(), QSettings::IniFormat);
            // Adds sslmode=require to the servers group beside what write stored. The settings
            // object writes the file when it goes out of scope at the end of the block, before the
            // dialog reads it.
            settings.setValue(QStringLiteral("servers/sslmode"), QStringLiteral("require"));
        }
        core::forms::Tlogin dialog;
        dialog.show();
        QCOMPARE(dialog.serverEdit()->text(), name);
        dialog.acceptButton()->click();
        QVERIFY(dialog.isVisible());
        // The refused connection leaves the session without a store.
        QVERIFY(!session().store());
        QCOMPARE(prompts.texts().size(), 1);
        const QStringList said = prompts.texts().first().split(QLatin1Char('\n'));
        QCOMPARE(said.value(0), QStringLiteral("数据库连接失败！    "));
        QCOMPARE(said.value(1),
                 db::failureSentence(db::FailureKind::TlsRefused, db::Backend::Postgres));
    }

    void connectionSettingsWindowWritesTheIniOnly()
    {
        testsupport::ScriptedPrompts prompts;
        core::forms::Tloginpz window;
        QCOMPARE(window.windowTitle(), QStringLiteral("数据库链接设置"));
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        window.show();
        // Without a saved server, the window proposes the local computer name and the user "sa".
        QCOMPARE(window.serverEdit()->text(), core::IniSettings::localComputerName());
        QCOMPARE(window.userEdit()->text(), QStringLiteral("sa"));
        QCOMPARE(window.acceptButton()->text(), QStringLiteral("保存"));
        window.serverEdit()->setText(QStringLiteral("db1"));
        window.passwordEdit()->setText(QStringLiteral("geheim"));
        window.acceptButton()->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        // Saved with a word on when it takes effect.
        QCOMPARE(prompts.texts(), QStringList{core::forms::SavedForNextStartMessage});
        const core::IniSettings ini;
        QCOMPARE(ini.readForStartup().name, QStringLiteral("db1"));
        QCOMPARE(ini.readForStartup().password, QStringLiteral("geheim"));
        QFile f(ini.iniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The ini gives the password back, but the file does not hold it as clear text.
        QVERIFY(!f.readAll().contains("geheim"));
    }

    void settingsSavedAsShownKeepTheLocalSets()
    {
        testsupport::ScriptedPrompts prompts;
        {
            core::forms::Tloginpz window;
            window.show();
            // Saved with the values the window proposes.
            window.acceptButton()->click();
        }
        QCOMPARE(core::IniSettings().readForStartup().name,
                 core::IniSettings::localComputerName());
        prompts.clear();

        // The next start reaches the same sets without asking for a connection.
        session().setStore(nullptr);
        // Each flag is held by a shared pointer that its callback copies, so the test can read it
        // after the callback has run.
        auto connectionAsked = std::make_shared<bool>(false);
        whenModal<core::forms::Tlogin>([connectionAsked](core::forms::Tlogin *dialog) {
            *connectionAsked = true;
            dialog->cancelButton()->click();
        });
        auto chooserShown = std::make_shared<bool>(false);
        whenModal<Tlogin1>([chooserShown](Tlogin1 *chooser) {
            *chooserShown = true;
            chooser->reject();
        });
        QVERIFY(!core::forms::runStartupStep());
        // With the local computer name in the ini, the start-up goes to the embedded sets without
        // asking for a connection.
        QVERIFY(!*connectionAsked);
        QVERIFY(*chooserShown);
        QVERIFY(dynamic_cast<db::EmbeddedStore *>(session().store()));
        QVERIFY(QFile::exists(QDir(m_dir->path()).filePath(QStringLiteral("data/master.db"))));
        QVERIFY(prompts.texts().isEmpty());
    }
};

JXC_QTEST(AccountSetWindowsTest)

#include "account_set_windows_test.moc"
