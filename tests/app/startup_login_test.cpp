#include "../system_forms/login_window_support.h"
#include "shell_fixture.h"

#include "app/command_set.h"
#include "app/command_table.h"
#include "app/main_window.h"
#include "app/navigation_panel.h"
#include "app/navigation_table.h"
#include "app/shell_services.h"
#include "core/account_session.h"
#include "core/ini_settings.h"
#include "core/program_folder.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/embedded_store.h"
#include "system/forms/account_set_chooser.h"
#include "system/forms/account_set_commands.h"
#include "system/forms/connection_dialog.h"
#include "system/forms/operator_login_window.h"
#include "system/forms/startup_step.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using core::AccountSession;
using core::forms::Tlogin1;
using core::forms::Tlogin2;
using testsupport::whenModal;

namespace {

const QString ExitQuestion = QStringLiteral("   确认要退出吗?    ");
const QString ChangeOfSet = QStringLiteral("系统管理/更换帐套");

// A key as the operator presses it: to the focused widget of the window on top. (The
// offscreen platform leaves the main window active when a dialog opens over it, so the
// application's focus widget is not the one the operator sees.)
void press(Qt::Key key)
{
    QWidget *modal = QApplication::activeModalWidget();
    QVERIFY(modal);
    QWidget *focus = modal->focusWidget() ? modal->focusWidget() : modal;
    QTest::keyClick(focus, key);
}

// The commands enabled or allowed by the rights of a login (whether a command's window is
// registered depends on the tests run before).
int enabledCommands(const app::MainWindow &w)
{
    int n = 0;
    for (const QAction *a : w.commands().actions())
        n += a->isEnabled() || w.commands().rightAllows(a->objectName()) ? 1 : 0;
    return n;
}

} // namespace

// The start-up of the real main window over embedded sets: whichever way the operator
// leaves the chooser, the login or the connection dialog, the program either ends or goes
// back to the login; it never shows the main window with a set open or a command enabled
// without an operator logged in.
class StartupLoginTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_terminations = 0;

    AccountSession &session() { return AccountSession::instance(); }

    // Shows the main window, whose timer runs the start-up; returns once it has ended.
    bool runStartup(app::MainWindow &w)
    {
        auto result = std::make_shared<std::optional<bool>>();
        app::services().startupStep = [&w, result] {
            *result = core::forms::runStartupStep(&w);
            return **result;
        };
        w.show();
        if (!QTest::qWaitFor([result] { return result->has_value(); }, 20000))
            return false;
        return **result;
    }

    // Logs the administrator in to the first set, then runs 更换帐套 and leaves its chooser
    // with Esc after the set in use went bad: the set cannot be opened again, none is open.
    void loseTheSetByAChangeOfSet(app::MainWindow &w)
    {
        whenModal<Tlogin1>([](Tlogin1 *) {
            whenModal<Tlogin2>([](Tlogin2 *login) {
                login->operatorList()->setCurrentRow(0);
                login->passwordEdit()->setFocus();
                press(Qt::Key_Return);
            });
            press(Qt::Key_Return);
        });
        QVERIFY(runStartup(w));
        QVERIFY(w.commands().rightAllows(ChangeOfSet));
        QVERIFY(w.commands().rightAllows(QStringLiteral("系统管理/数据备份")));
        QVERIFY(w.statusPanel(2)->text().size() > QStringLiteral("操作员：").size());

        const QString code = core::shared().AccountSetCode;
        const auto *store = dynamic_cast<const db::EmbeddedStore *>(session().store());
        QVERIFY(store);
        const QString path = store->setPath(code);
        whenModal<Tlogin1>([&](Tlogin1 *) {
            // The set chosen before is gone bad while the chooser is open.
            QFile::remove(path + QStringLiteral("-wal"));
            QFile::remove(path + QStringLiteral("-shm"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(8192, 'x'));
            f.close();
            press(Qt::Key_Escape);
        });
        // What the command runs (its window may be unregistered by the tests run before).
        QVERIFY(!core::forms::changeAccountSet(&w));
        QVERIFY(!session().connection());
    }

private Q_SLOTS:
    void init()
    {
        if (testsupport::testBackend() != db::Backend::Sqlite)
            QSKIP("the start-up is tried on the embedded sets");
        m_dir = std::make_unique<QTemporaryDir>();
        core::setProgramFolder(m_dir->path());
        session().setStore(std::make_unique<db::EmbeddedStore>(core::embeddedDataFolder()));
        shelltest::resetShell();
        m_terminations = 0;
        Tlogin1::setTerminationHandler([this] { ++m_terminations; });
    }

    void cleanup()
    {
        Tlogin1::setTerminationHandler(nullptr);
        session().setStore(nullptr);
        app::resetServices();
        core::shared() = core::SharedState();
        core::setProgramFolder(QString());
        m_dir.reset();
    }

    // 确定, Esc in 登陆, Esc in 选择帐套 and 否 to the exit question: the set chosen is
    // closed again and the chooser comes back; its 取消 then ends the program.
    void leavingTheLoginAndTheChooserGoesBackToTheLogin()
    {
        testsupport::ScriptedPrompts prompts;
        prompts.answer(false);
        app::MainWindow w;
        bool openAfterLogin = false;
        bool openInSecondChooser = true;
        int enabledInSecondChooser = -1;
        whenModal<Tlogin1>([&](Tlogin1 *chooser) {
            whenModal<Tlogin2>([](Tlogin2 *) { press(Qt::Key_Escape); });
            press(Qt::Key_Return);
            openAfterLogin = session().connection() != nullptr;
            QVERIFY(chooser->isVisible());
            whenModal<Tlogin1>([&](Tlogin1 *again) {
                openInSecondChooser = session().connection() != nullptr;
                enabledInSecondChooser = enabledCommands(w);
                QTest::keyClick(again->cancelButton(), Qt::Key_Space);
            });
            press(Qt::Key_Escape);
        });
        QVERIFY(!runStartup(w));
        QVERIFY(openAfterLogin);
        QVERIFY(!openInSecondChooser);
        QCOMPARE(enabledInSecondChooser, 0);
        QCOMPARE(prompts.texts(), QStringList{ExitQuestion});
        QCOMPARE(m_terminations, 1);
        QVERIFY(!session().connection());
        QCOMPARE(enabledCommands(w), 0);
    }

    // Each way out of the chooser and the login, as a table: the program ends (取消, or 是 to
    // the exit question) and leaves no set open and no command enabled.
    void everyWayOutEndsWithoutASetOrACommand()
    {
        struct Case
        {
            const char *name;
            bool throughLogin;     // 确定 first, then Esc in 登陆
            bool cancelButton;     // 取消 in the chooser, else Esc and 是
        };
        const Case cases[] = {
            {"Esc in the chooser, yes", false, false},
            {"取消 in the chooser", false, true},
            {"Esc in the login, Esc in the chooser, yes", true, false},
            {"Esc in the login, 取消 in the chooser", true, true},
        };
        for (const Case &c : cases) {
            testsupport::ScriptedPrompts prompts;
            prompts.answer(true);
            m_terminations = 0;
            app::MainWindow w;
            whenModal<Tlogin1>([&](Tlogin1 *chooser) {
                if (c.throughLogin) {
                    whenModal<Tlogin2>([](Tlogin2 *) { press(Qt::Key_Escape); });
                    press(Qt::Key_Return);
                }
                if (c.cancelButton)
                    QTest::keyClick(chooser->cancelButton(), Qt::Key_Space);
                else
                    press(Qt::Key_Escape);
            });
            QVERIFY2(!runStartup(w), c.name);
            QVERIFY2(!session().connection(), c.name);
            QVERIFY2(enabledCommands(w) == 0, c.name);
            if (c.cancelButton) {
                QCOMPARE(m_terminations, 1);
                QVERIFY(prompts.texts().isEmpty());
            } else {
                QCOMPARE(prompts.texts(), QStringList{ExitQuestion});
                QVERIFY2(!w.isVisible(), c.name);
            }
        }
    }

    // Esc in the connection dialog and 否: the dialog comes back; Esc and 是 end the program.
    void leavingTheConnectionDialogEndsOrAsksAgain()
    {
        testsupport::ScriptedPrompts prompts;
        prompts.answer(false);
        prompts.answer(true);
        session().setStore(nullptr);
        core::IniSettings().write(QStringLiteral("no-such-server"), QStringLiteral("erp"),
                                  QStringLiteral("secret"));
        app::MainWindow w;
        int dialogs = 0;
        whenModal<core::forms::Tlogin>([&](core::forms::Tlogin *) {
            ++dialogs;
            whenModal<core::forms::Tlogin>([&](core::forms::Tlogin *) {
                ++dialogs;
                press(Qt::Key_Escape);
            });
            press(Qt::Key_Escape);
        });
        QVERIFY(!runStartup(w));
        QCOMPARE(dialogs, 2);
        QCOMPARE(prompts.texts(), (QStringList{ExitQuestion, ExitQuestion}));
        QVERIFY(!w.isVisible());
        QVERIFY(!session().connection());
        QCOMPARE(enabledCommands(w), 0);
    }

    // 更换帐套 left with Esc goes back to the set in use. When that set can no longer be
    // opened, no set is open: only what needs none stays allowed, the choice of another set
    // among it, and none of the operator's commands of the set before.
    void aChangeOfSetThatCannotGoBackLeavesOnlyTheChoice()
    {
        testsupport::ScriptedPrompts prompts;
        app::MainWindow w;
        loseTheSetByAChangeOfSet(w);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(prompts.texts().size(), 1);  // why the set could not be opened
        QStringList allowed;
        for (const QAction *a : w.commands().actions()) {
            if (w.commands().rightAllows(a->objectName()))
                allowed << a->objectName();
        }
        allowed.sort();
        QCOMPARE(allowed, (QStringList{QStringLiteral("帮助/关于(&A)..."), QStringLiteral("帮助/帮助"),
                                       ChangeOfSet}));
    }

    // After a change of set that could not go back, nothing of the top bar or the navigation
    // panel works on the set that is gone: pressed from the keyboard, their buttons open no
    // window (the report centre neither) and refuse nothing aloud; the choice of another set
    // stays. The status bar and the top bar name no set, no operator and no company.
    void afterAFailedChangeOfSetNoButtonActsOnTheSetGone()
    {
        testsupport::ScriptedPrompts prompts;
        app::MainWindow w;
        loseTheSetByAChangeOfSet(w);
        if (QTest::currentTestFailed())
            return;
        prompts.clear();
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("帐套（数据库）："));
        QCOMPARE(w.statusPanel(2)->text(), QStringLiteral("操作员："));
        QCOMPARE(w.statusPanel(3)->text(), QString());
        app::NavigationPanel *panel = w.navigation();
        QCOMPARE(panel->companyLabel()->text(), QString());

        // A window that comes up is noted and closed, so that the test goes on.
        QStringList opened;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&opened] {
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened << modal->windowTitle();
                modal->reject();
            }
        });
        watch.start();
        QList<QAbstractButton *> buttons;
        for (const app::NavButton &b : app::topBarButtons()) {
            if (b.target.kind != app::NavKind::Quit)
                buttons << panel->topBarButton(b.caption);
        }
        for (int page = 0; page < panel->pageCount(); ++page)
            buttons << panel->pageButtons(page);
        // The choice of another set stays (its routine put back when the tests before took it).
        const QString routine = app::routine::ChangeAccountSet;
        const bool registered = core::windows().isRegistered(routine);
        if (!registered)
            core::windows().add(routine, [] { core::forms::changeAccountSet(); });
        const auto unregister = qScopeGuard([registered, routine] {
            if (!registered)
                core::windows().remove(routine);
        });
        QAbstractButton *change = panel->pageButton(6, QStringLiteral("更换帐套"));
        QVERIFY(change);
        QVERIFY(change->isEnabled());
        QStringList acted;
        for (QAbstractButton *b : std::as_const(buttons)) {
            QVERIFY(b);
            if (b == change)
                continue;
            const int before = opened.size() + prompts.texts().size();
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Space);
            QTest::qWait(20);
            if (opened.size() + prompts.texts().size() != before)
                acted << b->text();
        }
        watch.stop();
        QCOMPARE(acted, QStringList());
        QCOMPARE(opened, QStringList());
        QCOMPARE(prompts.texts(), QStringList());
    }

    // A login enables the commands by the operator's rights: all of them for the
    // administrator, only the unguarded ones for an operator without grants.
    void aLoginEnablesTheCommandsOfItsRights()
    {
        int administrator = 0;
        for (const int operatorId : {1, 2}) {
            testsupport::ScriptedPrompts prompts;
            if (operatorId == 2) {
                auto conn = session().store()->openSet(QStringLiteral("YS888888"));
                conn->execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (2, ?, '')"),
                              {QStringLiteral("营业员")});
            }
            app::MainWindow w;
            whenModal<Tlogin1>([operatorId](Tlogin1 *) {
                whenModal<Tlogin2>([operatorId](Tlogin2 *login) {
                    login->operatorList()->setCurrentRow(operatorId - 1);
                    login->passwordEdit()->setFocus();
                    press(Qt::Key_Return);
                });
                press(Qt::Key_Return);
            });
            QVERIFY(runStartup(w));
            QVERIFY(session().connection());
            QCOMPARE(core::shared().OperatorId, operatorId);
            const int enabled = enabledCommands(w);
            QVERIFY(enabled > 0);
            QCOMPARE(w.commands().rightAllows(QStringLiteral("系统管理/操作员及授权")),
                     operatorId == 1);
            if (operatorId == 1)
                administrator = enabled;
            else
                QVERIFY(enabled < administrator);
            session().closeSet();
        }
    }
};

JXC_QTEST(StartupLoginTest)

#include "startup_login_test.moc"
