#pragma once

#include "ledgers/grouped_read.h"
#include "ledgers/movement_totals.h"
#include "ledgers/sql_condition.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace statistics {

// The document types whose lines `table` holds, as a condition on the header (b.djlx):
// with it the (djlx, rq) index of the headers finds the documents of a line table's own
// types only, instead of every document of the period being looked up in every table.
ledgers::SqlCondition lineTypes(const QString &table);

// The 23 stock movement kinds of every goods summed per goods: per kind the quantity and
// statistics amount dated within [from, end], and the net quantity and amount dated after
// `end`. The period's whole months are read from the movement summary (a kind's statistics
// amount is the amount it posted), the whole months after it from the month-end balances
// (so that an early period costs no more than a late one); only the partial months at
// either end of the period come from the lines, each line table read once (a transfer,
// cost adjustment or assembly line gives both of its kinds from the same row). The same
// sums as ledgers::MovementTotals (which reads every line as a row); the database groups
// the lines (conditional sums per goods) or they stream forward and are added up here, as
// the strategy says. A `from` after `end` reads only what comes after the end.
class StockMovementSums
{
public:
    // `discounted`: also the discounted amounts (zkje) within the period of the kinds whose
    // lines have one (purchases, sales, retail and their returns).
    void read(db::Connection &conn, const QDate &from, const QDate &end,
              const QString &warehouse = {},
              ledgers::GroupStrategy strategy = ledgers::GroupStrategy::Logic,
              bool discounted = false);
    // Both parts for a period: within it and after its end. The lines are added up here on
    // both backends: the server's grouping spends most of its time rounding each line's
    // cost through text, which the program does without (measured in the bench).
    void read(db::Connection &conn, const ledgers::Period &period, const QString &warehouse)
    {
        read(conn, period.start(), period.end(), warehouse, ledgers::GroupStrategy::Logic);
    }

    // Room for the sums of `goods` goods before the next read: a caller that knows how
    // many goods it lists spares the read growing (and copying) its sums as it meets them.
    void reserve(size_t goods) { m_reserved = goods; }

    const std::vector<ledgers::GoodsMovements> &goods() const { return m_goods; }
    const ledgers::GoodsMovements *find(const QString &spbm) const;
    // The discounted amount of goods number `goods` (in goods()) and `kind` within the
    // period, rounded to cents; 0 unless read with `discounted`.
    double discounted(int goods, int kind) const
    {
        return m_discounted.empty() ? 0.0 : m_discounted[size_t(goods)][size_t(kind)];
    }

private:
    // The goods number of a code, a new one with its sums at 0 when it is not yet known.
    int slot(const QString &spbm);

    std::vector<ledgers::GoodsMovements> m_goods;
    // While reading, the sums of goods g in one run from g x m_stride: per kind its
    // quantity and amount side by side, the in, out and later sums, then (with discounted
    // amounts) one per kind; a line then touches one place in memory, not four vectors.
    std::vector<double> m_sums;
    size_t m_stride = 0;
    size_t m_reserved = 0;
    std::vector<std::vector<double>> m_discounted;  // per goods, per kind
    QHash<QString, int> m_index;  // case-folded code -> goods
};

} // namespace statistics
