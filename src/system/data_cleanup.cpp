#include "system/data_cleanup.h"

#include "core/rights_cache.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/schema.h"
#include "system/admin_rights.h"

#include <QSqlDriver>
#include <QSqlQuery>

namespace core {

namespace {

bool containsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// Whether a row of `user` may name a row of the guarded master `master`.
bool namesRowsOf(const QString &user, const QString &master)
{
    for (const db::UseGuard &guard : db::useGuards()) {
        if (guard.table.compare(master, Qt::CaseInsensitive) != 0)
            continue;
        for (const db::UseGuard::User &u : guard.users) {
            if (u.table.compare(user, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

QStringList accountTableNames(db::Connection &conn)
{
    QStringList names;
    db::Rows q = conn.exec(conn.dialect().tableListSql());
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace

const QStringList &cleanupSystemTables()
{
    static const QStringList tables{
        QStringLiteral("zltPromises"), QStringLiteral("czyxx"), QStringLiteral("lpz"),
        QStringLiteral("report"),      QStringLiteral("UserPromis"), QStringLiteral("xtpz"),
        QStringLiteral("ztxx"),        QStringLiteral("ztbs"),
    };
    return tables;
}

const QStringList &cleanupMasterTables()
{
    static const QStringList tables{
        QStringLiteral("bmbm"), QStringLiteral("ckbm"),   QStringLiteral("dqbm"),
        QStringLiteral("flbm"), QStringLiteral("fybm"),   QStringLiteral("hyk"),
        QStringLiteral("xjyhbm"), QStringLiteral("spbm"), QStringLiteral("wldwbm"),
        QStringLiteral("ygbm"),
    };
    return tables;
}

QStringList cleanupOrder(const QStringList &tableNames, CleanupMode mode)
{
    QStringList listed;
    for (const QString &name : tableNames) {
        if (containsName(cleanupSystemTables(), name))
            continue;
        if (mode == CleanupMode::BusinessData && containsName(cleanupMasterTables(), name))
            continue;
        listed << name;
    }

    // The header tables go first, in this order.
    QStringList remaining;
    for (const QString &header : {QStringLiteral("prindx"), QStringLiteral("prindxcg"),
                                  QStringLiteral("prindxdd")}) {
        for (const QString &name : listed) {
            if (name.compare(header, Qt::CaseInsensitive) == 0)
                remaining << name;
        }
    }
    for (const QString &name : listed) {
        if (!containsName(remaining, name))
            remaining << name;
    }

    // Keep that order, but hold a master back until every table naming it is emptied.
    QStringList ordered;
    while (!remaining.isEmpty()) {
        int pick = 0;
        for (int i = 0; i < remaining.size(); ++i) {
            bool usedByRemaining = false;
            for (const QString &other : remaining) {
                if (other.compare(remaining.at(i), Qt::CaseInsensitive) != 0
                    && namesRowsOf(other, remaining.at(i))) {
                    usedByRemaining = true;
                    break;
                }
            }
            if (!usedByRemaining) {
                pick = i;
                break;
            }
        }
        ordered << remaining.takeAt(pick);
    }
    return ordered;
}

std::optional<QStringList> cleanupData(db::Connection &conn, CleanupMode mode,
                                       const RightsCache &rights)
{
    if (!rights.CheckRight(DataCleanupRight, true))
        return std::nullopt;
    db::Transaction tx(conn);
    const QStringList tables = cleanupOrder(accountTableNames(conn), mode);
    const QSqlDriver *driver = conn.database().driver();
    for (const QString &table : tables)
        conn.execute(QStringLiteral("delete from ")
                     + driver->escapeIdentifier(table, QSqlDriver::TableName));

    if (mode == CleanupMode::BusinessData) {
        // The per-warehouse stock with its opening quantities is gone, so is the goods'
        // stock; partner and cash balances have nothing left but their openings.
        conn.execute(QStringLiteral("update spbm set qckcsl=0,qckcje=0,qccbjj=0,kcsl=0,kcje=0,"
                                    "cbjj=0,gzbz=0"));
        conn.execute(QStringLiteral("update wldwbm set qmys=qcys,qmyf=qcyf"));
        conn.execute(QStringLiteral("update xjyhbm set qmye=qcye"));
    }
    // Ids start again at 1 in the emptied tables: under a new identity, so that no set takes
    // the new documents for the ones it received before.
    db::renewAccountSetIdentity(conn);
    tx.commit();
    return tables;
}

} // namespace core
