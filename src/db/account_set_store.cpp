#include "db/account_set_store.h"

#include "db/schema.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace db {

bool AccountSetStore::listExists()
{
    return master().tableExists(QStringLiteral("erp_ztmc"));
}

void AccountSetStore::createList()
{
    master().executeScript(renderTable(accountSetListTable(), master().dialect()));
}

bool AccountSetStore::isListed(const QString &code)
{
    return master().scalar(QStringLiteral("SELECT count(*) FROM erp_ztmc WHERE code = ?"), {code})
               .toInt() > 0;
}

QVector<AccountSetInfo> AccountSetStore::listSets()
{
    QVector<AccountSetInfo> out;
    QSqlQuery q = master().exec(
        QStringLiteral("SELECT id, code, ztmc, IsDefault FROM erp_ztmc ORDER BY IsDefault DESC, id ASC"));
    while (q.next())
        out << AccountSetInfo{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toInt() != 0};
    return out;
}

void AccountSetStore::addToList(const QString &code, const QString &name)
{
    Transaction tx(master());
    master().lockTable(QStringLiteral("erp_ztmc"));
    const qint64 id = master().nextId(QStringLiteral("erp_ztmc"));
    master().execute(QStringLiteral("INSERT INTO erp_ztmc (id, code, ztmc) VALUES (?, ?, ?)"),
                     {id, code, name});
    tx.commit();
}

void AccountSetStore::updateListRow(const AccountSetInfo &info)
{
    master().execute(QStringLiteral("UPDATE erp_ztmc SET ztmc = ?, IsDefault = ? WHERE code = ?"),
                     {info.name, info.isDefault ? 1 : 0, info.code});
}

void AccountSetStore::removeFromList(const QString &code)
{
    master().execute(QStringLiteral("DELETE FROM erp_ztmc WHERE code = ?"), {code});
}

bool AccountSetStore::isBackupOf(const QString &file, const QString &code)
{
    if (!QFileInfo(file).isFile())
        return false;
    try {
        auto conn = Connection::openSqlite(file, 1000, Connection::ReadOnly);
        if (conn->scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok"))
            return false;
        const QVariant stamped = conn->scalar(QStringLiteral("SELECT code FROM ztxx"));
        return !stamped.isNull() && stamped.toString().compare(code, Qt::CaseInsensitive) == 0;
    } catch (const DbError &) {
        return false;
    }
}

void stampAccountSet(Connection &conn, const QString &code)
{
    Transaction tx(conn);
    conn.execute(QStringLiteral("DELETE FROM ztxx"));
    conn.execute(QStringLiteral("INSERT INTO ztxx (code) VALUES (?)"), {code});
    tx.commit();
}

void removeSqliteFiles(const QString &path)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path);
}

void replaceFileWith(const QString &file, const std::function<void(const QString &tmp)> &write)
{
    const QString tmp = file + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128)
        + QStringLiteral(".tmp");
    try {
        write(tmp);
        QFile::remove(file);
        if (!QFile::rename(tmp, file))
            throw DbError(QStringLiteral("cannot write %1").arg(file));
    } catch (...) {
        removeSqliteFiles(tmp);
        throw;
    }
}

QString proposedBackupName(const QString &code, const QDate &date)
{
    return QStringLiteral("%1-%2-%3-%4.bak").arg(code).arg(date.year()).arg(date.month()).arg(date.day());
}

} // namespace db
