#pragma once

#include "core/row_changes.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace db {
class Connection;
}

namespace core {

class RightsCache;
class SharedState;

// Reloads the configuration of the shared state from the row of table `xtpz`. A switch
// column holding NULL reads as off, a NULL tax rate as 0 and NULL price decimals keep the
// price format in use, so that one empty column never stops the load half way; any other
// trouble (no table, no row, a value that is no number) throws db::DbError and leaves the
// previous configuration whole.
// Always returns true otherwise.
bool LoadSystemConfig(db::Connection &conn, SharedState &state,
                      const QDate &today = QDate::currentDate());
// The same on the program's shared state.
bool LoadSystemConfig(db::Connection &conn);

// The status-bar texts of the main window, built from the login and company state.
struct StatusBarTexts
{
    QString accountSet; // "帐套（数据库）：" + AccountSetName
    QString date; // "日期：" + BusinessDate in the short date format
    QString operatorName; // "操作员：" + OperatorName
    QString company; // CompanyName
};
StatusBarTexts statusBarTexts(const SharedState &state);

// What RefreshStatusBar writes to. The main window implements it: it sets its caption to
// the application title, its four panels to the texts and the navigation panel's company
// label to `company`.
class StatusBarTarget
{
public:
    virtual ~StatusBarTarget() = default;
    virtual void showStatus(const StatusBarTexts &texts) = 0;
};
// Installs the target (not owned); nullptr removes it.
void setStatusBarTarget(StatusBarTarget *target);

// Writes the status texts of the shared state to the installed target; always true.
bool RefreshStatusBar();

// The edited row of `xtpz` as the configuration window holds it. A null QVariant is NULL.
struct SystemConfigRow
{
    QString DWJC, DWQC, DH, CZDH, DZ, SWDJH, KHH, CBHSFF, YB;
    QVariant SLL; // whole percent
    QVariant DJXS; // unit-price decimals 0..6
    std::array<bool, 11> KG{}; // KG1 .. KG11
};

// Reads the row with ID 1; a missing row reads as an empty one.
SystemConfigRow readSystemConfig(db::Connection &conn);
// Writes to the row with ID 1 the columns that differ between `read` (the row as the
// window read it) and `row`, on the condition that they still hold what was read
// (writeChangedColumns), adding the row when it is missing; a NULL tax rate is stored as 0,
// NULL price decimals as 6 and KG10 always on. Throws db::DbError; nothing is written then.
// Without the right SystemConfigRight in `rights` nothing is written: the refusal is shown
// and nothing returned.
std::optional<RowWrite> saveSystemConfig(db::Connection &conn, const SystemConfigRow &read,
                                         const SystemConfigRow &row,
                                         const RightsCache &rights);

// What the configuration window shows after reading the row again as `fresh`: the
// operator's changes (`typed` against `read`) over `fresh`.
SystemConfigRow keepTypedChanges(const SystemConfigRow &read, const SystemConfigRow &typed,
                                 const SystemConfigRow &fresh);

} // namespace core
