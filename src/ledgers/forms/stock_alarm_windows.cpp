/*
 * Two list windows over stock queries. Tkcbj lists goods past a stock limit, taking the upper or
 * lower mode from Param1 at each showing and naming its caption, limit column and print variables
 * after that mode. Tbqzcx lists batches that expire within a number of days of the business date,
 * in one warehouse or all; the day count is kept across windows while the program runs. Its 批次明细
 * button hands the current batch and a chosen period to Tkcmxz through the shared parameters. Both
 * open the goods detail on Enter or a double click, and both are registered as modal windows.
 */
#include "ledgers/forms/stock_alarm_windows.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "ledgers/forms/code_chooser.h"
#include "ledgers/stock_lists.h"
#include "masterdata/forms/form_support.h"
#include "ui/period_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace ledgers::forms {

namespace {

using Footer = ui::DataGrid::Footer;

// goodsDetail creates the 商品详情 button that the constructor hides; activateRow() still reaches
// showGoodsDetail().
QueryConfig alarmConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("库存报警");
    c.printKey = QStringLiteral("kcbj");
    c.goodsDetail = true;
    // The bjz caption is set again at each showing by the alarm mode, so this one shows only until
    // then.
    c.columns = {{QStringLiteral("spbm"), QStringLiteral("商品编码")},
                 {QStringLiteral("spmc"), QStringLiteral("商品名称")},
                 {QStringLiteral("spgg"), QStringLiteral("商品规格")},
                 {QStringLiteral("spxh"), QStringLiteral("商品型号")},
                 {QStringLiteral("kcsl"), QStringLiteral("库存数量"), core::FormatRound6},
                 {QStringLiteral("bjz"), QStringLiteral("库存上限"), core::FormatRound6},
                 {QStringLiteral("cz"), QStringLiteral("调整值"), core::FormatRound6}};
    return c;
}

QueryConfig shelfLifeConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("保质期查询");
    c.printKey = QStringLiteral("bqzcx");
    c.goodsDetail = true;
    c.goodsField = QStringLiteral("spbm");
    // ckbm is not listed, so it stays a hidden field of the rows that only 批次明细 reads.
    c.columns = {{QStringLiteral("spbm"), QStringLiteral("商品编码")},
                 {QStringLiteral("spmc"), QStringLiteral("商品名称")},
                 {QStringLiteral("bzq"), QStringLiteral("保质期")},
                 {QStringLiteral("sl"), QStringLiteral("数量"), core::FormatRound6},
                 {QStringLiteral("jj"), QStringLiteral("进价"), core::FormatRound6},
                 {QStringLiteral("ph"), QStringLiteral("批号")},
                 {QStringLiteral("scrq"), QStringLiteral("生产日期")},
                 {QStringLiteral("dqrq"), QStringLiteral("到期日期")},
                 {QStringLiteral("ckmc"), QStringLiteral("仓库")}};
    return c;
}

// The days the shelf-life query looks ahead, kept while the program runs.
int s_keptDays = 1;

} // namespace

// ---------------------------------------------------------------------------------------

Tkcbj::Tkcbj(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, alarmConfig(), parent)
{
    // Reached by Enter and a double click only.
    button(QStringLiteral("商品详情"))->hide();
}

// The mode is taken at every showing after the frame's parameters, so loadRows(), the caption and
// printVariables() all follow the Param1 that an opener set last.
void Tkcbj::takeParameters()
{
    QueryWindow::takeParameters();
    m_mode = core::shared().Param1;
    const bool upper = isUpperAlarm(m_mode);
    setWindowTitle(upper ? QStringLiteral("库存上限报警") : QStringLiteral("库存下限报警"));
    grid()->setCaption(QStringLiteral("bjz"),
                       upper ? QStringLiteral("库存上限") : QStringLiteral("库存下限"));
}

void Tkcbj::loadRows()
{
    std::vector<ui::GridModel::Row> rows;
    // The values of each row must follow the order of the field list handed to setRows() below.
    for (const StockAlarmRow &r : stockAlarms(conn(), m_mode))
        rows.push_back({r.spbm, r.spmc, r.spgg, r.spxh, r.kcsl, r.bjz, r.cz});
    setRows({QStringLiteral("spbm"), QStringLiteral("spmc"), QStringLiteral("spgg"),
             QStringLiteral("spxh"), QStringLiteral("kcsl"), QStringLiteral("bjz"),
             QStringLiteral("cz")},
            std::move(rows));
}

void Tkcbj::activateRow()
{
    showGoodsDetail();
}

// The print's title and limit caption follow the same mode as the screen.
QList<QPair<QString, QString>> Tkcbj::printVariables() const
{
    const bool upper = isUpperAlarm(m_mode);
    return {{QStringLiteral("标题"),
             upper ? QStringLiteral("库存上限报警") : QStringLiteral("库存下限报警")},
            {QStringLiteral("上限下限"),
             upper ? QStringLiteral("库存上限") : QStringLiteral("库存下限")}};
}

// ---------------------------------------------------------------------------------------

Tbqzcx::Tbqzcx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, shelfLifeConfig(), parent)
{
    m_warehouse = new CodeChooser(ChooserKind::Warehouse, this);
    m_warehouse->label()->setText(QStringLiteral("全部仓库"));
    // The chooser goes first in the top bar and takes the stretch; the days box follows at
    // position 1.
    topBar()->insertWidget(0, m_warehouse, 1);
    auto *days = new QHBoxLayout;
    days->addWidget(new QLabel(QStringLiteral("预计"), this));
    m_days = new QSpinBox(this);
    // 0 days lists only the batches that expire by the business date itself.
    m_days->setRange(0, ShelfLifeDaysMax);
    m_days->setValue(s_keptDays);
    days->addWidget(m_days);
    days->addWidget(new QLabel(QStringLiteral("天后"), this));
    topBar()->insertLayout(1, days);
    // Routes the box's key presses through eventFilter() below, so that Enter is handled there.
    m_days->installEventFilter(this);
    // editingFinished also fires when the box loses focus; comparing with the kept days means that
    // Enter, followed by the focus moving to the grid, reads the rows only once.
    connect(m_days, &QSpinBox::editingFinished, this, [this] {
        if (m_days->value() == s_keptDays)
            return;
        s_keptDays = m_days->value();
        reload();
    });
    // Chooses made before the window is visible read nothing, because the showing reads the rows
    // itself.
    connect(m_warehouse, &CodeChooser::changed, this, [this] {
        if (isVisible())
            reload();
    });
    addButton(QStringLiteral("批次明细"), [this] { showBatchLedger(); });
}

// The next showing's takeParameters() puts 1 back into the days box.
void Tbqzcx::forgetKeptDays()
{
    s_keptDays = 1;
}

void Tbqzcx::takeParameters()
{
    QueryWindow::takeParameters();
    // Blocking the chooser keeps reset() from starting a read of its own before the showing's
    // loadRows().
    const QSignalBlocker block(m_warehouse);
    m_warehouse->reset();
    // A count that another Tbqzcx changed shows up here at this showing.
    m_days->setValue(s_keptDays);
}

void Tbqzcx::loadRows()
{
    QDate today = core::shared().BusinessDate;
    if (!today.isValid())
        today = QueryWindow::today();
    // The cut-off is the business date, or the clock's today when no business date is set, plus
    // the days: with 3 days it is three days after that date.
    const QDate cutOff = today.addDays(m_days->value());
    std::vector<ui::GridModel::Row> rows;
    for (const ShelfLifeRow &r : expiringBatches(conn(), cutOff, m_warehouse->code())) {
        // A batch without a production date shows an empty cell, and 批次明细 then hands on that empty
        // text.
        rows.push_back({r.spbm, r.spmc, r.bzq, r.sl, r.jj, r.ph,
                        r.scrq.isValid() ? core::formatShortDate(r.scrq) : QString(),
                        core::formatShortDate(r.dqrq), r.ckmc, r.ckbm});
    }
    setRows({QStringLiteral("spbm"), QStringLiteral("spmc"), QStringLiteral("bzq"),
             QStringLiteral("sl"), QStringLiteral("jj"), QStringLiteral("ph"),
             QStringLiteral("scrq"), QStringLiteral("dqrq"), QStringLiteral("ckmc"),
             QStringLiteral("ckbm")},
            std::move(rows));
}

bool Tbqzcx::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the days box takes the value and goes back to the list.
    if (watched == m_days && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // interpretText() takes what was typed before value() is read; the rows are read again
            // only when the count changed, and the key is consumed.
            m_days->interpretText();
            if (m_days->value() != s_keptDays) {
                s_keptDays = m_days->value();
                reload();
            }
            goFirst();
            return true;
        }
    }
    return QueryWindow::eventFilter(watched, event);
}

void Tbqzcx::activateRow()
{
    showGoodsDetail();
}

bool Tbqzcx::askPeriod()
{
    // Acceptance and the chosen dates come back through the shared state (DialogResult, Result1,
    // Result2), not through the value that exec() returns.
    ui::Txzrq dialog(this);
    dialog.exec();
    return core::shared().DialogResult != 0;
}

void Tbqzcx::showBatchLedger()
{
    // With no row shown there is nothing to open, so no dialog appears.
    if (grid()->shownRowCount() == 0)
        return;
    const QString spbm = currentValue(QStringLiteral("spbm")).toString();
    const QString ckbm = currentValue(QStringLiteral("ckbm")).toString();
    const QString ph = currentValue(QStringLiteral("ph")).toString();
    const QString scrq = currentValue(QStringLiteral("scrq")).toString();
    const double jj = currentValue(QStringLiteral("jj")).toDouble();
    const double sl = currentValue(QStringLiteral("sl")).toDouble();
    if (askPeriod()) {
        core::SharedState &s = core::shared();
        // The start goes through Period::fromTexts, with today as its fallback, and is written
        // back as text; the end is handed over as Result2 stands.
        const Period period = Period::fromTexts(s.Result1, s.Result2, QueryWindow::today());
        s.Param1 = period.startText();
        s.Param2 = s.Result2;
        // Param3 to Param6 and the two floats carry the batch's goods, warehouse, batch number,
        // production date, cost and quantity, and they must be set before Tkcmxz opens.
        s.Param3 = spbm;
        s.Param4 = ckbm;
        s.Param5 = ph;
        s.Param6 = scrq;
        s.ResultFloat = jj;
        s.ResultFloat2 = sl;
        core::windows().open(QStringLiteral("Tkcmxz"));
    }
    // The grid gets the focus back whether the dialog was accepted or cancelled.
    grid()->view()->setFocus();
}

// Both windows open modally through the registry under their class names.
JXC_REGISTER_WINDOW(Tkcbj, masterdata::forms::showModal<Tkcbj>)
JXC_REGISTER_WINDOW(Tbqzcx, masterdata::forms::showModal<Tbqzcx>)

} // namespace ledgers::forms
