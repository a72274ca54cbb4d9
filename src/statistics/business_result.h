#pragma once

#include "ledgers/period.h"

#include <QHash>
#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace statistics {

// The business result statement of a period: income (sales, stock overages, cost
// adjustments, purchase-return differences, assembly differences, other income by item),
// expenditure (cost of sales, stock losses, expenses by item) and the profit. Every
// document of the period counts, reversed ones and reversals included; line costs are
// rounded to the cent line by line.
struct StatementRow
{
    QString bm;   // row key: "@xs", "sr01", ...
    QString mc;   // caption as shown, leading blanks included
    double je = 0;
};

class BusinessResult
{
public:
    static BusinessResult compute(db::Connection &conn, const ledgers::Period &period);

    const std::vector<StatementRow> &rows() const { return m_rows; }
    // The row of `key` (case-insensitive); -1 when none.
    int find(const QString &key) const;
    double value(const QString &key) const;

    // A batch adjustment of a purchase return changed the return difference by `delta`:
    // the row, the income total and the profit follow at once.
    void correctReturnDifference(double delta);
    // A batch adjustment of a sale or a return changed the cost of sales by `delta`: the
    // row, the expenditure total and the profit follow.
    void correctSalesCost(double delta);

    // The item code of a row "sr…"/"fy…" (at most 30 characters); empty for another row.
    static QString itemCodeOf(const QString &key);

private:
    void addRow(const QString &bm, const QString &mc);
    void add(const QString &key, double amount);

    std::vector<StatementRow> m_rows;
    QHash<QString, int> m_index;
};

} // namespace statistics
