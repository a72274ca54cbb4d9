/*
 * Reads and saves the opening balances of partners (receivable and payable) and of cash and bank
 * accounts. Reads pass amounts through core::roundAmount. Each save first checks a right, then,
 * inside one transaction, updates every changed opening and shifts its running balance by the
 * difference, so movements posted since the opening stay in the running figure.
 */
#include "masterdata/opening_balances.h"

#include "core/numeric.h"
#include "core/rights_cache.h"
#include "db/connection.h"
#include "masterdata/value_checks.h"

#include <QSqlQuery>

namespace masterdata {

std::optional<double> parseOpeningAmount(const QString &text)
{
    const std::optional<double> v = parseTypedNumber(text, core::AmountLimit);
    if (!v)
        return std::nullopt;
    // Rounding here keeps the typed value in the same form moveOpening compares and stores.
    return core::roundAmount(*v);
}

bool passesAmountFilter(const PartnerOpening &row, opening::AmountFilter filter)
{
    // A row counts as zero only when both receivable and payable are exactly 0 after reading.
    const bool zero = row.qcys == 0 && row.qcyf == 0;
    switch (filter) {
    case opening::AmountFilter::All:
        return true;
    case opening::AmountFilter::Zero:
        return zero;
    case opening::AmountFilter::NonZero:
        return !zero;
    }
    // Reached only for a value outside the three enumerators; such rows pass.
    return true;
}

OpeningBalancesStore::OpeningBalancesStore(db::Connection &conn, const core::RightsCache &rights)
    : m_conn(conn)
    , m_rights(rights)
{}

QVector<PartnerOpening> OpeningBalancesStore::partners()
{
    QVector<PartnerOpening> rows;
    db::Rows q = m_conn.exec(QStringLiteral(
        "SELECT dwbm, dwmc, qcys, qcyf, dh, lxr FROM wldwbm WHERE zz = 0 ORDER BY dwbm"));
    while (q.next()) {
        rows.append({q.value(0).toString(), q.value(1).toString(),
                     core::roundAmount(q.value(2).toDouble()),
                     core::roundAmount(q.value(3).toDouble()), q.value(4).toString(),
                     q.value(5).toString()});
    }
    return rows;
}

QVector<CashOpening> OpeningBalancesStore::cashAccounts()
{
    QVector<CashOpening> rows;
    db::Rows q = m_conn.exec(QStringLiteral("SELECT bm, mc, qcye FROM xjyhbm ORDER BY bm"));
    while (q.next()) {
        rows.append({q.value(0).toString(), q.value(1).toString(),
                     core::roundAmount(q.value(2).toDouble())});
    }
    return rows;
}

int OpeningBalancesStore::savePartners(const QVector<OpeningAmountEdit> &receivables,
                                       const QVector<OpeningAmountEdit> &payables)
{
    // When the right check fails, nothing is written and 0 is returned.
    if (!m_rights.CheckRight(opening::PartnerBalancesRight, true))
        return 0;
    db::Transaction t(m_conn);
    int written = moveOpening(QStringLiteral("wldwbm"), QStringLiteral("dwbm"),
                              QStringLiteral("qcys"), QStringLiteral("qmys"), receivables);
    written += moveOpening(QStringLiteral("wldwbm"), QStringLiteral("dwbm"),
                           QStringLiteral("qcyf"), QStringLiteral("qmyf"), payables);
    // Commit follows both loops, so receivables and payables are committed together or not at all.
    t.commit();
    return written;
}

int OpeningBalancesStore::saveCash(const QVector<OpeningAmountEdit> &balances)
{
    if (!m_rights.CheckRight(opening::CashBalancesRight, true))
        return 0;
    db::Transaction t(m_conn);
    const int written = moveOpening(QStringLiteral("xjyhbm"), QStringLiteral("bm"),
                                    QStringLiteral("qcye"), QStringLiteral("qmye"), balances);
    t.commit();
    return written;
}

int OpeningBalancesStore::moveOpening(const QString &table, const QString &key,
                                      const QString &opening, const QString &running,
                                      const QVector<OpeningAmountEdit> &edits)
{
    // running := running - stored opening + new opening, computed by the database from
    // the values it holds at this moment, not from the ones the window read.
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = %3, %4 = ? WHERE %5 = ?")
                            .arg(table, running,
                                 m_conn.dialect().round(
                                     QStringLiteral("%1 + ? - %2").arg(running, opening), 2),
                                 opening, key);
    int written = 0;
    for (const OpeningAmountEdit &e : edits) {
        const double typed = core::roundAmount(e.typed);
        // An edit is skipped when it equals the shown value after roundAmount, so an untouched
        // cell issues no UPDATE.
        if (typed == core::roundAmount(e.shown))
            continue;
        // The count is of edits that matched a row, not of rows; an edit whose code is missing
        // adds nothing.
        written += m_conn.execute(sql, {typed, typed, e.code}) > 0 ? 1 : 0;
    }
    return written;
}

} // namespace masterdata
