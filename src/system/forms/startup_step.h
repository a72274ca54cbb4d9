#pragma once

#include <functional>

class QWidget;

namespace core::forms {

// The start-up step, run once by the main window's timer when the window is first shown:
// the account-set store named by the ini ("(LOCAL)" by default: the embedded sets beside
// the program; the connection dialog when it cannot be reached), then the account-set
// chooser with its operator login. True when an account set is open and an operator
// logged in. False when the start-up was given up: the main window has then been asked to
// close (it asks its exit question), unless the chooser's "取消" already ended the program.
bool runStartupStep(QWidget *mainWindow = nullptr);

// How the start-up closes the main window when it gives up; by default the window given
// to runStartupStep (or the application's main window) is closed. Tests replace it.
void setStartupCloseHandler(std::function<void(QWidget *mainWindow)> handler);

} // namespace core::forms
