#pragma once

#include "masterdata/sql_text.h"

#include <QDate>
#include <QString>

namespace db {
class Connection;
}

namespace masterdata {

// One customer maintenance expense (table `CuXiaoFeiYong`). `Type` ("gg" and five
// digits) is the row's only identification.
struct MaintenanceExpense
{
    QString custId;
    QDate transDate;
    double amount = 0;
    QString notes;
};

// The expense list's statement: one customer's expenses of a period, with the
// customer's name; or, with an empty `custId`, every customer's expenses of all time.
BoundStatement maintenanceExpenseStatement(const QString &custId, const QDate &from,
                                           const QDate &to);
BoundStatement allMaintenanceExpensesStatement();

// The amount typed in the entry dialog as a number; false when it is none.
bool parseExpenseAmount(const QString &text, double *amount);

class MaintenanceExpenseStore
{
public:
    explicit MaintenanceExpenseStore(db::Connection &conn);

    // Writes a new expense under the next record number, which it returns.
    QString add(const MaintenanceExpense &expense);
    // Deletes the expense of record number `type`; the rows deleted.
    int remove(const QString &type);

private:
    db::Connection &m_conn;
};

} // namespace masterdata
