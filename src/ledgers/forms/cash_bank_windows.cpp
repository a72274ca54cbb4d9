/*
 * Builds the cash-and-bank list window (Tyh) and the ledger window for one account (Tyhmxz) on
 * QueryWindow, each from a config made here. Tyh reads every account from xjyhbm in code order.
 * Its 明细帐 button, Enter or a double click asks for a period and then opens Tyhmxz through the
 * window registry, handing the period start and end in Param1 and Param2 and the account code in
 * Param3. Tyhmxz takes the account after the base class has taken its parameters, loads an
 * AccountLedger for the period and feeds the grid through accessors listed in the same order as
 * ledgerFields(). Both windows are registered to show modally under their class names.
 */
#include "ledgers/forms/cash_bank_windows.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "masterdata/forms/form_support.h"
#include "ui/period_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

namespace ledgers::forms {

namespace {

// List config: the code column's footer reads 合计, the name column counts the rows and the balance
// column is summed.
QueryConfig accountsConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("现金银行");
    c.printKey = QStringLiteral("yh");
    c.columns = {{QStringLiteral("bm"), QStringLiteral("编码"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("mc"), QStringLiteral("现金银行名称"), {},
                  ui::DataGrid::Footer::Count},
                 {QStringLiteral("qmye"), QStringLiteral("余额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum}};
    return c;
}

// Ledger config: the period comes from the shared parameters and is shown in the caption. The
// running balance ye is rounded to two places and, unlike the two amount columns, is given no
// footer kind.
QueryConfig ledgerConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("现金银行明细");
    c.periodCaption = true;
    c.period = PeriodSource::Parameters;
    c.printKey = QStringLiteral("yhmxz");
    c.viewDocument = true;
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, ui::DataGrid::Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("单据类型")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("zjje"), QStringLiteral("增加金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("jsje"), QStringLiteral("减少金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("ye"), QStringLiteral("余额"), core::FormatRound2}};
    return c;
}

// Field names the grid model gets for the ledger rows. The order must match the accessors in
// ledgerRows() one for one. Only the first seven have columns in ledgerConfig(); the rest travel
// with each row as data.
const QStringList &ledgerFields()
{
    static const QStringList fields{
        QStringLiteral("rq"),   QStringLiteral("djbh"), QStringLiteral("djlx"),
        QStringLiteral("zy"),   QStringLiteral("zjje"), QStringLiteral("jsje"),
        QStringLiteral("ye"),   QStringLiteral("id"),   QStringLiteral("hcbz"),
        QStringLiteral("je"),   QStringLiteral("sfje"), QStringLiteral("xjyhbm"),
        QStringLiteral("ckbm2")};
    return fields;
}
// Index of ye in ledgerFields(). It is the column recompute() reports as changed after reversed
// documents are hidden or shown.
constexpr int RunningColumn = 6;

// The ledger's rows as the grid reads them, by ledgerFields().
std::unique_ptr<ui::GridRows> ledgerRows(const std::vector<AccountLedger::Row> &rows)
{
    using R = AccountLedger::Row;
    // Each lambda reads one field of a row, in ledgerFields() order; hcbz is turned into an int
    // for QVariant.
    return std::make_unique<ui::GridRowsOf<R>>(
        rows, std::vector<ui::GridRowsOf<R>::Column>{
                  [](const R &r) { return QVariant(r.rq); },
                  [](const R &r) { return QVariant(r.djbh); },
                  [](const R &r) { return QVariant(r.djlx); },
                  [](const R &r) { return QVariant(r.zy); },
                  [](const R &r) { return QVariant(r.zjje); },
                  [](const R &r) { return QVariant(r.jsje); },
                  [](const R &r) { return QVariant(r.ye); },
                  [](const R &r) { return QVariant(r.id); },
                  [](const R &r) { return QVariant(int(r.hcbz)); },
                  [](const R &r) { return QVariant(r.je); },
                  [](const R &r) { return QVariant(r.sfje); },
                  [](const R &r) { return QVariant(r.xjyhbm); },
                  [](const R &r) { return QVariant(r.ckbm2); }});
}

} // namespace

Tyh::Tyh(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, accountsConfig(), parent)
{
    // The button shares showLedger() with activateRow(), so 明细帐, Enter and a double click all do
    // the same.
    addButton(QStringLiteral("明细帐"), [this] { showLedger(); });
}

void Tyh::loadRows()
{
    std::vector<ui::GridModel::Row> rows;
    // Every account, in code order; qmye is shown as the balance.
    db::Rows q = conn().exec(QStringLiteral("SELECT bm, mc, qmye FROM xjyhbm ORDER BY bm"));
    while (q.next()) {
        rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()});
    }
    setRows({QStringLiteral("bm"), QStringLiteral("mc"), QStringLiteral("qmye")},
            std::move(rows));
}

void Tyh::activateRow()
{
    showLedger();
}

bool Tyh::askPeriod()
{
    // The dialog runs modally and reports through the shared DialogResult, where any non-zero
    // value counts as accepted.
    ui::Txzrq dialog(this);
    dialog.exec();
    return core::shared().DialogResult != 0;
}

void Tyh::showLedger()
{
    // Does nothing on an empty grid. Otherwise the account is read before the dialog opens, and
    // the focus goes back to the grid whether or not a period was accepted.
    if (grid()->shownRowCount() == 0)
        return;
    const QString account = currentValue(QStringLiteral("bm")).toString();
    if (askPeriod()) {
        core::SharedState &s = core::shared();
        // The dialog's two results become the period parameters and the account becomes Param3,
        // all read by Tyhmxz when it takes its parameters.
        s.Param1 = s.Result1;
        s.Param2 = s.Result2;
        s.Param3 = account;
        core::windows().open(QStringLiteral("Tyhmxz"));
    }
    grid()->view()->setFocus();
}

Tyhmxz::Tyhmxz(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, ledgerConfig(), parent)
{
    // The header reads 名称：, then the account name, an empty label kept at least 24 pixels wide as
    // a gap, and then the opening balance text.
    addHeaderLabel(QStringLiteral("名称："));
    m_name = addHeaderLabel();
    addHeaderLabel()->setMinimumWidth(24);
    m_opening = addHeaderLabel();
    m_name->setMinimumWidth(160);
}

void Tyhmxz::takeParameters()
{
    QueryWindow::takeParameters();
    // The base call takes the period first; the account comes from Param3 afterwards.
    m_account = core::shared().Param3;
}

void Tyhmxz::loadRows()
{
    // Read aside and taken over at once: the grid reads the kept rows until the new ones
    // replace them, also when the read fails half-way.
    AccountLedger ledger;
    ledger.load(conn(), m_account, Period(periodStart(), periodEnd()));
    m_ledger = std::move(ledger);
    setRows(ledgerFields(), ledgerRows(m_ledger.rows()));
    // The labels are set from the ledger just taken over, after the grid has its rows.
    m_name->setText(m_ledger.accountName());
    m_opening->setText(QStringLiteral("期初余额：") + core::formatGeneral(m_ledger.opening()));
}

void Tyhmxz::recompute()
{
    // The ledger itself hides or shows the reversed documents. Only the running balance column is
    // then reported as changed, so the grid reads it again.
    m_ledger.hideReversed(hidesReversed());
    showRunning();
}

void Tyhmxz::showRunning()
{
    grid()->gridModel()->valuesChanged(RunningColumn);
}

QList<QPair<QString, QString>> Tyhmxz::printVariables() const
{
    // Printing gets the period text and the account name as its subtitle.
    return {{QStringLiteral("期间"), printPeriod()}, {QStringLiteral("小标题"), m_name->text()}};
}

OpeningLine Tyhmxz::openingLine() const
{
    // The opening balance goes under ye in the opening line.
    return {QStringLiteral("期初余额"), {{QStringLiteral("ye"), m_ledger.opening()}}};
}

JXC_REGISTER_WINDOW(Tyh, masterdata::forms::showModal<Tyh>)
JXC_REGISTER_WINDOW(Tyhmxz, masterdata::forms::showModal<Tyhmxz>)

} // namespace ledgers::forms
