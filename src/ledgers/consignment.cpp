/*
 * Reads consignment figures. readConsignees lists active partners with their summed
 * consignment-ledger amounts. ConsignmentLedger::load reads one partner's current unsettled amount
 * and its documents from the period start. It turns each document into a signed movement for a
 * one-measure BackwardBalance, which yields the opening and the running balances; hideReversed
 * reruns those and needs load first. readConsignmentAnalysis fills a per-goods StatisticsTable
 * with the period's movements and today's holdings, then undoes every line dated after the end.
 */
#include "ledgers/consignment.h"

#include "core/master_lookup.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "ledgers/read_snapshot.h"

#include <QSqlQuery>

namespace ledgers {

std::vector<Consignee> readConsignees(db::Connection &conn)
{
    // The LEFT JOIN keeps partners without ledger rows, whose missing sums coalesce turns into 0;
    // a null or zero zz marks a partner as active.
    db::Rows q = conn.exec(QStringLiteral(
        "SELECT w.dwbm, w.dwmc, coalesce(t.dxje, 0), coalesce(t.cbje, 0), w.dh, w.lxr "
        "FROM wldwbm w LEFT JOIN (SELECT dwbm, sum(dxje) AS dxje, sum(cbje) AS cbje "
        "FROM wtdxtz GROUP BY dwbm) t ON t.dwbm = w.dwbm "
        "WHERE coalesce(w.zz, 0) = 0 ORDER BY w.dwbm"));
    std::vector<Consignee> out;
    while (q.next()) {
        Consignee c;
        c.dwbm = q.value(0).toString();
        c.dwmc = q.value(1).toString();
        c.dxje = core::roundTo(q.value(2).toDouble(), 2);
        c.cbje = core::roundTo(q.value(3).toDouble(), 2);
        c.dh = q.value(4).toString();
        c.lxr = q.value(5).toString();
        out.push_back(std::move(c));
    }
    return out;
}

void ConsignmentLedger::load(db::Connection &conn, const QString &partner, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    m_rows.clear();
    m_reversed.clear();
    m_name.clear();
    // The trimmed code drives the name lookup and both queries; an unknown code leaves the name
    // empty but still reads amounts.
    const QString code = partner.trimmed();
    if (const auto found = core::lookupCodeName(conn, QStringLiteral("wldw"), code,
                                                QStringLiteral("bm")))
        m_name = found->name;
    m_current = core::roundTo(
        conn.scalar(QStringLiteral("SELECT coalesce(sum(dxje), 0) FROM wtdxtz WHERE dwbm = ?"),
                    {code})
            .toDouble(),
        2);
    // No upper date bound: documents after the end must still be taken out of the current amount
    // to reach the opening.
    db::Rows q = conn.exec(
        QStringLiteral("SELECT id, djlx, hcbz, rq, djbh, zy, je FROM prindx "
                       "WHERE djlx IN (28, 29, 30, 31) AND dwbm = ? AND ")
            + period.fromStart(QStringLiteral("rq")) + QStringLiteral(" ORDER BY id"),
        QVariantList{code} + period.fromStartValues());
    std::vector<Row> all;
    std::vector<BackwardBalance::Movement> movements;
    while (q.next()) {
        Row r;
        r.id = q.value(0).toLongLong();
        r.djlx = q.value(1).toInt();
        r.hcbz = q.value(2).toInt() != 0;
        r.rq = q.value(3).toDate();
        r.djbh = q.value(4).toString();
        r.zy = q.value(5).toString();
        r.je = q.value(6).toDouble();
        // A dispatch of 50 becomes movement +50 shown in zjje; a return of 20 becomes -20 shown in
        // jsje.
        const bool raises = r.djlx == 28 || r.djlx == 31;
        r.zjje = raises ? r.je : 0;
        r.jsje = raises ? 0 : r.je;
        movements.push_back({r.rq, {raises ? r.je : -r.je}});
        // m_reversed is indexed like the movements, not the shown rows, because the Keep callback
        // receives movement indexes.
        m_reversed.push_back(r.hcbz);
        all.push_back(std::move(r));
    }
    m_balance.load({m_current}, std::move(movements), period.end());
    m_opening = m_balance.opening().at(0);
    // Only documents dated up to the end become rows, in id order.
    for (const int i : m_balance.rows())
        m_rows.push_back(all[size_t(i)]);
    // The first run leaves no row out, filling every row's ye.
    hideReversed(false);
}

void ConsignmentLedger::hideReversed(bool hide)
{
    // The opening stays; a left-out row repeats the balance of the previous kept row.
    m_balance.runForward([&](int movement) { return !hide || !m_reversed[size_t(movement)]; });
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].ye = m_balance.running(int(i)).at(0);
}

ConsignmentAnalysis readConsignmentAnalysis(db::Connection &conn, const QString &partner,
                                            const Period &period)
{
    const ReadSnapshot snapshot(conn);
    return readConsignmentAnalysis(conn, partner, period, preferredStrategy(conn));
}

ConsignmentAnalysis readConsignmentAnalysis(db::Connection &conn, const QString &partner,
                                            const Period &period, GroupStrategy strategy)
{
    const ReadSnapshot snapshot(conn);
    ConsignmentAnalysis a;
    StatisticsTable &t = a.table;
    a.fhsl = t.addMeasure(QStringLiteral("fhsl"), 6);
    a.fhjj = t.addMeasure(QStringLiteral("fhjj"), 2);
    a.fhje = t.addMeasure(QStringLiteral("fhje"), 2);
    a.thsl = t.addMeasure(QStringLiteral("thsl"), 6);
    a.thje = t.addMeasure(QStringLiteral("thje"), 2);
    a.jssl = t.addMeasure(QStringLiteral("jssl"), 6);
    a.jsjj = t.addMeasure(QStringLiteral("jsjj"), 2);
    a.jsje = t.addMeasure(QStringLiteral("jsje"), 2);
    a.sl = t.addMeasure(QStringLiteral("sl"), 6);
    a.dxje = t.addMeasure(QStringLiteral("dxje"), 2);
    a.cbje = t.addMeasure(QStringLiteral("cbje"), 2);
    t.loadRows(conn, QStringLiteral("SELECT spbm, spmc FROM spbm WHERE coalesce(zz, 0) = 0 "
                                    "ORDER BY spbm"));
    const QString code = partner.trimmed();

    // What the consignees hold now.
    {
        GroupedRead now;
        now.from = QStringLiteral("wtdxtz a");
        now.key = QStringLiteral("a.spbm");
        now.measures = {QStringLiteral("a.sl"), QStringLiteral("a.cbje"), QStringLiteral("a.dxje")};
        if (!code.isEmpty())
            now.where.add(QStringLiteral("a.dwbm = ?"), {code});
        // An empty partner reads every consignee's holdings.
        t.addTotals(readGrouped(conn, now, strategy), {a.sl, a.cbje, a.dxje});
    }

    // Without any document in the period the three within-period reads are skipped.
    a.periodHasDocuments = !periodIdRange(conn, period).isEmpty();
    // Each line's cost is rounded to two decimals in SQL before grouping, so the total is the sum
    // of rounded line costs.
    const QString cost = conn.dialect().round(QStringLiteral("a.sl * a.cbjj"), 2);
    const auto read = [&](const char *table, bool within) {
        GroupedRead r;
        r.from = linesOf(QLatin1String(table));
        r.key = QStringLiteral("a.spbm");
        r.measures = {QStringLiteral("a.sl"), cost, QStringLiteral("a.je")};
        if (within)
            r.where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
        else
            r.where.add(period.afterEnd(QStringLiteral("b.rq")), period.afterEndValues());
        if (!code.isEmpty())
            r.where.add(QStringLiteral("b.dwbm = ?"), {code});
        return readGrouped(conn, r, strategy);
    };
    // The period's movements.
    if (a.periodHasDocuments) {
        // Each read supplies quantity, cost and amount to the listed measures; the cost has no
        // period column here.
        t.addTotals(read("wtfh", true), {a.fhsl, -1, a.fhje});
        t.addTotals(read("wtth", true), {a.thsl, -1, a.thje});
        t.addTotals(read("wtjs", true), {a.jssl, -1, a.jsje});
    }
    // Back to the end of the period: undo what came after it.
    t.addTotals(read("wtfh", false), {a.sl, a.cbje, a.dxje}, -1);
    t.addTotals(read("wtth", false), {a.sl, a.cbje, a.dxje}, +1);
    t.addTotals(read("wtjs", false), {a.sl, a.cbje, a.dxje}, +1);
    // wttj lines after the end touch only dxje, subtracted like dispatches.
    t.addTotals(read("wttj", false), {-1, -1, a.dxje}, -1);
    t.finish();
    for (int r = 0; r < t.rowCount(); ++r) {
        // The average prices are worked out after finish, from each row's amount and quantity
        // totals.
        t.setValue(r, a.fhjj, StatisticsTable::ratio(t.value(r, a.fhje), t.value(r, a.fhsl), 6, 2));
        t.setValue(r, a.jsjj, StatisticsTable::ratio(t.value(r, a.jsje), t.value(r, a.jssl), 6, 2));
    }
    return a;
}

} // namespace ledgers
