/*
 * Three query windows over goods held with partners: a consignment ledger for one goods item at
 * one consignee or at all of them, a list of the goods each partner has borrowed in or lent out,
 * and a running ledger for one row of that list. Each is a QueryWindow built from a config made
 * here. takeParameters reads the shared state its opener filled, loadRows fills the grid from a
 * ledger object or a query, and recompute applies the hide-reversed choice to the ledger and then
 * rewrites the running columns. The balance list opens the loan ledger by writing the row's codes,
 * names and quantity into the shared state and then opening "Tjjjcmxz" by name, so the slots
 * written in Tjjjccx::showLedger must match the ones Tjjjcmxz::takeParameters reads.
 */
#include "ledgers/forms/partner_stock_windows.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "ledgers/forms/code_chooser.h"
#include "masterdata/forms/form_support.h"
#include "ui/period_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSqlQuery>

namespace ledgers::forms {

namespace {

using Footer = ui::DataGrid::Footer;

// Lines of a partner's goods: date, number, type and summary first.
QList<QueryColumn> documentColumns()
{
    // The first column carries the footer caption 合计 and the number column counts the rows; each
    // ledger config appends its own amount columns after these four.
    return {{QStringLiteral("rq"), QStringLiteral("日期"), {}, Footer::Text, QStringLiteral("合计")},
            {QStringLiteral("djbh"), QStringLiteral("编号"), {}, Footer::Count},
            {QStringLiteral("djlx"), QStringLiteral("类别")},
            {QStringLiteral("zy"), QStringLiteral("摘要")}};
}

QueryConfig consignmentConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("委托代销商品明细账");
    c.periodCaption = true;
    c.period = PeriodSource::Parameters;
    c.printKey = QStringLiteral("wtmxz");
    c.layout = 283;
    c.viewDocument = true;
    c.columns = documentColumns();
    // The column order here must match consignmentFields and the rows built in Twtmxz::loadRows,
    // because showRunning addresses the running columns by index.
    c.columns << QueryColumn{QStringLiteral("zjsl"), QStringLiteral("增加数量"),
                             core::FormatQuantity, Footer::Sum}
              << QueryColumn{QStringLiteral("jssl"), QStringLiteral("减少数量"),
                             core::FormatQuantity, Footer::Sum}
              << QueryColumn{QStringLiteral("sl"), QStringLiteral("结存数量"), core::FormatRound6}
              << QueryColumn{QStringLiteral("dxje"), QStringLiteral("结算金额"),
                             core::FormatAmount, Footer::Sum}
              << QueryColumn{QStringLiteral("jcdxje"), QStringLiteral("结存结算金额"),
                             core::FormatRound2}
              << QueryColumn{QStringLiteral("cbje"), QStringLiteral("成本金额"),
                             core::FormatAmount, Footer::Sum}
              << QueryColumn{QStringLiteral("jccbje"), QStringLiteral("结存成本金额"),
                             core::FormatRound2};
    return c;
}

// The field names of each grid row, in the order Twtmxz::loadRows pushes its values; id, hh and
// hcbz come after the visible fields and have no column in consignmentConfig.
const QStringList &consignmentFields()
{
    static const QStringList fields{
        QStringLiteral("rq"),     QStringLiteral("djbh"),   QStringLiteral("djlx"),
        QStringLiteral("zy"),     QStringLiteral("zjsl"),   QStringLiteral("jssl"),
        QStringLiteral("sl"),     QStringLiteral("dxje"),   QStringLiteral("jcdxje"),
        QStringLiteral("cbje"),   QStringLiteral("jccbje"), QStringLiteral("id"),
        QStringLiteral("hh"),     QStringLiteral("hcbz")};
    return fields;
}
// These are the positions in consignmentFields of sl (6), jcdxje (8) and jccbje (10). Adding or
// moving a field shifts them, and showRunning would then overwrite the wrong column.
constexpr int ConsignmentQuantityColumn = 6;
constexpr int ConsignmentValueColumn = 8;
constexpr int ConsignmentCostColumn = 10;

// Only the exact text "jj" counts as borrowed in; any other mode, an empty one included, is
// treated as lent out.
bool borrowed(const QString &mode)
{
    return mode == QLatin1String("jj");
}

QueryConfig loanBalancesConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("借进借出查询");
    c.printKey = QStringLiteral("jjjccx");
    c.partnerChooser = true;
    // The caption of sl is replaced in Tjjjccx::takeParameters according to the mode, so 借进数量 is
    // only the starting caption.
    c.columns = {{QStringLiteral("dwbm"), QStringLiteral("单位编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("dwmc"), QStringLiteral("单位名称"), {}, Footer::Count},
                 {QStringLiteral("spbm"), QStringLiteral("商品编码")},
                 {QStringLiteral("spmc"), QStringLiteral("商品名称")},
                 {QStringLiteral("sl"), QStringLiteral("借进数量"), core::FormatRound6,
                  Footer::Sum},
                 {QStringLiteral("cbje"), QStringLiteral("金额"), core::FormatAmount,
                  Footer::Sum}};
    return c;
}

QueryConfig loanLedgerConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("借进借出明细账");
    // The period comes from the shared parameters; Tjjjccx::showLedger fills Param1 and Param2
    // from the period dialog's results before opening this ledger.
    c.period = PeriodSource::Parameters;
    c.printKey = QStringLiteral("jjjcmxz");
    c.viewDocument = true;
    c.columns = documentColumns();
    // These field names (rksl, cksl, kcsl) differ from PartnerStockRow's members;
    // Tjjjcmxz::loadRows maps zjsl, jssl and sl onto them by position.
    c.columns << QueryColumn{QStringLiteral("rksl"), QStringLiteral("增加数量"),
                             core::FormatQuantity, Footer::Sum}
              << QueryColumn{QStringLiteral("cksl"), QStringLiteral("减少数量"),
                             core::FormatQuantity, Footer::Sum}
              << QueryColumn{QStringLiteral("kcsl"), QStringLiteral("余量"), core::FormatRound6};
    return c;
}
// This is the index of kcsl in the field list of Tjjjcmxz::loadRows (rq, djbh, djlx, zy, rksl,
// cksl, kcsl), which showRunning overwrites.
constexpr int LoanQuantityColumn = 6;

} // namespace

// ---------------------------------------------------------------------------------------

Twtmxz::Twtmxz(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, consignmentConfig(), parent)
{
    // The header reads 商品：name 单位：name followed by the opening text; only the labels kept in
    // members are updated later.
    addHeaderLabel(QStringLiteral("商品："));
    m_goods = addHeaderLabel();
    m_goods->setMinimumWidth(160);
    addHeaderLabel(QStringLiteral("单位："));
    m_partner = addHeaderLabel();
    m_partner->setMinimumWidth(160);
    m_opening = addHeaderLabel();
}

// The base takes its parameters first (the period, by the config); then Param3 gives the goods
// code and Param4 the consignee code.
void Twtmxz::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    m_goodsCode = s.Param3;
    m_partnerCode = s.Param4;
}

void Twtmxz::loadRows()
{
    // Both codes are looked up by bm; an unknown code leaves its label empty rather than stopping
    // the load.
    const std::optional<core::GoodsRecord> goods =
        core::lookupGoods(conn(), m_goodsCode, QStringLiteral("bm"));
    m_goods->setText(goods ? goods->GoodsName : QString());
    // An empty consignee code shows 全部单位 and is passed to the ledger unchanged.
    if (m_partnerCode.isEmpty()) {
        m_partner->setText(QStringLiteral("全部单位"));
    } else {
        const std::optional<core::CodeName> partner = core::lookupCodeName(
            conn(), QStringLiteral("wldw"), m_partnerCode, QStringLiteral("bm"));
        m_partner->setText(partner ? partner->name : QString());
    }
    // The ledger is loaded before the rows are built, and each row follows the order of
    // consignmentFields. The reversal flag is stored as an int.
    m_ledger.load(conn(), m_goodsCode, m_partnerCode, Period(periodStart(), periodEnd()));
    std::vector<ui::GridModel::Row> rows;
    rows.reserve(m_ledger.rows().size());
    for (const PartnerStockRow &r : m_ledger.rows()) {
        rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zjsl, r.jssl, r.sl, r.dxje, r.jcdxje, r.cbje,
                        r.jccbje, r.id, r.hh, int(r.hcbz)});
    }
    setRows(consignmentFields(), std::move(rows));
    // opening() is read with at(), so a vector with fewer than three entries throws
    // std::out_of_range. Entry 0 is the quantity and entry 2 the settlement amount.
    const std::vector<double> &opening = m_ledger.opening();
    m_opening->setText(QStringLiteral("期初数量：") + core::formatGeneral(opening.at(0))
                       + QStringLiteral(" 结算金额：") + core::formatGeneral(opening.at(2)));
}

// After the ledger applies the hide-reversed choice, the running columns are copied from its rows
// again.
void Twtmxz::recompute()
{
    m_ledger.hideReversed(hidesReversed());
    showRunning();
}

// Grid row i takes the running values of ledger row i, so the grid's rows must stay in the
// ledger's order and count.
void Twtmxz::showRunning()
{
    QVector<QVariant> quantity;
    QVector<QVariant> value;
    QVector<QVariant> cost;
    for (const PartnerStockRow &r : m_ledger.rows()) {
        quantity << r.sl;
        value << r.jcdxje;
        cost << r.jccbje;
    }
    ui::GridModel *m = grid()->gridModel();
    m->setColumnValues(ConsignmentQuantityColumn, quantity);
    m->setColumnValues(ConsignmentValueColumn, value);
    m->setColumnValues(ConsignmentCostColumn, cost);
}

QList<QPair<QString, QString>> Twtmxz::printVariables() const
{
    return {{QStringLiteral("小标题1"), m_partner->text()},
            {QStringLiteral("小标题2"), m_goods->text()},
            {QStringLiteral("期间"), printPeriod()}};
}

// Entry 1 of the opening goes to the cost balance and entry 2 to the settlement balance; the
// header label shows entries 0 and 2 only.
OpeningLine Twtmxz::openingLine() const
{
    const std::vector<double> &opening = m_ledger.opening();
    return {QStringLiteral("期初结存"),
            {{QStringLiteral("sl"), opening.at(0)},
             {QStringLiteral("jccbje"), opening.at(1)},
             {QStringLiteral("jcdxje"), opening.at(2)}}};
}

// ---------------------------------------------------------------------------------------

Tjjjccx::Tjjjccx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, loanBalancesConfig(), parent)
{
    // The goods chooser goes in at index 1 of the top bar with stretch 1, and the check box at
    // index 2.
    m_goodsChooser = new CodeChooser(ChooserKind::Goods, this);
    m_goodsChooser->label()->setText(QStringLiteral("全部商品"));
    topBar()->insertWidget(1, m_goodsChooser, 1);
    m_nonZero = new QCheckBox(QStringLiteral("只显示数量不为0的记录"), this);
    topBar()->insertWidget(2, m_nonZero);
    addButton(QStringLiteral("往来明细"), [this] { showLedger(); });
    // A row passes when no goods is chosen or its spbm equals the chosen code, ignoring case, and,
    // while the box is ticked, when its sl is not zero. For example, a chosen code "a01" lets a
    // row with spbm "A01" through.
    setWindowFilter([this](const ui::GridModel &m, int row) {
        const QString goods = m_goodsChooser->code();
        if (!goods.isEmpty()
            && m.value(row, QStringLiteral("spbm")).toString().compare(goods, Qt::CaseInsensitive)
                   != 0)
            return false;
        return !m_nonZero->isChecked() || m.value(row, QStringLiteral("sl")).toDouble() != 0;
    });
    // Both controls only apply the filters to the rows already read and move to the first row
    // shown.
    connect(m_goodsChooser, &CodeChooser::changed, this, [this] {
        applyFilters();
        goFirst();
    });
    connect(m_nonZero, &QCheckBox::toggled, this, [this] {
        applyFilters();
        goFirst();
    });
}

void Tjjjccx::takeParameters()
{
    QueryWindow::takeParameters();
    // Param1 chooses the mode; the title and the caption of sl follow it.
    m_mode = core::shared().Param1;
    const bool jj = borrowed(m_mode);
    setWindowTitle(jj ? QStringLiteral("借进商品查询") : QStringLiteral("借出商品查询"));
    grid()->setCaption(QStringLiteral("sl"), jj ? QStringLiteral("借进数量")
                                                : QStringLiteral("借出数量"));
    m_goodsChooser->reset();
    // The blocker keeps the toggled handler from filtering while the parameters are being taken,
    // before any rows are loaded.
    const QSignalBlocker block(m_nonZero);
    m_nonZero->setChecked(true);
}

void Tjjjccx::loadRows()
{
    // The table name is one of two constants.
    const QString table = borrowed(m_mode) ? QStringLiteral("jjsptz") : QStringLiteral("jcsptz");
    // The inner joins drop balance rows whose partner or goods has no master record. Rows are
    // sorted by partner and then by goods.
    db::Rows q = conn().exec(
        QStringLiteral("SELECT a.dwbm, b.dwmc, a.spbm, c.spmc, a.sl, a.cbje FROM %1 a "
                       "JOIN wldwbm b ON b.dwbm = a.dwbm JOIN spbm c ON c.spbm = a.spbm "
                       "ORDER BY a.dwbm, a.spbm")
            .arg(table));
    std::vector<ui::GridModel::Row> rows;
    while (q.next()) {
        rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString(), q.value(4).toDouble(), q.value(5).toDouble()});
    }
    setRows({QStringLiteral("dwbm"), QStringLiteral("dwmc"), QStringLiteral("spbm"),
             QStringLiteral("spmc"), QStringLiteral("sl"), QStringLiteral("cbje")},
            std::move(rows));
}

void Tjjjccx::activateRow()
{
    showLedger();
}

bool Tjjjccx::askPeriod()
{
    // The dialog leaves the chosen period in Result1 and Result2, which showLedger copies into
    // Param1 and Param2.
    ui::Txzrq dialog(this);
    dialog.exec();
    return core::shared().DialogResult != 0;
}

void Tjjjccx::showLedger()
{
    // With no row shown there is no current row to read, so nothing opens.
    if (grid()->shownRowCount() == 0)
        return;
    // The row's values are read before the dialog opens, while the current row is still the one
    // chosen.
    const QString dwbm = currentValue(QStringLiteral("dwbm")).toString();
    const QString dwmc = currentValue(QStringLiteral("dwmc")).toString();
    const QString spbm = currentValue(QStringLiteral("spbm")).toString();
    const QString spmc = currentValue(QStringLiteral("spmc")).toString();
    const double sl = currentValue(QStringLiteral("sl")).toDouble();
    if (askPeriod()) {
        core::SharedState &s = core::shared();
        s.Param1 = s.Result1;
        s.Param2 = s.Result2;
        s.Param3 = spbm;
        s.Param4 = dwbm;
        s.Param5 = m_mode;
        s.Param6 = dwmc;
        s.Param7 = spmc;
        // ResultFloat carries the quantity held; Tjjjcmxz keeps it as m_current and passes it to
        // its ledger.
        s.ResultFloat = sl;
        core::windows().open(QStringLiteral("Tjjjcmxz"));
    }
    // The focus returns to the grid whether the dialog was accepted or not.
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> Tjjjccx::printVariables() const
{
    return {{QStringLiteral("借进借出"),
             borrowed(m_mode) ? QStringLiteral("借进") : QStringLiteral("借出")}};
}

// ---------------------------------------------------------------------------------------

Tjjjcmxz::Tjjjcmxz(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, loanLedgerConfig(), parent)
{
    m_partner = addHeaderLabel();
    m_partner->setMinimumWidth(160);
    m_goods = addHeaderLabel();
    m_goods->setMinimumWidth(160);
    m_opening = addHeaderLabel();
}

void Tjjjcmxz::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    m_goodsCode = s.Param3;
    m_partnerCode = s.Param4;
    m_mode = s.Param5;
    // The names arrive as text in Param6 and Param7, so this window does no lookup of its own.
    m_partner->setText(QStringLiteral("单位：") + s.Param6);
    m_goods->setText(QStringLiteral("商品：") + s.Param7);
    m_current = s.ResultFloat;
    setWindowTitle(Period(periodStart(), periodEnd())
                       .caption(borrowed(m_mode) ? QStringLiteral("借进商品查询")
                                                 : QStringLiteral("借出商品查询")));
}

void Tjjjcmxz::loadRows()
{
    // The ledger is loaded with the mode, partner, goods, the quantity handed over and the period;
    // zjsl, jssl and sl become rksl, cksl and kcsl by their positions in the field list.
    m_ledger.load(conn(), m_mode, m_partnerCode, m_goodsCode, m_current,
                  Period(periodStart(), periodEnd()));
    std::vector<ui::GridModel::Row> rows;
    rows.reserve(m_ledger.rows().size());
    for (const PartnerStockRow &r : m_ledger.rows()) {
        rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zjsl, r.jssl, r.sl, r.id, r.hh,
                        int(r.hcbz)});
    }
    setRows({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("djlx"),
             QStringLiteral("zy"), QStringLiteral("rksl"), QStringLiteral("cksl"),
             QStringLiteral("kcsl"), QStringLiteral("id"), QStringLiteral("hh"),
             QStringLiteral("hcbz")},
            std::move(rows));
    // This ledger's opening() is a single number, unlike the consignment ledger's vector.
    m_opening->setText(QStringLiteral("期初数量：") + core::formatGeneral(m_ledger.opening()));
}

void Tjjjcmxz::recompute()
{
    m_ledger.hideReversed(hidesReversed());
    showRunning();
}

void Tjjjcmxz::showRunning()
{
    QVector<QVariant> quantity;
    for (const PartnerStockRow &r : m_ledger.rows())
        quantity << r.sl;
    // Grid row i takes the running quantity of ledger row i in column kcsl.
    grid()->gridModel()->setColumnValues(LoanQuantityColumn, quantity);
}

QList<QPair<QString, QString>> Tjjjcmxz::printVariables() const
{
    return {{QStringLiteral("小标题1"), m_partner->text()},
            {QStringLiteral("小标题2"), m_goods->text()},
            {QStringLiteral("借进借出"),
             borrowed(m_mode) ? QStringLiteral("借进") : QStringLiteral("借出")},
            {QStringLiteral("期间"), printPeriod()}};
}

OpeningLine Tjjjcmxz::openingLine() const
{
    return {QStringLiteral("期初结存"), {{QStringLiteral("kcsl"), m_ledger.opening()}}};
}

// Each window is registered under its class name and shown modally; Tjjjccx opens "Tjjjcmxz" by
// that name.
JXC_REGISTER_WINDOW(Twtmxz, masterdata::forms::showModal<Twtmxz>)
JXC_REGISTER_WINDOW(Tjjjccx, masterdata::forms::showModal<Tjjjccx>)
JXC_REGISTER_WINDOW(Tjjjcmxz, masterdata::forms::showModal<Tjjjcmxz>)

} // namespace ledgers::forms
