#include "statistics/stock_movement_sums.h"

#include "core/document_types.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/dialect_sql.h"
#include "db/row_stream.h"
#include "ledgers/stock_movements.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

namespace statistics {

using ledgers::LineAmount;
using ledgers::StockMovementKind;

namespace {

// The kinds read from one line table, in ledger order.
struct LineTable
{
    QString name;
    std::vector<int> kinds;
};

const std::vector<LineTable> &lineTables()
{
    static const std::vector<LineTable> tables = [] {
        std::vector<LineTable> t;
        const auto &kinds = ledgers::stockMovementKinds();
        for (int k = 0; k < int(kinds.size()); ++k) {
            const QString &name = kinds[size_t(k)].lineTable;
            auto it = std::find_if(t.begin(), t.end(),
                                   [&](const LineTable &l) { return l.name == name; });
            if (it == t.end())
                t.push_back({name, {k}});
            else
                it->kinds.push_back(k);
        }
        return t;
    }();
    return tables;
}

// The one column a kind's statistics amount is made of, besides sl.
QString amountSource(const StockMovementKind &k)
{
    switch (k.statisticsAmount) {
    case LineAmount::Je:
        return QStringLiteral("a.je");
    case LineAmount::Zkje:
        return QStringLiteral("a.zkje");
    case LineAmount::QuantityTimesPrice:
        return QStringLiteral("a.") + k.priceColumn;
    case LineAmount::QuantityTimesCost:
        return QStringLiteral("a.cbjj");
    }
    return {};
}

// round(value, 2) as core::roundTo gives it, without its text conversion where the value
// is clearly not a half cent: then the nearest whole number of cents over 100 is the
// same double the decimal text reads back as. Summing a million lines rounds a million
// products.
double roundCents(double value)
{
    const double cents = value * 100.0;
    if (std::fabs(cents) < 1e9) {
        const double whole = std::floor(cents);
        const double fraction = cents - whole;
        if (std::fabs(fraction - 0.5) > 1e-6) {
            const double r = (fraction < 0.5 ? whole : whole + 1) / 100.0;
            return r == 0.0 ? 0.0 : r;
        }
    }
    return core::roundTo(value, core::AmountDecimals);
}

// The amount of a line from sl and its amount source, as the ledgers compute it.
double amountOf(const StockMovementKind &k, double sl, double source)
{
    switch (k.statisticsAmount) {
    case LineAmount::Je:
    case LineAmount::Zkje:
        return source;
    case LineAmount::QuantityTimesPrice:
    case LineAmount::QuantityTimesCost:
        return roundCents(sl * source);
    }
    return 0;
}

// Whether the lines of `table` carry a discounted amount (zkje).
bool hasDiscount(const QString &table)
{
    static const QStringList tables{QStringLiteral("jhd"), QStringLiteral("jhthd"),
                                    QStringLiteral("xsd"), QStringLiteral("xsthd"),
                                    QStringLiteral("lsd"), QStringLiteral("lsthd")};
    return tables.contains(table);
}

// The rows of a table that belong to kind `k`: its assembly direction and warehouse.
// Empty when every row read does.
struct Condition
{
    QString text;
    QVariantList values;
};
Condition kindCondition(const StockMovementKind &k, const QString &warehouse)
{
    QStringList parts;
    QVariantList values;
    if (!k.rkckbz.isEmpty()) {
        parts << QStringLiteral("a.rkckbz = ?");
        values << k.rkckbz;
    }
    if (!warehouse.isEmpty()) {
        parts << QStringLiteral("b.%1 = ?").arg(k.warehouseColumn);
        values << warehouse;
    }
    return {parts.join(QStringLiteral(" AND ")), values};
}

// The lines of a table read at all: dated from `from` on, in a warehouse one of its kinds
// moves.
Condition tableCondition(const LineTable &t, const QDate &from, const QString &warehouse)
{
    Condition c{QStringLiteral("b.rq >= ?"), {from}};
    const ledgers::SqlCondition types = lineTypes(t.name);
    if (!types.text().isEmpty()) {
        c.text += QStringLiteral(" AND ") + types.text();
        c.values << types.values();
    }
    if (warehouse.isEmpty())
        return c;
    QStringList columns;
    for (int k : t.kinds) {
        const QString &col = ledgers::stockMovementKinds()[size_t(k)].warehouseColumn;
        if (!columns.contains(col))
            columns << col;
    }
    QStringList parts;
    for (const QString &col : columns) {
        parts << QStringLiteral("b.%1 = ?").arg(col);
        c.values << warehouse;
    }
    c.text += QStringLiteral(" AND (%1)").arg(parts.join(QStringLiteral(" OR ")));
    return c;
}

} // namespace

ledgers::SqlCondition lineTypes(const QString &table)
{
    QStringList marks;
    QVariantList types;
    for (const core::DocumentTypeInfo &t : core::documentTypes()) {
        if (t.lineTable == table) {
            marks << QStringLiteral("?");
            types << core::djlx(t.type);
        }
    }
    ledgers::SqlCondition c;
    if (marks.size() == 1)
        c.add(QStringLiteral("b.djlx = ?"), types);
    else if (!marks.isEmpty())
        c.add(QStringLiteral("b.djlx IN (%1)").arg(marks.join(QLatin1Char(','))), types);
    return c;
}

ledgers::GoodsMovements &StockMovementSums::slot(const QString &spbm)
{
    const QString folded = spbm.toCaseFolded();
    int g = m_index.value(folded, -1);
    if (g < 0) {
        g = int(m_goods.size());
        m_index.insert(folded, g);
        ledgers::GoodsMovements m;
        m.spbm = spbm;
        const size_t n = ledgers::stockMovementKinds().size();
        m.sl.assign(n, 0.0);
        m.amount.assign(n, 0.0);
        m_goods.push_back(std::move(m));
        if (m_withDiscounted)
            m_discounted.emplace_back(n, 0.0);
    }
    return m_goods[size_t(g)];
}

const ledgers::GoodsMovements *StockMovementSums::find(const QString &spbm) const
{
    const int g = m_index.value(spbm.toCaseFolded(), -1);
    return g < 0 ? nullptr : &m_goods[size_t(g)];
}

void StockMovementSums::read(db::Connection &conn, const QDate &from, const QDate &end,
                             const QString &warehouse, ledgers::GroupStrategy strategy,
                             bool discounted)
{
    m_goods.clear();
    m_index.clear();
    m_discounted.clear();
    m_withDiscounted = discounted;
    const auto &kinds = ledgers::stockMovementKinds();
    const QDate after = end.addDays(1);  // the first day after the end
    const auto add = [&](ledgers::GoodsMovements &m, const StockMovementKind &k, int kind,
                         bool later, double sl, double amount) {
        if (later) {
            m.laterSl += k.sign() * sl;
            m.laterAmount += k.sign() * amount;
            return;
        }
        m.sl[size_t(kind)] += sl;
        m.amount[size_t(kind)] += amount;
        if (k.direction == ledgers::Direction::In) {
            m.inSl += sl;
            m.inAmount += amount;
        } else {
            m.outSl += sl;
            m.outAmount += amount;
        }
    };

    for (const LineTable &t : lineTables()) {
        const bool several = t.kinds.size() > 1;
        // The discounted amount of a single-kind table whose lines have one.
        const bool zkje = discounted && !several && hasDiscount(t.name);
        std::vector<Condition> conditions;
        for (int k : t.kinds)
            conditions.push_back(several ? kindCondition(kinds[size_t(k)], warehouse)
                                         : Condition{});
        const Condition where = tableCondition(t, from, warehouse);
        QString sql;
        QVariantList values;

        if (strategy == ledgers::GroupStrategy::Database) {
            // Conditional sums per goods: within and after, quantity and amount, per kind.
            const db::Dialect &d = conn.dialect();
            const QString key = db::groupKey(d, QStringLiteral("a.spbm"));
            QStringList sums;
            for (size_t i = 0; i < t.kinds.size(); ++i) {
                const StockMovementKind &k = kinds[size_t(t.kinds[i])];
                QString amount = amountSource(k);
                if (k.statisticsAmount == LineAmount::QuantityTimesPrice
                    || k.statisticsAmount == LineAmount::QuantityTimesCost)
                    amount = d.round(QStringLiteral("a.sl * ") + amount, core::AmountDecimals);
                const Condition &c = conditions[i];
                for (const char *side : {"<", ">="}) {
                    for (const QString &measure : {QStringLiteral("a.sl"), amount}) {
                        sums << QStringLiteral("sum(CASE WHEN b.rq %1 ?%2 THEN %3 ELSE 0 END)")
                                    .arg(QLatin1String(side),
                                         c.text.isEmpty() ? QString()
                                                          : QStringLiteral(" AND ") + c.text,
                                         measure);
                        values << after;
                        values << c.values;
                    }
                }
            }
            if (zkje) {
                sums << QStringLiteral("sum(CASE WHEN b.rq < ? THEN a.zkje ELSE 0 END)");
                values << after;
            }
            sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 GROUP BY %1")
                      .arg(key, sums.join(QStringLiteral(", ")), ledgers::linesOf(t.name),
                           where.text);
            values << where.values;
            QSqlQuery q = conn.exec(sql, values);
            while (q.next()) {
                ledgers::GoodsMovements &m = slot(q.value(0).toString());
                int col = 1;
                for (int kind : t.kinds) {
                    const StockMovementKind &k = kinds[size_t(kind)];
                    for (bool later : {false, true}) {
                        const double sl = q.value(col).toDouble();
                        const double amount = q.value(col + 1).toDouble();
                        col += 2;
                        add(m, k, kind, later, sl, amount);
                    }
                }
                if (zkje)
                    m_discounted[size_t(&m - m_goods.data())][size_t(t.kinds.front())] +=
                        q.value(col).toDouble();
            }
            continue;
        }

        // Every line forward, added up here: its goods, whether it is after the end, sl, and
        // per kind the amount source and (with several kinds) whether the line is of it.
        QStringList columns{QStringLiteral("a.spbm"),
                            QStringLiteral("CASE WHEN b.rq >= ? THEN 1 ELSE 0 END"),
                            QStringLiteral("a.sl")};
        values << after;
        for (size_t i = 0; i < t.kinds.size(); ++i) {
            columns << amountSource(kinds[size_t(t.kinds[i])]);
            if (!conditions[i].text.isEmpty()) {
                columns << QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(conditions[i].text);
                values << conditions[i].values;
            }
        }
        if (zkje)
            columns << QStringLiteral("a.zkje");
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                  .arg(columns.join(QStringLiteral(", ")), ledgers::linesOf(t.name), where.text);
        values << where.values;
        db::RowStream rows(conn, sql, values);
        QHash<QByteArray, int> byBytes;
        while (rows.next()) {
            const QByteArray bytes = QByteArray::fromRawData(rows.text(0), rows.textSize(0));
            auto it = byBytes.constFind(bytes);
            int g;
            if (it == byBytes.constEnd()) {
                slot(rows.toString(0));
                g = m_index.value(rows.toString(0).toCaseFolded());
                byBytes.insert(QByteArray(bytes.constData(), bytes.size()), g);
            } else {
                g = it.value();
            }
            ledgers::GoodsMovements &m = m_goods[size_t(g)];
            const bool later = rows.toInt64(1) != 0;
            const double sl = rows.toDouble(2);
            int col = 3;
            for (size_t i = 0; i < t.kinds.size(); ++i) {
                const int kind = t.kinds[i];
                const StockMovementKind &k = kinds[size_t(kind)];
                const double source = rows.toDouble(col++);
                if (!conditions[i].text.isEmpty() && rows.toInt64(col++) == 0)
                    continue;
                add(m, k, kind, later, sl, amountOf(k, sl, source));
            }
            if (zkje && !later)
                m_discounted[size_t(g)][size_t(t.kinds.front())] += rows.toDouble(col);
        }
    }
    for (std::vector<double> &d : m_discounted) {
        for (double &v : d)
            v = core::roundTo(v, core::AmountDecimals);
    }

    const auto q6 = [](double &v) { v = core::roundTo(v, core::QuantityDecimals); };
    const auto q2 = [](double &v) { v = core::roundTo(v, core::AmountDecimals); };
    for (ledgers::GoodsMovements &m : m_goods) {
        for (double &v : m.sl)
            q6(v);
        for (double &v : m.amount)
            q2(v);
        q6(m.inSl);
        q6(m.outSl);
        q6(m.laterSl);
        q2(m.inAmount);
        q2(m.outAmount);
        q2(m.laterAmount);
    }
}

} // namespace statistics
