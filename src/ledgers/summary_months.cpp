#include "ledgers/summary_months.h"

#include "db/connection.h"
#include "db/movement_summary.h"
#include "db/row_stream.h"
#include "ledgers/sql_condition.h"
#include "ledgers/stock_movements.h"

#include <QHash>

namespace ledgers {

QDate wholeMonthsFrom(const QDate &d)
{
    if (!d.isValid() || d.day() == 1)
        return d;
    return QDate(d.year(), d.month(), 1).addMonths(1);
}

void readSummarySince(db::Connection &conn, const QDate &from, const QString &goods,
                      const QString &warehouse, const SummaryVisit &visit)
{
    SqlCondition c;
    c.add(QStringLiteral("ny >= ?"), {db::summaryMonth(from)});
    if (!goods.isEmpty())
        c.add(QStringLiteral("spbm = ?"), {goods});
    if (!warehouse.isEmpty())
        c.add(QStringLiteral("ckbm = ?"), {warehouse});
    QHash<QString, int> kinds;
    const auto &all = stockMovementKinds();
    for (int k = 0; k < int(all.size()); ++k)
        kinds.insert(all[size_t(k)].key, k);
    // Read forward and added up by the visitor: the rows are few next to the lines, and a
    // grouping by the database would sort them first.
    db::RowStream rows(conn, QStringLiteral("SELECT spbm, lx, sl, je FROM kcydhz") + c.where(),
                       c.values());
    while (rows.next()) {
        const int kind = kinds.value(rows.toString(1), -1);
        if (kind >= 0)
            visit(rows.toString(0), kind, rows.toDouble(2), rows.toDouble(3));
    }
}

} // namespace ledgers
