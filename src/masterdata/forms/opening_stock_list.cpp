/*
 * Tqcsp lists the goods with either their opening stock or their current stock; the mode is read
 * from the shared Param1 each time the window is shown. load reads the goods and their
 * per-warehouse stock, and recompute derives the figures for the chosen warehouse. showRows then
 * applies the active kind of filter (amount, category, goods filter or full text) and refills the
 * grid through setGridRows. Drill-downs pass their arguments through core::shared() Param fields,
 * open registered windows by name and read replies from the same shared state. s_active points at
 * the instance from showEvent until it is hidden or destroyed.
 */
#include "masterdata/forms/opening_stock_list.h"

#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/flat_master_windows.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "masterdata/forms/master_tree_view.h"
#include "masterdata/forms/opening_batches_window.h"
#include "masterdata/forms/opening_form_support.h"
#include "masterdata/forms/opening_stock_entry.h"
#include "masterdata/forms/stock_distribution_window.h"
#include "masterdata/master_defs.h"
#include "masterdata/opening_texts.h"
#include "ui/column_settings_dialog.h"
#include "ui/data_grid.h"
#include "ui/period_dialog.h"
#include "ui/print_form.h"
#include "ui/window_size.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

// The shown list, which active() returns; it is null while none is shown.
Tqcsp *s_active = nullptr;

// The key under which the grid's column layout is stored; applyColumnLayout reads it, and
// configureColumns passes it to the settings dialog.
constexpr int StockListLayout = 281;

// Column order must match the row vectors built in showRows. spbm comes first because setGridRows
// and currentCode treat column 0 as the code; fl and cbsf are filled in but hidden.
const QStringList Fields{
    QStringLiteral("spbm"), QStringLiteral("spmc"),   QStringLiteral("spgg"),
    QStringLiteral("spxh"), QStringLiteral("spcd"),   QStringLiteral("sptm"),
    QStringLiteral("jbdw"), QStringLiteral("qckcsl"), QStringLiteral("qckcje"),
    QStringLiteral("qccbjj"), QStringLiteral("fl"),   QStringLiteral("cbsf"),
};

// Only a bare Return or Enter counts; with any modifier held, the key passes on.
bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && key->modifiers() == Qt::NoModifier;
}

} // namespace

Tqcsp::Tqcsp(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
    , m_categories(new MasterTreeView(conn, categoryMaster(), QStringLiteral("商品分类"), this))
    , m_warehouseBox(new QLineEdit(this))
    , m_warehouseButton(new QToolButton(this))
    , m_allWarehouses(new QLabel(QStringLiteral("全部仓库"), this))
    , m_all(new QRadioButton(QStringLiteral("全部"), this))
    , m_zero(new QRadioButton(QStringLiteral("金额为0"), this))
    , m_nonZero(new QRadioButton(QStringLiteral("金额不为0"), this))
    , m_search(new QLineEdit(this))
    , m_searchButton(new QPushButton(QStringLiteral("全文检索"), this))
    , m_edit(new QPushButton(QStringLiteral("修改期初"), this))
    , m_detail(new QPushButton(QStringLiteral("库存明细"), this))
    , m_batch(new QPushButton(QStringLiteral("批次明细"), this))
    , m_distribution(new QPushButton(QStringLiteral("商品分布"), this))
    , m_layout(new QPushButton(QStringLiteral("配置"), this))
    , m_filter(new QPushButton(QStringLiteral("过滤"), this))
    , m_print(new QPushButton(QStringLiteral("打印预览"), this))
    , m_exit(new QPushButton(QStringLiteral("退出"), this))
    , m_status(new QLabel(QStringLiteral("提示：请在本界面尝试点击鼠标右键。"), this))
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_warehouseBox->setReadOnly(true);
    m_warehouseButton->setText(QStringLiteral("..."));
    m_allWarehouses->setCursor(Qt::PointingHandCursor);
    m_grid->setCaptions({{QStringLiteral("spbm"), QStringLiteral("商品编码")},
                         {QStringLiteral("spmc"), QStringLiteral("商品名称")},
                         {QStringLiteral("spgg"), QStringLiteral("规格")},
                         {QStringLiteral("spxh"), QStringLiteral("型号")},
                         {QStringLiteral("spcd"), QStringLiteral("产地")},
                         {QStringLiteral("sptm"), QStringLiteral("条码")},
                         {QStringLiteral("jbdw"), QStringLiteral("单位")}});
    // Stock values are shown and summed as amounts; the unit cost keeps its six places.
    m_grid->setDisplayFormat(QStringLiteral("qckcje"), core::FormatRound2);
    m_grid->setFooter(QStringLiteral("spbm"), ui::DataGrid::Footer::Text,
                      QStringLiteral("    合计"));
    m_grid->setFooter(QStringLiteral("qckcsl"), ui::DataGrid::Footer::Sum);
    m_grid->setFooter(QStringLiteral("qckcje"), ui::DataGrid::Footer::Sum);
    // Freezing one column keeps the goods code in view while scrolling sideways.
    m_grid->setFrozenColumns(1);

    auto *top = new QHBoxLayout;
    top->addWidget(m_allWarehouses);
    top->addWidget(m_warehouseBox);
    top->addWidget(m_warehouseButton);
    top->addSpacing(16);
    for (QRadioButton *b : {m_all, m_zero, m_nonZero})
        top->addWidget(b);
    top->addSpacing(16);
    top->addWidget(m_search, 1);
    top->addWidget(m_searchButton);

    auto *split = new QSplitter(this);
    split->addWidget(m_categories);
    split->addWidget(m_grid);
    split->setStretchFactor(1, 1);
    split->setSizes({160, 640});

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_edit, m_detail, m_batch, m_distribution, m_layout, m_filter, m_print,
                           m_exit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    // toggled fires both for the button turning off and for changes made in code. Only a user's
    // choice of a button reaches chooseAmountFilter, so that function and recompute, which set
    // buttons themselves under m_choosing, do not run it again.
    for (QRadioButton *b : {m_all, m_zero, m_nonZero}) {
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_choosing)
                chooseAmountFilter(amountFilter());
        });
    }
    connect(m_categories, &MasterTreeView::nodeChosen, this, &Tqcsp::categoryChosen);
    connect(m_warehouseButton, &QToolButton::clicked, this, &Tqcsp::chooseWarehouse);
    // The warehouse box is read-only; clicking it opens the picker through eventFilter.
    m_warehouseBox->installEventFilter(this);
    openingui::onClick(m_allWarehouses, [this] { allWarehouses(); });
    m_search->installEventFilter(this);
    connect(m_searchButton, &QPushButton::clicked, this,
            [this] { searchAllText(m_search->text()); });
    m_grid->view()->installEventFilter(this);
    // A double click does what Enter does in the grid: edit the opening figures, or show the stock
    // detail when that window is registered.
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (m_mode == StockListMode::Opening)
            editOpening();
        else if (m_detail->isEnabled())
            showStockDetail();
    });
    m_grid->addListMenu();

    connect(m_edit, &QPushButton::clicked, this, &Tqcsp::editOpening);
    connect(m_detail, &QPushButton::clicked, this, &Tqcsp::showStockDetail);
    connect(m_batch, &QPushButton::clicked, this, &Tqcsp::showBatchDetail);
    connect(m_distribution, &QPushButton::clicked, this, &Tqcsp::showDistribution);
    connect(m_layout, &QPushButton::clicked, this, &Tqcsp::configureColumns);
    connect(m_filter, &QPushButton::clicked, this, &Tqcsp::filterGoods);
    connect(m_print, &QPushButton::clicked, this, &Tqcsp::printPreview);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    // The drill-downs enable themselves when their windows register.
    connect(&core::windows(), &core::WindowRegistry::registered, this, &Tqcsp::updateButtons);
    connect(&core::windows(), &core::WindowRegistry::removed, this, &Tqcsp::updateButtons);
    resize(ui::ledgerWindowSize());
}

Tqcsp::~Tqcsp()
{
    // A list destroyed while still active clears the pointer, so active() never returns a deleted
    // window.
    if (s_active == this)
        s_active = nullptr;
}

Tqcsp *Tqcsp::active()
{
    return s_active;
}

const QAbstractItemModel *Tqcsp::shownGoods() const
{
    return m_grid->shownModel();
}

QString Tqcsp::currentGoodsCode() const
{
    return openingui::currentCode(*m_grid);
}

void Tqcsp::setCurrentGoods(const QString &spbm)
{
    // Only the shown rows are searched; when no shown row has the code, the cursor stays where it
    // is.
    for (int r = 0; r < m_grid->shownRowCount(); ++r) {
        const int source = m_grid->sourceRow(r);
        if (m_grid->gridModel()->value(source, 0).toString().compare(spbm, Qt::CaseInsensitive)
            == 0) {
            m_grid->setCurrentSourceRow(source);
            return;
        }
    }
}

// Maps the grid's current row to its m_goods index by code, ignoring case; -1 when there is no
// current row or no match.
int Tqcsp::currentIndex() const
{
    const QString code = currentGoodsCode();
    if (code.isEmpty())
        return -1;
    for (int i = 0; i < m_goods.size(); ++i) {
        if (m_goods[i].spbm.compare(code, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Tqcsp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    s_active = this;
    // The mode is read again on each showing, so one window serves both the opening list and the
    // stock list.
    m_mode = stockListModeOf(core::shared().Param1);
    const bool opening = m_mode == StockListMode::Opening;
    setWindowTitle(opening ? QStringLiteral("期初库存商品") : QStringLiteral("库存商品"));
    m_edit->setText(opening ? QStringLiteral("修改期初") : QStringLiteral("库存盘点"));
    m_grid->setCaptions({{QStringLiteral("qckcsl"),
                          opening ? QStringLiteral("期初数量") : QStringLiteral("库存数量")},
                         {QStringLiteral("qckcje"),
                          opening ? QStringLiteral("期初金额") : QStringLiteral("库存金额")},
                         {QStringLiteral("qccbjj"),
                          opening ? QStringLiteral("期初均价") : QStringLiteral("成本均价")}});
    updateButtons();
    load();
    // Every showing starts on all warehouses, whatever was chosen last time.
    m_ckbm.clear();
    m_ckmc = QStringLiteral("全部仓库");
    m_warehouseBox->setText(m_ckmc);
    // recompute leaves the amount filter on 全部; the call below then switches to 金额不为0, so the list
    // starts with the goods that have a non-zero amount.
    recompute();
    applyLayout();
    chooseAmountFilter(opening::AmountFilter::NonZero);
    m_grid->view()->setFocus();
}

void Tqcsp::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (s_active == this)
        s_active = nullptr;
}

void Tqcsp::updateButtons()
{
    const bool opening = m_mode == StockListMode::Opening;
    // In stock mode, the edit button (库存盘点) works only when Tpczk is registered. Batch detail
    // needs both Txzpc, to pick the batch, and Tkcmxz, to show it.
    m_edit->setEnabled(opening || hasWindow(QStringLiteral("Tpczk")));
    m_detail->setEnabled(!opening && hasWindow(QStringLiteral("Tkcmxz")));
    m_batch->setEnabled(!opening && hasWindow(QStringLiteral("Txzpc"))
                        && hasWindow(QStringLiteral("Tkcmxz")));
}

void Tqcsp::load()
{
    // The goods and their stock are one answer, shown once both are read: a read that fails
    // leaves neither, not the figures read before nor goods without their stock.
    m_goods.clear();
    m_stock.clear();
    try {
        QVector<StockGoodsRow> goods = loadStockGoods(m_conn, m_mode);
        m_stock = loadWarehouseStock(m_conn, m_mode);
        // The goods replace the list only after both reads have succeeded.
        m_goods = std::move(goods);
    } catch (const db::DbError &e) {
        m_stock.clear();
        showDbError(e);
    }
    // The category tree is read again even after a failed load.
    m_categories->reload();
}

void Tqcsp::recompute()
{
    // The guard keeps the toggled handler from running chooseAmountFilter while 全部 is set here.
    m_choosing = true;
    m_all->setChecked(true);
    m_choosing = false;
    m_filterKind = FilterKind::Amount;
    // Any full-text search is cleared so the new figures are shown unfiltered by text.
    m_grid->filterAllText(QString());
    // The goods and the stock rows are passed together with the warehouse code, which is empty for
    // all warehouses.
    recomputeForWarehouse(m_goods, m_stock, m_ckbm);
    showRows();
}

opening::AmountFilter Tqcsp::amountFilter() const
{
    if (m_zero->isChecked())
        return opening::AmountFilter::Zero;
    if (m_nonZero->isChecked())
        return opening::AmountFilter::NonZero;
    return opening::AmountFilter::All;
}

void Tqcsp::chooseAmountFilter(opening::AmountFilter filter)
{
    m_choosing = true;
    (filter == opening::AmountFilter::Zero      ? m_zero
     : filter == opening::AmountFilter::NonZero ? m_nonZero
                                                : m_all)
        ->setChecked(true);
    m_choosing = false;
    m_filterKind = FilterKind::Amount;
    m_grid->filterAllText(QString());
    // The cursor stays on the goods it was on, as long as that row still passes the filter.
    showRows(currentGoodsCode());
}

void Tqcsp::categoryChosen(const QString &flbm)
{
    // A choice made in an empty tree is ignored.
    if (m_categories->isEmpty())
        return;
    m_filterKind = FilterKind::Category;
    m_category = flbm;
    m_grid->filterAllText(QString());
    showRows(currentGoodsCode());
}

void Tqcsp::showRows(const QString &currentCode)
{
    std::vector<QVector<QVariant>> rows;
    for (const StockGoodsRow &g : std::as_const(m_goods)) {
        bool pass = true;
        switch (m_filterKind) {
        case FilterKind::Amount:
            pass = passesAmountFilter(g, amountFilter());
            break;
        case FilterKind::Category:
            // A category choice also keeps the current amount filter.
            pass = passesCategoryFilter(g, m_category, amountFilter());
            break;
        case FilterKind::Goods:
            // The goods filter reads columns by lower-case name; any column not listed here gives
            // a null value.
            pass = m_goodsFilter.matches([&g](const QString &column) -> QVariant {
                const QString c = column.toLower();
                if (c == QLatin1String("spbm"))
                    return g.spbm;
                if (c == QLatin1String("sptm"))
                    return g.sptm;
                if (c == QLatin1String("spmc"))
                    return g.spmc;
                if (c == QLatin1String("spgg"))
                    return g.spgg;
                if (c == QLatin1String("spxh"))
                    return g.spxh;
                if (c == QLatin1String("spcd"))
                    return g.spcd;
                if (c == QLatin1String("fl"))
                    return g.fl;
                return {};
            });
            break;
        // Full text lets every goods row through; the grid's own text filter then narrows what is
        // shown.
        case FilterKind::FullText:
            break;
        }
        if (pass) {
            rows.push_back({g.spbm, g.spmc, g.spgg, g.spxh, g.spcd, g.sptm, g.jbdw, g.qckcsl,
                            g.qckcje, g.qccbjj, g.fl, g.cbsf});
        }
    }
    openingui::setGridRows(
        *m_grid, Fields, std::move(rows), {QStringLiteral("fl"), QStringLiteral("cbsf")},
        [this](ui::DataGrid &grid) { grid.applyColumnLayout(m_conn, StockListLayout); },
        currentCode);
}

void Tqcsp::applyLayout()
{
    try {
        // A layout read that fails shows the error and leaves the grid's columns as they were.
        m_grid->applyColumnLayout(m_conn, StockListLayout);
    } catch (const db::DbError &e) {
        showDbError(e);
    }
}

bool Tqcsp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_warehouseBox && event->type() == QEvent::MouseButtonRelease) {
        chooseWarehouse();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_search) {
            // The search follows each key with the text as it stood before that key, so
            // Enter applies the whole text.
            if (isEnter(key)) {
                searchAllText(m_search->text());
                return true;
            }
            // Only keys that produce text re-run the search. The key is not consumed, so it still
            // reaches the box.
            if (!key->text().isEmpty())
                searchAllText(m_search->text());
        } else if (watched == m_grid->view() && isEnter(key)) {
            if (m_mode == StockListMode::Opening)
                editOpening();
            else if (m_detail->isEnabled())
                showStockDetail();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tqcsp::chooseWarehouse()
{
    QString code;
    QString name;
    // A cancelled picker leaves the warehouse and the list as they were.
    if (!runWarehousePicker(code, name))
        return;
    m_ckbm = code;
    m_ckmc = name;
    m_warehouseBox->setText(name);
    recompute();
}

void Tqcsp::allWarehouses()
{
    m_ckbm.clear();
    m_ckmc = QStringLiteral("全部仓库");
    m_warehouseBox->setText(m_ckmc);
    recompute();
}

void Tqcsp::searchAllText(const QString &text)
{
    // On switching to full text, the grid is first refilled with every goods row; the text filter
    // then applies to all of them.
    if (m_filterKind != FilterKind::FullText) {
        m_filterKind = FilterKind::FullText;
        showRows(currentGoodsCode());
    }
    m_grid->filterAllText(text);
}

void Tqcsp::editOpening()
{
    if (m_grid->shownRowCount() == 0)
        return;
    // In stock mode, this opens Tpczk and then puts this list's cursor back on the goods it was
    // on.
    if (m_mode != StockListMode::Opening) {
        if (hasWindow(QStringLiteral("Tpczk"))) {
            const QString code = currentGoodsCode();
            openWindow(QStringLiteral("Tpczk"));
            setCurrentGoods(code);
        }
        return;
    }
    // Opening figures are kept per warehouse, so editing with all warehouses chosen is refused
    // with a message.
    if (m_ckbm.isEmpty()) {
        core::ShowInfo(openingtext::ChooseWarehouse);
        return;
    }
    const int i = currentIndex();
    if (i < 0)
        return;
    const StockGoodsRow row = m_goods.at(i);
    const std::optional<OpeningStockStore::ShownRow> shown =
        isWeightedAverage(row.cbsf) ? runAverageEntry(row) : runBatchEntries(row);
    if (shown) {
        // Only the edited row is updated, from what the store reports, instead of reading all
        // goods again.
        m_goods[i].qckcsl = shown->quantity;
        m_goods[i].qccbjj = shown->price;
        m_goods[i].qckcje = shown->value;
        try {
            // The warehouse rows follow the entry, for the next warehouse choice.
            m_stock = loadWarehouseStock(m_conn, m_mode);
        } catch (const db::DbError &e) {
            showDbError(e);
        }
        // The list is refilled with the cursor on the goods just edited.
        showRows(row.spbm);
    }
    m_grid->view()->setFocus();
}

std::optional<OpeningStockStore::ShownRow> Tqcsp::runAverageEntry(const StockGoodsRow &row)
{
    // The dialogs live on the stack, so saved() is read after exec returns.
    Tqcsp1 entry(m_conn, m_ckbm, m_ckmc, row.spbm, row.spmc, this);
    entry.exec();
    return entry.saved();
}

std::optional<OpeningStockStore::ShownRow> Tqcsp::runBatchEntries(const StockGoodsRow &row)
{
    Tqcsp2 batches(m_conn, m_ckbm, m_ckmc, row.spbm, row.spmc, this);
    batches.exec();
    return batches.saved();
}

void Tqcsp::showStockDetail()
{
    if (m_grid->shownRowCount() == 0)
        return;
    QString start;
    QString end;
    // A cancelled period dialog opens nothing.
    if (!runPeriodDialog(start, end))
        return;
    core::SharedState &s = core::shared();
    s.Param1 = start;
    s.Param2 = end;
    // The current goods and warehouse go with the period; the warehouse code is empty for all
    // warehouses.
    s.Param3 = currentGoodsCode();
    s.Param4 = m_ckbm;
    s.Param5 = QStringLiteral("@@@@@@");
    openWindow(QStringLiteral("Tkcmxz"));
}

void Tqcsp::showBatchDetail()
{
    if (m_grid->shownRowCount() == 0)
        return;
    const int i = currentIndex();
    if (i < 0)
        return;
    const StockGoodsRow row = m_goods.at(i);
    if (isWeightedAverage(row.cbsf)) {
        core::ShowInfo(openingtext::NotBatchGoods);
        return;
    }
    core::SharedState &s = core::shared();
    // After each detail window, the batch picker shows again; closing the picker ends the loop,
    // and cancelling the period returns to the picker.
    for (;;) {
        s.Param1 = m_ckbm;
        s.Param2 = row.spbm;
        s.Param3 = QStringLiteral("pcmx");
        // Resetting DialogResult keeps a stale result from counting as a batch picked.
        s.DialogResult = 0;
        if (!openWindow(QStringLiteral("Txzpc")) || s.DialogResult == 0)
            return;
        // The batch picker's reply is copied first, because the period dialog reports through the
        // same shared Result fields.
        const QString ph = s.Result1;
        const QString scrq = s.Result2;
        const QString ckbm = s.Result3;
        const double cost = s.ResultFloat;
        const double quantity = s.ResultFloat2;
        QString start;
        QString end;
        if (!runPeriodDialog(start, end))
            continue;
        QDate from = core::parseShortDate(start);
        // An unreadable start date becomes 30 days before today.
        if (!from.isValid())
            from = QDate::currentDate().addDays(-30);
        s.Param1 = core::formatShortDate(from);
        s.Param2 = end;
        s.Param3 = row.spbm;
        s.Param4 = ckbm;
        s.Param5 = ph;
        s.Param6 = scrq;
        // The cost and quantity read from the picker are written back to the shared state for the
        // detail window, after the period dialog has run.
        s.ResultFloat = cost;
        s.ResultFloat2 = quantity;
        openWindow(QStringLiteral("Tkcmxz"));
    }
}

void Tqcsp::showDistribution()
{
    if (m_grid->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    // The distribution window receives the list's mode and the current goods code through Param1
    // and Param2.
    s.Param1 = stockListModeWord(m_mode);
    s.Param2 = currentGoodsCode();
    runDistribution();
}

void Tqcsp::runDistribution()
{
    Tqcsp4 distribution(m_conn, this);
    distribution.exec();
}

void Tqcsp::configureColumns()
{
    core::shared().Param1 = QString::number(StockListLayout);
    runColumnSettings();
    // The layout is applied again after the settings dialog, whatever that dialog returned.
    applyLayout();
}

void Tqcsp::runColumnSettings()
{
    ui::Tpzl settings(m_conn, this);
    settings.exec();
}

void Tqcsp::filterGoods()
{
    const std::optional<GoodsFilter> filter = runGoodsFilter();
    if (!filter)
        return;
    m_filterKind = FilterKind::Goods;
    m_goodsFilter = *filter;
    m_grid->filterAllText(QString());
    showRows(currentGoodsCode());
}

std::optional<GoodsFilter> Tqcsp::runGoodsFilter()
{
    Tspbmgl dialog(m_conn, this);
    dialog.exec();
    // Only a DialogResult of 1 counts as an accepted filter; anything else leaves the list as it
    // was.
    if (core::shared().DialogResult != 1)
        return std::nullopt;
    return dialog.filter();
}

bool Tqcsp::runWarehousePicker(QString &code, QString &name)
{
    core::SharedState &s = core::shared();
    // Param1 is cleared before the picker opens.
    s.Param1 = QString();
    Tckbmcx picker(m_conn, this);
    picker.exec();
    // Any DialogResult of zero or less counts as cancelled.
    if (s.DialogResult <= 0)
        return false;
    code = s.Result1;
    name = s.Result2;
    return true;
}

bool Tqcsp::runPeriodDialog(QString &start, QString &end)
{
    // The period dialog is created on first use as a child of this window and reused, so it keeps
    // its state between drill-downs.
    if (!m_period)
        m_period = new ui::Txzrq(this);
    core::SharedState &s = core::shared();
    m_period->exec();
    if (s.DialogResult == 0)
        return false;
    start = s.Result1;
    end = s.Result2;
    return true;
}

void Tqcsp::printPreview()
{
    core::SharedState &s = core::shared();
    s.PrintFormKey = QStringLiteral("qcsp");
    // The print form receives two named variables, the title and the warehouse name.
    s.PrintVarCount = 2;
    s.PrintVarNames[0] = QStringLiteral("标题");
    s.PrintVarValues[0] = m_mode == StockListMode::Opening ? QStringLiteral("期初库存状况")
                                                           : QStringLiteral("库存状况");
    s.PrintVarNames[1] = QStringLiteral("仓库");
    s.PrintVarValues[1] = m_ckmc;
    runPrint();
}

void Tqcsp::runPrint()
{
    ui::Tprintform print(m_conn, this);
    // The print uses the shown model, so it follows the current filter and sort.
    print.setDataSet(m_grid->shownModel());
    print.exec();
}

bool Tqcsp::openWindow(const QString &name)
{
    return core::windows().open(name);
}

bool Tqcsp::hasWindow(const QString &name) const
{
    return core::windows().isRegistered(name);
}

// Registers the list under its class name, so it opens modally through the window registry.
JXC_REGISTER_WINDOW(Tqcsp, showModal<Tqcsp>)

} // namespace masterdata::forms
