/*
 * Builds the ledger of one cash or bank account. load reads the account's name and current
 * balance, then streams the matching documents in id order and turns each into money in and out
 * with documents::moneyMovement. It passes the net movements, with the current balance, to
 * BackwardBalance. hideReversed runs the balance again over a filtered set of rows, and
 * applyRunning copies the running values into the shown rows, so both rely on load having run
 * first.
 */
#include "ledgers/account_ledger.h"

#include "documents/received_documents.h"

#include "db/connection.h"
#include "db/row_stream.h"
#include "documents/balance_effects.h"
#include "ledgers/read_snapshot.h"


namespace ledgers {

void AccountLedger::load(db::Connection &conn, const QString &account, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    // Both vectors are cleared so a repeated load starts afresh. m_reversed and the movements get
    // exactly one entry for each row read, in the same order.
    m_reversed.clear();
    m_rows.clear();
    const QVariantList found =
        conn.firstRow(QStringLiteral("SELECT mc, qmye FROM xjyhbm WHERE bm = ?"), {account});
    // An unknown account leaves the name empty, the current balance 0 and no rows, yet the balance
    // is still loaded from that 0.
    m_found = !found.isEmpty();
    m_name = m_found ? found.at(0).toString() : QString();
    m_current = m_found ? found.at(1).toDouble() : 0.0;

    std::vector<BackwardBalance::Movement> movements;
    if (m_found) {
        // Read through the database's own library: on a busy account the QVariant of each
        // value cost as much as the statement.
        db::RowStream q(
            conn,
            QStringLiteral("SELECT id, djlx, hcbz, rq, djbh, zy, je, sfje, xjyhbm, ckbm2 "
                           "FROM prindx WHERE ((djlx >= 1 AND djlx <= 8 AND sfje <> 0) "
                           "OR (djlx >= 21 AND djlx <= 23) OR (djlx = 29 AND sfje <> 0)) "
                           "AND (xjyhbm = ? OR ckbm2 = ?) AND ")
                + documents::postedHere(QStringLiteral("prindx.id")) + QStringLiteral(" AND ")
                + period.fromStart(QStringLiteral("rq")) + QStringLiteral(" ORDER BY id"),
            QVariantList{account, account} + period.fromStartValues());
        while (q.next()) {
            Row r;
            r.id = q.toInt64(0);
            r.djlx = int(q.toInt64(1));
            r.hcbz = q.toInt64(2) != 0;
            r.rq = q.toDate(3);
            r.djbh = q.toString(4);
            r.zy = q.toString(5);
            r.je = q.toDouble(6);
            r.sfje = q.toDouble(7);
            r.xjyhbm = q.toString(8);
            r.ckbm2 = q.toString(9);
            // The account is passed so that moneyMovement can compare it with xjyhbm and ckbm2.
            // Its in and out become zjje and jsje.
            const documents::MoneyMovement m =
                documents::moneyMovement(r.djlx, r.je, r.sfje, r.xjyhbm, r.ckbm2, account);
            r.zjje = m.in;
            r.jsje = m.out;
            // Every row read becomes a movement, including rows dated after the end, because the
            // balance is worked back from today's balance through them.
            movements.push_back({r.rq, {m.net()}});
            m_reversed.push_back(r.hcbz);
            // Shown are the rows the balance lists: those dated up to the end.
            if (!period.end().isValid() || r.rq <= period.end())
                m_rows.push_back(std::move(r));
        }
    }
    m_balance.load({m_current}, std::move(movements), period.end());
    applyRunning();
}

void AccountLedger::hideReversed(bool hide)
{
    // The predicate gets the index of a row read and leaves out the rows whose hcbz is set.
    if (hide)
        m_balance.runForward([this](int i) { return !m_reversed[size_t(i)]; });
    else
        m_balance.runForward();
    applyRunning();
}

void AccountLedger::applyRunning()
{
    // Copies column 0 of each running balance into the row's ye. It is needed after load and after
    // every hideReversed.
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r].ye = m_balance.running(int(r)).at(0);
}

} // namespace ledgers
