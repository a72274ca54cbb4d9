/*
 * Shows the business result statement in a two-column grid keyed by bm. loadRows recomputes the
 * statement for the chosen period and keeps it in m_statement. corrected reacts to
 * CostCorrections::lineAdjusted by patching the kept statement and rewriting only the amounts,
 * without running the queries again. showDetail passes the period and the current row to another
 * window through the shared state.
 */
#include "statistics/forms/business_result_window.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "masterdata/forms/form_support.h"
#include "statistics/forms/sales_cost_windows.h"

namespace statistics::forms {

using ledgers::forms::PeriodDialogKind;
using ledgers::forms::PeriodSource;
using ledgers::forms::QueryConfig;

namespace {

// The rows are keyed by bm; only mc and je are shown, with je rounded to two decimals.
QueryConfig statementConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("经营情况统计");
    c.periodCaption = true;
    c.period = PeriodSource::FirstShowDefault;
    c.printKey = QStringLiteral("jyqktj");
    c.periodDialog = PeriodDialogKind::Base;
    c.codeField = QStringLiteral("bm");
    c.nameField = QStringLiteral("mc");
    c.columns = {{QStringLiteral("mc"), QStringLiteral("项目")},
                 {QStringLiteral("je"), QStringLiteral("本期发生"), core::FormatRound2}};
    return c;
}

// Position of je among the fields loadRows passes to setRows (bm, mc, je).
constexpr int AmountColumn = 2;

} // namespace

Tjyqktj::Tjyqktj(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, statementConfig(), parent)
{
    addButton(QStringLiteral("查看明细"), [this] { showDetail(); });
    // The signal's fourth argument is not used.
    connect(&CostCorrections::instance(), &CostCorrections::lineAdjusted, this,
            [this](qint64 id, int djlx, const QString &, double o, double n) {
                corrected(id, djlx, o, n);
            });
}

void Tjyqktj::loadRows()
{
    // The statement is kept so that later corrections can adjust it without recomputing.
    m_statement = BusinessResult::compute(conn(), ledgers::Period(periodStart(), periodEnd()));
    std::vector<ui::GridModel::Row> rows;
    for (const StatementRow &r : m_statement.rows())
        rows.push_back({r.bm, r.mc, r.je});
    setRows({QStringLiteral("bm"), QStringLiteral("mc"), QStringLiteral("je")}, std::move(rows));
}

void Tjyqktj::showValues()
{
    ui::GridModel *m = grid()->gridModel();
    const auto &rows = m_statement.rows();
    // The grid rows were built from the statement rows in the same order; the loop stops at the
    // shorter of the two.
    for (int r = 0; r < m->rowCount() && size_t(r) < rows.size(); ++r)
        m->setValue(r, AmountColumn, rows[size_t(r)].je);
}

void Tjyqktj::corrected(qint64 id, int djlx, double oldAmount, double newAmount)
{
    // Nothing has been loaded yet, so there is nothing to correct.
    if (m_statement.rows().empty())
        return;
    // The sales cost list reached from here may have been moved to another period: a
    // document outside the statement's period is not in its figures.
    const QDate rq = conn().scalar(QStringLiteral("SELECT rq FROM prindx WHERE id = ?"), {id}).toDate();
    // An id with no document in prindx gives an invalid date and is ignored.
    if (!rq.isValid() || rq < periodStart() || rq > periodEnd())
        return;
    // Kind 2 moves the return difference by old − new, kinds 4/7 move the sales cost by new − old,
    // and kinds 5/8 by old − new. Any other kind changes nothing and skips the redraw. E.g. kind 4
    // going from 10.00 to 12.50 adds 2.50 to cost of sales and takes 2.50 from profit.
    if (djlx == 2) {
        m_statement.correctReturnDifference(oldAmount - newAmount);
    } else if (djlx == 4 || djlx == 7) {
        m_statement.correctSalesCost(newAmount - oldAmount);
    } else if (djlx == 5 || djlx == 8) {
        m_statement.correctSalesCost(oldAmount - newAmount);
    } else {
        return;
    }
    showValues();
}

void Tjyqktj::showDetail()
{
    if (grid()->shownRowCount() == 0)
        return;
    const QString key = currentValue(QStringLiteral("bm")).toString();
    core::SharedState &s = core::shared();
    s.Param1 = periodStart().toString(core::ShortDateFormat);
    s.Param2 = periodEnd().toString(core::ShortDateFormat);
    // Param3..Param8 are cleared so that no value left by an earlier opening reaches the detail
    // window.
    s.Param3.clear();
    s.Param4.clear();
    s.Param5.clear();
    s.Param6.clear();
    s.Param7.clear();
    s.Param8.clear();
    QString window;
    if (key == QLatin1String("@xs")) {
        s.OpenMode = 1;
        s.ReportKind = 2;
        window = QStringLiteral("Tdwjhtj");
    } else if (key == QLatin1String("@xscb")) {
        window = QStringLiteral("Txscbfx");
    } else if (key == QLatin1String("@by") || key == QLatin1String("@tj")
               || key == QLatin1String("@zzcx") || key == QLatin1String("@bs")) {
        // The ledger window gets a different code in Param8 for each of these four rows.
        s.Param8 = key == QLatin1String("@by")     ? QStringLiteral("13")
                   : key == QLatin1String("@tj")   ? QStringLiteral("15")
                   : key == QLatin1String("@zzcx") ? QStringLiteral("16")
                                                   : QStringLiteral("12");
        window = QStringLiteral("Tmldjcx");
    } else if (key == QLatin1String("@th")) {
        window = QStringLiteral("Tthcjmxz");
    } else if (key == QLatin1String("@qtsrhj") || key == QLatin1String("@fyhj")) {
        // OpenMode 1 opens the income list and 2 the expense list.
        s.OpenMode = key == QLatin1String("@qtsrhj") ? 1 : 2;
        window = QStringLiteral("Tsrfymx");
    } else if (key.startsWith(QLatin1String("sr")) || key.startsWith(QLatin1String("fy"))) {
        s.OpenMode = key.startsWith(QLatin1String("sr")) ? 1 : 2;
        // An item row also passes its own code, so the list shows that item alone.
        s.Param3 = BusinessResult::itemCodeOf(key);
        window = QStringLiteral("Tsrfymx");
    }
    // Rows without a detail window, such as the totals and the profit, open nothing.
    if (!window.isEmpty()) {
        // The windows that restart on the last 30 days show the statement's period instead.
        s.PeriodHandOff = true;
        core::windows().open(window);
        s.PeriodHandOff = false;
    }
    grid()->view()->setFocus();
}

JXC_REGISTER_WINDOW(Tjyqktj, masterdata::forms::showModal<Tjyqktj>)

} // namespace statistics::forms
