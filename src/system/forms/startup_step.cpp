#include "system/forms/startup_step.h"

#include "core/account_session.h"
#include "system/account_sets.h"
#include "system/forms/account_set_chooser.h"
#include "system/forms/connection_dialog.h"
#include "core/ini_settings.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "db/account_set_store.h"
#include "db/db_error.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include <exception>

namespace core::forms {

namespace {

bool closeMainWindow(QWidget *mainWindow)
{
    if (!mainWindow) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow *>(w)) {
                mainWindow = w;
                break;
            }
        }
    }
    return !mainWindow || mainWindow->close();
}

std::function<bool(QWidget *)> &closeHandler()
{
    static std::function<bool(QWidget *)> handler = closeMainWindow;
    return handler;
}

// One pass of the start-up: the store when none is reached yet, then the chooser with its
// login. True when a set is open and an operator logged in on it.
bool startOnce(QWidget *mainWindow, bool *terminated)
{
    SharedState &state = shared();
    AccountSession &session = AccountSession::instance();

    if (!session.store()) {
        const ServerSettings server = IniSettings().readForStartup();
        state.ConnectBase = connectBaseText(IniSettings::DefaultProvider, server);
        try {
            session.setStore(openAccountSetStore(server));
            state.LoginResult = QStringLiteral("1");
        } catch (const db::DbError &) {
            state.LoginResult = QStringLiteral("0");
            Tlogin dialog(mainWindow);
            dialog.exec();
            if (state.LoginResult != QLatin1String("1"))
                return false;
        }
    }
    return runAccountSetChooser(session, mainWindow, terminated);
}

} // namespace

void setStartupCloseHandler(std::function<bool(QWidget *mainWindow)> handler)
{
    closeHandler() = handler ? std::move(handler) : std::function<bool(QWidget *)>(closeMainWindow);
}

bool runStartupStep(QWidget *mainWindow)
{
    // What a backup killed on its way left beside the backups; the store clears its own
    // folder when it opens.
    db::removeLeftWorkingFiles(backupFolder());
    for (;;) {
        bool terminated = false;
        try {
            if (startOnce(mainWindow, &terminated))
                return true;
        } catch (const std::exception &e) {
            prompts().message(programTitle(), QString::fromUtf8(e.what()),
                              PromptPort::Icon::Error);
        }
        // Given up: no set stays open without an operator logged in on it.
        AccountSession::instance().closeSet();
        shared().LoginResult = QStringLiteral("0");
        if (terminated || closeHandler()(mainWindow))
            return false;
        // The exit question was answered No: the program goes back to the login.
    }
}

} // namespace core::forms
