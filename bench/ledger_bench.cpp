// The reads of the ledger and statistics windows on a generated shop of two years
// (tests/generator), the period being the first year, so that every roll-back reads the
// whole second year:
//  - Tyhmxz: the ledger of the busiest bank account, backward opening balance and grid model;
//  - the stock ledger of one goods item as the program reads it (the period's lines of the
//    23 movement kinds, the later movements, the backward opening balance, the grid
//    model), for goods of median activity and the busiest;
//  - sales by goods over the year (sales and retail lines less their returns) into the goods
//    master rows and the grid model, by the database's GROUP BY and by a forward-only read
//    restricted to the id range of the year's headers, each line checked against its header
//    and added up here;
//  - the header reads that the indexes on prindx serve (partner, handler, department,
//    account, second account), each for a code of median activity.
// The sets: JXC_BENCH_SQLITE=<file> and/or JXC_BENCH_PG=<database> on the server named by
// JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and JXC_PG_PASSWORD. Make one with
//     build/tests/generator/generate_shop 1000000 <file>|pg:<database>
// Without either variable nothing is measured.
#include "core/numeric.h"
#include "db/connection.h"
#include "generated_sets.h"
#include "db/row_stream.h"
#include "ledgers/account_ledger.h"
#include "ledgers/backward_balance.h"
#include "ledgers/period.h"
#include "ledgers/stock_ledger.h"
#include "ledgers/stock_movements.h"
#include "ui/grid_model.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const QDate Start{2024, 1, 1};
const QDate End{2024, 12, 31};

struct Set
{
    QString name;
    std::unique_ptr<db::Connection> conn;
    QString account;                  // the bank account with most documents
    QString medianGoods, busiestGoods;
    int busiestLines = 0, medianLines = 0;
    QString partner, handler, department;  // of median activity
};

std::vector<std::unique_ptr<Set>> &sets()
{
    static std::vector<std::unique_ptr<Set>> s;
    return s;
}

// The code of median and of most activity in a grouped count, by count then code.
std::pair<QString, QString> medianAndBusiest(db::Connection &conn, const QString &sql,
                                             int *medianCount = nullptr, int *busiestCount = nullptr)
{
    std::vector<std::pair<int, QString>> counts;
    db::Rows q = conn.exec(sql);
    while (q.next())
        counts.push_back({q.value(1).toInt(), q.value(0).toString()});
    std::sort(counts.begin(), counts.end());
    if (counts.empty())
        return {};
    if (medianCount)
        *medianCount = counts.at(counts.size() / 2).first;
    if (busiestCount)
        *busiestCount = counts.back().first;
    return {counts.at(counts.size() / 2).second, counts.back().second};
}

void prepare(Set &s)
{
    db::Connection &c = *s.conn;
    s.account = medianAndBusiest(c, QStringLiteral("SELECT xjyhbm, count(*) FROM prindx "
                                                   "WHERE xjyhbm <> '01' GROUP BY xjyhbm"))
                    .second;
    QStringList parts;
    for (const ledgers::StockMovementKind &k : ledgers::stockMovementKinds())
        parts << QStringLiteral("SELECT spbm FROM %1").arg(k.lineTable);
    parts.removeDuplicates();
    const auto goods = medianAndBusiest(
        c, QStringLiteral("SELECT spbm, count(*) FROM (%1) t GROUP BY spbm")
               .arg(parts.join(QStringLiteral(" UNION ALL "))),
        &s.medianLines, &s.busiestLines);
    s.medianGoods = goods.first;
    s.busiestGoods = goods.second;
    s.partner = medianAndBusiest(c, QStringLiteral("SELECT dwbm, count(*) FROM prindx "
                                                   "GROUP BY dwbm")).first;
    s.handler = medianAndBusiest(c, QStringLiteral("SELECT jsr, count(*) FROM prindx "
                                                   "WHERE jsr IS NOT NULL GROUP BY jsr")).first;
    s.department = medianAndBusiest(c, QStringLiteral("SELECT bmbm, count(*) FROM prindx "
                                                      "WHERE bmbm IS NOT NULL GROUP BY bmbm")).first;
    std::printf("%s: account %s, goods %s (%d lines) and %s (%d lines), partner %s, "
                "handler %s, department %s\n",
                qPrintable(s.name), qPrintable(s.account), qPrintable(s.medianGoods),
                s.medianLines, qPrintable(s.busiestGoods), s.busiestLines, qPrintable(s.partner),
                qPrintable(s.handler), qPrintable(s.department));
}

// ---- Tyhmxz ----

void accountLedger(benchmark::State &state, Set *s)
{
    const ledgers::Period period(Start, End);
    size_t rows = 0;
    for (auto _ : state) {
        ledgers::AccountLedger ledger;
        ledger.load(*s->conn, s->account, period);
        std::vector<ui::GridModel::Row> grid;
        grid.reserve(ledger.rows().size());
        for (const ledgers::AccountLedger::Row &r : ledger.rows())
            grid.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zjje, r.jsje, r.ye, r.id, r.hcbz});
        ui::GridModel model;
        model.setData({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("djlx"),
                       QStringLiteral("zy"), QStringLiteral("zjje"), QStringLiteral("jsje"),
                       QStringLiteral("ye"), QStringLiteral("id"), QStringLiteral("hcbz")},
                      std::move(grid));
        rows = size_t(model.rowCount());
    }
    state.counters["rows"] = double(rows);
}

// ---- the stock ledger of one goods item ----

void goodsLedger(benchmark::State &state, Set *s, bool busiest)
{
    ledgers::StockLedgerScope scope;
    scope.goods = busiest ? s->busiestGoods : s->medianGoods;
    const ledgers::Period period(Start, End);
    size_t rows = 0;
    for (auto _ : state) {
        ledgers::StockLedger ledger;
        ledger.load(*s->conn, scope, period);
        std::vector<ui::GridModel::Row> grid;
        grid.reserve(ledger.rows().size());
        for (const ledgers::StockLedger::Row &r : ledger.rows())
            grid.push_back({r.rq, r.djbh, r.djlx,
                            ledgers::stockMovementKinds().at(size_t(r.kind)).caption, r.rksl,
                            r.cksl, r.cbjj, r.kcsl, r.je, r.id, r.hcbz});
        ui::GridModel model;
        model.setData({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("djlx"),
                       QStringLiteral("lx"), QStringLiteral("rksl"), QStringLiteral("cksl"),
                       QStringLiteral("dj"), QStringLiteral("kcsl"), QStringLiteral("kcje"),
                       QStringLiteral("id"), QStringLiteral("hcbz")},
                      std::move(grid));
        rows = size_t(model.rowCount());
    }
    state.counters["rows"] = double(rows);
}

// ---- sales by goods ----

struct Sums
{
    double sl = 0;
    double je = 0;
    double cb = 0;
};

// Sums per goods, keyed by the code folded to one case; a code met again in the same case
// is found without folding it again.
class Totals
{
public:
    Sums &at(const QString &code)
    {
        const auto hit = m_exact.constFind(code);
        if (hit != m_exact.constEnd())
            return m_sums[size_t(*hit)];
        const QString folded = code.toCaseFolded();
        auto it = m_folded.constFind(folded);
        if (it == m_folded.constEnd()) {
            it = m_folded.insert(folded, int(m_sums.size()));
            m_sums.push_back({});
        }
        m_exact.insert(code, *it);
        return m_sums[size_t(*it)];
    }
    const Sums *find(const QString &folded) const
    {
        const auto it = m_folded.constFind(folded);
        return it == m_folded.constEnd() ? nullptr : &m_sums[size_t(*it)];
    }

private:
    QHash<QString, int> m_exact;
    QHash<QString, int> m_folded;
    std::vector<Sums> m_sums;
};

struct SalesTable
{
    const char *table;
    int sign;
};
const SalesTable SalesTables[] = {{"xsd", 1}, {"xsthd", -1}, {"lsd", 1}, {"lsthd", -1}};

void groupedRead(db::Connection &c, Totals &totals)
{
    // PostgreSQL groups the text cast of the case-insensitive code much faster than the
    // code itself; the hash folds the case afterwards.
    const QString key = c.backend() == db::Backend::Postgres ? QStringLiteral("a.spbm::text")
                                                             : QStringLiteral("a.spbm");
    for (const SalesTable &t : SalesTables) {
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT %1, sum(a.sl), sum(a.zkje), sum(a.sl * a.cbjj) FROM %2 a "
                                 "JOIN prindx b ON b.id = a.id WHERE b.rq >= ? AND b.rq < ? "
                                 "GROUP BY %1")
                      .arg(key, QLatin1String(t.table)));
        q.addBindValue(Start);
        q.addBindValue(End.addDays(1));
        q.exec();
        while (q.next()) {
            Sums &s = totals.at(q.value(0).toString());
            s.sl += t.sign * q.value(1).toDouble();
            s.je += t.sign * q.value(2).toDouble();
            s.cb += t.sign * q.value(3).toDouble();
        }
    }
}

// The headers of the period as a bitmap over their id range: the lines are read by that
// range and each is checked against it, never found by id alone.
struct PeriodIds
{
    qint64 first = 0;
    qint64 last = -1;
    std::vector<char> in;

    bool contains(qint64 id) const { return id >= first && id <= last && in[size_t(id - first)]; }
};

PeriodIds periodIds(db::Connection &c)
{
    std::vector<qint64> ids;
    db::RowStream q(c, QStringLiteral("SELECT id FROM prindx WHERE rq >= ? AND rq < ?"),
                    {Start, End.addDays(1)});
    while (q.next())
        ids.push_back(q.toInt64(0));
    PeriodIds p;
    if (ids.empty())
        return p;
    const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
    p.first = *lo;
    p.last = *hi;
    p.in.assign(size_t(p.last - p.first + 1), 0);
    for (const qint64 id : ids)
        p.in[size_t(id - p.first)] = 1;
    return p;
}

// The lines read through QSqlQuery, forward-only, by column number.
void forwardQuery(db::Connection &c, Totals &totals)
{
    const PeriodIds period = periodIds(c);
    for (const SalesTable &t : SalesTables) {
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT id, spbm, sl, zkje, sl * cbjj FROM %1 "
                                 "WHERE id >= ? AND id <= ?")
                      .arg(QLatin1String(t.table)));
        q.addBindValue(period.first);
        q.addBindValue(period.last);
        q.exec();
        while (q.next()) {
            if (!period.contains(q.value(0).toLongLong()))
                continue;
            Sums &s = totals.at(q.value(1).toString());
            s.sl += t.sign * q.value(2).toDouble();
            s.je += t.sign * q.value(3).toDouble();
            s.cb += t.sign * q.value(4).toDouble();
        }
    }
}

// The same lines through db::RowStream (the database's C library), added up by the code's
// bytes first and folded to one case once per distinct code.
void forwardStream(db::Connection &c, Totals &totals)
{
    const PeriodIds period = periodIds(c);
    const QString key = c.backend() == db::Backend::Postgres ? QStringLiteral("spbm::text")
                                                             : QStringLiteral("spbm");
    std::unordered_map<std::string, Sums> raw;
    std::string code;
    for (const SalesTable &t : SalesTables) {
        db::RowStream q(c,
                        QStringLiteral("SELECT id, %1, sl, zkje, sl * cbjj FROM %2 "
                                       "WHERE id >= ? AND id <= ?")
                            .arg(key, QLatin1String(t.table)),
                        {period.first, period.last});
        while (q.next()) {
            if (!period.contains(q.toInt64(0)))
                continue;
            code.assign(q.text(1), size_t(q.textSize(1)));
            Sums &s = raw[code];
            s.sl += t.sign * q.toDouble(2);
            s.je += t.sign * q.toDouble(3);
            s.cb += t.sign * q.toDouble(4);
        }
    }
    for (const auto &[k, v] : raw) {
        Sums &s = totals.at(QString::fromUtf8(k.data(), int(k.size())));
        s.sl += v.sl;
        s.je += v.je;
        s.cb += v.cb;
    }
}

enum class Strategy { GroupBy, ForwardQuery, ForwardStream };

// Sales by goods as the window shows them: the master rows with the rounded measures, rows
// without quantity or amount left out.
std::vector<ui::GridModel::Row> salesRows(db::Connection &c, Strategy strategy)
{
    Totals totals;
    switch (strategy) {
    case Strategy::GroupBy: groupedRead(c, totals); break;
    case Strategy::ForwardQuery: forwardQuery(c, totals); break;
    case Strategy::ForwardStream: forwardStream(c, totals); break;
    }
    std::vector<ui::GridModel::Row> grid;
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT spbm, spmc, spgg, jbdw FROM spbm ORDER BY spbm"));
    while (q.next()) {
        const QString code = q.value(0).toString();
        const Sums *sums = totals.find(code.toCaseFolded());
        if (!sums)
            continue;
        const double sl = core::roundQuantity(sums->sl);
        const double je = core::roundAmount(sums->je);
        const double cb = core::roundAmount(sums->cb);
        if (sl == 0 && je == 0)
            continue;
        grid.push_back({code, q.value(1), q.value(2), q.value(3), sl, je,
                        sl != 0 ? core::roundQuantity(je / sl) : 0.0, cb,
                        core::roundAmount(je - cb)});
    }
    return grid;
}

void salesByGoods(benchmark::State &state, Set *s, Strategy strategy)
{
    size_t rows = 0;
    for (auto _ : state) {
        ui::GridModel model;
        model.setData({QStringLiteral("spbm"), QStringLiteral("spmc"), QStringLiteral("spgg"),
                       QStringLiteral("jbdw"), QStringLiteral("sl"), QStringLiteral("je"),
                       QStringLiteral("pjj"), QStringLiteral("cb"), QStringLiteral("ml")},
                      salesRows(*s->conn, strategy));
        rows = size_t(model.rowCount());
    }
    state.counters["rows"] = double(rows);
}

// The three reads must give the same rows, or their times say nothing. Sums of products
// added in another order may differ in the last cent.
void checkSalesReadsAgree(Set &s)
{
    const std::vector<ui::GridModel::Row> grouped = salesRows(*s.conn, Strategy::GroupBy);
    for (const Strategy other : {Strategy::ForwardQuery, Strategy::ForwardStream}) {
        const std::vector<ui::GridModel::Row> rows = salesRows(*s.conn, other);
        bool same = rows.size() == grouped.size();
        for (size_t i = 0; same && i < rows.size(); ++i) {
            for (int c = 0; same && c < rows[i].size(); ++c) {
                const QVariant &a = rows[i][c];
                const QVariant &b = grouped[i][c];
                same = a.typeId() == QMetaType::Double ? std::fabs(a.toDouble() - b.toDouble()) < 0.011
                                                       : a == b;
            }
        }
        if (!same)
            std::printf("%s: THE SALES READS DISAGREE\n", qPrintable(s.name));
    }
}

// ---- header reads the indexes serve ----

void headerRead(benchmark::State &state, Set *s, const QString &column, const QString &code)
{
    size_t rows = 0;
    for (auto _ : state) {
        QSqlQuery q(s->conn->database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT id, djlx, rq, djbh, je, sfje, hcbz FROM prindx "
                                 "WHERE %1 = ? AND rq >= ? ORDER BY id")
                      .arg(column));
        q.addBindValue(code);
        q.addBindValue(Start);
        q.exec();
        rows = 0;
        while (q.next())
            ++rows;
    }
    state.counters["rows"] = double(rows);
}

void registerSet(std::unique_ptr<Set> set)
{
    prepare(*set);
    Set *s = set.get();
    const std::string n = s->name.toStdString();
    auto add = [&](const std::string &what, auto fn) {
        bench::minTime(benchmark::RegisterBenchmark((what + "/" + n).c_str(), fn)
                           ->Unit(benchmark::kMillisecond),
                       2);
    };
    add("Tyhmxz", [s](benchmark::State &st) { accountLedger(st, s); });
    add("GoodsLedger/median", [s](benchmark::State &st) { goodsLedger(st, s, false); });
    add("GoodsLedger/busiest", [s](benchmark::State &st) { goodsLedger(st, s, true); });
    checkSalesReadsAgree(*s);
    add("SalesByGoods/groupBy", [s](benchmark::State &st) {
        salesByGoods(st, s, Strategy::GroupBy);
    });
    add("SalesByGoods/forwardQuery", [s](benchmark::State &st) {
        salesByGoods(st, s, Strategy::ForwardQuery);
    });
    add("SalesByGoods/forwardStream", [s](benchmark::State &st) {
        salesByGoods(st, s, Strategy::ForwardStream);
    });
    const std::pair<const char *, QString> headers[] = {
        {"dwbm", s->partner}, {"jsr", s->handler}, {"bmbm", s->department},
        {"xjyhbm", s->account}, {"ckbm2", s->account}};
    for (const auto &[column, code] : headers) {
        const QString col = QString::fromLatin1(column);
        const QString value = code;
        add(std::string("Header/") + column, [s, col, value](benchmark::State &st) {
            headerRead(st, s, col, value);
        });
    }
    sets().push_back(std::move(set));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::registerGeneratedSets<Set>(registerSet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
