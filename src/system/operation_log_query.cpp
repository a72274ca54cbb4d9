/*
 * Builds one where clause from an operation-log filter and uses it both to list and to delete
 * entries, so a delete removes exactly what the same filter lists.
 */
#include "system/operation_log_query.h"

#include "db/connection.h"

namespace core {

SqlCondition operationLogCondition(const OperationLogFilter &filter)
{
    SqlCondition c;
    // 1=1 lets each optional condition be appended with " and".
    c.where = QStringLiteral(" where  1=1 ");
    const QString name = filter.operatorName;
    if (!name.isEmpty() && name != AllOperators) {
        c.where += QStringLiteral(" and czy=?");
        // The name is bound as a parameter, not pasted into the SQL.
        c.params << name;
    }
    if (filter.start.isValid()) {
        c.where += QStringLiteral(" and rq >= ?");
        c.params << filter.start;
    }
    // Entries carry their time of day: everything before the next midnight belongs to the
    // end date.
    if (filter.end.isValid()) {
        c.where += QStringLiteral(" and rq < ?");
        // An end of 5 March binds 6 March, giving rq < midnight of 6 March.
        c.params << filter.end.addDays(1);
    }
    return c;
}

db::Rows queryOperationLog(db::Connection &conn, const OperationLogFilter &filter)
{
    const SqlCondition c = operationLogCondition(filter);
    return conn.exec(QStringLiteral("select id, title, czy, rq from sjlog ") + c.where
                         + QStringLiteral(" order by rq desc, id desc"),
                     c.params);
}

int deleteOperationLog(db::Connection &conn, const OperationLogFilter &filter)
{
    const SqlCondition c = operationLogCondition(filter);
    return conn.execute(QStringLiteral("delete from sjlog ") + c.where, c.params);
}

QStringList operatorNames(db::Connection &conn)
{
    QStringList names;
    // The id is selected only for the order; the names come from column 1.
    db::Rows q = conn.exec(QStringLiteral("select id,name from czyxx order by id"));
    while (q.next())
        names << q.value(1).toString();
    return names;
}

} // namespace core
