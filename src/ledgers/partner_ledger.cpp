/*
 * Reads partner balances and one partner's document ledger. PartnerLedger reads the documents
 * posted here from the period start on. It turns each into a movement on the chosen balance side
 * and hands these to m_balance, which rolls today's balance back to give the opening and the
 * running balances. Only Detail ledgers can hide reversed documents. Only Reconciliation ledgers
 * filter by tick and save edits. Each edit is saved only if the stored row still holds the values
 * first read.
 */
#include "ledgers/partner_ledger.h"

#include "documents/received_documents.h"

#include "core/formats.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "ledgers/read_snapshot.h"

#include <QSqlQuery>

#include <cmath>
#include <unordered_map>

namespace ledgers {

// Nets the two sides into one, in cents. For example, qmys 100 and qmyf 130 give net -30, so qmyf
// becomes 30 and qmys 0. A zero net leaves both at 0.
void netBalances(double &qmys, double &qmyf)
{
    const double net = core::roundTo(qmys - qmyf, 2);
    if (net < 0) {
        qmyf = -net;
        qmys = 0;
    } else {
        qmys = net;
        qmyf = 0;
    }
}

std::vector<PartnerBalance> readPartnerBalances(db::Connection &conn, const QString &partner)
{
    const ReadSnapshot snapshot(conn);
    QString sql = QStringLiteral("SELECT dwbm, dwmc, qmys, qmyf, dh, lxr FROM wldwbm "
                                 "WHERE coalesce(zz, 0) = 0");
    QVariantList values;
    // An empty code lists every active partner; a stopped partner is left out even when asked for
    // by code.
    if (!partner.isEmpty()) {
        sql += QStringLiteral(" AND dwbm = ?");
        values << partner;
    }
    sql += QStringLiteral(" ORDER BY dwbm");
    std::vector<PartnerBalance> out;
    db::Rows q = conn.exec(sql, values);
    while (q.next()) {
        PartnerBalance b;
        b.dwbm = q.value(0).toString();
        b.dwmc = q.value(1).toString();
        b.qmys = q.value(2).toDouble();
        b.qmyf = q.value(3).toDouble();
        b.dh = q.value(4).toString();
        b.lxr = q.value(5).toString();
        netBalances(b.qmys, b.qmyf);
        out.push_back(std::move(b));
    }
    return out;
}

StatementKind statementKindFromText(const QString &text)
{
    // Any text other than the reconciliation label gives a detail statement.
    return text == StatementReconciliation ? StatementKind::Reconciliation : StatementKind::Detail;
}

double PartnerLedger::Row::wkpje() const
{
    // Types 3 and 6 carry nothing to invoice, so they are never open for invoicing.
    if (djlx == 3 || djlx == 6)
        return 0;
    return core::roundTo(je - kpje, 2);
}

bool PartnerLedger::Row::changed() const
{
    // kpje is compared in cents, so a difference below half a cent does not count as an edit.
    return dzbz != readDzbz || core::roundTo(kpje - readKpje, 2) != 0;
}

void PartnerLedger::load(db::Connection &conn, const QString &partner, BalanceSide side,
                         StatementKind kind, const Period &period)
{
    // Read into a ledger of its own: one failing midway leaves this one as it was, with
    // the edits its window still shows, not with part of the documents and none of them.
    PartnerLedger fresh;
    fresh.read(conn, partner, side, kind, period);
    *this = std::move(fresh);
}

void PartnerLedger::read(db::Connection &conn, const QString &partner, BalanceSide side,
                         StatementKind kind, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    // Every view setting goes back to its default, so a reread never keeps an earlier filter or
    // hide state.
    m_all.clear();
    m_rows.clear();
    m_side = side;
    m_kind = kind;
    m_filter = ReconciledFilter::All;
    m_hideReversed = false;
    const QVariantList found = conn.firstRow(
        QStringLiteral("SELECT dwmc, qmys, qmyf FROM wldwbm WHERE dwbm = ?"), {partner});
    // An unknown partner reads no documents and rolls back from a balance of 0, so the ledger is
    // empty rather than an error.
    m_found = !found.isEmpty();
    m_name = m_found ? found.at(0).toString() : QString();
    const double qmys = m_found ? found.at(1).toDouble() : 0.0;
    const double qmyf = m_found ? found.at(2).toDouble() : 0.0;
    // The balance is signed for the side shown. For example, qmys 500 and qmyf 200 give 300 as a
    // receivable and -300 as a payable.
    m_current = core::roundTo(side == BalanceSide::Receivable ? qmys - qmyf : qmyf - qmys, 2);

    std::vector<BackwardBalance::Movement> movements;
    if (m_found) {
        // The running ledger leaves out what was settled in full when made (below): the
        // database drops most of it already, so a retail partner's thousands of paid
        // receipts are not read.
        const QString settled =
            kind == StatementKind::Detail
                ? QStringLiteral(" AND (djlx IN (3, 6) "
                                 "OR abs(coalesce(je, 0) - coalesce(sfje, 0)) >= 0.005)")
                : QString();
        // Documents dated after the period end are read too, since they are needed to roll today's
        // balance back. Imported documents are excluded because they never moved this balance.
        db::Rows q = conn.exec(
            QStringLiteral("SELECT id, djlx, hcbz, hcd, rq, djbh, zy, je, sfje, dzbz, kpje "
                           "FROM prindx WHERE ((djlx >= 1 AND djlx <= 8) "
                           "OR (djlx >= 24 AND djlx <= 27) OR djlx = 29) AND dwbm = ? AND ")
                + documents::postedHere(QStringLiteral("prindx.id")) + QStringLiteral(" AND ")
                + period.fromStart(QStringLiteral("rq")) + settled
                + QStringLiteral(" ORDER BY id"),
            QVariantList{partner} + period.fromStartValues());
        while (q.next()) {
            Row r;
            r.id = q.value(0).toLongLong();
            r.djlx = q.value(1).toInt();
            r.hcbz = q.value(2).toInt() != 0;
            r.hcd = q.value(3).toInt() != 0;
            r.rq = db::toDate(q.value(4));
            r.djbh = q.value(5).toString();
            r.zy = q.value(6).toString();
            r.je = q.value(7).toDouble();
            r.sfje = q.value(8).toDouble();
            r.dzbz = r.readDzbz = q.value(9).toInt() != 0;
            r.kpje = r.readKpje = q.value(10).toDouble();
            // A document settled in full when it was made changes no balance: the running
            // ledger leaves it out, the statement keeps it to be reconciled.
            if (kind == StatementKind::Detail && settledWhenMade(r.djlx, r.je, r.sfje))
                continue;
            // movements and m_all are appended together, so a movement's index is its row's index
            // in m_all; m_balance.rows() returns indexes of that kind.
            const SideAmounts a = sideAmounts(side, r.djlx, r.je, r.sfje);
            r.zjje = a.increase;
            r.jsje = a.decrease;
            movements.push_back({r.rq, {a.net()}});
            m_all.push_back(std::move(r));
        }
    }
    // m_rows holds only the rows m_balance returns, and a shown row's position is the index
    // running() expects.
    m_balance.load({m_current}, std::move(movements), period.end());
    for (const int i : m_balance.rows())
        m_rows.push_back(m_all[size_t(i)]);
    m_shownOpening = opening();
    applyRunning();
}

QString PartnerLedger::openingText() const
{
    return (m_side == BalanceSide::Receivable ? QStringLiteral("期初应收余额：")
                                              : QStringLiteral("期初应付余额："))
        + core::formatGeneral(m_shownOpening);
}

void PartnerLedger::hideReversed(bool hide)
{
    // Has no effect on a reconciliation statement, which filters by tick instead.
    if (m_kind != StatementKind::Detail)
        return;
    m_hideReversed = hide;
    // The predicate leaves reversed documents out of the forward run, so both the opening and the
    // running balances skip them.
    if (hide)
        m_balance.runForward([this](int i) { return !m_all[size_t(i)].hcbz; });
    else
        m_balance.runForward();
    m_shownOpening = opening();
    applyRunning();
}

bool PartnerLedger::passes(int i) const
{
    const Row &r = m_rows.at(size_t(i));
    // A detail statement filters only on reversal; the tick filter applies only to reconciliation.
    if (m_kind == StatementKind::Detail)
        return !(m_hideReversed && r.hcbz);
    switch (m_filter) {
    case ReconciledFilter::All:
        return true;
    case ReconciledFilter::NotReconciled:
        return !r.dzbz;
    case ReconciledFilter::Reconciled:
        return r.dzbz;
    }
    return true;
}

void PartnerLedger::filterReconciled(ReconciledFilter filter)
{
    if (m_kind != StatementKind::Reconciliation)
        return;
    m_filter = filter;
    // Movement index -> shown row, so the filter reads the ticks as edited.
    std::unordered_map<int, int> shown;
    const std::vector<int> &indexes = m_balance.rows();
    for (size_t r = 0; r < indexes.size(); ++r)
        shown.emplace(indexes[r], int(r));
    // The opening is rolled back using only the rows that pass the filter under the current ticks,
    // and column 0 is the single balance column.
    m_shownOpening = m_balance.runBackward([&](int movement) {
        const auto it = shown.find(movement);
        return it != shown.end() && passes(it->second);
    }).at(0);
    applyRunning();
}

void PartnerLedger::applyRunning()
{
    // Running balances are fetched by shown row position, matching m_rows.
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r].ysyfye = m_balance.running(int(r)).at(0);
}

PartnerLedger::Row *PartnerLedger::rowById(qint64 id)
{
    // This is a linear search that returns the first shown row with the id; rows not shown cannot
    // be edited.
    for (Row &r : m_rows) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

bool PartnerLedger::setReconciled(qint64 id, bool reconciled)
{
    Row *r = rowById(id);
    if (!r)
        return false;
    r->dzbz = reconciled;
    return true;
}

double PartnerLedger::invoicedAmount(int djlx, double amount)
{
    // Types 3 and 6, and any non-finite amount, store 0; anything else is stored in cents, for
    // example 12.3456 becomes 12.35.
    if (djlx == 3 || djlx == 6 || !std::isfinite(amount))
        return 0;
    return core::roundTo(amount, 2);
}

bool PartnerLedger::setInvoiced(qint64 id, double amount)
{
    Row *r = rowById(id);
    // An amount the column cannot hold is refused here, and the row is left unchanged.
    if (!r || !holdsInvoiced(amount))
        return false;
    r->kpje = invoicedAmount(r->djlx, amount);
    return true;
}

bool PartnerLedger::holdsInvoiced(double amount)
{
    // decimal(18,2): refuse what the column cannot hold rather than fail in the write.
    return std::isfinite(amount) && std::fabs(amount) < 1e16;
}

int PartnerLedger::changedCount() const
{
    int n = 0;
    for (const Row &r : m_rows)
        n += r.changed() ? 1 : 0;
    return n;
}

PartnerLedger::SaveResult PartnerLedger::save(db::Connection &conn)
{
    // A detail statement never writes, and with no edits no transaction is opened.
    if (m_kind != StatementKind::Reconciliation || changedCount() == 0)
        return SaveResult::Nothing;
    bool meanwhile = false;
    db::runInWriteTransaction(conn, [&] {
        // The flag is reset at the start of each run of the body, so it reflects only the last
        // run.
        meanwhile = false;
        for (const Row &r : m_rows) {
            if (!r.changed())
                continue;
            // The WHERE clause also requires the values first read, with null taken as 0 just as
            // they were read. A row changed by someone else since then matches nothing, and n is
            // 0.
            const int n = conn.execute(
                QStringLiteral("UPDATE prindx SET dzbz = ?, kpje = ? WHERE id = ? "
                               "AND coalesce(dzbz, 0) = ? AND coalesce(kpje, 0) = ?"),
                {int(r.dzbz), invoicedAmount(r.djlx, r.kpje), r.id, int(r.readDzbz),
                 r.readKpje});
            if (n != 1) {
                meanwhile = true;
                return false;
            }
        }
        return true;
    });
    // On a conflict the read values are left alone, so the edits still count as changed and stay
    // visible.
    if (meanwhile)
        return SaveResult::ChangedMeanwhile;
    // After a save the read values take on the edits, so changedCount() drops to 0 and the next
    // save checks against what was just written.
    for (Row &r : m_rows) {
        r.readDzbz = r.dzbz;
        r.readKpje = r.kpje;
    }
    return SaveResult::Saved;
}

} // namespace ledgers
