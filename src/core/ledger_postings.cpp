// Money and ledger postings: partner receivables and payables, cash and bank balances,
// goods borrowed in or lent out, goods on consignment.
#include "core/balance_postings.h"

#include "core/numeric.h"
#include "core/posting_support.h"
#include "db/connection.h"
#include "db/db_error.h"

namespace core {

namespace {

using posting::code;
using posting::plusRounded;

// One move of a partner's goods ledger row: signed changes of quantity, cost amount and,
// on the consignment ledger, consignment value.
struct LedgerMove
{
    double sl = 0;
    double cbje = 0;
    double dxje = 0;
};

QString loanTable(const QString &kind)
{
    return kind == QLatin1String("jj") ? QStringLiteral("jjsptz") : QStringLiteral("jcsptz");
}

// Derives the unit prices from the new amounts while the quantity is not 0. A row without
// quantity carries no cost: its cost amount is cleared so that it cannot flow into the
// next unit cost; its consignment value stays; the unit prices keep their last values.
void refreshUnitPrices(db::Connection &conn, const QString &table, bool consignment,
                       const QString &dwbm, const QString &spbm)
{
    const QString columns = consignment ? QStringLiteral("sl, cbje, dxje")
                                        : QStringLiteral("sl, cbje");
    const QVariantList row = posting::firstRow(
        conn, QStringLiteral("SELECT %1 FROM %2 WHERE dwbm = ? AND spbm = ?").arg(columns, table),
        {code(dwbm), code(spbm)});
    if (row.isEmpty())
        throw db::DbError(QStringLiteral("记帐时表 %1 中往来单位“%2”、商品“%3”的记录不见了。")
                              .arg(table, dwbm, spbm));
    const double sl = roundQuantity(row.at(0).toDouble());
    const double cbje = roundAmount(row.at(1).toDouble());
    const double dxje = consignment ? roundAmount(row.at(2).toDouble()) : 0.0;
    const QString where = QStringLiteral(" WHERE dwbm = ? AND spbm = ?");

    if (sl != 0) {
        QVariantList params{roundQuantity(cbje / sl)};
        QString set = QStringLiteral("cbjj = ?");
        if (consignment) {
            set += QStringLiteral(", dxjj = ?");
            params << roundQuantity(dxje / sl);
        }
        conn.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + set + where,
                     params + QVariantList{code(dwbm), code(spbm)});
    } else if (cbje != 0) {
        // No quantity left: what cost remains is a rounding residue of the goods gone. The
        // consignment value stays, as a price adjustment on a row without quantity is
        // exactly a change of that value alone.
        conn.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET cbje = 0") + where,
                     {code(dwbm), code(spbm)});
    }
}

// Moves the ledger row of the partner and goods, creating it when missing. Refuses (false,
// nothing written) when the quantity would go below zero.
bool moveLedger(db::Connection &conn, const QString &table, bool consignment,
                const QString &dwbm, const QString &spbm, const LedgerMove &move)
{
    const QVariantList key{code(dwbm), code(spbm)};
    QString set = QStringLiteral("gzbz = 1, sl = %1, cbje = %2")
                      .arg(plusRounded(conn, QStringLiteral("sl"), QuantityDecimals),
                           plusRounded(conn, QStringLiteral("cbje"), AmountDecimals));
    QVariantList updateParams{move.sl, move.cbje};
    QString insertColumns = QStringLiteral("dwbm, spbm, sl, cbje");
    QVariantList insertParams = key + QVariantList{move.sl, move.cbje};
    if (consignment) {
        set += QStringLiteral(", dxje = ")
            + plusRounded(conn, QStringLiteral("dxje"), AmountDecimals);
        updateParams << move.dxje;
        insertColumns += QStringLiteral(", dxje");
        insertParams << move.dxje;
    }
    // The zero test is part of the update, so it is made on the stored quantity even when
    // another workstation has just moved it.
    const QString update =
        QStringLiteral("UPDATE %1 SET %2 WHERE dwbm = ? AND spbm = ? AND %3 >= 0")
            .arg(table, set, plusRounded(conn, QStringLiteral("sl"), QuantityDecimals));
    updateParams << key << move.sl;
    const QString insert = QStringLiteral("INSERT INTO %1 (%2, gzbz) VALUES (%3, 1)")
                               .arg(table, insertColumns,
                                    QStringLiteral("?, ").repeated(insertParams.size() - 1)
                                        + QStringLiteral("?"));

    const QString find = QStringLiteral("SELECT 1 FROM %1 WHERE dwbm = ? AND spbm = ?").arg(table);

    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!conn.scalar(find, key).isNull()) {
            if (conn.execute(update, updateParams) == 0)
                return false;
        } else {
            if (move.sl < 0)
                return false;
            if (!posting::insertIfAbsent(conn, insert, insertParams))
                continue;  // created by another workstation just now: move that row
        }
        refreshUnitPrices(conn, table, consignment, dwbm, spbm);
        return true;
    }
    throw db::DbError(QStringLiteral("表 %1 中往来单位“%2”、商品“%3”的记录既不能修改也不能新建。")
                          .arg(table, dwbm, spbm));
}

bool postLoan(db::Connection &conn, const char *routine, const QString &spbm,
              const QString &dwbm, const QString &kind, double unitCost, double qty, bool inward)
{
    posting::requireTransaction(conn, routine);
    if (posting::isSkippedGoods(spbm))
        return true;
    const double quantity = roundQuantity(qty);
    const double amount = roundAmount(quantity * roundQuantity(unitCost));
    return moveLedger(conn, loanTable(kind), false, dwbm, spbm,
                      {posting::directed(quantity, inward), posting::directed(amount, inward),
                       0.0});
}

bool postConsignment(db::Connection &conn, const char *routine, const QString &spbm,
                     const QString &dwbm, double saleAmount, double costAmount, double qty,
                     bool inward)
{
    posting::requireTransaction(conn, routine);
    if (posting::isSkippedGoods(spbm))
        return true;
    return moveLedger(conn, QStringLiteral("wtdxtz"), true, dwbm, spbm,
                      {posting::directed(roundQuantity(qty), inward),
                       posting::directed(roundAmount(costAmount), inward),
                       posting::directed(roundAmount(saleAmount), inward)});
}

} // namespace

bool AddPartnerBalance(db::Connection &conn, const QString &dwbm, const QString &side,
                       double amount)
{
    posting::requireTransaction(conn, "AddPartnerBalance");
    QString column;
    if (side == QLatin1String("ys"))
        column = QStringLiteral("qmys");
    else if (side == QLatin1String("yf"))
        column = QStringLiteral("qmyf");
    else
        throw db::DbError(QStringLiteral("往来余额没有“%1”这一方。").arg(side));
    // Nothing is read back: on a server the update goes with the save's next round trip.
    conn.defer(QStringLiteral("UPDATE wldwbm SET %1 = %2 WHERE dwbm = ?")
                   .arg(column, plusRounded(conn, column, AmountDecimals)),
               {roundAmount(amount), code(dwbm)});
    return true;
}

bool AddCashBalance(db::Connection &conn, const QString &bm, double amount)
{
    posting::requireTransaction(conn, "AddCashBalance");
    conn.defer(QStringLiteral("UPDATE xjyhbm SET qmye = %1 WHERE bm = ?")
                   .arg(plusRounded(conn, QStringLiteral("qmye"), AmountDecimals)),
               {roundAmount(amount), code(bm)});
    return true;
}

bool LoanLedgerIn(db::Connection &conn, const QString &spbm, const QString &dwbm,
                  const QString &kind, double unitCost, double qty)
{
    return postLoan(conn, "LoanLedgerIn", spbm, dwbm, kind, unitCost, qty, true);
}

bool LoanLedgerOut(db::Connection &conn, const QString &spbm, const QString &dwbm,
                   const QString &kind, double unitCost, double qty)
{
    return postLoan(conn, "LoanLedgerOut", spbm, dwbm, kind, unitCost, qty, false);
}

double LoanLedgerCost(db::Connection &conn, const QString &spbm, const QString &dwbm,
                      const QString &kind)
{
    const QVariant v = conn.scalar(
        QStringLiteral("SELECT cbjj FROM %1 WHERE dwbm = ? AND spbm = ?").arg(loanTable(kind)),
        {code(dwbm), code(spbm)});
    return v.isNull() ? 0.0 : v.toDouble();
}

bool ConsignLedgerIn(db::Connection &conn, const QString &spbm, const QString &dwbm,
                     double saleAmount, double costAmount, double qty)
{
    return postConsignment(conn, "ConsignLedgerIn", spbm, dwbm, saleAmount, costAmount, qty, true);
}

bool ConsignLedgerOut(db::Connection &conn, const QString &spbm, const QString &dwbm,
                      double saleAmount, double costAmount, double qty)
{
    return postConsignment(conn, "ConsignLedgerOut", spbm, dwbm, saleAmount, costAmount, qty,
                           false);
}

ConsignCost ConsignLedgerCost(db::Connection &conn, const QString &spbm, const QString &dwbm)
{
    const QVariantList row = posting::firstRow(
        conn, QStringLiteral("SELECT cbjj, dxjj FROM wtdxtz WHERE dwbm = ? AND spbm = ?"),
        {code(dwbm), code(spbm)});
    ConsignCost cost;
    if (!row.isEmpty()) {
        cost.cbjj = row.at(0).toDouble();
        cost.dxjj = row.at(1).toDouble();
    }
    return cost;
}

} // namespace core
