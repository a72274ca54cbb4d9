#pragma once

#include <QString>

#include <functional>

namespace app {

// What the shell asks of the rest of the program. Each has a working default; the start-up
// step is filled in by the program's entry, and tests replace any of them.
struct ShellServices
{
    // The start-up step that the main window's one-shot timer runs once the window is shown:
    // server connection, account-set choice, operator login, configuration, status bar.
    // True when an operator is logged in; the main window then enables its commands by the
    // operator's rights. Empty: the window stays as it is (no database is touched).
    std::function<bool()> startupStep;

    // Writes one row of the operation log for the logged-in operator. The default writes
    // through the main data module; without an open account set there is nothing to write.
    std::function<void(const QString &title)> logOperation;

    // The rights test of the logged-in operator; with `showRefusal` a refusal is shown.
    // The default asks the main data module.
    std::function<bool(const QString &right, bool showRefusal)> checkRight;
};

ShellServices &services();

// Puts the defaults back (tests).
void resetServices();

} // namespace app
