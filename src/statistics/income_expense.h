#pragma once

#include "ledgers/period.h"
#include "ledgers/statistics_table.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

namespace statistics {

// Other income or expenses: the documents whose lines carry an item code `bm` and an
// amount `je`. Income is read from other income (qtsy), receivable increases (yskzj) and
// payable decreases (yfkjs) with the items of sybm; expenses from expense documents
// (fyzc), payable increases (yfkzj) and receivable decreases (yskjs) with the items of
// fybm. Every document of the period counts, reversed ones and reversals included.
enum class IncomeExpense { Income = 1, Expense = 2 };

// OpenMode 1 / 2 and the kind words "sr" / "fy" of the openers.
IncomeExpense incomeExpenseFromMode(int mode);
IncomeExpense incomeExpenseFromKind(const QString &kind);
QString kindWord(IncomeExpense kind);  // "sr" or "fy"

// The three line tables, always read in this order.
QStringList itemSources(IncomeExpense kind);
// "SELECT sybm, symc FROM sybm ORDER BY sybm" or the same over fybm.
QString itemListSql(IncomeExpense kind);
// The item's name; empty when no item has the code (case-insensitive).
QString itemName(db::Connection &conn, IncomeExpense kind, const QString &code);

// The amounts of the period per item, one row per item (bm, mc) with measure "je"; codes
// without an item are dropped.
ledgers::StatisticsTable itemTotals(db::Connection &conn, IncomeExpense kind,
                                    const ledgers::Period &period);

// A year's amounts per item and month: measures je1..je12 and the year je13. `handler`
// (empty: any) and `department` (with its sub-departments; empty: any) narrow the documents.
// Months are grouped by the database.
ledgers::StatisticsTable monthTotals(db::Connection &conn, IncomeExpense kind, int year,
                                     const QString &handler = {},
                                     const QString &department = {});

// The cross tables: one row per employee still employed (by employee) or per department,
// one column per item made at run time ("b" + code, titled by the item's name; a code
// without an item gets a column titled by its code) and the row total "hj".
enum class IncomeExpenseGrouping { Employee, Department };
struct CrossTable
{
    ledgers::StatisticsTable table{QStringList{QStringLiteral("bm"), QStringLiteral("mc")}};
    ledgers::RunTimeColumns columns;
    int total = -1;  // the measure "hj"
};
// By handler or department, with a row "其它" for amounts that record none (blank and null
// alike): an employee or department without a row loses its amounts.
CrossTable crossTable(db::Connection &conn, IncomeExpense kind, IncomeExpenseGrouping grouping,
                      const ledgers::Period &period);
// By department with "其它" (no department, or one without a row) and "合计", each amount
// also added to every ancestor department.
CrossTable departmentTree(db::Connection &conn, IncomeExpense kind, const ledgers::Period &period);

// One document of the detail list with the sum of its matching lines.
struct ItemDocumentRow
{
    qint64 id = 0;
    int djlx = 0;
    bool hcbz = false;
    QDate rq;
    QString djbh;
    QString zy;
    double je = 0;
};
// The documents of the period with lines of `item` (empty: any item), handler `handler`
// and department `department` with its sub-departments (empty: any; "其它": none recorded),
// in id order.
std::vector<ItemDocumentRow> itemDocuments(db::Connection &conn, IncomeExpense kind,
                                           const ledgers::Period &period, const QString &item,
                                           const QString &handler, const QString &department);

} // namespace statistics
