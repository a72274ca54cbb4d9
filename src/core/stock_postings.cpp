// Goods stock postings: goods totals with the moving average cost, stock per warehouse
// and stock per batch.
#include "core/balance_postings.h"

#include "core/numeric.h"
#include "core/posting_support.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/dialect.h"
#include "db/remembered_sql.h"
#include "db/server_pipeline.h"
#include "db/folded_key.h"

#include <QHash>
#include <QSet>

namespace core {

namespace {

using posting::code;
using posting::plusRounded;

const QString BatchCostMethod = QStringLiteral("指定批次法");

// The condition that finds one batch (warehouse, goods, unit cost, number, production
// date) and its bound values.
struct BatchKey
{
    QString where;
    QVariantList params;
};

BatchKey batchKey(const QString &spbm, const QString &ckbm, const QString &ph, const QDate &scrq,
                  double unitCost)
{
    const bool dated = scrq.isValid();
    // Two batches without a production date are the same batch.
    BatchKey key{QStringLiteral(" WHERE CKBM = ? AND SPBM = ? AND JJ = ? AND PH = ? AND ")
                     + (dated ? QStringLiteral("SCRQ = ?") : QStringLiteral("SCRQ IS NULL")),
                 {code(ckbm), code(spbm), unitCost, code(ph)}};
    if (dated)
        key.params << scrq;
    return key;
}

// Whether a stock-in of a negative quantity must be refused before anything is written:
// goods costed by batch whose batch has no row (a new batch never starts below zero).
bool refusedNegativeReceipt(db::Connection &conn, const QString &spbm, const QString &ckbm,
                            const QString &ph, const QDate &scrq, double unitCost)
{
    const QVariant method = conn.scalar(
        QStringLiteral("SELECT coalesce(cbsf, '') FROM spbm WHERE spbm = ?"), {code(spbm)});
    if (method.isNull() || method.toString().trimmed() != BatchCostMethod)
        return false;
    const BatchKey key = batchKey(spbm, ckbm, ph, scrq, unitCost);
    return conn.scalar(QStringLiteral("SELECT 1 FROM sppctz") + key.where, key.params).isNull();
}

// Moves the batch by `delta`. A missing batch is created with `delta` as its quantity,
// except that a new batch never starts below zero when `refuseNewNegative` is set (false
// is returned, nothing written). A new row keeps the default posted flag; a moved
// existing row is flagged as posted.
bool moveBatch(db::Connection &conn, const QString &spbm, const QString &ckbm, const QString &ph,
               const QDate &scrq, double unitCost, double delta, bool refuseNewNegative)
{
    const bool dated = scrq.isValid();
    const BatchKey batch = batchKey(spbm, ckbm, ph, scrq, unitCost);
    const QString &where = batch.where;
    const QVariantList &key = batch.params;
    const QString update = QStringLiteral("UPDATE sppctz SET GZBZ = 1, SL = ")
        + plusRounded(conn, QStringLiteral("SL"), QuantityDecimals) + where;

    for (int attempt = 0; attempt < 2; ++attempt) {
        if (conn.execute(update, QVariantList{delta} + key) > 0)
            return true;
        if (refuseNewNegative && delta < 0)
            return false;
        if (posting::insertIfAbsent(
                conn,
                QStringLiteral("INSERT INTO sppctz (CKBM, SPBM, SL, JJ, PH, SCRQ) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {code(ckbm), code(spbm), delta, unitCost, code(ph),
                 dated ? QVariant(scrq) : QVariant()}))
            return true;
        // Another workstation has just created the batch: move it.
    }
    throw db::DbError(QStringLiteral("商品“%1”在仓库“%2”的批次记录既不能修改也不能新建。")
                          .arg(spbm, ckbm));
}

// Moves the stock of the goods in the warehouse by `delta`, creating the row when missing.
void moveWarehouse(db::Connection &conn, const QString &spbm, const QString &ckbm, double delta)
{
    const QString update = QStringLiteral("UPDATE sptz SET sl = ")
        + plusRounded(conn, QStringLiteral("sl"), QuantityDecimals)
        + QStringLiteral(" WHERE ckbm = ? AND spbm = ?");
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (conn.execute(update, {delta, code(ckbm), code(spbm)}) > 0)
            return;
        if (posting::insertIfAbsent(
                conn, QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl) VALUES (?, ?, ?)"),
                {code(ckbm), code(spbm), delta}))
            return;
    }
    throw db::DbError(QStringLiteral("商品“%1”在仓库“%2”的库存记录既不能修改也不能新建。")
                          .arg(spbm, ckbm));
}

// Moves the goods totals and returns the goods' costing method. The new totals come back
// from the relative update itself (the row is this transaction's until it ends), and the
// moving average cost is derived from them; it is written only when it changes, which a
// stock-out at the average cost mostly does not.
QString moveGoodsTotals(db::Connection &conn, const QString &spbm, double quantity,
                        double amount)
{
    const QVariantList totals = conn.firstRow(
        QStringLiteral("UPDATE spbm SET gzbz = 1, kcsl = %1, kcje = %2 WHERE spbm = ? "
                       "RETURNING kcsl, kcje, cbjj, coalesce(cbsf, '')")
            .arg(plusRounded(conn, QStringLiteral("kcsl"), QuantityDecimals),
                 plusRounded(conn, QStringLiteral("kcje"), AmountDecimals)),
        {quantity, amount, code(spbm)});
    if (totals.isEmpty())
        throw db::DbError(QStringLiteral("商品“%1”不存在，可能刚被其他工作站删除。").arg(spbm));
    const double kcsl = roundQuantity(totals.at(0).toDouble());
    const double kcje = roundAmount(totals.at(1).toDouble());
    if (kcsl != 0) {
        const double cbjj = roundQuantity(kcje / kcsl);
        if (cbjj != totals.at(2).toDouble())
            conn.execute(QStringLiteral("UPDATE spbm SET cbjj = ? WHERE spbm = ?"),
                         {cbjj, code(spbm)});
    } else if (kcje != 0) {
        // No quantity, no value: what rounding left over must not flow into the next
        // average. The unit cost keeps its last value.
        conn.execute(QStringLiteral("UPDATE spbm SET kcje = 0 WHERE spbm = ?"), {code(spbm)});
    }
    return totals.at(3).toString();
}

// Common body of StockIn (`inward`) and StockOut.
bool postStock(db::Connection &conn, const QString &spbm, const QString &ckbm, const QString &ph,
               const QDate &scrq, double unitCost, double qty, bool inward)
{
    posting::requireTransaction(conn, inward ? "StockIn" : "StockOut");
    if (posting::isSkippedGoods(spbm))
        return true;

    // Batches are found again by their cost as stored: to 6 decimals.
    const double cost = roundQuantity(unitCost);
    const double quantity = roundQuantity(qty);
    const double amount = roundAmount(quantity * cost);
    const double delta = posting::directed(quantity, inward);

    // Refused before any write, so that a refusal leaves nothing to undo.
    if (inward && delta < 0 && refusedNegativeReceipt(conn, spbm, ckbm, ph, scrq, cost))
        return false;
    // The goods row first: its update hands back the costing method, and every posting
    // of the goods takes the rows of one goods in the same order.
    const QString method =
        moveGoodsTotals(conn, spbm, delta, posting::directed(amount, inward));
    if (method.trimmed() == BatchCostMethod) {
        // A new batch never starts below zero by a stock-in (a reversal of a receipt whose
        // batch has gone); a stock-out may drive a batch negative, as any stock.
        if (!moveBatch(conn, spbm, ckbm, ph, scrq, cost, delta, inward))
            return false;
    }
    moveWarehouse(conn, spbm, ckbm, delta);
    return true;
}

// What the warehouse row and the batch row of a move hold right now (after it).
StockAfterMove readAfterMove(db::Connection &conn, const StockMove &m)
{
    StockAfterMove a;
    const QVariant warehouse = conn.scalar(
        QStringLiteral("SELECT sl FROM sptz WHERE ckbm = ? AND spbm = ?"), {code(m.ckbm), code(m.spbm)});
    if (!warehouse.isNull())
        a.warehouse = warehouse.toDouble();
    const QVariant method =
        conn.scalar(QStringLiteral("SELECT cbsf FROM spbm WHERE spbm = ?"), {code(m.spbm)});
    a.batchGoods = method.toString().trimmed() == BatchCostMethod;
    if (a.batchGoods) {
        const BatchKey key = batchKey(m.spbm, m.ckbm, m.ph, m.scrq, roundQuantity(m.unitCost));
        const QVariant batch =
            conn.scalar(QStringLiteral("SELECT SL FROM sppctz") + key.where, key.params);
        if (!batch.isNull())
            a.batch = batch.toDouble();
    }
    return a;
}

// The moves one after another, as separate postings.
std::optional<int> postOneByOne(db::Connection &conn, const QVector<StockMove> &moves,
                                std::vector<StockAfterMove> *after)
{
    for (int i = 0; i < moves.size(); ++i) {
        const StockMove &m = moves.at(i);
        if (!PostStockMove(conn, m))
            return i;
        if (after)
            after->push_back(posting::isSkippedGoods(m.spbm) ? StockAfterMove{}
                                                             : readAfterMove(conn, m));
    }
    return std::nullopt;
}

// The code as the server compares goods codes when it holds ASCII characters only: letters
// without regard to case, everything else as it is. A code with any other character gets
// none, since the server's own locale decides which such codes it takes for the same.
std::optional<QString> plainCodeKey(const QString &code)
{
    QString key = code;
    for (QChar &c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return std::nullopt;
        if (u >= 'A' && u <= 'Z')
            c = QChar(char16_t(u + 32));
    }
    return key;
}

// The moves of PostStockMoves on a server when nobody reads the rows they leave: every
// statement waits for the round trip of the commit. The goods totals' update derives on
// the server what postTogether reads back: the moving average cost from the new totals
// (rounded as roundQuantity does, and refused, as it is, beyond a quantity's range by the
// cast), and the batch row moves only for goods costed by batch.
//
// Consecutive moves of different goods go in one statement per table, their values bound
// as arrays: each statement a server runs checks the table's constraints anew, which costs
// more than the rows of a small document. A goods that comes again starts the next
// statement, so that each goods' moves still apply one after another in the document's
// order; a code the server might take for another one goes in a statement of its own.
void postDeferred(db::Connection &conn, const QVector<StockMove> &moves)
{
    struct Statements
    {
        QString totals, batch, warehouse;
        QString totalsOfMany, batchOfMany, warehouseOfMany;
    };
    static db::RememberedSql<Statements> made;
    const Statements sql = made.get(conn.backend(), QString(), [&] {
        const db::Dialect &d = conn.dialect();
        // The new totals and the moving average from them, of the quantity and amount moved
        // (`sl`, `je`).
        const auto totalsSet = [&](const QString &sl, const QString &je) {
            const QString newQuantity =
                d.round(QStringLiteral("kcsl + ") + sl, QuantityDecimals);
            const QString newAmount = d.round(QStringLiteral("kcje + ") + je, AmountDecimals);
            const QString average =
                QStringLiteral("CAST(%1 AS numeric(18, 6))")
                    .arg(d.round(QStringLiteral("CAST(%1 AS double precision) / "
                                                "CAST(%2 AS double precision)")
                                     .arg(newAmount, newQuantity),
                                 QuantityDecimals));
            return QStringLiteral("UPDATE spbm SET gzbz = 1, kcsl = %1, kcje = CASE WHEN %1 = 0 "
                                  "THEN 0 ELSE %2 END, cbjj = CASE WHEN %1 = 0 THEN cbjj ELSE "
                                  "%3 END ")
                .arg(newQuantity, newAmount, average);
        };
        const QString batchTail =
            QStringLiteral("ON CONFLICT (CKBM, SPBM, JJ, PH, SCRQ) DO UPDATE SET GZBZ = 1, SL = %1")
                .arg(d.round(QStringLiteral("sppctz.SL + excluded.SL"), QuantityDecimals));
        const QString warehouseTail =
            QStringLiteral("ON CONFLICT (ckbm, spbm) DO UPDATE SET sl = %1")
                .arg(d.round(QStringLiteral("sptz.sl + excluded.sl"), QuantityDecimals));
        Statements s;
        s.totals = totalsSet(QStringLiteral("?"), QStringLiteral("?"))
            + QStringLiteral("WHERE spbm = ?");
        s.totalsOfMany = totalsSet(QStringLiteral("v.sl"), QStringLiteral("v.je"))
            + QStringLiteral("FROM unnest(CAST(? AS citext[]), CAST(? AS numeric[]), "
                             "CAST(? AS numeric[])) AS v(spbm, sl, je) WHERE spbm.spbm = v.spbm");
        s.batch = QStringLiteral("INSERT INTO sppctz (CKBM, SPBM, SL, JJ, PH, SCRQ) "
                                 "SELECT ?, ?, ?, ?, ?, ? FROM spbm g WHERE g.spbm = ? "
                                 "AND trim(coalesce(g.cbsf, '')) = ? ")
            + batchTail;
        s.batchOfMany =
            QStringLiteral("INSERT INTO sppctz (CKBM, SPBM, SL, JJ, PH, SCRQ) "
                           "SELECT v.ckbm, v.spbm, v.sl, v.jj, v.ph, v.scrq "
                           "FROM unnest(CAST(? AS citext[]), CAST(? AS citext[]), "
                           "CAST(? AS numeric[]), CAST(? AS numeric[]), CAST(? AS citext[]), "
                           "CAST(? AS date[])) AS v(ckbm, spbm, sl, jj, ph, scrq) "
                           "JOIN spbm g ON g.spbm = v.spbm AND trim(coalesce(g.cbsf, '')) = ? ")
            + batchTail;
        // The goods code comes through its row: a goods that has none (a saved document's
        // goods gone since) leaves the code null, which the table refuses, and the save fails
        // whole, as postTogether's check of the answers makes it.
        s.warehouse = QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl) VALUES "
                                     "(?, (SELECT ? FROM spbm g WHERE g.spbm = ?), ?) ")
            + warehouseTail;
        s.warehouseOfMany =
            QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl) "
                           "SELECT v.ckbm, (SELECT v.spbm FROM spbm g WHERE g.spbm = v.spbm), v.sl "
                           "FROM unnest(CAST(? AS citext[]), CAST(? AS citext[]), "
                           "CAST(? AS numeric[])) AS v(ckbm, spbm, sl) ")
            + warehouseTail;
        return s;
    });

    struct Posted
    {
        const StockMove *move;
        double cost;
        double delta;
        double amount;
    };
    // The moves, each group of them one statement per table.
    std::vector<std::vector<Posted>> groups(1);
    QSet<QString> inGroup;
    const auto close = [&]() {
        if (!groups.back().empty())
            groups.emplace_back();
        inGroup.clear();
    };
    for (const StockMove &m : moves) {
        if (posting::isSkippedGoods(m.spbm))
            continue;
        const double cost = roundQuantity(m.unitCost);
        const double quantity = roundQuantity(m.qty);
        const double delta = posting::directed(quantity, m.inward);
        const double amount = posting::directed(roundAmount(quantity * cost), m.inward);
        const std::optional<QString> key = plainCodeKey(code(m.spbm));
        if (!key || inGroup.contains(*key))
            close();
        groups.back().push_back({&m, cost, delta, amount});
        if (key)
            inGroup.insert(*key);
        else
            close();
    }
    if (groups.back().empty())
        groups.pop_back();

    // Each value made storable as a single one is, then bound as one array.
    const db::Dialect &d = conn.dialect();
    const auto array = [&](const std::vector<Posted> &group, auto valueOf) {
        QVariantList values;
        values.reserve(qsizetype(group.size()));
        for (const Posted &p : group)
            values << d.toDb(valueOf(p));
        return db::arrayParameter(values);
    };
    const auto goodsOf = [](const Posted &p) { return QVariant(code(p.move->spbm)); };
    const auto warehouseOf = [](const Posted &p) { return QVariant(code(p.move->ckbm)); };
    const auto deltaOf = [](const Posted &p) { return QVariant(p.delta); };
    const auto amountOf = [](const Posted &p) { return QVariant(p.amount); };
    const auto costOf = [](const Posted &p) { return QVariant(p.cost); };
    const auto numberOf = [](const Posted &p) { return QVariant(code(p.move->ph)); };
    const auto dateOf = [](const Posted &p) {
        return p.move->scrq.isValid() ? QVariant(p.move->scrq) : QVariant();
    };

    for (const std::vector<Posted> &group : groups) {
        if (group.size() == 1) {
            const Posted &p = group.front();
            // The quantity and the amount are bound once for each place they stand in.
            conn.defer(sql.totals, {p.delta, p.delta, p.amount, p.delta, p.amount, p.delta,
                                    code(p.move->spbm)});
        } else {
            conn.defer(sql.totalsOfMany,
                       {array(group, goodsOf), array(group, deltaOf), array(group, amountOf)});
        }
    }
    for (const std::vector<Posted> &group : groups) {
        if (group.size() == 1) {
            const Posted &p = group.front();
            const StockMove &m = *p.move;
            conn.defer(sql.batch, {code(m.ckbm), code(m.spbm), p.delta, p.cost, code(m.ph),
                                   dateOf(p), code(m.spbm), BatchCostMethod});
            conn.defer(sql.warehouse, {code(m.ckbm), code(m.spbm), code(m.spbm), p.delta});
            continue;
        }
        conn.defer(sql.batchOfMany,
                   {array(group, warehouseOf), array(group, goodsOf), array(group, deltaOf),
                    array(group, costOf), array(group, numberOf), array(group, dateOf),
                    BatchCostMethod});
        conn.defer(sql.warehouseOfMany,
                   {array(group, warehouseOf), array(group, goodsOf), array(group, deltaOf)});
    }
}

// The moves of PostStockMoves on a server, none of which can be refused. The goods totals
// move line by line as postStock moves them; only what needs no answer waits: the unit
// costs derived from the totals (each goods' last one written), and the warehouse and batch
// rows, moved by inserting them or, where they exist, adding to them.
void postTogether(db::Connection &conn, const QVector<StockMove> &moves,
                  std::vector<StockAfterMove> *after)
{
    struct Values
    {
        int move;
        double cost;
        double delta;
    };
    std::vector<Values> posted;
    std::vector<db::PipelinedStatement> totals;
    // The totals' update with moveGoodsTotals' clearing of an amount left without quantity.
    const QString newQuantity = plusRounded(conn, QStringLiteral("kcsl"), QuantityDecimals);
    const QString totalsSql =
        QStringLiteral("UPDATE spbm SET gzbz = 1, kcsl = %1, kcje = CASE WHEN %1 = 0 THEN 0 "
                       "ELSE %2 END WHERE spbm = ? RETURNING kcsl, kcje, cbjj, "
                       "coalesce(cbsf, '')")
            .arg(newQuantity, plusRounded(conn, QStringLiteral("kcje"), AmountDecimals));
    for (int i = 0; i < moves.size(); ++i) {
        const StockMove &m = moves.at(i);
        if (posting::isSkippedGoods(m.spbm))
            continue;
        const double cost = roundQuantity(m.unitCost);
        const double quantity = roundQuantity(m.qty);
        const double amount = roundAmount(quantity * cost);
        const double delta = posting::directed(quantity, m.inward);
        posted.push_back({i, cost, delta});
        totals.push_back({totalsSql,
                          {delta, delta, posting::directed(amount, m.inward), code(m.spbm)},
                          true});
    }
    if (after)
        after->assign(size_t(moves.size()), StockAfterMove{});
    if (posted.empty())
        return;
    const auto answers = conn.runTogether(totals);

    struct Goods
    {
        QString spbm;
        double cbjj = 0;
        bool changed = false;
    };
    QHash<QString, int> goodsIndex;
    std::vector<Goods> goods;
    std::vector<bool> byBatch(posted.size());
    for (std::size_t k = 0; k < posted.size(); ++k) {
        const StockMove &m = moves.at(posted[k].move);
        if (answers[k].empty())
            throw db::DbError(
                QStringLiteral("商品“%1”不存在，可能刚被其他工作站删除。").arg(m.spbm));
        const QVariantList &row = answers[k].front();
        const QString key = db::foldedKey(m.spbm);
        auto it = goodsIndex.find(key);
        if (it == goodsIndex.end()) {
            // The unit cost as stored before this save: later answers repeat it, since the
            // costs derived here are written at the end.
            it = goodsIndex.insert(key, int(goods.size()));
            goods.push_back({m.spbm, row.at(2).toDouble(), false});
        }
        Goods &g = goods[size_t(*it)];
        const double kcsl = roundQuantity(row.at(0).toDouble());
        const double kcje = roundAmount(row.at(1).toDouble());
        if (kcsl != 0) {
            const double cbjj = roundQuantity(kcje / kcsl);
            if (cbjj != g.cbjj) {
                g.cbjj = cbjj;
                g.changed = true;
            }
        }
        byBatch[k] = row.at(3).toString().trimmed() == BatchCostMethod;
    }
    for (const Goods &g : goods) {
        if (g.changed)
            conn.defer(QStringLiteral("UPDATE spbm SET cbjj = ? WHERE spbm = ?"),
                       {g.cbjj, code(g.spbm)});
    }

    const QString batchSql =
        QStringLiteral("INSERT INTO sppctz (CKBM, SPBM, SL, JJ, PH, SCRQ) VALUES (?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (CKBM, SPBM, JJ, PH, SCRQ) DO UPDATE SET GZBZ = 1, SL = %1 "
                       "RETURNING SL")
            .arg(conn.dialect().round(QStringLiteral("sppctz.SL + excluded.SL"),
                                      QuantityDecimals));
    const QString warehouseSql =
        QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl) VALUES (?, ?, ?) "
                       "ON CONFLICT (ckbm, spbm) DO UPDATE SET sl = %1 RETURNING sl")
            .arg(conn.dialect().round(QStringLiteral("sptz.sl + excluded.sl"), QuantityDecimals));
    std::vector<db::PipelinedStatement> rows;
    struct Read
    {
        int move;
        bool batch;
    };
    std::vector<Read> reads;
    for (std::size_t k = 0; k < posted.size(); ++k) {
        const StockMove &m = moves.at(posted[k].move);
        const double delta = posted[k].delta;
        if (byBatch[k]) {
            rows.push_back({batchSql,
                            {code(m.ckbm), code(m.spbm), delta, posted[k].cost, code(m.ph),
                             m.scrq.isValid() ? QVariant(m.scrq) : QVariant()},
                            after != nullptr});
            reads.push_back({posted[k].move, true});
        }
        rows.push_back({warehouseSql, {code(m.ckbm), code(m.spbm), delta}, after != nullptr});
        reads.push_back({posted[k].move, false});
    }
    if (!after) {
        for (const db::PipelinedStatement &s : rows)
            conn.defer(s.sql, s.params);
        return;
    }
    const auto left = conn.runTogether(rows);
    for (std::size_t r = 0; r < reads.size(); ++r) {
        StockAfterMove &a = (*after)[size_t(reads[r].move)];
        const std::optional<double> value =
            left[r].empty() ? std::nullopt : std::optional<double>(left[r].front().at(0).toDouble());
        if (reads[r].batch) {
            a.batchGoods = true;
            a.batch = value;
        } else {
            a.warehouse = value;
        }
    }
}

} // namespace

bool PostStockMove(db::Connection &conn, const StockMove &move)
{
    return postStock(conn, move.spbm, move.ckbm, move.ph, move.scrq, move.unitCost, move.qty,
                     move.inward);
}

std::optional<int> PostStockMoves(db::Connection &conn, const QVector<StockMove> &moves,
                                  std::vector<StockAfterMove> *after)
{
    posting::requireTransaction(conn, "PostStockMoves");
    if (after)
        after->clear();
    // A stock-in of a negative quantity may be refused on what earlier lines left: such a
    // document posts line by line, as does every document on an embedded database, where a
    // statement costs no round trip.
    bool together = conn.backend() == db::Backend::Postgres;
    for (const StockMove &m : moves) {
        if (m.inward && roundQuantity(m.qty) < 0)
            together = false;
    }
    if (!together)
        return postOneByOne(conn, moves, after);
    if (after)
        postTogether(conn, moves, after);
    else
        postDeferred(conn, moves);
    return std::nullopt;
}

bool IsNoStockGoodsCode(const QString &code)
{
    return code.size() >= 2
        && code.left(2).compare(QLatin1String("FW"), Qt::CaseInsensitive) == 0;
}

bool StockIn(db::Connection &conn, const QString &spbm, const QString &ckbm, const QString &ph,
             const QDate &scrq, double unitCost, double qty)
{
    return postStock(conn, spbm, ckbm, ph, scrq, unitCost, qty, true);
}

bool StockOut(db::Connection &conn, const QString &spbm, const QString &ckbm, const QString &ph,
              const QDate &scrq, double unitCost, double qty)
{
    return postStock(conn, spbm, ckbm, ph, scrq, unitCost, qty, false);
}

} // namespace core
