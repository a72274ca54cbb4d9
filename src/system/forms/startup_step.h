#pragma once

#include <functional>

class QWidget;

namespace core::forms {

// The start-up step, run once by the main window's timer when the window is first shown:
// the account-set store named by the ini ("(LOCAL)" by default: the embedded sets beside
// the program; the connection dialog when it cannot be reached), then the account-set
// chooser with its operator login. True when an account set is open and an operator
// logged in. False when the program ends: the chooser's "取消" ended it, or the main window
// closed after its exit question. Whenever the start-up is given up the set chosen is
// closed again, so that no set stays open without an operator; when the exit question is
// answered No, the start-up begins again (the connection dialog while no server is
// reached, else the chooser), as the main window may not stay without a login.
bool runStartupStep(QWidget *mainWindow = nullptr);

// How the start-up closes the main window when it gives up: true when the window closed
// (the program ends). By default the window given to runStartupStep (or the application's
// main window) is closed, which asks the exit question. Tests replace it.
void setStartupCloseHandler(std::function<bool(QWidget *mainWindow)> handler);

} // namespace core::forms
