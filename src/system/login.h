#pragma once

#include "system/operators.h"

#include <QDate>
#include <QString>

#include <functional>

namespace core {

class SharedState;

// Whether `typed` is the password of `op` (no operator: never); shows "密码错误！        "
// when it is not.
bool checkOperatorPassword(const OperatorRow *op, const QString &typed);

// The operator login's "确定". In this order: the password is checked; the operator's rights
// are loaded through `loadRights` (a database error there throws db::DbError and leaves the
// login state, the rights and the commands of the previous operator as they were); only
// then OperatorName, BusinessDate and OperatorId are set, the commands are enabled by the
// new rights (updateCommandRights) and LoginResult becomes "1".
enum class LoginOutcome { LoggedIn, WrongPassword };
LoginOutcome loginOperator(const OperatorRow *op, const QString &typed, const QDate &businessDate,
                           const std::function<void(int operatorId)> &loadRights,
                           SharedState &state);
// The same with the data module's rights cache and the program's shared state.
LoginOutcome loginOperator(const OperatorRow *op, const QString &typed, const QDate &businessDate);

// The main window enables or disables each of its commands by the rights of the operator
// who has just logged in (CheckRight without a message); it installs that here.
void setCommandRightsUpdater(std::function<void()> updater);
void updateCommandRights();

} // namespace core
