/*
 * Builds the ledgers of goods held at partners: consignment stock (quantity, cost amount and
 * settlement amount) and borrowed or lent stock (quantity only). Both load methods read, under one
 * read snapshot, the lines of their branch tables through readBranches, turn each line into a
 * signed movement and hand these with the values held today to BackwardBalance, whose shown rows
 * are copied from m_all into m_rows. hideReversed reruns the balance forward with or without the
 * lines flagged hcbz. applyRunning must follow every load or rerun, since it alone copies the
 * running values onto the shown rows.
 */
#include "ledgers/partner_stock_ledgers.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "ledgers/sql_condition.h"
#include "ledgers/read_snapshot.h"

namespace ledgers {

namespace {

// The branches of a partner's goods ledger: a line table, which way it moves the quantity
// (+1 adds, -1 takes away) and whether it moves the quantity at all.
struct Branch
{
    const char *table;
    int sign;
    bool quantity;
    bool amounts = true;  // the table has cbjj and je for the consignment amounts
};

// Reads the lines of `branches` of one goods (and one partner, when given) dated from the
// period start on, as one statement by document id, on its kept statement.
std::vector<PartnerStockRow> readBranches(db::Connection &conn, const std::vector<Branch> &branches,
                                          const QString &goods, const QString &partner,
                                          const Period &period, std::vector<int> &branchOf)
{
    // Each branch becomes one SELECT joined to its header in prindx, and the parts are joined with
    // UNION ALL, so the bound values are collected in branch order, the order their placeholders
    // appear in.
    QStringList parts;
    QVariantList values;
    // The cost of a line is rounded in SQL per line, before any later use of it.
    const QString amount = conn.dialect().round(QStringLiteral("a.sl * a.cbjj"),
                                                core::AmountDecimals);
    for (size_t i = 0; i < branches.size(); ++i) {
        const Branch &b = branches[i];
        SqlCondition c;
        c.add(QStringLiteral("a.spbm = ?"), {goods});
        if (!partner.isEmpty())
            c.add(QStringLiteral("b.dwbm = ?"), {partner});
        c.add(period.fromStart(QStringLiteral("b.rq")), period.fromStartValues());
        // Table names come from the branches above.
        parts << QStringLiteral("SELECT %1, a.id, a.hh, b.djlx, b.hcbz, b.rq, b.djbh, b.zy, "
                                "%2, %3, %4 FROM %5 a JOIN prindx b ON b.id = a.id%6")
                     .arg(i)
                     .arg(b.quantity ? QStringLiteral("a.sl") : QStringLiteral("0"),
                          b.quantity && b.amounts ? amount : QStringLiteral("0"),
                          b.amounts ? QStringLiteral("a.je") : QStringLiteral("0"),
                          QString::fromLatin1(b.table), c.where());
        values << c.values();
    }
    std::vector<PartnerStockRow> rows;
    branchOf.clear();
    // Column 1 is the branch index: ORDER BY 2, 1, 3 sorts by document id, then branch, then line
    // number hh, so movements reach BackwardBalance in id order and the lines of one document stay
    // together.
    db::KeptRows q = conn.rows(parts.join(QStringLiteral(" UNION ALL "))
                                   + QStringLiteral(" ORDER BY 2, 1, 3"),
                               values);
    while (q.next()) {
        const int branch = q.value(0).toInt();
        PartnerStockRow r;
        r.id = q.value(1).toLongLong();
        r.hh = q.value(2).toInt();
        r.djlx = q.value(3).toInt();
        r.hcbz = q.value(4).toInt() != 0;
        r.rq = db::toDate(q.value(5));
        r.djbh = q.value(6).toString();
        r.zy = q.value(7).toString();
        const double sl = q.value(8).toDouble();
        (branches[size_t(branch)].sign > 0 ? r.zjsl : r.jssl) = sl;
        // Both amounts are kept unsigned here; the caller applies the branch sign, found through
        // branchOf.
        r.cbje = core::roundTo(q.value(9).toDouble(), core::AmountDecimals);
        r.dxje = core::roundTo(q.value(10).toDouble(), core::AmountDecimals);
        rows.push_back(std::move(r));
        // branchOf stays parallel to rows, one branch index per row.
        branchOf.push_back(branch);
    }
    return rows;
}

} // namespace

void ConsignmentStockLedger::load(db::Connection &conn, const QString &goods,
                                  const QString &partner, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    // wttj selects no quantity, so its cost amount is 0 too (the cost is selected only with a
    // quantity); only its a.je moves the settlement amount.
    static const std::vector<Branch> branches{
        {"wtfh", 1, true}, {"wtth", -1, true}, {"wtjs", -1, true}, {"wttj", 1, false}};
    SqlCondition c;
    c.add(QStringLiteral("spbm = ?"), {goods});
    if (!partner.isEmpty())
        c.add(QStringLiteral("dwbm = ?"), {partner});
    const QVariantList totals = conn.firstRow(
        QStringLiteral("SELECT sum(sl), sum(cbje), sum(dxje) FROM wtdxtz") + c.where(),
        c.values());
    m_current = {0, 0, 0};
    // sum() over no rows gives NULL, so a goods item with no consignment record keeps today's
    // values at 0, 0, 0.
    if (!totals.isEmpty() && !totals.at(0).isNull()) {
        m_current = {totals.at(0).toDouble(), totals.at(1).toDouble(), totals.at(2).toDouble()};
    }
    std::vector<int> branchOf;
    m_all = readBranches(conn, branches, goods, partner, period, branchOf);
    std::vector<BackwardBalance::Movement> movements;
    movements.reserve(m_all.size());
    for (size_t i = 0; i < m_all.size(); ++i) {
        const PartnerStockRow &r = m_all[i];
        const int sign = branches[size_t(branchOf[i])].sign;
        // A return (wtth, sign -1) of 4 units with cbje 10.00 and dxje 12.00 becomes the movement
        // {-4, -10.00, -12.00}; the quantity needs no sign, as zjsl and jssl already carry the
        // direction.
        movements.push_back({r.rq, {r.zjsl - r.jssl, sign * r.cbje, sign * r.dxje}});
    }
    m_balance.load(m_current, std::move(movements), period.end());
    m_rows.clear();
    // rows() gives indexes into m_all; m_all keeps every row read so that the hideReversed
    // predicate can look up hcbz by those same indexes.
    for (const int i : m_balance.rows())
        m_rows.push_back(m_all[size_t(i)]);
    applyRunning();
}

void ConsignmentStockLedger::hideReversed(bool hide)
{
    // The predicate gets an index into m_all and keeps the row only when it is not flagged hcbz.
    if (hide)
        m_balance.runForward([this](int i) { return !m_all[size_t(i)].hcbz; });
    else
        m_balance.runForward();
    applyRunning();
}

void ConsignmentStockLedger::applyRunning()
{
    for (size_t r = 0; r < m_rows.size(); ++r) {
        // running() is indexed by shown position, the same order as m_rows.
        const std::vector<double> &b = m_balance.running(int(r));
        m_rows[r].sl = b.at(0);
        m_rows[r].jccbje = b.at(1);
        m_rows[r].jcdxje = b.at(2);
    }
}

void LoanStockLedger::load(db::Connection &conn, const QString &kind, const QString &partner,
                           const QString &goods, double currentQuantity, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    // The loan tables select no amounts, so cbje and dxje stay 0 and only the quantity moves.
    static const std::vector<Branch> borrowed{{"jjd", 1, true, false},
                                                     {"jjhcd", -1, true, false}};
    static const std::vector<Branch> lent{{"jcd", 1, true, false},
                                                 {"jchrd", -1, true, false}};
    std::vector<int> branchOf;
    // Without a partner there is no balance row to follow.
    m_all.clear();
    // With an empty partner nothing is read, and the balance is loaded with currentQuantity and no
    // movements.
    if (!partner.isEmpty())
        m_all = readBranches(conn, kind == QLatin1String("jj") ? borrowed : lent, goods, partner,
                             period, branchOf);
    std::vector<BackwardBalance::Movement> movements;
    movements.reserve(m_all.size());
    for (const PartnerStockRow &r : m_all)
        movements.push_back({r.rq, {r.zjsl - r.jssl}});
    m_balance.load({currentQuantity}, std::move(movements), period.end());
    m_rows.clear();
    for (const int i : m_balance.rows())
        m_rows.push_back(m_all[size_t(i)]);
    applyRunning();
}

void LoanStockLedger::hideReversed(bool hide)
{
    if (hide)
        m_balance.runForward([this](int i) { return !m_all[size_t(i)].hcbz; });
    else
        m_balance.runForward();
    applyRunning();
}

void LoanStockLedger::applyRunning()
{
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r].sl = m_balance.running(int(r)).at(0);
}

} // namespace ledgers
