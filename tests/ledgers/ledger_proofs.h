/*
 * Checks stored balances against what the documents imply, for partner receivables, account
 * balances and stock quantities. Each function sums every document's or movement line's effect per
 * code, then walks the balance table and reports each row whose rounded stored value differs from
 * its opening plus that sum. Partner and stock codes are case folded, so a document whose code is
 * stored in another case counts toward the same balance. The functions share no state, need no
 * order of calls, and return an empty list when everything agrees.
 */
#pragma once

#include "core/numeric.h"
#include "db/connection.h"
#include "documents/balance_effects.h"
#include "ledgers/balance_sides.h"
#include "ledgers/stock_movements.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

namespace ledgertest {

// Fixed six decimals, so 12.5 reads 12.500000 and every figure in a message has one form.
inline QString amountText(double v)
{
    return QString::number(v, 'f', 6);
}

// Every partner's qmys - qmyf against its opening plus the net receivable of its documents,
// by the balance effects and by the partner ledger's side table alike. One text per
// mismatch.
inline QStringList partnerMismatches(db::Connection &conn)
{
    // Two independent totals per case-folded partner code: one by the balance effects, one by the
    // partner ledger's side table.
    QHash<QString, double> net;
    QHash<QString, double> ledger;
    db::Rows p = conn.exec(QStringLiteral("SELECT djlx, dwbm, je, sfje FROM prindx"));
    while (p.next()) {
        const int djlx = p.value(0).toInt();
        const QString dwbm = p.value(1).toString().toCaseFolded();
        const double je = p.value(2).toDouble();
        const double sfje = p.value(3).toDouble();
        net[dwbm] += documents::netReceivableMovement(djlx, je, sfje);
        ledger[dwbm] += ledgers::sideAmounts(ledgers::BalanceSide::Receivable, djlx, je, sfje).net();
    }
    QStringList out;
    // qcys - qcyf is the opening and qmys - qmyf the stored balance; both are taken net.
    db::Rows w = conn.exec(QStringLiteral("SELECT dwbm, qcys - qcyf, qmys - qmyf FROM wldwbm"));
    while (w.next()) {
        const QString dwbm = w.value(0).toString();
        const double opening = w.value(1).toDouble();
        // Each side is rounded by core::roundAmount before comparing, so a sum such as 0.1 + 0.2
        // still equals a stored 0.3.
        const double now = core::roundAmount(w.value(2).toDouble());
        // A partner without documents gets 0 from value(), so its balance must equal its opening.
        const double byEffects = core::roundAmount(opening + net.value(dwbm.toCaseFolded()));
        const double bySides = core::roundAmount(opening + ledger.value(dwbm.toCaseFolded()));
        // One text names both computed figures, whichever of them disagrees.
        if (now != byEffects || now != bySides)
            out << QStringLiteral("partner %1: %2, effects %3, ledger %4")
                       .arg(dwbm, amountText(now), amountText(byEffects), amountText(bySides));
    }
    return out;
}

// Every account's qmye against its opening plus its money in less out.
inline QStringList accountMismatches(db::Connection &conn)
{
    struct Doc
    {
        int djlx;
        double je, sfje;
        QString xjyhbm, ckbm2;
    };
    // Documents are loaded once into memory because each account below scans all of them.
    std::vector<Doc> docs;
    db::Rows q = conn.exec(QStringLiteral("SELECT djlx, je, sfje, xjyhbm, ckbm2 FROM prindx"));
    while (q.next())
        docs.push_back({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(),
                        q.value(3).toString(), q.value(4).toString()});
    QStringList out;
    db::Rows a = conn.exec(QStringLiteral("SELECT bm, qcye, qmye FROM xjyhbm"));
    while (a.next()) {
        const QString bm = a.value(0).toString();
        double moved = 0;
        for (const Doc &d : docs)
            moved += documents::moneyMovement(d.djlx, d.je, d.sfje, d.xjyhbm, d.ckbm2, bm).net();
        const double now = core::roundAmount(a.value(2).toDouble());
        const double expected = core::roundAmount(a.value(1).toDouble() + moved);
        // Account codes are matched as stored, without case folding.
        if (now != expected)
            out << QStringLiteral("account %1: %2, expected %3")
                       .arg(bm, amountText(now), amountText(expected));
    }
    return out;
}

// Every warehouse row's sl against its qcsl plus the signed quantities of the movement
// kinds, and every goods' kcsl against its qckcsl plus them all.
inline QStringList stockMismatches(db::Connection &conn)
{
    QHash<QString, double> byWarehouse;
    QHash<QString, double> byGoods;
    // The key joins warehouse and goods with '|', so SP01 in CK001 becomes ck001|sp01.
    for (const ledgers::MovementLine &l : ledgers::readMovementLines(conn, {})) {
        byWarehouse[l.ckbm.toCaseFolded() + QLatin1Char('|') + l.spbm.toCaseFolded()] +=
            l.signedQuantity();
        byGoods[l.spbm.toCaseFolded()] += l.signedQuantity();
    }
    QStringList out;
    db::Rows w = conn.exec(QStringLiteral("SELECT ckbm, spbm, qcsl, sl FROM sptz"));
    while (w.next()) {
        const QString key = w.value(0).toString().toCaseFolded() + QLatin1Char('|')
            + w.value(1).toString().toCaseFolded();
        // take() removes the key, so what remains afterwards is movements with no warehouse row.
        const double expected = core::roundQuantity(w.value(2).toDouble() + byWarehouse.take(key));
        if (core::roundQuantity(w.value(3).toDouble()) != expected)
            out << QStringLiteral("stock %1: %2, expected %3")
                       .arg(key, amountText(w.value(3).toDouble()), amountText(expected));
    }
    for (auto it = byWarehouse.cbegin(); it != byWarehouse.cend(); ++it) {
        // Only leftovers that round to a nonzero quantity are reported; movements netting to zero
        // pass.
        if (core::roundQuantity(it.value()) != 0)
            out << QStringLiteral("movements of %1 without a stock row: %2")
                       .arg(it.key(), amountText(it.value()));
    }
    db::Rows g = conn.exec(QStringLiteral("SELECT spbm, qckcsl, kcsl FROM spbm"));
    while (g.next()) {
        const QString spbm = g.value(0).toString();
        // A goods total is compared with the sum over all its warehouses.
        const double expected =
            core::roundQuantity(g.value(1).toDouble() + byGoods.value(spbm.toCaseFolded()));
        if (core::roundQuantity(g.value(2).toDouble()) != expected)
            out << QStringLiteral("goods %1: %2, expected %3")
                       .arg(spbm, amountText(g.value(2).toDouble()), amountText(expected));
    }
    return out;
}

} // namespace ledgertest
