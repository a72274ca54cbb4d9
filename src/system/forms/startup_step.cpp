#include "system/forms/startup_step.h"

#include "core/account_session.h"
#include "system/forms/account_set_chooser.h"
#include "system/forms/connection_dialog.h"
#include "core/ini_settings.h"
#include "core/shared_state.h"
#include "db/account_set_store.h"
#include "db/db_error.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

namespace core::forms {

namespace {

void closeMainWindow(QWidget *mainWindow)
{
    if (!mainWindow) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow *>(w)) {
                mainWindow = w;
                break;
            }
        }
    }
    if (mainWindow)
        mainWindow->close();
}

std::function<void(QWidget *)> &closeHandler()
{
    static std::function<void(QWidget *)> handler = closeMainWindow;
    return handler;
}

} // namespace

void setStartupCloseHandler(std::function<void(QWidget *)> handler)
{
    closeHandler() = handler ? std::move(handler) : std::function<void(QWidget *)>(closeMainWindow);
}

bool runStartupStep(QWidget *mainWindow)
{
    SharedState &state = shared();
    AccountSession &session = AccountSession::instance();

    const ServerSettings server = IniSettings().readForStartup();
    state.ConnectBase = connectBaseText(IniSettings::DefaultProvider, server);
    try {
        session.setStore(openAccountSetStore(server));
        state.LoginResult = QStringLiteral("1");
    } catch (const db::DbError &) {
        state.LoginResult = QStringLiteral("0");
        Tlogin dialog(mainWindow);
        dialog.exec();
        if (state.LoginResult != QLatin1String("1")) {
            closeHandler()(mainWindow);
            return false;
        }
    }

    bool terminated = false;
    if (runAccountSetChooser(session, mainWindow, &terminated))
        return true;
    if (!terminated)
        closeHandler()(mainWindow);
    return false;
}

} // namespace core::forms
