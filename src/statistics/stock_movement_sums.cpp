#include "statistics/stock_movement_sums.h"

#include "documents/received_documents.h"

#include "core/document_types.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/date_bounds.h"
#include "db/dialect.h"
#include "db/dialect_sql.h"
#include "db/movement_summary.h"
#include "db/row_stream.h"
#include "ledgers/stock_movements.h"
#include "ledgers/read_snapshot.h"
#include "ledgers/summary_months.h"
#include "db/folded_key.h"

#include <QByteArray>

#include <algorithm>
#include <string>
#include <string_view>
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

// The amount of a line from sl and its amount source, as the ledgers compute it.
double amountOf(const StockMovementKind &k, double sl, double source)
{
    switch (k.statisticsAmount) {
    case LineAmount::Je:
    case LineAmount::Zkje:
        return source;
    case LineAmount::QuantityTimesPrice:
    case LineAmount::QuantityTimesCost:
        return core::roundTo(sl * source, core::AmountDecimals);
    }
    return 0;
}

// Whether every kind's statistics amount is the amount it posted, which the summary keeps.
bool statisticsAmountIsPosted()
{
    const auto &kinds = ledgers::stockMovementKinds();
    return std::all_of(kinds.begin(), kinds.end(), [](const StockMovementKind &k) {
        return k.statisticsAmount == LineAmount::QuantityTimesPrice;
    });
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

// The lines of a table read at all: dated from `from` on and before `before` (from there
// on the summary of the months answers), in a warehouse one of its kinds moves.
Condition tableCondition(const LineTable &t, const QDate &from, const QDate &before,
                         const QString &warehouse)
{
    Condition c{QStringLiteral("b.rq >= ? AND b.rq < ? AND ")
                    + documents::postedHere(QStringLiteral("b.id")),
                {from, before}};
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

// The document types whose lines `table` holds.
std::vector<int> typesOf(const QString &table)
{
    std::vector<int> types;
    for (const core::DocumentTypeInfo &t : core::documentTypes()) {
        if (t.lineTable == table)
            types.push_back(core::djlx(t.type));
    }
    return types;
}

// The bit of a kind's warehouse column in PeriodHeaders::Header::warehouses.
quint8 warehouseBit(const StockMovementKind &k)
{
    return k.warehouseColumn == QLatin1String("ckbm") ? 1 : 2;
}

// The headers of the stock documents dated in [from, before) and posted here, in an array
// by id: the lines of each table are then read by their ids alone and find their header
// here, instead of every line being joined to prindx by the database (a lookup per line).
class PeriodHeaders
{
public:
    struct Header
    {
        qint16 djlx = -1;  // -1: no such header
        bool later = false;
        quint8 warehouses = 0;  // warehouseBit() of the columns naming the warehouse asked for
    };

    // False when the ids are too far apart to keep in an array.
    bool read(db::Connection &conn, const QDate &from, const QDate &before, const QDate &after,
              const QString &warehouse)
    {
        QStringList marks;
        QVariantList values;
        QString columns = QStringLiteral("b.id, b.djlx, b.rq");
        if (!warehouse.isEmpty()) {
            columns += QStringLiteral(", CASE WHEN b.ckbm = ? THEN 1 ELSE 0 END"
                                      " + CASE WHEN b.ckbm2 = ? THEN 2 ELSE 0 END");
            values << warehouse << warehouse;
        }
        values << from << before;
        for (const LineTable &t : lineTables()) {
            for (int type : typesOf(t.name)) {
                marks << QStringLiteral("?");
                values << type;
            }
        }
        const QString sql =
            QStringLiteral("SELECT %1 FROM prindx b WHERE b.rq >= ? AND b.rq < ? AND %2 "
                           "AND b.djlx IN (%3)")
                .arg(columns, documents::postedHere(QStringLiteral("b.id")),
                     marks.join(QLatin1Char(',')));
        const std::string afterText = db::dateBoundText(after).toStdString();
        std::vector<std::pair<qint64, Header>> read;
        db::RowStream rows(conn, sql, values, db::RowStream::Format::Binary);
        while (rows.next()) {
            Header h;
            h.djlx = qint16(rows.toInt64(1));
            h.later = std::string_view(rows.text(2), size_t(rows.textSize(2))) >= afterText;
            h.warehouses = warehouse.isEmpty() ? quint8(3) : quint8(rows.toInt64(3));
            read.emplace_back(rows.toInt64(0), h);
        }
        m_byId.clear();
        if (read.empty()) {
            m_low = 0;
            return true;
        }
        const auto [lo, hi] = std::minmax_element(
            read.begin(), read.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        m_low = lo->first;
        const qint64 span = hi->first - m_low + 1;
        if (span > 4 * qint64(read.size()) + 65536)
            return false;
        m_byId.resize(size_t(span));
        for (const auto &[id, h] : read)
            m_byId[size_t(id - m_low)] = h;
        return true;
    }

    bool isEmpty() const { return m_byId.empty(); }
    qint64 low() const { return m_low; }
    qint64 high() const { return m_low + qint64(m_byId.size()) - 1; }
    const Header *find(qint64 id) const
    {
        const qint64 i = id - m_low;
        if (i < 0 || i >= qint64(m_byId.size()) || m_byId[size_t(i)].djlx < 0)
            return nullptr;
        return &m_byId[size_t(i)];
    }

private:
    qint64 m_low = 0;
    std::vector<Header> m_byId;
};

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

int StockMovementSums::slot(const QString &spbm)
{
    const QString folded = db::foldedKey(spbm);
    int g = m_index.value(folded, -1);
    if (g < 0) {
        g = int(m_goods.size());
        m_index.insert(folded, g);
        ledgers::GoodsMovements m;
        m.spbm = spbm;
        m_goods.push_back(std::move(m));
        m_sums.resize(m_sums.size() + m_stride, 0.0);
    }
    return g;
}

const ledgers::GoodsMovements *StockMovementSums::find(const QString &spbm) const
{
    const int g = m_index.value(db::foldedKey(spbm), -1);
    return g < 0 ? nullptr : &m_goods[size_t(g)];
}

void StockMovementSums::read(db::Connection &conn, const QDate &from, const QDate &end,
                             const QString &warehouse, ledgers::GroupStrategy strategy,
                             bool discounted)
{
    const ledgers::ReadSnapshot snapshot(conn);
    m_goods.clear();
    m_index.clear();
    m_discounted.clear();
    const auto &kinds = ledgers::stockMovementKinds();
    const size_t n = kinds.size();
    const size_t InSl = 2 * n, InAmount = InSl + 1, OutSl = InSl + 2, OutAmount = InSl + 3,
                 LaterSl = InSl + 4, LaterAmount = InSl + 5, Discounted = InSl + 6;
    m_stride = Discounted + (discounted ? n : 0);
    m_sums.clear();
    m_sums.reserve(m_reserved * m_stride);
    m_goods.reserve(m_reserved);
    const QDate after = end.addDays(1);  // the first day after the end
    // What moved from the first whole month after the end on comes from the month-end
    // balances, the period's own whole months [wholeFrom, wholeTo) from the summary. The
    // lines give only the partial months: the period's first, its last with what follows
    // the end up to the next month.
    const QDate balancesFrom = ledgers::wholeMonthsFrom(std::max(from, after));
    QDate wholeFrom = ledgers::wholeMonthsFrom(from);
    QDate wholeTo = QDate(after.year(), after.month(), 1);
    if (from > end || wholeFrom >= wholeTo || !statisticsAmountIsPosted())
        wholeFrom = wholeTo = balancesFrom;
    std::vector<std::pair<QDate, QDate>> lineRanges;
    for (const auto &[lineFrom, lineTo] :
         {std::make_pair(from, wholeFrom), std::make_pair(wholeTo, balancesFrom)}) {
        if (lineFrom < lineTo)
            lineRanges.emplace_back(lineFrom, lineTo);
    }
    const std::string afterText = db::dateBoundText(after).toStdString();
    // The goods number of a code read as UTF-8 bytes: most rows find theirs without a
    // QString made and case-folded.
    QHash<QByteArray, int> byBytes;
    const auto slotOf = [&](QByteArrayView bytes) {
        const auto it = byBytes.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (it != byBytes.constEnd())
            return it.value();
        const int g = slot(QString::fromUtf8(bytes));
        byBytes.insert(bytes.toByteArray(), g);
        return g;
    };
    const auto add = [&](int g, const StockMovementKind &k, int kind, bool later, double sl,
                         double amount) {
        double *sums = m_sums.data() + size_t(g) * m_stride;
        if (later) {
            sums[LaterSl] += k.sign() * sl;
            sums[LaterAmount] += k.sign() * amount;
            return;
        }
        sums[2 * size_t(kind)] += sl;
        sums[2 * size_t(kind) + 1] += amount;
        const size_t side = k.direction == ledgers::Direction::In ? InSl : OutSl;
        sums[side] += sl;
        sums[side + 1] += amount;
    };

    // On the server the join of every line to its header is much of a line table's read.
    // On SQLite, which finds each header by its key, the bench showed no gain: there the
    // lines stay joined.
    const auto readLines = [&](const QDate &lineFrom, const QDate &lineTo) {
        PeriodHeaders headers;
        const bool headersById = strategy == ledgers::GroupStrategy::Logic
                                 && conn.backend() == db::Backend::Postgres
                                 && headers.read(conn, lineFrom, lineTo, after, warehouse);
        for (const LineTable &t : lineTables()) {
            const bool several = t.kinds.size() > 1;
            // The discounted amount of a single-kind table whose lines have one.
            const bool zkje = discounted && !several && db::linesHaveDiscount(t.name);
            // Read by id, the warehouse is the header's (in the array); joined, the statement's.
            const bool byId = strategy == ledgers::GroupStrategy::Logic && headersById;
            std::vector<Condition> conditions;
            for (int k : t.kinds)
                conditions.push_back(several ? kindCondition(kinds[size_t(k)],
                                                             byId ? QString() : warehouse)
                                             : Condition{});
            const Condition where = tableCondition(t, lineFrom, lineTo, warehouse);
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
                db::Rows q = conn.exec(sql, values);
                while (q.next()) {
                    const int g = slot(q.value(0).toString());
                    int col = 1;
                    for (int kind : t.kinds) {
                        const StockMovementKind &k = kinds[size_t(kind)];
                        for (bool later : {false, true}) {
                            const double sl = q.value(col).toDouble();
                            const double amount = q.value(col + 1).toDouble();
                            col += 2;
                            add(g, k, kind, later, sl, amount);
                        }
                    }
                    if (zkje)
                        m_sums[size_t(g) * m_stride + Discounted + size_t(t.kinds.front())] +=
                            q.value(col).toDouble();
                }
                continue;
            }

            // Every line forward, added up here: its header (by id in the array of headers, else
            // its date), its goods, sl, and per kind the amount source and (with several kinds)
            // whether the line is of it. The date is compared here as ISO text: in the statement
            // SQLite would try to read the bound date as a number on every line (the column's
            // numeric affinity).
            if (byId && headers.isEmpty())
                continue;
            // The code as text: the binary read knows no citext.
            QStringList columns{byId ? QStringLiteral("a.id") : QStringLiteral("b.rq"),
                                db::groupKey(conn.dialect(), QStringLiteral("a.spbm")),
                                QStringLiteral("a.sl")};
            for (size_t i = 0; i < t.kinds.size(); ++i) {
                columns << amountSource(kinds[size_t(t.kinds[i])]);
                if (!conditions[i].text.isEmpty()) {
                    columns << QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END")
                                   .arg(conditions[i].text);
                    values << conditions[i].values;
                }
            }
            if (zkje)
                columns << QStringLiteral("a.zkje");
            if (byId) {
                sql = QStringLiteral("SELECT %1 FROM %2 a WHERE a.id >= ? AND a.id <= ?")
                          .arg(columns.join(QStringLiteral(", ")), t.name);
                values << headers.low() << headers.high();
            } else {
                sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                          .arg(columns.join(QStringLiteral(", ")), ledgers::linesOf(t.name),
                               where.text);
                values << where.values;
            }
            quint8 tableWarehouses = 0;
            for (int k : t.kinds)
                tableWarehouses |= warehouseBit(kinds[size_t(k)]);
            std::vector<bool> ownType;
            for (int type : typesOf(t.name)) {
                if (size_t(type) >= ownType.size())
                    ownType.resize(size_t(type) + 1, false);
                ownType[size_t(type)] = true;
            }
            db::RowStream rows(conn, sql, values, db::RowStream::Format::Binary);
            while (rows.next()) {
                bool later;
                quint8 inWarehouse = 3;  // the warehouse columns that name the warehouse asked for
                if (byId) {
                    const PeriodHeaders::Header *h = headers.find(rows.toInt64(0));
                    // As the joined statement's condition: of the table's own types, in a
                    // warehouse one of its kinds moves.
                    if (!h || size_t(h->djlx) >= ownType.size() || !ownType[size_t(h->djlx)]
                        || !(h->warehouses & tableWarehouses))
                        continue;
                    later = h->later;
                    inWarehouse = h->warehouses;
                } else {
                    later = std::string_view(rows.text(0), size_t(rows.textSize(0))) >= afterText;
                }
                const int g = slotOf(QByteArrayView(rows.text(1), rows.textSize(1)));
                const double sl = rows.toDouble(2);
                int col = 3;
                for (size_t i = 0; i < t.kinds.size(); ++i) {
                    const int kind = t.kinds[i];
                    const StockMovementKind &k = kinds[size_t(kind)];
                    const double source = rows.toDouble(col++);
                    if (!conditions[i].text.isEmpty() && rows.toInt64(col++) == 0)
                        continue;
                    if (!(inWarehouse & warehouseBit(k)))
                        continue;
                    add(g, k, kind, later, sl, amountOf(k, sl, source));
                }
                if (zkje && !later)
                    m_sums[size_t(g) * m_stride + Discounted + size_t(t.kinds.front())] +=
                        rows.toDouble(col);
            }
        }
    };
    for (const auto &[lineFrom, lineTo] : lineRanges)
        readLines(lineFrom, lineTo);

    // The period's own whole months from the summary, what moved after them from the
    // month-end balances.
    ledgers::readSummaryMonths(conn, wholeFrom, wholeTo, warehouse,
                               [&](QByteArrayView spbm, int kind, double sl, double amount,
                                   double discount) {
                                   const int g = slotOf(spbm);
                                   add(g, kinds[size_t(kind)], kind, false, sl, amount);
                                   if (discounted)
                                       m_sums[size_t(g) * m_stride + Discounted + size_t(kind)] +=
                                           discount;
                               });
    ledgers::readMovementsSince(conn, balancesFrom, warehouse,
                                [&](QByteArrayView spbm, double sl, double amount) {
                                    const int g = slotOf(spbm);  // may grow m_sums
                                    double *sums = m_sums.data() + size_t(g) * m_stride;
                                    sums[LaterSl] += sl;
                                    sums[LaterAmount] += amount;
                                });

    const auto q6 = [](double v) { return core::roundTo(v, core::QuantityDecimals); };
    const auto q2 = [](double v) { return core::roundTo(v, core::AmountDecimals); };
    for (size_t g = 0; g < m_goods.size(); ++g) {
        const double *sums = m_sums.data() + g * m_stride;
        ledgers::GoodsMovements &m = m_goods[g];
        m.sl.resize(n);
        m.amount.resize(n);
        for (size_t k = 0; k < n; ++k) {
            m.sl[k] = q6(sums[2 * k]);
            m.amount[k] = q2(sums[2 * k + 1]);
        }
        m.inSl = q6(sums[InSl]);
        m.inAmount = q2(sums[InAmount]);
        m.outSl = q6(sums[OutSl]);
        m.outAmount = q2(sums[OutAmount]);
        m.laterSl = q6(sums[LaterSl]);
        m.laterAmount = q2(sums[LaterAmount]);
        if (discounted) {
            std::vector<double> d(n);
            for (size_t k = 0; k < n; ++k)
                d[k] = q2(sums[Discounted + k]);
            m_discounted.push_back(std::move(d));
        }
    }
    m_sums.clear();
    m_sums.shrink_to_fit();
}

} // namespace statistics
