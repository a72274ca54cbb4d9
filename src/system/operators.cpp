/*
 * Reads and changes the operator table czyxx. Each change to another operator first checks the
 * operators right and then refuses the administrator's id with a message. Passwords go in through
 * storedPasswordFor, except the empty text written when the administrator is created or a password
 * is cleared. changeOwnPassword checks the old password against the stored one before anything is
 * written.
 */
#include "system/operators.h"

#include "core/message_boxes.h"
#include "core/rights_cache.h"
#include "system/admin_rights.h"
#include "system/password_hash.h"
#include "db/connection.h"

#include <QSqlQuery>

namespace core {

QVector<OperatorRow> listOperators(db::Connection &conn, bool administratorOnly)
{
    QVector<OperatorRow> out;
    // With administratorOnly, only the row with id 1 can come back.
    db::Rows q
        = administratorOnly
              ? conn.exec(QStringLiteral("SELECT id, name, mm FROM czyxx WHERE id = 1 ORDER BY id"))
              : conn.exec(QStringLiteral("SELECT id, name, mm FROM czyxx ORDER BY id"));
    while (q.next())
        out << OperatorRow{q.value(0).toInt(), q.value(1).toString(), q.value(2)};
    return out;
}

int operatorCount(db::Connection &conn)
{
    return conn.scalar(QStringLiteral("SELECT count(*) FROM czyxx")).toInt();
}

bool ensureAdministrator(db::Connection &conn)
{
    // Only an empty table gets the administrator, with id 1 and an empty password. True tells the
    // caller it was created.
    if (operatorCount(conn) > 0)
        return false;
    conn.execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (1, ?, ?)"),
                 {AdministratorName, QStringLiteral("")});
    return true;
}

QString storedPasswordFor(const QString &typed)
{
    // Blanks count, as the login counts them: only the empty text is no password.
    return password::hash(typed);
}

int addOperator(db::Connection &conn, const QString &name, const QString &password,
                const RightsCache &rights)
{
    // A refused right returns 0 and writes nothing.
    if (!rights.CheckRight(OperatorsRight, true))
        return 0;
    const QString mm = storedPasswordFor(password);
    // The id is taken and the row inserted in one transaction, committed only after the insert
    // succeeded.
    db::Transaction tx(conn);
    const int id = int(conn.nextId(QStringLiteral("czyxx")));
    // bz1 .. bz30 take their default 0.
    conn.execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (?, ?, ?)"),
                 {id, name, mm});
    tx.commit();
    return id;
}

bool renameOperator(db::Connection &conn, int id, const QString &name,
                    const RightsCache &rights)
{
    if (!rights.CheckRight(OperatorsRight, true))
        return false;
    // The administrator keeps his name; the same guard protects him from deletion and password
    // clearing below.
    if (id == RightsCache::AdministratorId) {
        ShowInfo(AdministratorNotChanged);
        return false;
    }
    conn.execute(QStringLiteral("UPDATE czyxx SET name = ? WHERE id = ?"), {name, id});
    return true;
}

bool deleteOperator(db::Connection &conn, int id, const RightsCache &rights)
{
    if (!rights.CheckRight(OperatorsRight, true))
        return false;
    if (id == RightsCache::AdministratorId) {
        ShowInfo(AdministratorNotDeleted);
        return false;
    }
    conn.execute(QStringLiteral("DELETE FROM czyxx WHERE id = ?"), {id});
    return true;
}

bool clearOperatorPassword(db::Connection &conn, int id, const RightsCache &rights)
{
    if (!rights.CheckRight(OperatorsRight, true))
        return false;
    if (id == RightsCache::AdministratorId) {
        ShowInfo(AdministratorPasswordKept);
        return false;
    }
    conn.execute(QStringLiteral("UPDATE czyxx SET mm = ? WHERE id = ?"), {QStringLiteral(""), id});
    return true;
}

PasswordChange changeOwnPassword(db::Connection &conn, int operatorId, const QString &oldPassword,
                                 const QString &newPassword, const QString &confirmation)
{
    QVariant stored
        = conn.scalar(QStringLiteral("SELECT mm FROM czyxx WHERE id = ?"), {operatorId});
    // A NULL stored password is compared as the empty text.
    if (stored.isNull())
        stored = QStringLiteral("");
    if (!password::matches(stored, oldPassword)) {
        ShowInfo(QStringLiteral("原密码不对！   "));
        return PasswordChange::WrongOldPassword;
    }
    // The confirmation is checked only after the old password matched; nothing is written on
    // either failure.
    if (newPassword != confirmation) {
        ShowInfo(QStringLiteral("请重新输入新密码！   "));
        return PasswordChange::ConfirmationDiffers;
    }
    const QString mm = storedPasswordFor(newPassword);
    conn.execute(QStringLiteral("UPDATE czyxx SET mm = ? WHERE id = ?"), {mm, operatorId});
    // All three empty still rewrites the stored password, but without the success message.
    if (oldPassword.isEmpty() && newPassword.isEmpty() && confirmation.isEmpty())
        return PasswordChange::ChangedSilently;
    ShowInfo(QStringLiteral("修该成功！     "));
    return PasswordChange::Changed;
}

} // namespace core
