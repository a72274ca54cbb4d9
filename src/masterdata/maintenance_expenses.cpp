/*
 * Builds the list statements for customer maintenance expenses, parses a typed expense amount, and
 * inserts or deletes expense rows through a borrowed connection. Both list statements share one
 * SELECT that joins each expense to the partner table for the customer's name; the store takes a
 * new Type code before inserting each row.
 */
#include "masterdata/maintenance_expenses.h"

#include "core/data_module.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "masterdata/value_checks.h"

namespace masterdata {

namespace {

// The trailing blank lets a WHERE clause be appended directly; used alone, it lists every row
// unfiltered and unordered.
const QString ListHead = QStringLiteral(
    " SELECT CuXiaoFeiYong.*, WLDWBM.dwmc as dwmc   FROM CuXiaoFeiYong INNER JOIN WLDWBM "
    "ON CuXiaoFeiYong.CustID = WLDWBM.DWBM ");

} // namespace

BoundStatement maintenanceExpenseStatement(const QString &custId, const QDate &from,
                                           const QDate &to)
{
    return {ListHead + QStringLiteral(" WHERE CustID = ? AND TransDate Between ? and ? "),
            {custId, QVariant(from), QVariant(to)}};
}

BoundStatement allMaintenanceExpensesStatement()
{
    return {ListHead, {}};
}

bool parseExpenseAmount(const QString &text, double *amount)
{
    if (text.trimmed().isEmpty())
        return false;
    // *amount is written only on success with a non-null pointer, yet the result reports success
    // even when the pointer is null.
    const std::optional<double> value = parseTypedNumber(text, core::AmountLimit);
    if (value && amount)
        *amount = *value;
    return value.has_value();
}

MaintenanceExpenseStore::MaintenanceExpenseStore(db::Connection &conn)
    : m_conn(conn)
{}

QString MaintenanceExpenseStore::add(const MaintenanceExpense &expense)
{
    core::DataModule dm(&m_conn);
    // The code is taken before the insert and returned, since Type is the only way to find the row
    // again.
    const QString type = dm.GetNextCode(QStringLiteral("CuXiaoFeiYong"), QStringLiteral("type"),
                                        QStringLiteral("gg"), 5);
    m_conn.execute(QStringLiteral("insert into CuXiaoFeiYong (Type, CustID, TransDate, Amount, "
                                  "Notes) values (?, ?, ?, ?, ?)"),
                   {type, expense.custId, QVariant(expense.transDate),
                    core::roundAmount(expense.amount), expense.notes});
    return type;
}

int MaintenanceExpenseStore::remove(const QString &type)
{
    // execute's count is returned as is: 0 when no row had that Type.
    return m_conn.execute(QStringLiteral("delete  from CuXiaoFeiYong where type= ?"), {type});
}

} // namespace masterdata
