/*
 * Resolves a typed code, name or barcode to exactly one master or goods record. lookupCodeName
 * picks a table and its columns from MasterTables by `kind` and queries on the column `by`
 * selects; lookupGoods does the same on spbm. Both answer only when exactly one row matches. The
 * capitalised wrappers copy a match into the shared state, and a failed lookup leaves that state
 * alone.
 */
#include "core/master_lookup.h"

#include "db/connection.h"
#include "db/db_error.h"


namespace core {

namespace {

// One lookup kind. Only these strings, never caller text, are spliced into the SQL, so a new kind
// needs its entry here.
struct MasterTable
{
    const char *kind;
    const char *table;
    const char *codeColumn;
    const char *nameColumn;
};

const MasterTable MasterTables[] = {
    {"dqbm", "dqbm", "dqbm", "dqmc"},
    {"wldw", "wldwbm", "dwbm", "dwmc"},
    {"flbm", "flbm", "flbm", "flmc"},
    {"ckbm", "ckbm", "ckbm", "ckmc"},
    {"bmbm", "bmbm", "bmbm", "bmmc"},
    {"ygbm", "ygbm", "ygbm", "ygmc"},
    {"xjyhbm", "xjyhbm", "bm", "mc"},
    {"sybm", "sybm", "sybm", "symc"},
    {"fybm", "fybm", "fybm", "fymc"},
};

// Linear scan with an exact, case-sensitive match: "WLDW" is unknown and gives nullptr, which
// lookupCodeName turns into a DbError.
const MasterTable *masterTable(const QString &kind)
{
    for (const MasterTable &t : MasterTables) {
        if (kind == QLatin1String(t.kind))
            return &t;
    }
    return nullptr;
}

// A NULL column reads as an empty string.
QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

std::optional<CodeName> lookupCodeName(db::Connection &conn, const QString &kind,
                                       const QString &value, const QString &by)
{
    // Only the blank test trims: " 01" is not blank and is searched as " 01", leading space
    // included.
    if (value.trimmed().isEmpty())
        return std::nullopt;
    const MasterTable *t = masterTable(kind);
    if (!t)
        throw db::DbError(QStringLiteral("没有“%1”这种基础资料。").arg(kind));
    const char *column = nullptr;
    if (by == QLatin1String("bm"))
        column = t->codeColumn;
    else if (by == QLatin1String("mc"))
        column = t->nameColumn;
    else
        throw db::DbError(QStringLiteral("基础资料不能按“%1”查找。").arg(by));

    // For example, kind "xjyhbm" with by "mc" gives "SELECT bm, mc FROM xjyhbm WHERE mc = ?".
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                            .arg(QLatin1String(t->codeColumn), QLatin1String(t->nameColumn),
                                 QLatin1String(t->table), QLatin1String(column));
    db::KeptRows q = conn.rows(sql, {value});
    if (!q.next())
        return std::nullopt;
    CodeName found{textOf(q.value(0)), textOf(q.value(1))};
    // The second next() only tests for a second match. The first row's values were already taken,
    // and they are dropped when there is a second.
    if (q.next())
        return std::nullopt;  // not one record: the value does not say which
    return found;
}

bool LookupCodeName(db::Connection &conn, const QString &kind, const QString &value,
                    const QString &by)
{
    const std::optional<CodeName> found = lookupCodeName(conn, kind, value, by);
    if (!found)
        return false;
    // Both fields are written together, and only after a single match.
    shared().Result1 = found->code;
    shared().Result2 = found->name;
    return true;
}

std::optional<GoodsRecord> lookupGoods(db::Connection &conn, const QString &value,
                                       const QString &by)
{
    if (value.trimmed().isEmpty())
        return std::nullopt;
    QString column;
    if (by == QLatin1String("bm"))
        column = QStringLiteral("spbm");
    else if (by == QLatin1String("tm"))
        column = QStringLiteral("sptm");
    else if (by == QLatin1String("mc"))
        column = QStringLiteral("spmc");
    else
        throw db::DbError(QStringLiteral("商品不能按“%1”查找。").arg(by));

    // On its kept statement: a goods item is looked up at each scan of the retail desk and
    // for every goods ledger, where preparing the statement anew cost more than the read.
    db::KeptRows q = conn.rows(
        QStringLiteral("SELECT spbm, spmc, spgg, spxh, spcd, jbdw, zxjj, cbjj, cbsf, ysj1, ysj2, "
                       "ysj3, lsj, kcsl, kcje, zdsj FROM spbm WHERE %1 = ?")
            .arg(column),
        {value});
    if (!q.next())
        return std::nullopt;
    // The value() indexes 0 to 15 follow the SELECT list above, so a column added there must shift
    // every index after it.
    GoodsRecord g;
    g.GoodsCode = textOf(q.value(0));
    g.GoodsName = textOf(q.value(1));
    g.GoodsSpec = textOf(q.value(2));
    g.GoodsModel = textOf(q.value(3));
    g.GoodsOrigin = textOf(q.value(4));
    g.GoodsUnit = textOf(q.value(5));
    g.GoodsLastCost = q.value(6).toDouble();
    g.GoodsCostPrice = q.value(7).toDouble();
    g.GoodsCostMethod = textOf(q.value(8));
    // Indexes 9 to 11 are ysj1, ysj2 and ysj3, in that order.
    g.GoodsPresetPrices = {q.value(9).toDouble(), q.value(10).toDouble(), q.value(11).toDouble()};
    g.GoodsRetailPrice = q.value(12).toDouble();
    g.GoodsStockQty = q.value(13).toDouble();
    g.GoodsStockAmount = q.value(14).toDouble();
    g.GoodsMinPrice = q.value(15).toDouble();
    if (q.next())
        return std::nullopt;  // two goods share the value: neither is meant
    return g;
}

std::optional<GoodsRecord> LookupGoods(db::Connection &conn, const QString &value,
                                       const QString &by)
{
    std::optional<GoodsRecord> found = lookupGoods(conn, value, by);
    // Only a found record overwrites shared().Goods.
    if (found)
        shared().Goods = *found;
    return found;
}

} // namespace core
