/*
 * Defines three statistics windows over QueryWindow and a dialog that edits the stored goods
 * selection. Each window takes a warehouse from the shared state only when a period was handed,
 * replaces it after the period dialog, reads its table in loadRows and shows it through
 * StatisticsRows. When the read reports no amounts, the stock value columns are hidden and
 * blanked. The display filter combos and the threshold spin box narrow the shown rows through a
 * window filter without reading the database again. Tjxctj runs Txzsp and then reloads with the
 * same period and warehouse. The stock ledger button of two of the windows passes the current
 * goods through Param1 to Param5.
 */
#include "statistics/forms/stock_statistics_windows.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "ledgers/forms/statistics_rows.h"
#include "ledgers/stock_movements.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/list_window_support.h"
#include "ui/data_grid.h"
#include "ui/grid_model.h"
#include "ui/keyboard_flow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace statistics::forms {

using ledgers::Period;
using ledgers::forms::PeriodDialogKind;
using ledgers::forms::PeriodSource;
using ledgers::forms::QueryColumn;
using ledgers::forms::QueryConfig;
using Footer = ui::DataGrid::Footer;

namespace {

// Every window here starts with these two columns: the code column's footer shows "合计" and the
// name column's footer counts the rows.
QueryColumn codeColumn(const char *field)
{
    return {QString::fromLatin1(field), QStringLiteral("商品编码"), {}, Footer::Text,
            QStringLiteral("合计")};
}
QueryColumn nameColumn(const char *field)
{
    return {QString::fromLatin1(field), QStringLiteral("商品名称"), {}, Footer::Count};
}
QueryColumn quantity(const QString &field, const QString &caption, bool sum = true)
{
    // tradeConfig passes false for its three average columns, so their footers stay empty.
    return {field, caption, core::FormatQuantity, sum ? Footer::Sum : Footer::None};
}
QueryColumn amount(const QString &field, const QString &caption, bool sum = true)
{
    return {field, caption, core::FormatAmount, sum ? Footer::Sum : Footer::None};
}

// "仓库：<name>" for a chosen warehouse (its code when no record has it: the rows are of
// that warehouse all the same); `none` without one.
QString warehouseText(db::Connection &conn, const QString &warehouse, const QString &none)
{
    // An empty code means all warehouses. Tqnjxctj passes "全部仓库" as `none`; the others pass an
    // empty string, which leaves their label blank.
    if (warehouse.isEmpty())
        return none;
    std::optional<core::CodeName> found;
    // A failed lookup is swallowed and treated like a missing record, so the label falls back to
    // the code and the load goes on.
    try {
        found = core::lookupCodeName(conn, QStringLiteral("ckbm"), warehouse, QStringLiteral("bm"));
    } catch (const db::DbError &) {
    }
    return QStringLiteral("仓库：") + (found ? found->name : warehouse);
}

// The measures of a display filter: a row passes when any of them is not 0.
std::function<bool(const ui::GridModel &, int)> anyNotZero(const QStringList &fields)
{
    // The empty function is also what loadRows passes to clear the filter, so index 0 ("全部") shows
    // every row.
    if (fields.isEmpty())
        return {};
    // With fields rk1 and rkje1, a row with rk1 = 0 and rkje1 = 5 passes; only a row where both
    // are 0 is hidden.
    return [fields](const ui::GridModel &m, int row) {
        for (const QString &f : fields) {
            if (m.value(row, f).toDouble() != 0)
                return true;
        }
        return false;
    };
}

// The grid rows of a table, with the stock values left empty when there are none.
std::unique_ptr<ledgers::forms::StatisticsRows> rowsOf(ledgers::StatisticsTable t,
                                                       bool amountsShown,
                                                       const QStringList &values)
{
    auto rows = std::make_unique<ledgers::forms::StatisticsRows>(std::move(t));
    // The values are blanked in the data itself, and the callers also hide those columns.
    if (!amountsShown) {
        for (const QString &f : values)
            rows->blankField(f);
    }
    return rows;
}

// Hands the current goods, the period and the warehouse to the stock ledger.
void openStockLedger(const ledgers::forms::QueryWindow &w, const QString &warehouse)
{
    // An empty grid has no current goods item to hand over.
    if (w.grid()->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    // The ledger expects the start and end in ShortDateFormat, the current row's goods code and
    // the window's warehouse, which is empty for all warehouses.
    s.Param1 = w.periodStart().toString(core::ShortDateFormat);
    s.Param2 = w.periodEnd().toString(core::ShortDateFormat);
    s.Param3 = w.currentValue(QStringLiteral("spbm")).toString();
    s.Param4 = warehouse;
    s.Param5 = QStringLiteral("@@@@@@");  // no batch
    // The ledger is opened by its registered name, and focus then returns to this grid.
    core::windows().open(QStringLiteral("Tkcmxz"));
    w.grid()->view()->setFocus();
}

QComboBox *displayFilterBox(QWidget *parent, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    return box;
}

// --- 商品进销存统计 ------------------------------------------------------------------------

const QStringList InKinds{"jhd", "xsthd", "lsthd", "tld", "ccprk", "byd",
                          "chyk2", "wtth", "chtj2", "jjd", "jchrd", "zzcx2"};
// The keys of InKinds (12) and OutKinds (11) are also column names. Each key's index is passed
// through at(), so it must lie inside stockMovementKinds.
const QStringList OutKinds{"xsd", "jhthd", "lsd", "bsd", "chyk1", "lld",
                           "wtfh", "chtj1", "jcd", "jjhcd", "zzcx1"};

QueryConfig movementConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("商品进销存统计");
    c.periodCaption = true;
    c.period = PeriodSource::FirstShowDefault;
    c.goodsDetail = true;
    c.periodDialog = PeriodDialogKind::Txzrq4;
    c.filterDialog = ledgers::forms::FilterDialogKind::Goods;
    c.codeField = QStringLiteral("spbm");
    c.nameField = QStringLiteral("spmc");
    c.columns << codeColumn("spbm") << nameColumn("spmc")
              << quantity(QStringLiteral("kcsl0"), QStringLiteral("期初库存数量"))
              << amount(QStringLiteral("kcje0"), QStringLiteral("期初库存金额"));
    // Each key gives a quantity column named after it and captioned from its kind, then an amount
    // column with "je" appended: "jhd" gives "jhd" and "jhdje".
    const auto &kinds = ledgers::stockMovementKinds();
    const auto addKinds = [&](const QStringList &keys) {
        for (const QString &key : keys) {
            const auto &k = kinds.at(size_t(ledgers::stockMovementKindIndex(key)));
            c.columns << quantity(key, k.caption)
                      << amount(key + QStringLiteral("je"), QStringLiteral("金额"));
        }
    };
    // The column order is opening stock, the twelve inbound kinds, inbound totals, the eleven
    // outbound kinds, outbound totals and closing stock: 56 columns in all.
    addKinds(InKinds);
    c.columns << quantity(QStringLiteral("rk1"), QStringLiteral("入库数量合计"))
              << amount(QStringLiteral("rkje1"), QStringLiteral("入库金额合计"));
    addKinds(OutKinds);
    c.columns << quantity(QStringLiteral("ck1"), QStringLiteral("出库数量合计"))
              << amount(QStringLiteral("ckje1"), QStringLiteral("出库金额合计"))
              << quantity(QStringLiteral("kcsl"), QStringLiteral("期末库存数量"))
              << amount(QStringLiteral("kcje"), QStringLiteral("期末库存金额"));
    return c;
}

// The entries are matched by index to the measure lists in Tqnjxctj::filterChanged, so both lists
// must keep the same order.
const QStringList MovementFilters{QStringLiteral("全部"), QStringLiteral("只显示不为0"),
                                  QStringLiteral("只显示入库不为0"),
                                  QStringLiteral("只显示出库不为0"),
                                  QStringLiteral("只显示库存不为0")};

// --- 进销存统计 ----------------------------------------------------------------------------

QueryConfig tradeConfig()
{
    // Same title as movementConfig, but with no goods detail and no filter dialog.
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("商品进销存统计");
    c.periodCaption = true;
    c.period = PeriodSource::FirstShowDefault;
    c.periodDialog = PeriodDialogKind::Txzrq4;
    c.codeField = QStringLiteral("spbm");
    c.nameField = QStringLiteral("spmc");
    c.columns << codeColumn("spbm") << nameColumn("spmc")
              << quantity(QStringLiteral("jh1"), QStringLiteral("进货数量"))
              << amount(QStringLiteral("jhje1"), QStringLiteral("进货金额"))
              << quantity(QStringLiteral("jhjj"), QStringLiteral("进货均价"), false)
              << quantity(QStringLiteral("xs1"), QStringLiteral("销售数量"))
              << amount(QStringLiteral("xsje1"), QStringLiteral("销售金额"))
              << quantity(QStringLiteral("xsjj"), QStringLiteral("销售均价"), false)
              << amount(QStringLiteral("cbje"), QStringLiteral("成本金额"))
              << amount(QStringLiteral("ml"), QStringLiteral("毛利"))
              << quantity(QStringLiteral("kcsl"), QStringLiteral("库存数量"))
              << amount(QStringLiteral("kcje"), QStringLiteral("库存金额"))
              << quantity(QStringLiteral("kcjj"), QStringLiteral("库存均价"), false);
    return c;
}

// Matched by index to the measure lists in Tjxctj::filterChanged.
const QStringList TradeFilters{QStringLiteral("全部"), QStringLiteral("只显示不为0"),
                               QStringLiteral("只显示进货不为0"),
                               QStringLiteral("只显示销售不为0"),
                               QStringLiteral("只显示库存不为0")};

// --- 畅销/滞销商品分析 ------------------------------------------------------------------

QueryConfig sellerConfig()
{
    // The title is replaced in loadRows by the best or slow sellers title. The "js" caption starts
    // as the first base and baseChanged changes it. "bl" has no footer.
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("畅销商品分析");
    c.period = PeriodSource::FirstShowDefault;
    c.periodDialog = PeriodDialogKind::Txzrq4;
    c.printKey = QStringLiteral("cxzxsp");
    c.codeField = QStringLiteral("spbm");
    c.nameField = QStringLiteral("spmc");
    c.columns << codeColumn("spbm") << nameColumn("spmc")
              << quantity(QStringLiteral("xs1"), QStringLiteral("销售数量"))
              << quantity(QStringLiteral("js"), sellerBaseCaptions().at(0))
              << QueryColumn{QStringLiteral("bl"), QStringLiteral("销售比例(%)"),
                             core::FormatRound2};
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------

Tqnjxctj::Tqnjxctj(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, movementConfig(), parent)
{
    // The combo goes to the front of the top bar. activated fires only on a user's choice, so the
    // setCurrentIndex(0) in loadRows does not run filterChanged.
    m_filter = displayFilterBox(this, MovementFilters);
    topBar()->insertWidget(0, m_filter);
    connect(m_filter, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { filterChanged(index); });
    m_label = addHeaderLabel();
    m_label->setMinimumWidth(240);
    addButton(QStringLiteral("库存明细"), [this] { showStockLedger(); });
    // The goods details open by a double click on a row.
    button(QStringLiteral("商品详情"))->hide();
}

void Tqnjxctj::takeParameters()
{
    core::SharedState &s = core::shared();
    // The flag is read before the base call, so the warehouse decision rests on the flag as the
    // opener left it.
    const bool handed = s.PeriodHandOff;
    QueryWindow::takeParameters();
    // Every opening starts on all warehouses, unless an opener handed a period on purpose.
    m_warehouse = handed ? s.Param3.trimmed() : QString();
}

void Tqnjxctj::takePeriodResults(const ui::Txzrq &dialog)
{
    // The warehouse picked in the dialog comes back in Result3 and is copied to Param3, so the
    // shared parameters match the window.
    QueryWindow::takePeriodResults(dialog);
    core::SharedState &s = core::shared();
    s.Param3 = s.Result3;
    m_warehouse = s.Result3.trimmed();
}

void Tqnjxctj::loadRows()
{
    // Every load resets the combo to "全部" and clears the window filter, so a fresh table is never
    // shown through an earlier filter.
    m_filter->setCurrentIndex(0);
    setWindowFilter({});
    StockMovementStatistics s =
        readStockMovementStatistics(conn(), Period(periodStart(), periodEnd()), m_warehouse);
    // The closing and opening stock amounts, shown only when the read reports amounts.
    const QStringList values{QStringLiteral("kcje"), QStringLiteral("kcje0")};
    setRows(rowsOf(std::move(s.table), s.amountsShown, values));
    for (const QString &f : values)
        grid()->setColumnVisible(f, s.amountsShown);
    m_label->setText(warehouseText(conn(), m_warehouse, QStringLiteral("全部仓库")));
}

void Tqnjxctj::filterChanged(int index)
{
    // Index 1 joins the lists of indexes 2 to 4. An index outside the list makes QList::value
    // return an empty list, which means no filter.
    static const QList<QStringList> measures{
        {},
        {"rk1", "rkje1", "ck1", "ckje1", "kcsl", "kcje", "kcsl0", "kcje0"},
        {"rk1", "rkje1"},
        {"ck1", "ckje1"},
        {"kcsl", "kcje", "kcsl0", "kcje0"}};
    setWindowFilter(anyNotZero(measures.value(index)));
    // Moves to the first row still shown after filtering.
    goFirst();
}

void Tqnjxctj::showStockLedger()
{
    openStockLedger(*this, m_warehouse);
}

void Tqnjxctj::activateRow()
{
    showGoodsDetail();
}

QString Tqnjxctj::printKey() const
{
    // With a warehouse chosen, a separate print layout is used.
    return m_warehouse.isEmpty() ? QStringLiteral("qnjxctj") : QStringLiteral("qnjxctjck");
}

QList<QPair<QString, QString>> Tqnjxctj::printVariables() const
{
    return {{QStringLiteral("小标题1"), m_label->text()}, {QStringLiteral("小标题2"), printPeriod()}};
}

// ---------------------------------------------------------------------------------------

Tjxctj::Tjxctj(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, tradeConfig(), parent)
{
    m_filter = displayFilterBox(this, TradeFilters);
    topBar()->insertWidget(0, m_filter);
    connect(m_filter, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { filterChanged(index); });
    m_label = addHeaderLabel();
    m_label->setMinimumWidth(240);
    m_choose = addButton(QStringLiteral("选择商品"), [this] { chooseGoods(); });
    addButton(QStringLiteral("库存明细"), [this] { showStockLedger(); });
    // The default hint is kept so that loadRows can restore it after showing NoGoodsChosenHint.
    m_hint = statusHint()->text();
}

void Tjxctj::takeParameters()
{
    core::SharedState &s = core::shared();
    const bool handed = s.PeriodHandOff;
    // Any OpenMode other than SelectedGoods means all goods. It is read before the base call, like
    // PeriodHandOff.
    m_scope = s.OpenMode == int(GoodsScope::SelectedGoods) ? GoodsScope::SelectedGoods
                                                            : GoodsScope::AllGoods;
    QueryWindow::takeParameters();
    m_warehouse = handed ? s.Param3.trimmed() : QString();
    // The goods chooser is offered only when the window works on the selected goods.
    m_choose->setVisible(m_scope == GoodsScope::SelectedGoods);
}

void Tjxctj::takePeriodResults(const ui::Txzrq &dialog)
{
    QueryWindow::takePeriodResults(dialog);
    core::SharedState &s = core::shared();
    s.Param3 = s.Result3;
    // OpenMode is written back so that a later reading of the shared state keeps this window's
    // scope.
    s.OpenMode = int(m_scope);
    m_warehouse = s.Result3.trimmed();
}

void Tjxctj::loadRows()
{
    m_filter->setCurrentIndex(0);
    setWindowFilter({});
    TradeStockStatistics s = readTradeStockStatistics(
        conn(), Period(periodStart(), periodEnd()), m_warehouse, m_scope);
    const QStringList values{QStringLiteral("kcje"), QStringLiteral("kcjj")};
    // Every goods selected has its row, even without movements: no row means none chosen.
    const bool noneChosen = m_scope == GoodsScope::SelectedGoods && s.table.rowCount() == 0;
    // noneChosen was taken before the table is moved away here.
    setRows(rowsOf(std::move(s.table), s.amountsShown, values));
    for (const QString &f : values)
        grid()->setColumnVisible(f, s.amountsShown);
    m_label->setText(warehouseText(conn(), m_warehouse, QString()));
    // The default hint returns as soon as a load finds chosen goods again.
    statusHint()->setText(noneChosen ? NoGoodsChosenHint : m_hint);
}

void Tjxctj::filterChanged(int index)
{
    static const QList<QStringList> measures{{},
                                             {"jh1", "jhje1", "xs1", "xsje1", "kcsl", "kcje"},
                                             {"jh1", "jhje1"},
                                             {"xs1", "xsje1"},
                                             {"kcsl", "kcje"}};
    // The lists follow TradeFilters by index; index 1 joins purchases, sales and stock.
    setWindowFilter(anyNotZero(measures.value(index)));
    goFirst();
}

void Tjxctj::chooseGoods()
{
    {
        // The block ends the dialog before the reload. The dialog writes each toggle to the
        // database itself, so only the reload shows the change.
        Txzsp selection(conn(), this);
        selection.exec();
    }
    // The same period and warehouse, the selection read again (the stock ledger may have
    // left a goods code in Param3 meanwhile).
    core::SharedState &s = core::shared();
    s.Param1 = periodStart().toString(core::ShortDateFormat);
    s.Param2 = periodEnd().toString(core::ShortDateFormat);
    s.Param3 = m_warehouse;
    s.OpenMode = int(m_scope);
    reload();
}

void Tjxctj::showStockLedger()
{
    openStockLedger(*this, m_warehouse);
}

QString Tjxctj::printKey() const
{
    // With a warehouse chosen, a separate print layout is used.
    return m_warehouse.isEmpty() ? QStringLiteral("jxctj") : QStringLiteral("jxctjck");
}

QList<QPair<QString, QString>> Tjxctj::printVariables() const
{
    // The keys and their order differ from Tqnjxctj's print variables.
    return {{QStringLiteral("小标题"), m_label->text()}, {QStringLiteral("期间"), printPeriod()}};
}

// ---------------------------------------------------------------------------------------

Txzsp::Txzsp(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
{
    setWindowTitle(QStringLiteral("统计商品选择"));
    m_grid = new ui::DataGrid(this);
    masterdata::forms::setUpListGrid(*m_grid, this);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setCaptions({{QStringLiteral("spbm"), QStringLiteral("商品编码")},
                         {QStringLiteral("spmc"), QStringLiteral("商品名称")},
                         {QStringLiteral("spgg"), QStringLiteral("商品规格")},
                         {QStringLiteral("tjbz"), QStringLiteral("是否显示")}});
    // A nonzero tjbz shows as "√" and zero shows as empty.
    m_grid->gridModel()->setValueText(QStringLiteral("tjbz"), [](const QVariant &v) {
        return v.toInt() != 0 ? QStringLiteral("√") : QString();
    });
    // The filter catches Enter in the grid and turns it into a toggle.
    m_grid->view()->installEventFilter(this);
    // A click toggles the row clicked (a double click is a click too).
    connect(m_grid->view(), &QAbstractItemView::clicked, this, [this] { toggleCurrent(); });

    auto *show = new QPushButton(QStringLiteral("显示"), this);
    auto *clear = new QPushButton(QStringLiteral("全部取消"), this);
    auto *close = new QPushButton(QStringLiteral("返回"), this);
    // Without autoDefault no button becomes the dialog's default, so Enter in the grid reaches the
    // event filter instead of pressing a button.
    for (QPushButton *b : {show, clear, close})
        b->setAutoDefault(false);
    connect(show, &QPushButton::clicked, this, [this] {
        toggleCurrent();
        m_grid->view()->setFocus();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        clearAll();
        m_grid->view()->setFocus();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(show);
    buttons->addWidget(clear);
    buttons->addWidget(close);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(560, 480);
}

void Txzsp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows that come from the window system, such as a restore, skip the reload; only the
    // dialog's own showing reads the selection.
    if (event->spontaneous())
        return;
    load();
}

void Txzsp::load()
{
    std::vector<ui::GridModel::Row> rows;
    try {
        // Only the read can throw DbError, so a failed read shows the error and leaves the grid
        // empty.
        for (const GoodsSelectionRow &g : readGoodsSelection(m_conn))
            rows.push_back({g.spbm, g.spmc, g.spgg, int(g.selected)});
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    // The current row survives a reload, such as after "全部取消", while it is still in range;
    // otherwise the first shown row becomes current.
    const int current = m_grid->currentSourceRow();
    m_grid->gridModel()->setData({QStringLiteral("spbm"), QStringLiteral("spmc"),
                                  QStringLiteral("spgg"), QStringLiteral("tjbz")},
                                 std::move(rows));
    if (m_grid->shownRowCount() > 0)
        m_grid->setCurrentSourceRow(
            current >= 0 && current < m_grid->gridModel()->rowCount() ? current
                                                                        : m_grid->sourceRow(0));
    m_grid->view()->setFocus();
}

void Txzsp::toggleCurrent()
{
    if (m_grid->shownRowCount() == 0)
        return;
    const int row = m_grid->currentSourceRow();
    if (row < 0)
        return;
    ui::GridModel *model = m_grid->gridModel();
    const QString spbm = model->value(row, QStringLiteral("spbm")).toString();
    // `selected` is the new state: true when tjbz is currently 0.
    const bool selected = model->value(row, QStringLiteral("tjbz")).toInt() == 0;
    try {
        setGoodsSelected(m_conn, spbm, selected);
    } catch (const db::DbError &e) {
        // Nothing was written: the check stays as the database has it.
        masterdata::forms::showDbError(e);
        return;
    }
    // The model changes only after the database write succeeded.
    model->setValue(row, model->columnOf(QStringLiteral("tjbz")), int(selected));
}

void Txzsp::clearAll()
{
    try {
        clearGoodsSelection(m_conn);
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    // Loads even after an error, so the grid shows whatever the database now holds.
    load();
}

bool Txzsp::eventFilter(QObject *watched, QEvent *event)
{
    if (masterdata::forms::isEnterInGrid(*m_grid, watched, event)) {
        toggleCurrent();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

Tcxzxsp::Tcxzxsp(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, sellerConfig(), parent)
{
    m_base = new QComboBox(this);
    m_base->addItems(sellerBaseCaptions());
    m_thresholdLabel = new QLabel(this);
    m_threshold = new QSpinBox(this);
    // 0 to 100 percent in steps of 10; 0 is the starting value.
    m_threshold->setRange(0, 100);
    m_threshold->setSingleStep(10);
    m_threshold->setValue(0);
    topBar()->insertWidget(0, m_base);
    topBar()->insertWidget(1, m_thresholdLabel);
    topBar()->insertWidget(2, m_threshold);
    m_label = addHeaderLabel();
    m_label->setMinimumWidth(240);
    connect(m_base, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { baseChanged(index); });
    connect(m_threshold, qOverload<int>(&QSpinBox::valueChanged), this,
            [this] { thresholdChanged(); });
    // A cleared threshold counts as 0.
    connect(m_threshold->findChild<QLineEdit *>(), &QLineEdit::textEdited, this,
            [this](const QString &text) {
                if (text.trimmed().isEmpty())
                    thresholdChanged();
            });
}

QString Tcxzxsp::title() const
{
    return m_kind == SellerKind::BestSellers ? QStringLiteral("畅销商品分析")
                                             : QStringLiteral("滞销商品分析");
}

void Tcxzxsp::takeParameters()
{
    core::SharedState &s = core::shared();
    const bool handed = s.PeriodHandOff;
    // Any OpenMode other than SlowSellers opens the best sellers view.
    m_kind = s.OpenMode == int(SellerKind::SlowSellers) ? SellerKind::SlowSellers
                                                         : SellerKind::BestSellers;
    QueryWindow::takeParameters();
    m_warehouse = handed ? s.Param3.trimmed() : QString();
}

void Tcxzxsp::takePeriodResults(const ui::Txzrq &dialog)
{
    QueryWindow::takePeriodResults(dialog);
    core::SharedState &s = core::shared();
    s.Param3 = s.Result3;
    s.OpenMode = int(m_kind);
    m_warehouse = s.Result3.trimmed();
}

void Tcxzxsp::loadRows()
{
    setWindowTitle(Period(periodStart(), periodEnd()).caption(title()));
    m_thresholdLabel->setText(m_kind == SellerKind::BestSellers
                                  ? QStringLiteral("设置大于销售比例(%)：")
                                  : QStringLiteral("设置小于销售比例(%)："));
    m_label->setText(warehouseText(conn(), m_warehouse, QString()));
    // Emptied first, so a read that throws leaves no stale sums from an earlier period.
    m_stats = SellerStatistics{};
    m_stats = readSellerStatistics(conn(), Period(periodStart(), periodEnd()), m_warehouse);
    m_base->setCurrentIndex(0);
    // Called directly, because setCurrentIndex does not emit activated.
    baseChanged(0);
}

void Tcxzxsp::baseChanged(int index)
{
    // The base is worked out again from the sums read; the database is not read again.
    m_resetting = true;
    m_threshold->setValue(0);
    m_resetting = false;
    setWindowFilter({});
    // Changes m_stats.table in place; the combo index is taken as the SellerBase value.
    applySellerBase(m_stats.table, SellerBase(index));
    grid()->setCaption(QStringLiteral("js"), sellerBaseCaptions().value(index));
    showTable();
}

void Tcxzxsp::showTable()
{
    // Unlike rowsOf, m_stats.table is passed without std::move, because baseChanged works on it
    // again later.
    setRows(std::make_unique<ledgers::forms::StatisticsRows>(m_stats.table));
    goFirst();
}

void Tcxzxsp::thresholdChanged()
{
    if (m_resetting)
        return;
    // An empty text counts as 0, even though the spin box still keeps its last value.
    const int value = m_threshold->text().trimmed().isEmpty() ? 0 : m_threshold->value();
    const SellerKind kind = m_kind;
    // Kind and threshold are captured by value, so a later change of m_kind does not affect an
    // installed filter.
    setWindowFilter([kind, value](const ui::GridModel &m, int row) {
        return passesThreshold(kind, m.value(row, QStringLiteral("bl")).toDouble(), value);
    });
}

QList<QPair<QString, QString>> Tcxzxsp::printVariables() const
{
    return {{QStringLiteral("标题"), title()},
            {QStringLiteral("小标题"), m_label->text()},
            {QStringLiteral("期间"), printPeriod()}};
}

} // namespace statistics::forms

// Windows are registered under their class names, as with the "Tkcmxz" name opened by
// openStockLedger.
JXC_REGISTER_WINDOW(Tqnjxctj, masterdata::forms::showModal<statistics::forms::Tqnjxctj>)
JXC_REGISTER_WINDOW(Tjxctj, masterdata::forms::showModal<statistics::forms::Tjxctj>)
JXC_REGISTER_WINDOW(Txzsp, masterdata::forms::showModal<statistics::forms::Txzsp>)
JXC_REGISTER_WINDOW(Tcxzxsp, masterdata::forms::showModal<statistics::forms::Tcxzxsp>)
