#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace db {
class Connection;
}

namespace core {

class RightsCache;

// One operator (table `czyxx`). `mm` is the stored password value: a salted hash, the
// empty text for "no password", or NULL (matches nothing).
struct OperatorRow
{
    int id = 0;
    QString name;
    QVariant mm;
};

constexpr int MaxOperators = 10000000;
inline const QString AdministratorName = QStringLiteral("管理员");

// "select * from czyxx order by id"; with `administratorOnly` just the operator with id 1.
QVector<OperatorRow> listOperators(db::Connection &conn, bool administratorOnly = false);

// On an empty operator table: adds operator 1 "管理员" without password. True when added.
bool ensureAdministrator(db::Connection &conn);

int operatorCount(db::Connection &conn);

// The changes of the operator list each need the right OperatorsRight in `rights` (the
// operator doing them): without it nothing is written, the refusal is shown and they
// return false (addOperator 0).

// What refuses to rename or delete the administrator (id 1) or to clear his password,
// whoever asks: a set never loses its administrator.
inline const QString AdministratorNotChanged = QStringLiteral("管理员不能修改。   ");
inline const QString AdministratorNotDeleted = QStringLiteral("管理员不能删除。   ");
inline const QString AdministratorPasswordKept = QStringLiteral("管理员密码不能取消。   ");

// Adds an operator with id max+1 (1 for none), the flags bz1..bz30 at 0 and `password`
// stored as storedPasswordFor gives it. Returns the id.
int addOperator(db::Connection &conn, const QString &name, const QString &password,
                const RightsCache &rights);
// The edit dialog changes the name alone. The administrator is refused
// (AdministratorNotChanged shown, false).
bool renameOperator(db::Connection &conn, int id, const QString &name,
                    const RightsCache &rights);
// Deletes the operator; its rights rows stay. The administrator is refused
// (AdministratorNotDeleted shown, false).
bool deleteOperator(db::Connection &conn, int id, const RightsCache &rights);
// Sets the password to none. The administrator's is refused (AdministratorPasswordKept
// shown, false).
bool clearOperatorPassword(db::Connection &conn, int id, const RightsCache &rights);

// The value of `mm` to store for a typed password, on every path that sets one: the empty
// text for an empty password, else its hash. Blanks count as the login counts them: a
// password of blanks is a password, never "no password".
QString storedPasswordFor(const QString &typed);

// Change of the logged-in operator's own password. The checks run in this order and show
// their message through the prompt port; the window stays open after a failed check.
enum class PasswordChange {
    WrongOldPassword, // "原密码不对！   "
    ConfirmationDiffers, // "请重新输入新密码！   "
    Changed, // "修该成功！     "
    ChangedSilently, // all three entries empty: no message
};
// The stored password is read afresh; NULL reads as no password here.
PasswordChange changeOwnPassword(db::Connection &conn, int operatorId, const QString &oldPassword,
                                 const QString &newPassword, const QString &confirmation);

} // namespace core
