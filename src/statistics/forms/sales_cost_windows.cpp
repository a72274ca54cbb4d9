/*
 * Sales cost windows. Txscbfx lists the sales-side documents of a period with amount, cost and
 * profit. Txscbmx shows one document's cost lines. Tthcjmxz lists the purchase-return lines with
 * their cost differences. Txscbfx passes the document type and id to Txscbmx through the shared
 * state. adjustLineBatch and splitShownLine work the same way: they write their inputs to
 * core::shared(), open the Txzpc or Tcfdj dialog, and read back DialogResult. A batch adjustment
 * that succeeds emits CostCorrections::lineAdjusted. Every open Txscbfx then corrects its cost and
 * profit cells in memory instead of reading the list again.
 */
#include "statistics/forms/sales_cost_windows.h"

#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/numeric.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "statistics/batch_adjustment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace statistics::forms {

using ledgers::forms::PeriodDialogKind;
using ledgers::forms::PeriodSource;
using ledgers::forms::QueryConfig;
using ledgers::forms::QueryWindow;

namespace {

// An empty code returns an empty name without a query. Callers leave out any label part whose name
// comes back empty.
QString nameOf(db::Connection &conn, const char *sql, const QString &code)
{
    if (code.isEmpty())
        return {};
    return conn.scalar(QString::fromLatin1(sql), {code}).toString();
}

// The list's setup: the period caption, a period picked on first show, document viewing and the
// Txzrq3 dialog. Profit has no footer, while sales and cost are summed.
QueryConfig listConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("销售成本统计");
    c.periodCaption = true;
    c.period = PeriodSource::FirstShowDefault;
    c.printKey = QStringLiteral("xscbfx");
    c.viewDocument = true;
    c.periodDialog = PeriodDialogKind::Txzrq3;
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, ui::DataGrid::Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("类别")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("zkje"), QStringLiteral("销售金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("cbje"), QStringLiteral("成本金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("lr"), QStringLiteral("毛利"), core::FormatAmount},
                 {QStringLiteral("dwmc"), QStringLiteral("往来单位")}};
    return c;
}

// The field order of every row that loadRows pushes. cbje sits at index 5 and lr at index 6, which
// CbjeColumn and LrColumn below rely on. Reordering this list without them would make correct()
// write the wrong cells.
const QStringList &listFields()
{
    static const QStringList f{"rq", "djbh", "djlx", "zy", "zkje", "cbje", "lr", "dwmc", "id",
                               "hcbz", "djgs"};
    return f;
}
constexpr int CbjeColumn = 5;
constexpr int LrColumn = 6;

// The cost detail's setup. No period source or print key is set, because this window reads one
// document by id.
QueryConfig detailConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("成本明细");
    c.columns = {{QStringLiteral("spbm"), QStringLiteral("商品编码"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("spmc"), QStringLiteral("商品名称"), {}, ui::DataGrid::Footer::Count},
                 {QStringLiteral("cbsf"), QStringLiteral("成本算法")},
                 {QStringLiteral("ph"), QStringLiteral("批号")},
                 {QStringLiteral("scrq"), QStringLiteral("生产日期")},
                 {QStringLiteral("cbjj"), QStringLiteral("成本价"), core::FormatQuantity},
                 {QStringLiteral("sl"), QStringLiteral("销售数量"), core::FormatQuantity,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("zkdj"), QStringLiteral("销售单价"), core::FormatQuantity},
                 {QStringLiteral("zkje"), QStringLiteral("销售金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("cbje"), QStringLiteral("成本金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("lr"), QStringLiteral("毛利"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum}};
    return c;
}

// The return difference ledger's setup. Its period comes from the parameters.
QueryConfig returnsConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("进货退货差价明细账");
    c.periodCaption = true;
    c.period = PeriodSource::Parameters;
    c.printKey = QStringLiteral("thcjmxz");
    c.viewDocument = true;
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, ui::DataGrid::Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("类别")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("spbm"), QStringLiteral("商品编码")},
                 {QStringLiteral("sl"), QStringLiteral("数量"), core::FormatQuantity,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("cbjj"), QStringLiteral("成本价"), core::FormatQuantity},
                 {QStringLiteral("dj"), QStringLiteral("退货价"), core::FormatQuantity},
                 {QStringLiteral("cbje"), QStringLiteral("成本金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("je"), QStringLiteral("退货金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("cjje"), QStringLiteral("差额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("ph"), QStringLiteral("批号")},
                 {QStringLiteral("scrq"), QStringLiteral("生产日期")}};
    return c;
}

// A null or invalid date, such as a line without a production date, becomes an empty string
// instead of formatted text.
QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(core::ShortDateFormat) : QString();
}

} // namespace

// A function-local static: one instance for the whole process, created on first use. Every window
// connects to this same object.
CostCorrections &CostCorrections::instance()
{
    static CostCorrections corrections;
    return corrections;
}

namespace {

bool adjustLineBatchOnce(db::Connection &conn, const statistics::ShownLine &line)
{
    // Only goods costed by batch can be moved to another batch. Anything else gets a message and
    // no dialog.
    if (goodsCostMethod(conn, line.spbm) != BatchCostMethod) {
        core::ShowInfo(OnlyBatchGoodsAdjustedMessage);
        return false;
    }
    core::SharedState &s = core::shared();
    // The batch picker is given the document's warehouse, read from prindx by the line's id,
    // together with the goods code and the mode pcmx.
    s.Param1 = conn.scalar(QStringLiteral("SELECT ckbm FROM prindx WHERE id = ?"), {line.id})
                   .toString();
    s.Param2 = line.spbm;
    s.Param3 = QStringLiteral("pcmx");
    // DialogResult is reset before the dialog opens, so a picker closed without a choice leaves 0
    // and nothing is written.
    s.DialogResult = 0;
    core::windows().open(QStringLiteral("Txzpc"));
    if (s.DialogResult == 0)
        return false;
    BatchChoice to;
    to.ph = s.Result1;
    // The picker returns the batch in Result1, the production date as text in Result2 and the cost
    // in ResultFloat.
    to.scrq = core::parseShortDate(s.Result2.trimmed());
    to.cost = s.ResultFloat;
    // An empty date is accepted and leaves scrq invalid. A date that does not parse, for example
    // "abc", ends the adjustment without a message.
    if (!s.Result2.trimmed().isEmpty() && !to.scrq.isValid())
        return false;
    const AdjustmentResult r = statistics::adjustBatch(conn, line, to);
    if (!r.done) {
        core::ShowInfo(r.message);
        return false;
    }
    // The signal is emitted only after adjustBatch reports done, and it carries the line's old and
    // new cost amounts.
    Q_EMIT CostCorrections::instance().lineAdjusted(line.id, line.djlx, line.spbm, r.oldAmount,
                                                    r.newAmount);
    return true;
}

} // namespace

bool adjustLineBatch(db::Connection &conn, const statistics::ShownLine &line)
{
    // Called from a button: whatever goes wrong is told, never thrown into the event loop.
    try {
        return adjustLineBatchOnce(conn, line);
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    } catch (const std::exception &) {
        core::ShowInfo(NothingChangedMessage);
    }
    return false;
}

bool splitShownLine(db::Connection &conn, const statistics::ShownLine &line, const QString &spmc)
{
    // As with the adjustment, only goods costed by batch can be split.
    if (goodsCostMethod(conn, line.spbm) != BatchCostMethod) {
        core::ShowInfo(OnlyBatchGoodsSplitMessage);
        return false;
    }
    core::SharedState &s = core::shared();
    // The line goes to Tcfdj through the shared fields: OpenId, ResultInt for the type,
    // Param1–Param5 for code, name, batch, date and cost (rounded to 6 places), ResultFloat for
    // the quantity and ResultInt2 for the line number. DialogResult starts at 0, and the function
    // returns true only when Tcfdj changes it.
    s.DialogResult = 0;
    s.OpenId = line.id;
    s.ResultInt = line.djlx;
    s.Param1 = line.spbm;
    s.Param2 = spmc;
    s.Param3 = line.ph;
    s.Param4 = dateText(line.scrq);
    s.Param5 = core::formatNumber(line.cbjj, core::FormatRound6);
    s.ResultFloat = line.sl;
    s.ResultInt2 = line.hh;
    core::windows().open(QStringLiteral("Tcfdj"));
    return s.DialogResult != 0;
}

// ---------------------------------------------------------------------------------------

Txscbfx::Txscbfx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, listConfig(), parent)
{
    m_label = addHeaderLabel();
    m_type = new QComboBox(this);
    // The item order must match the types table below: index 0 (全部) maps to 0, meaning no type
    // test, then 4, 5, 7 and 8 for 销售单 through 零售退货单, and 29 for 委托结算单.
    m_type->addItems({QStringLiteral("全部"), QStringLiteral("销售单"), QStringLiteral("销售退货单"),
                      QStringLiteral("零售单"), QStringLiteral("零售退货单"),
                      QStringLiteral("委托结算单")});
    m_reversed = new QComboBox(this);
    m_reversed->addItems({QStringLiteral("全部"), QStringLiteral("过滤红冲")});
    topBar()->insertWidget(0, new QLabel(QStringLiteral("单据类型："), this));
    topBar()->insertWidget(1, m_type);
    topBar()->insertWidget(2, new QLabel(QStringLiteral("红冲过滤："), this));
    topBar()->insertWidget(3, m_reversed);
    static const int types[] = {0, 4, 5, 7, 8, 29};
    setWindowFilter([this](const ui::GridModel &m, int row) {
        // std::max turns a current index of -1, when nothing is selected, into 0, so every type is
        // kept.
        const int type = types[std::max(0, m_type->currentIndex())];
        if (type != 0 && m.value(row, QStringLiteral("djlx")).toInt() != type)
            return false;
        // Index 0 of the reversal combo keeps every row. Index 1 keeps only rows whose hcbz is 0.
        return m_reversed->currentIndex() == 0 || m.value(row, QStringLiteral("hcbz")).toInt() == 0;
    });
    for (QComboBox *box : {m_type, m_reversed}) {
        // A change in either combo applies the filters again and moves to the first row.
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
            applyFilters();
            goFirst();
        });
    }
    addButton(QStringLiteral("成本明细"), [this] { showCostDetail(); });
    // Corrections from any window's adjustment reach this list while it is open.
    connect(&CostCorrections::instance(), &CostCorrections::lineAdjusted, this,
            [this](qint64 id, int djlx, const QString &spbm, double o, double n) {
                correct(id, djlx, spbm, o, n);
            });
}

void Txscbfx::takeParameters()
{
    // Only a hand-off brings partner, goods, warehouse, handler and department. PeriodHandOff is
    // read before the base call.
    const bool handed = core::shared().PeriodHandOff;
    QueryWindow::takeParameters();
    // Every opening starts without filters; a hand-off brings its own (the statement
    // hands none).
    if (handed)
        takeFilters();
    else
        m_filter = {};
}

void Txscbfx::takeFilters()
{
    const core::SharedState &s = core::shared();
    // The filter is reset first, so a parameter left blank cannot keep an earlier value. All five
    // codes are trimmed.
    m_filter = {};
    m_filter.partner = s.Param3.trimmed();
    m_filter.goods = s.Param4.trimmed();
    m_filter.warehouse = s.Param5.trimmed();
    m_filter.handler = s.Param6.trimmed();
    m_filter.department = s.Param7.trimmed();
}

void Txscbfx::takePeriodResults(const ui::Txzrq &dialog)
{
    // All five results of the dialog are taken, including warehouse and department, through the
    // same path as a hand-off.
    QueryWindow::takePeriodResults(dialog);
    core::SharedState &s = core::shared();
    s.Param3 = s.Result3;
    s.Param4 = s.Result4;
    s.Param5 = s.Result5;
    s.Param6 = s.Result6;
    s.Param7 = s.Result7;
    takeFilters();
}

void Txscbfx::loadRows()
{
    // Every run (a showing or 期间) starts on 全部 in both combos.
    m_type->setCurrentIndex(0);
    m_reversed->setCurrentIndex(0);
    db::Connection &c = conn();
    // Parts are added only when their name is found. For example, goods and warehouse set give
    // "商品：X  仓库：Y". Without goods, the label starts with two spaces.
    QString label;
    const QString goods = nameOf(c, "SELECT spmc FROM spbm WHERE spbm = ?", m_filter.goods);
    if (!goods.isEmpty())
        label = QStringLiteral("商品：") + goods;
    const QString partner = nameOf(c, "SELECT dwmc FROM wldwbm WHERE dwbm = ?", m_filter.partner);
    if (!partner.isEmpty())
        label += QStringLiteral("  单位：") + partner;
    const QString warehouse = nameOf(c, "SELECT ckmc FROM ckbm WHERE ckbm = ?", m_filter.warehouse);
    if (!warehouse.isEmpty())
        label += QStringLiteral("  仓库：") + warehouse;
    // A handler value of Other adds no handler part, while a department value of Other shows
    // 部门：其它.
    const QString handler = m_filter.handler == ledgers::DocumentFilter::Other
                                ? QString()
                                : nameOf(c, "SELECT YGMC FROM ygbm WHERE YGBM = ?", m_filter.handler);
    if (!handler.isEmpty())
        label += QStringLiteral("  经手：") + handler;
    if (m_filter.department == ledgers::DocumentFilter::Other) {
        label += QStringLiteral("  部门：其它");
    } else {
        const QString department =
            nameOf(c, "SELECT bmmc FROM bmbm WHERE bmbm = ?", m_filter.department);
        if (!department.isEmpty())
            label += QStringLiteral("  部门：") + department;
    }
    m_label->setText(label);

    std::vector<ui::GridModel::Row> rows;
    for (const SalesCostRow &r :
         salesCostRows(c, ledgers::Period(periodStart(), periodEnd()), m_filter)) {
        // hcbz is stored as an int, so the window filter's toInt test on it compares a plain
        // number.
        rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zkje, r.cbje, r.lr, r.dwmc, r.id,
                        int(r.hcbz), r.djgs});
    }
    setRows(listFields(), std::move(rows));
}

void Txscbfx::showCostDetail()
{
    // With no shown rows there is no current document.
    if (grid()->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    // The document type travels in DialogResult and the id in OpenId. Txscbmx::takeParameters
    // reads both.
    s.DialogResult = currentValue(QStringLiteral("djlx")).toInt();
    s.OpenId = currentValue(QStringLiteral("id")).toLongLong();
    core::windows().open(QStringLiteral("Txscbmx"));
    grid()->view()->setFocus();
}

void Txscbfx::correct(qint64 id, int djlx, const QString &spbm, double oldAmount,
                      double newAmount)
{
    // A row narrowed to other goods does not hold the adjusted line's cost.
    if (!m_filter.goods.isEmpty()
        && m_filter.goods.compare(spbm.trimmed(), Qt::CaseInsensitive) != 0)
        return;
    ui::GridModel *m = grid()->gridModel();
    // Without an id column no row can be matched, so nothing is changed.
    const int idColumn = m->columnOf(QStringLiteral("id"));
    if (idColumn < 0)
        return;
    const int sign = salesCostSign(djlx);
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->value(r, idColumn).toLongLong() != id)
            continue;
        // The change is scaled by salesCostSign(djlx). For example, with sign 1, old 100 and new
        // 120, cost rises by 20 and profit falls by 20. Both results are rounded to 2 places. Each
        // row with this id is corrected, and columns 5 and 6 follow listFields.
        const double cbje = m->value(r, CbjeColumn).toDouble() + sign * (newAmount - oldAmount);
        const double lr = m->value(r, LrColumn).toDouble() - sign * (newAmount - oldAmount);
        m->setValue(r, CbjeColumn, core::roundTo(cbje, 2));
        m->setValue(r, LrColumn, core::roundTo(lr, 2));
    }
}

QList<QPair<QString, QString>> Txscbfx::printVariables() const
{
    // Variables for the print layout: the filter label as subtitle, and the period.
    return {{QStringLiteral("小标题"), m_label->text()}, {QStringLiteral("期间"), printPeriod()}};
}

// ---------------------------------------------------------------------------------------

Txscbmx::Txscbmx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, detailConfig(), parent)
{
    // There is no reversal filter or print preview in this window. The two buttons are kept so
    // loadRows can enable or disable them.
    hideReversedBox()->hide();
    if (QPushButton *print = button(QStringLiteral("打印预览")))
        print->hide();
    m_adjust = addButton(QStringLiteral("调整批次成本"), [this] { adjustBatch(); });
    m_split = addButton(QStringLiteral("拆分数量"), [this] { splitQuantity(); });
}

void Txscbmx::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    m_type = s.DialogResult;
    m_id = s.OpenId;
    // Types 5 and 8, the return types in the list's combo, get 退货 captions on quantity, price and
    // amount. Every other type gets 销售 captions.
    const bool returns = m_type == 5 || m_type == 8;
    grid()->setCaption(QStringLiteral("sl"), returns ? QStringLiteral("退货数量")
                                                     : QStringLiteral("销售数量"));
    grid()->setCaption(QStringLiteral("zkdj"), returns ? QStringLiteral("退货单价")
                                                       : QStringLiteral("销售单价"));
    grid()->setCaption(QStringLiteral("zkje"), returns ? QStringLiteral("退货金额")
                                                       : QStringLiteral("销售金额"));
}

void Txscbmx::loadRows()
{
    // The reversal flag is read again on every load. coalesce makes a null hcbz count as not
    // reversed.
    m_reversed = conn().scalar(QStringLiteral("SELECT coalesce(hcbz, 0) FROM prindx WHERE id = ?"),
                               {m_id})
                     .toInt()
                 != 0;
    std::vector<ui::GridModel::Row> rows;
    for (const CostLine &l : costLines(conn(), m_type, m_id)) {
        // hh, the line number, is stored without a configured column, so currentLine can read it.
        rows.push_back({l.spbm, l.spmc, l.cbsf, l.ph, l.scrq, l.cbjj, l.sl, l.zkdj, l.zkje, l.cbje,
                        l.lr, l.hh});
    }
    setRows({"spbm", "spmc", "cbsf", "ph", "scrq", "cbjj", "sl", "zkdj", "zkje", "cbje", "lr", "hh"},
            std::move(rows));
    // For type 29 the cost method, batch and date columns are hidden.
    const bool settlement = m_type == 29;
    for (const char *f : {"cbsf", "ph", "scrq"})
        grid()->setColumnVisible(QLatin1String(f), !settlement);
    // Both buttons are disabled for type 29, for reversed documents and for types without a cost
    // line table.
    const bool changeable = !settlement && !m_reversed && !costLineTable(m_type).isEmpty();
    m_adjust->setEnabled(changeable);
    m_split->setEnabled(changeable);
}

// The document's id and type come from the window, and the line's fields from the current row.
ShownLine Txscbmx::currentLine() const
{
    ShownLine l;
    l.id = m_id;
    l.djlx = m_type;
    l.hh = currentValue(QStringLiteral("hh")).toInt();
    l.spbm = currentValue(QStringLiteral("spbm")).toString();
    l.ph = currentValue(QStringLiteral("ph")).toString();
    l.scrq = currentValue(QStringLiteral("scrq")).toDate();
    l.cbjj = currentValue(QStringLiteral("cbjj")).toDouble();
    l.sl = currentValue(QStringLiteral("sl")).toDouble();
    return l;
}

void Txscbmx::adjustBatch()
{
    if (!m_adjust->isEnabled() || grid()->shownRowCount() == 0)
        return;
    // The current row is remembered because reload refills the grid. It is restored only if it
    // still exists: row 7 is not restored when 5 rows come back.
    const int row = grid()->currentSourceRow();
    try {
        // adjustLineBatch reports its own errors. This catch covers currentLine and reload.
        if (adjustLineBatch(conn(), currentLine()))
            reload();
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    if (row >= 0 && row < grid()->gridModel()->rowCount())
        grid()->setCurrentSourceRow(row);
    grid()->view()->setFocus();
}

void Txscbmx::splitQuantity()
{
    // Same checks as adjustBatch, but the current row is not restored after a reload.
    if (!m_split->isEnabled() || grid()->shownRowCount() == 0)
        return;
    try {
        if (splitShownLine(conn(), currentLine(), currentValue(QStringLiteral("spmc")).toString()))
            reload();
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    grid()->view()->setFocus();
}

// ---------------------------------------------------------------------------------------

Tthcjmxz::Tthcjmxz(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, returnsConfig(), parent)
{
    // The buttons are never disabled here. changeableLine checks the current line each time one is
    // pressed.
    addButton(QStringLiteral("调整批次成本"), [this] { adjustBatch(); });
    addButton(QStringLiteral("拆分数量"), [this] { splitQuantity(); });
}

void Tthcjmxz::loadRows()
{
    std::vector<ui::GridModel::Row> rows;
    for (const ReturnDifferenceLine &l :
         returnDifferenceLines(conn(), ledgers::Period(periodStart(), periodEnd()))) {
        // id, hh and hcbz are stored without configured columns, so changeableLine can read them.
        rows.push_back({l.rq, l.djbh, l.djlx, l.zy, l.spbm, l.sl, l.cbjj, l.dj, l.cbje, l.je,
                        l.cjje, l.ph, l.scrq, l.id, l.hh, int(l.hcbz)});
    }
    setRows({"rq", "djbh", "djlx", "zy", "spbm", "sl", "cbjj", "dj", "cbje", "je", "cjje", "ph",
             "scrq", "id", "hh", "hcbz"},
            std::move(rows));
}

std::optional<ShownLine> Tthcjmxz::changeableLine(bool split) const
{
    // No rows returns nothing silently. A reversed row returns nothing with a message.
    if (grid()->shownRowCount() == 0)
        return std::nullopt;
    if (currentValue(QStringLiteral("hcbz")).toInt() != 0) {
        core::ShowInfo(ReversedRowMessage);
        return std::nullopt;
    }
    ShownLine l;
    l.id = currentValue(QStringLiteral("id")).toLongLong();
    // Every line here is given type 2, whatever the document's djlx column holds.
    l.djlx = 2;
    l.hh = currentValue(QStringLiteral("hh")).toInt();
    l.spbm = currentValue(QStringLiteral("spbm")).toString();
    l.ph = currentValue(QStringLiteral("ph")).toString();
    l.scrq = currentValue(QStringLiteral("scrq")).toDate();
    l.cbjj = currentValue(QStringLiteral("cbjj")).toDouble();
    l.sl = currentValue(QStringLiteral("sl")).toDouble();
    // The message names the action being attempted. Both helpers repeat this check.
    if (goodsCostMethod(conn(), l.spbm) != BatchCostMethod) {
        core::ShowInfo(split ? OnlyBatchGoodsSplitMessage : OnlyBatchGoodsAdjustedMessage);
        return std::nullopt;
    }
    return l;
}

void Tthcjmxz::adjustBatch()
{
    try {
        if (const std::optional<ShownLine> l = changeableLine(false)) {
            if (adjustLineBatch(conn(), *l))
                reload();
        }
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    grid()->view()->setFocus();
}

void Tthcjmxz::splitQuantity()
{
    try {
        if (const std::optional<ShownLine> l = changeableLine(true)) {
            // The list has no name column, so the name Tcfdj needs is read by goods code.
            const QString spmc =
                conn().scalar(QStringLiteral("SELECT spmc FROM spbm WHERE spbm = ?"), {l->spbm})
                    .toString();
            if (splitShownLine(conn(), *l, spmc))
                reload();
        }
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    grid()->view()->setFocus();
}

// All three windows are registered under their class names for core::windows().open, shown through
// showModal.
JXC_REGISTER_WINDOW(Txscbfx, masterdata::forms::showModal<Txscbfx>)
JXC_REGISTER_WINDOW(Txscbmx, masterdata::forms::showModal<Txscbmx>)
JXC_REGISTER_WINDOW(Tthcjmxz, masterdata::forms::showModal<Tthcjmxz>)

} // namespace statistics::forms
