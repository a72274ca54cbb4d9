/*
 * Keeps the units-of-measure list, reading the names ordered by bm and replacing the whole table
 * on save.
 */
#include "masterdata/units_store.h"

#include "db/connection.h"

#include <QSqlQuery>

namespace masterdata {

UnitsStore::UnitsStore(db::Connection &conn)
    : m_conn(conn)
{}

QStringList UnitsStore::names()
{
    db::Rows q = m_conn.exec(QStringLiteral("select mc from jbdwbm order by bm"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void UnitsStore::saveAll(const QStringList &names)
{
    db::Transaction tx(m_conn);
    // Every row is deleted first, then each name is inserted with bm = its position + 1, both
    // inside one transaction committed after the last insert.
    m_conn.execute(QStringLiteral("delete from jbdwbm"));
    for (int i = 0; i < names.size(); ++i) {
        m_conn.execute(QStringLiteral("insert into jbdwbm (bm, mc) values (?, ?)"),
                       {i + 1, names[i]});
    }
    tx.commit();
}

} // namespace masterdata
