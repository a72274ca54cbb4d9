/*
 * Checks operator passwords and logs an operator in, updating the shared login state. A single
 * installable callback lets the main window re-enable its commands after each login.
 */
#include "system/login.h"

#include "core/data_module.h"
#include "core/message_boxes.h"
#include "system/password_hash.h"
#include "core/shared_state.h"

namespace core {

namespace {

std::function<void()> &commandUpdater()
{
    // Empty until the main window installs one; until then updateCommandRights does nothing.
    static std::function<void()> updater;
    return updater;
}

} // namespace

bool checkOperatorPassword(const OperatorRow *op, const QString &typed)
{
    // A null operator fails the same way as a wrong password, with the same message.
    if (op && password::matches(op->mm, typed))
        return true;
    ShowInfo(QStringLiteral("密码错误！        "));
    return false;
}

LoginOutcome loginOperator(const OperatorRow *op, const QString &typed, const QDate &businessDate,
                           const std::function<void(int)> &loadRights, SharedState &state)
{
    if (!checkOperatorPassword(op, typed))
        return LoginOutcome::WrongPassword;
    // Rights first: an operator is logged in only with his own rights loaded.
    loadRights(op->id);
    // op is not null here, since the password check fails on null.
    state.OperatorName = op->name;
    state.BusinessDate = businessDate;
    state.OperatorId = op->id;
    updateCommandRights();
    state.LoginResult = QStringLiteral("1");
    return LoginOutcome::LoggedIn;
}

LoginOutcome loginOperator(const OperatorRow *op, const QString &typed, const QDate &businessDate)
{
    return loginOperator(
        op, typed, businessDate, [](int id) { dm1().LoadUserRights(id); }, shared());
}

void setCommandRightsUpdater(std::function<void()> updater)
{
    commandUpdater() = std::move(updater);
}

void updateCommandRights()
{
    if (commandUpdater())
        commandUpdater()();
}

} // namespace core
