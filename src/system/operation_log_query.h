#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace db {
class Connection;
}

namespace core {

// The operator choice that stands for every operator.
inline const QString AllOperators = QStringLiteral("全体人员");

// Which entries of the operation log (table sjlog) a filter or a delete covers.
// An empty operator name or AllOperators means every operator; a null date leaves that
// end of the range open. The end date covers the whole of its day.
struct OperationLogFilter
{
    QString operatorName;
    QDate start;
    QDate end;
};

// A where clause with its bound values, e.g. " where  1=1  and czy=?".
struct SqlCondition
{
    QString where;
    QVariantList params;
};

SqlCondition operationLogCondition(const OperationLogFilter &filter);

// The operation log as the viewer shows it (id, title, czy, rq), newest entry first.
db::Rows queryOperationLog(db::Connection &conn, const OperationLogFilter &filter);

// Deletes the entries that the filter covers and returns how many went.
int deleteOperationLog(db::Connection &conn, const OperationLogFilter &filter);

// Names of the operators in id order, as the filter dialog offers them.
QStringList operatorNames(db::Connection &conn);

} // namespace core
