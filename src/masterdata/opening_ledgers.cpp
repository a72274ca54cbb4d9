/*
 * Reads and writes the hand-entered opening values of the per-partner goods ledgers. One
 * definition per ledger picks the table, whether consignment columns exist and which right guards
 * saving. goods() and rows() load the list once, and recompute() folds the ledger rows into the
 * goods rows for a chosen partner without another query. The entry dialog calls entryStart() to
 * learn whether its row is new, unposted or posted, then save() with the typed values. save()
 * reads the row again inside a transaction and then inserts it, overwrites its opening and running
 * values, or shifts its running values by the change.
 */
#include "masterdata/opening_ledgers.h"

#include "core/message_boxes.h"
#include "core/numeric.h"
#include "core/rights_cache.h"
#include "db/connection.h"
#include "masterdata/opening_texts.h"

#include <QHash>
#include <QSqlQuery>

namespace masterdata {

using core::roundAmount;
using core::roundQuantity;
using opening::SaveOutcome;

// Each definition is a function-local static, so the returned reference stays valid for the whole
// program, which LedgerOpeningStore relies on by keeping it as a reference member. The final
// return is reached only for a value outside the three enumerators and falls back to the
// consignment definition.
const OpeningLedgerDef &openingLedgerDef(OpeningLedger ledger)
{
    static const OpeningLedgerDef consigned{OpeningLedger::Consigned, QStringLiteral("wtdxtz"),
                                            true, openingtext::NegativeConsignQuestion,
                                            opening::ConsignedRight};
    static const OpeningLedgerDef lent{OpeningLedger::LentOut, QStringLiteral("jcsptz"), false,
                                       openingtext::NegativeLentQuestion,
                                       opening::LentOutRight};
    static const OpeningLedgerDef borrowed{OpeningLedger::BorrowedIn, QStringLiteral("jjsptz"),
                                           false, openingtext::NegativeBorrowedQuestion,
                                           opening::BorrowedInRight};
    switch (ledger) {
    case OpeningLedger::Consigned:
        return consigned;
    case OpeningLedger::LentOut:
        return lent;
    case OpeningLedger::BorrowedIn:
        return borrowed;
    }
    return consigned;
}

// The product is rounded, not the operands; callers round quantity and price first, so quantity 2
// at price 3.5 gives 7.
double ledgerEntryAmount(double quantity, double price)
{
    return roundAmount(quantity * price);
}

bool passesAmountFilter(const LedgerGoodsRow &row, opening::AmountFilter filter)
{
    // A row counts as zero only when quantity, cost amount and consignment amount are all exactly
    // 0; on the loan ledgers dxje stays 0, so only sl and cbje decide. The trailing return covers
    // a filter value outside the enum.
    const bool zero = row.sl == 0 && row.cbje == 0 && row.dxje == 0;
    switch (filter) {
    case opening::AmountFilter::All:
        return true;
    case opening::AmountFilter::Zero:
        return zero;
    case opening::AmountFilter::NonZero:
        return !zero;
    }
    return true;
}

LedgerOpeningStore::LedgerOpeningStore(db::Connection &conn, OpeningLedger ledger,
                                       const core::RightsCache &rights)
    : m_conn(conn)
    , m_def(openingLedgerDef(ledger))
    , m_rights(rights)
{}

QVector<LedgerGoodsRow> LedgerOpeningStore::goods()
{
    // Only active goods (zz = 0) are read; the goods-info columns are filled by
    // opening::readGoodsInfo, and the totals stay 0 until recompute() sets them.
    db::Rows q = m_conn.exec(QStringLiteral("SELECT %1 FROM spbm WHERE zz = 0 ORDER BY spbm")
                                  .arg(opening::GoodsInfoColumns));
    QVector<LedgerGoodsRow> rows;
    while (q.next()) {
        LedgerGoodsRow r;
        opening::readGoodsInfo(q, r);
        rows.append(r);
    }
    return rows;
}

QVector<LedgerRow> LedgerOpeningStore::rows()
{
    // Ledgers without consignment columns select constant zeros in their place, so positions 6 and
    // 7 mean the same for every ledger.
    const QString dx = m_def.consignment ? QStringLiteral("qcdxje, dxje")
                                         : QStringLiteral("0, 0");
    // The whole table is read once; filtering by partner happens in memory in recompute(), so
    // choosing another partner needs no new query.
    db::Rows q = m_conn.exec(QStringLiteral("SELECT dwbm, spbm, qcsl, qccbje, sl, cbje, %1 FROM %2")
                                  .arg(dx, m_def.table));
    QVector<LedgerRow> rows;
    while (q.next()) {
        LedgerRow r;
        r.dwbm = q.value(0).toString();
        r.spbm = q.value(1).toString();
        r.qcsl = roundQuantity(q.value(2).toDouble());
        r.qccbje = roundAmount(q.value(3).toDouble());
        r.sl = roundQuantity(q.value(4).toDouble());
        r.cbje = roundAmount(q.value(5).toDouble());
        r.qcdxje = roundAmount(q.value(6).toDouble());
        r.dxje = roundAmount(q.value(7).toDouble());
        rows.append(r);
    }
    return rows;
}

void LedgerOpeningStore::recompute(QVector<LedgerGoodsRow> &goods, const QVector<LedgerRow> &rows,
                                   const QString &dwbm, bool openingValues)
{
    // Every total is reset first, so goods with no matching ledger row show 0 rather than a value
    // left from an earlier partner. Codes are keyed in lower case so a ledger row's code matches
    // its goods code whatever the letter case.
    QHash<QString, int> byCode;
    for (int i = 0; i < goods.size(); ++i) {
        goods[i].sl = 0;
        goods[i].cbje = 0;
        goods[i].dxje = 0;
        byCode.insert(goods[i].spbm.toLower(), i);
    }
    // An empty partner code means every partner: no row is skipped for its partner.
    const QString wanted = dwbm.toLower();
    for (const LedgerRow &r : rows) {
        if (!wanted.isEmpty() && r.dwbm.toLower() != wanted)
            continue;
        const auto it = byCode.constFind(r.spbm.toLower());
        // Ledger rows whose goods are not in the list, such as inactive goods, are skipped.
        if (it == byCode.constEnd())
            continue;
        LedgerGoodsRow &g = goods[*it];
        // Each addition is rounded at once so the total doesn't drift; for example opening
        // quantities 1.5 and 2.25 of two partners give 3.75.
        g.sl = roundQuantity(g.sl + (openingValues ? r.qcsl : r.sl));
        g.cbje = roundAmount(g.cbje + (openingValues ? r.qccbje : r.cbje));
        g.dxje = roundAmount(g.dxje + (openingValues ? r.qcdxje : r.dxje));
    }
}

LedgerOpeningStore::EntryStart LedgerOpeningStore::entryStart(const QString &dwbm,
                                                              const QString &spbm)
{
    // qcdxjj and qcdxje exist only on the consignment ledger; constant zeros keep positions 4 and
    // 5 fixed for the others.
    const QString dx = m_def.consignment ? QStringLiteral("qcdxjj, qcdxje")
                                         : QStringLiteral("0, 0");
    const QVariantList r = opening::firstRow(
        m_conn,
        QStringLiteral("SELECT gzbz, qcsl, qccbjj, qccbje, %1 FROM %2 WHERE dwbm = ? AND spbm = ?")
            .arg(dx, m_def.table),
        {dwbm, spbm});
    EntryStart start;
    // With no row the state stays New and every value 0, which save() treats as worth writing even
    // if nothing was typed.
    if (r.isEmpty())
        return start;
    // A non-zero gzbz marks a row some document has posted to; save() then moves its running
    // values instead of overwriting them.
    start.state = r.at(0).toInt() != 0 ? EntryStart::State::Posted : EntryStart::State::Unposted;
    start.values.qcsl = roundQuantity(r.at(1).toDouble());
    start.values.qccbjj = roundQuantity(r.at(2).toDouble());
    start.values.qccbje = roundAmount(r.at(3).toDouble());
    start.values.qcdxjj = roundQuantity(r.at(4).toDouble());
    start.values.qcdxje = roundAmount(r.at(5).toDouble());
    return start;
}

SaveOutcome LedgerOpeningStore::save(const QString &dwbm, const QString &spbm,
                                     const EntryStart &start, const LedgerOpeningValues &typed,
                                     const QString &priceFormat)
{
    // Without the ledger's right nothing is compared, asked or written.
    if (!m_rights.CheckRight(m_def.right, true))
        return SaveOutcome::Refused;
    // Amounts are never taken from what was typed as amounts: they are rebuilt from the rounded
    // quantity times the rounded price, e.g. quantity 2 at unit cost 3.5 stores qccbje 7. On loan
    // ledgers the consignment values stay 0, matching the 0 entryStart reports for them.
    LedgerOpeningValues v;
    v.qcsl = roundQuantity(typed.qcsl);
    v.qccbjj = roundQuantity(typed.qccbjj);
    v.qccbje = ledgerEntryAmount(v.qcsl, v.qccbjj);
    if (m_def.consignment) {
        v.qcdxjj = roundQuantity(typed.qcdxjj);
        v.qcdxje = ledgerEntryAmount(v.qcsl, v.qcdxjj);
    }
    const LedgerOpeningValues &s = start.values;
    const bool changed = v.qcsl != s.qcsl || v.qccbjj != s.qccbjj || v.qccbje != s.qccbje
                         || v.qcdxjj != s.qcdxjj || v.qcdxje != s.qcdxje;
    // A new row is written even when every value is 0, so confirming an empty entry creates the
    // row; an existing row with nothing changed is left untouched.
    if (start.state != EntryStart::State::New && !changed)
        return SaveOutcome::Unchanged;

    // Negative values are checked only after the no-change test, so an unchanged row never shows
    // this message.
    if (v.qcsl < 0 || v.qccbjj < 0 || v.qccbje < 0 || v.qcdxjj < 0 || v.qcdxje < 0) {
        core::ShowInfo(openingtext::NegativeValues);
        return SaveOutcome::Refused;
    }
    // A positive quantity with zero cost price is written only if the user confirms; Declined
    // means the user chose to stop, Refused that the code did.
    if (v.qcsl > 0 && v.qccbjj == 0 && !core::Confirm(openingtext::ZeroCostQuestion))
        return SaveOutcome::Declined;
    if (m_def.consignment && v.qcsl > 0 && v.qcdxjj == 0
        && !core::Confirm(openingtext::ZeroConsignPriceQuestion))
        return SaveOutcome::Declined;

    // The question looks at the row as it is now: a document may have posted to it since
    // the dialog opened.
    const QString where = QStringLiteral("dwbm = ? AND spbm = ?");
    // Read outside the transaction, only to decide whether to ask. The projected running quantity
    // is sl + new qcsl - stored qcsl: sl 2, stored qcsl 5 and new qcsl 1 give -2, so the ledger's
    // question is asked. Missing or unposted rows are never asked, since their running quantity
    // simply becomes the new opening one.
    const QVariantList now = opening::firstRow(
        m_conn, QStringLiteral("SELECT gzbz, sl, qcsl FROM %1 WHERE %2").arg(m_def.table, where),
        {dwbm, spbm});
    if (!now.isEmpty() && now.at(0).toInt() != 0
        && roundQuantity(now.at(1).toDouble() + v.qcsl - now.at(2).toDouble()) < 0
        && !core::Confirm(m_def.negativeQuestion))
        return SaveOutcome::Declined;

    // Everything from here to commit runs in one transaction; a db::DbError from any statement
    // leaves it uncommitted and propagates to the caller.
    db::Transaction t(m_conn);
    // The row is locked before its opening values are read again, so a posting can't slip between
    // this read and the update and make the differences below stale.
    opening::lockRows(m_conn, m_def.table, QStringLiteral("sl"), where, {dwbm, spbm});
    const QString dxOld = m_def.consignment ? QStringLiteral("qcdxje") : QStringLiteral("0");
    // This read, under the lock, decides the branch and the size of the moves, not the values
    // entryStart saw when the dialog opened.
    const QVariantList row = opening::firstRow(
        m_conn,
        QStringLiteral("SELECT gzbz, qcsl, qccbje, %1 FROM %2 WHERE %3")
            .arg(dxOld, m_def.table, where),
        {dwbm, spbm});

    QString openingSet = QStringLiteral("qcsl = ?, qccbjj = ?, qccbje = ?");
    QVariantList openingValues{v.qcsl, v.qccbjj, v.qccbje};
    if (m_def.consignment) {
        openingSet += QStringLiteral(", qcdxjj = ?, qcdxje = ?");
        openingValues << v.qcdxjj << v.qcdxje;
    }
    // The running values of a row no document has touched are its opening values.
    QString runningSet = QStringLiteral("sl = ?, cbjj = ?, cbje = ?");
    QVariantList runningValues{v.qcsl, v.qccbjj, v.qccbje};
    if (m_def.consignment) {
        runningSet += QStringLiteral(", dxjj = ?, dxje = ?");
        runningValues << v.qcdxjj << v.qcdxje;
    }

    // No row yet: it is inserted with running values equal to the opening values.
    if (row.isEmpty()) {
        QString columns = QStringLiteral("dwbm, spbm, qcsl, qccbjj, qccbje, sl, cbjj, cbje");
        QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?");
        QVariantList values{dwbm, spbm, v.qcsl, v.qccbjj, v.qccbje, v.qcsl, v.qccbjj, v.qccbje};
        if (m_def.consignment) {
            columns += QStringLiteral(", qcdxjj, qcdxje, dxjj, dxje");
            marks += QStringLiteral(", ?, ?, ?, ?");
            values << v.qcdxjj << v.qcdxje << v.qcdxjj << v.qcdxje;
        }
        m_conn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(m_def.table, columns, marks),
                       values);
    } else if (row.at(0).toInt() == 0) {
        // Unposted row: opening and running columns get the same values; the parameters follow
        // openingSet, then runningSet, then the key.
        m_conn.execute(QStringLiteral("UPDATE %1 SET %2, %3 WHERE %4")
                           .arg(m_def.table, openingSet, runningSet, where),
                       openingValues + runningValues + QVariantList{dwbm, spbm});
    } else {
        // Posted: move the running values by the change of the stored opening values.
        const double dsl = roundQuantity(v.qcsl - row.at(1).toDouble());
        // Differences are taken against the opening values read under the lock: stored qccbje 50
        // and new 80 give dcb 30, and the running cbje grows by 30 whatever documents have added
        // or taken. On loan ledgers ddx is 0 because the column was selected as constant 0.
        const double dcb = roundAmount(v.qccbje - row.at(2).toDouble());
        const double ddx = roundAmount(v.qcdxje - row.at(3).toDouble());
        const db::Dialect &d = m_conn.dialect();
        // The additions run in SQL, rounded by the dialect to the quantity and amount decimals, so
        // the running values move from what is stored now. The unit costs cbjj and dxjj are left
        // out here and recomputed from the moved totals below.
        QString moveSet = QStringLiteral("sl = %1, cbje = %2")
                              .arg(d.round(QStringLiteral("sl + ?"), core::QuantityDecimals),
                                   d.round(QStringLiteral("cbje + ?"), core::AmountDecimals));
        QVariantList moves{dsl, dcb};
        if (m_def.consignment) {
            moveSet += QStringLiteral(", dxje = %1")
                           .arg(d.round(QStringLiteral("dxje + ?"), core::AmountDecimals));
            moves << ddx;
        }
        m_conn.execute(QStringLiteral("UPDATE %1 SET %2, %3 WHERE %4")
                           .arg(m_def.table, openingSet, moveSet, where),
                       openingValues + moves + QVariantList{dwbm, spbm});
        const QString dxNow = m_def.consignment ? QStringLiteral("dxje") : QStringLiteral("0");
        // The moved totals are read back inside the same transaction to derive the unit prices
        // from them.
        const QVariantList moved = opening::firstRow(
            m_conn,
            QStringLiteral("SELECT sl, cbje, %1 FROM %2 WHERE %3").arg(dxNow, m_def.table, where),
            {dwbm, spbm});
        const double sl = roundQuantity(moved.value(0).toDouble());
        // With a running quantity of 0 the unit costs keep their old values instead of dividing by
        // zero; otherwise cbje 90 over sl 12 gives cbjj 7.5 before rounding by the price format.
        if (sl != 0) {
            QString costSet = QStringLiteral("cbjj = ?");
            QVariantList costs{opening::roundPrice(moved.value(1).toDouble() / sl, priceFormat)};
            if (m_def.consignment) {
                costSet += QStringLiteral(", dxjj = ?");
                costs << opening::roundPrice(moved.value(2).toDouble() / sl, priceFormat);
            }
            m_conn.execute(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_def.table, costSet, where),
                costs + QVariantList{dwbm, spbm});
        }
    }
    // Every early return above happens before the transaction opens, so a commit here covers
    // exactly the writes of one branch.
    t.commit();
    return SaveOutcome::Saved;
}

QVector<LedgerOpeningStore::PartnerHolding>
LedgerOpeningStore::distribution(const QString &spbm, StockListMode mode)
{
    // Opening mode reads the opening columns, any other mode the running ones; only partners
    // holding a positive quantity are listed, joined to wldwbm for their names and ordered by
    // partner code, with 0 as consignment amount on loan ledgers.
    const bool openingValues = mode == StockListMode::Opening;
    const QString sql =
        openingValues
            ? QStringLiteral("SELECT b.dwmc, a.qcsl, a.qccbje, %1 FROM %2 a, wldwbm b "
                             "WHERE a.dwbm = b.dwbm AND a.qcsl > 0 AND a.spbm = ? ORDER BY a.dwbm")
                  .arg(m_def.consignment ? QStringLiteral("a.qcdxje") : QStringLiteral("0"),
                       m_def.table)
            : QStringLiteral("SELECT b.dwmc, a.sl, a.cbje, %1 FROM %2 a, wldwbm b "
                             "WHERE a.dwbm = b.dwbm AND a.sl > 0 AND a.spbm = ? ORDER BY a.dwbm")
                  .arg(m_def.consignment ? QStringLiteral("a.dxje") : QStringLiteral("0"),
                       m_def.table);
    db::Rows q = m_conn.exec(sql, {spbm});
    QVector<PartnerHolding> rows;
    while (q.next()) {
        rows.append({q.value(0).toString(), roundQuantity(q.value(1).toDouble()),
                     roundAmount(q.value(2).toDouble()), roundAmount(q.value(3).toDouble())});
    }
    return rows;
}

} // namespace masterdata
