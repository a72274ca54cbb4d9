/*
 * Builds the price list's queries and performs the price windows' writes. PriceFormula holds a
 * target, a source, an operation and a constant, and is checked against its fixed column lists.
 * PriceStore checks the operator's price right before either write. writeChangedPrices hands one
 * goods item's five prices to core::writeChangedColumns, while applyFormula reads each code's
 * source and updates its target inside one transaction.
 */
#include "masterdata/price_management.h"

#include "core/rights_cache.h"

#include "core/formats.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/db_error.h"

#include <QSqlQuery>

#include <utility>

namespace masterdata {

namespace {

// The price list's columns, in the order its rows carry them.
const QString Columns =
    QStringLiteral("spbm,spmc,spgg,spxh,spcd,jbdw,ysj1,ysj2,ysj3,lsj,zdsj,zxjj,kcsl,cbjj");

bool isOneOf(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

// Example: price 10 and cost 8 give (10 - 8) / 10 * 100 = 20; a zero price returns 0 rather than
// dividing by zero.
double grossMargin(double price, double cost)
{
    if (price == 0)
        return 0;
    return (price - cost) / price * 100;
}

BoundStatement priceListStatement()
{
    return {QStringLiteral("select  ") + Columns
                + QStringLiteral(" \nfrom spbm \nwhere zz=0\norder by spbm"),
            {}};
}

// A filter whose where clause is empty yields the unfiltered list; otherwise its condition is
// joined with "and" and its parameters are passed on unchanged.
BoundStatement priceListStatement(const GoodsFilter &filter)
{
    const BoundStatement where = filter.where();
    if (where.sql.isEmpty()) {
        return {QStringLiteral(" select ") + Columns
                    + QStringLiteral(" from spbm where zz=0  order by spbm"),
                {}};
    }
    return {QStringLiteral(" select ") + Columns + QStringLiteral(" from spbm where zz=0 and ")
                + where.sql + QStringLiteral(" order by spbm"),
            where.params};
}

const QStringList &PriceFormula::targets()
{
    static const QStringList names{QStringLiteral("ysj1"), QStringLiteral("ysj2"),
                                   QStringLiteral("ysj3"), QStringLiteral("lsj"),
                                   QStringLiteral("zdsj")};
    return names;
}

const QStringList &PriceFormula::sources()
{
    static const QStringList names{QStringLiteral("cbjj"), QStringLiteral("zxjj"),
                                   QStringLiteral("lsj"),  QStringLiteral("ysj1"),
                                   QStringLiteral("ysj2"), QStringLiteral("ysj3")};
    return names;
}

QString PriceFormula::roundingPattern() const
{
    // Decimals outside 0 to 6 are clamped: 2 gives "0.##", 9 gives "0.######", -1 gives "0".
    const int d = qBound(0, decimals, 6);
    if (d == 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(d, QLatin1Char('#'));
}

double PriceFormula::apply(double sourceValue) const
{
    switch (op) {
    case Op::Add:
        return sourceValue + constant;
    case Op::Subtract:
        return sourceValue - constant;
    case Op::Multiply:
        return core::roundToPattern(sourceValue * constant, roundingPattern());
    case Op::Divide:
        return core::roundToPattern(sourceValue / constant, roundingPattern());
    }
    // Reached only for a value outside the four operations; the source value is returned
    // unchanged.
    return sourceValue;
}

PriceStore::PriceStore(db::Connection &conn, const core::RightsCache &rights)
    : m_conn(conn)
    , m_rights(rights)
{}

std::optional<GoodsPrices> PriceStore::readPrices(const QString &code)
{
    const QVariantList row = m_conn.firstRow(
        QStringLiteral("select ysj1, ysj2, ysj3, lsj, zdsj from spbm where spbm = ?"), {code});
    if (row.isEmpty())
        return std::nullopt;
    return GoodsPrices{row[0].toDouble(), row[1].toDouble(), row[2].toDouble(),
                       row[3].toDouble(), row[4].toDouble()};
}

std::optional<PriceStore::PriceWrite> PriceStore::writeChangedPrices(
    const QString &code, const GoodsPrices &shown, const GoodsPrices &edited)
{
    if (!m_rights.CheckRight(PriceRight))
        return std::nullopt;
    // The row is keyed by its spbm column; columns, read and typed are filled in step below, one
    // entry per price.
    core::EditedRow row{QStringLiteral("spbm"), QStringLiteral("spbm"), code, {}, {}, {}};
    // Pointers to members let one loop handle all five prices by their column names.
    const std::pair<const char *, double GoodsPrices::*> columns[] = {
        {"ysj1", &GoodsPrices::ysj1}, {"ysj2", &GoodsPrices::ysj2},
        {"ysj3", &GoodsPrices::ysj3}, {"lsj", &GoodsPrices::lsj},
        {"zdsj", &GoodsPrices::zdsj}};
    for (const auto &[column, member] : columns) {
        row.columns << QLatin1String(column);
        // The condition holds the price exactly as it was read: a price stored with more
        // decimals than the window shows still holds it. Whether the operator changed it
        // is judged at the decimals he sees; one he left is not written, keeping every
        // decimal it has.
        const double typed = core::roundQuantity(edited.*member);
        row.read << shown.*member;
        // An unchanged price is sent back as the exact value read, so its typed entry equals its
        // read entry and it is not among the changed columns.
        row.typed << (typed == core::roundQuantity(shown.*member) ? shown.*member : typed);
    }
    PriceWrite result;
    result.outcome = core::writeChangedColumns(m_conn, row);
    // columns is counted only when the write went through; otherwise it stays 0.
    if (result.outcome == core::RowWrite::Written)
        result.columns = int(row.changedColumns().size());
    return result;
}

std::optional<int> PriceStore::applyFormula(const PriceFormula &formula,
                                            const QStringList &codes)
{
    if (!m_rights.CheckRight(PriceRight))
        return std::nullopt;
    // The column names are the program's own and never typed text.
    if (!isOneOf(PriceFormula::targets(), formula.target)
        || !isOneOf(PriceFormula::sources(), formula.source))
        throw db::DbError(QStringLiteral("调价公式中的价格列无效。"));
    // A zero constant returns before any transaction or query; it also keeps Divide from dividing
    // by zero.
    if (formula.changesNothing())
        return 0;

    // The names spliced into both statements have passed the list checks above.
    const QString read = QStringLiteral("select %1 from spbm where spbm = ?").arg(formula.source);
    const QString write = QStringLiteral("update spbm set %1 = ? where spbm = ?")
                              .arg(formula.target);
    db::Transaction tx(m_conn);
    int changed = 0;
    for (const QString &code : codes) {
        db::Rows q = m_conn.exec(read, {code});
        // A code with no goods row is skipped and not counted.
        if (!q.next())
            continue;
        // The result goes through roundQuantity after apply, so sums and differences are rounded
        // too, at roundQuantity's precision.
        const double value = core::roundQuantity(formula.apply(q.value(0).toDouble()));
        // changed adds the row count each update reports.
        changed += m_conn.execute(write, {value, code});
    }
    // Committed only after every code is done; an exception earlier leaves tx uncommitted.
    tx.commit();
    return changed;
}

} // namespace masterdata
