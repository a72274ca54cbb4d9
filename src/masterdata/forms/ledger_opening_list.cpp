/*
 * Implements the opening-value lists of the per-partner goods ledgers: the shared frame
 * LedgerOpeningList, the consignment list Twtsp and the loan lists Tjcsp and Tjrsp. Each show
 * loads the goods and ledger rows from LedgerOpeningStore, resets the partner to all partners and
 * calls recompute. recompute resets the variant's own filter, passes the rows and partner code to
 * LedgerOpeningStore::recompute and rebuilds the grid through showRows. showRows applies whichever
 * filter was chosen last: the variant's own filter or a goods filter from 过滤. Other windows run
 * through virtual hooks and exchange arguments and results through core::shared() (Param, Result,
 * DialogResult and the print variables).
 */
#include "masterdata/forms/ledger_opening_list.h"

#include "core/data_module.h"
#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/consigned_distribution_window.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "masterdata/forms/ledger_opening_dialog.h"
#include "masterdata/forms/opening_form_support.h"
#include "masterdata/forms/partner_picker.h"
#include "masterdata/opening_texts.h"
#include "ui/column_settings_dialog.h"
#include "ui/data_grid.h"
#include "ui/period_dialog.h"
#include "ui/print_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

// Column-layout key of the consignment grid: passed to applyColumnLayout, and as text to the
// column settings dialog through Param1.
constexpr int ConsignmentListLayout = 282;
// Caption shown while m_dwbm is empty; an empty partner code stands for all partners, and
// editOpening refuses to edit in that case.
const QString AllPartners = QStringLiteral("全部单位");

} // namespace

LedgerOpeningList::LedgerOpeningList(db::Connection &conn, OpeningLedger ledger, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_store(conn, ledger, core::dm1().rights())
    , m_grid(new ui::DataGrid(this))
    , m_partnerBox(new QLineEdit(this))
    , m_partnerButton(new QToolButton(this))
    , m_allPartners(new QLabel(QStringLiteral("全部单位："), this))
    , m_edit(new QPushButton(QStringLiteral("修改"), this))
    , m_filter(new QPushButton(QStringLiteral("过滤"), this))
    , m_print(new QPushButton(QStringLiteral("打印预览"), this))
    , m_exit(new QPushButton(QStringLiteral("退出"), this))
    , m_top(new QHBoxLayout)
    , m_buttons(new QHBoxLayout)
    , m_layout(new QVBoxLayout(this))
{
    const bool consignment = m_store.def().consignment;
    m_partnerBox->setReadOnly(true);
    m_partnerButton->setText(QStringLiteral("..."));
    m_allPartners->setCursor(Qt::PointingHandCursor);
    m_grid->setCaptions({{QStringLiteral("spbm"), QStringLiteral("商品编码")},
                         {QStringLiteral("spmc"), QStringLiteral("商品名称")},
                         {QStringLiteral("spgg"), QStringLiteral("规格")},
                         {QStringLiteral("spxh"), QStringLiteral("型号")},
                         {QStringLiteral("spcd"), QStringLiteral("产地")},
                         {QStringLiteral("jbdw"), QStringLiteral("单位")},
                         {QStringLiteral("sl"), QStringLiteral("数量")},
                         {QStringLiteral("dxje"), QStringLiteral("代销金额")},
                         {QStringLiteral("cbje"), QStringLiteral("成本金额")},
                         {QStringLiteral("je"), QStringLiteral("金额")}});
    m_grid->setDisplayFormat(QStringLiteral("sl"), core::FormatQuantity);
    // Captions and footers are set for both the consignment columns (dxje, cbje) and the loan
    // column je; showRows decides which of them are present. The 合计 text sits under the code
    // column, and quantity and the amount columns get sum footers.
    m_grid->setFooter(QStringLiteral("spbm"), ui::DataGrid::Footer::Text,
                      QStringLiteral("    合计"));
    m_grid->setFooter(QStringLiteral("sl"), ui::DataGrid::Footer::Sum);
    for (const char *f : {"dxje", "cbje", "je"})
        m_grid->setFooter(QString::fromLatin1(f), ui::DataGrid::Footer::Sum);

    m_top->addWidget(m_allPartners);
    m_top->addWidget(m_partnerBox);
    m_top->addWidget(m_partnerButton);
    m_top->addSpacing(16);
    m_top->addStretch(1);
    m_buttons->addStretch(1);
    m_layout->addLayout(m_top);
    m_layout->addWidget(m_grid, 1);
    m_layout->addLayout(m_buttons);
    // Buttons are inserted before the trailing stretch of m_buttons, so they stay left-aligned in
    // call order, and buttons that variants add land after 退出.
    addButton(m_edit);
    addButton(m_filter);
    addButton(m_print);
    addButton(m_exit);
    if (consignment)
        m_edit->setText(QStringLiteral("修改期初"));

    connect(m_partnerButton, &QToolButton::clicked, this, &LedgerOpeningList::choosePartner);
    // The partner box is read-only; the event filter turns a mouse release on it into
    // choosePartner, and the grid's filter turns Return or Enter into editOpening.
    m_partnerBox->installEventFilter(this);
    openingui::onClick(m_allPartners, [this] { allPartners(); });
    m_grid->view()->installEventFilter(this);
    // Double-click edits only while 修改 is enabled; Twtsp turns it off outside opening mode.
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (m_edit->isEnabled())
            editOpening();
    });
    connect(m_edit, &QPushButton::clicked, this, &LedgerOpeningList::editOpening);
    connect(m_filter, &QPushButton::clicked, this, &LedgerOpeningList::filterGoods);
    connect(m_print, &QPushButton::clicked, this, &LedgerOpeningList::printPreview);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    resize(860, 520);
}

void LedgerOpeningList::addButton(QPushButton *button)
{
    // setAutoDefault(false) keeps Return from pressing a focused button. Inserting at count() - 1
    // puts the button before the stretch: with the stretch alone, count() is 1 and the first
    // button goes to index 0, the second to index 1.
    button->setAutoDefault(false);
    m_buttons->insertWidget(m_buttons->count() - 1, button);
}

void LedgerOpeningList::addToTop(QWidget *widget)
{
    // Inserts before the final stretch, after the partner button and the 16-pixel spacing, so
    // variant widgets line up left to right in call order.
    m_top->insertWidget(m_top->count() - 1, widget);
}

void LedgerOpeningList::addBelow(QWidget *widget)
{
    m_layout->addWidget(widget);
}

void LedgerOpeningList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Data is reloaded on every show. On a database error its box is shown and the rows loaded
    // earlier stay; if goods() throws, rows() is not read. The partner is always reset to all
    // partners before recompute.
    try {
        m_goods = m_store.goods();
        m_rows = m_store.rows();
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    m_dwbm.clear();
    m_dwmc = AllPartners;
    m_partnerBox->setText(m_dwmc);
    recompute();
    m_grid->view()->setFocus();
}

void LedgerOpeningList::recompute()
{
    // A partner change drops any goods filter. The variant's filter is reset and the own filter
    // put back in force, then the rows are recomputed and rebuilt with no current code to keep.
    resetOwnFilter();
    m_filterKind = FilterKind::Own;
    LedgerOpeningStore::recompute(m_goods, m_rows, m_dwbm, showsOpening());
    showRows();
}

bool LedgerOpeningList::passesOwnFilter(const LedgerGoodsRow &) const
{
    // Without an override, every row passes the own filter.
    return true;
}

void LedgerOpeningList::useOwnFilter()
{
    // Switches back from a goods filter to the variant's own filter and keeps the current goods
    // item selected.
    m_filterKind = FilterKind::Own;
    showRows(currentGoodsCode());
}

QString LedgerOpeningList::currentGoodsCode() const
{
    return openingui::currentCode(*m_grid);
}

void LedgerOpeningList::showRows(const QString &currentCode)
{
    const bool consignment = m_store.def().consignment;
    // Field names and each row's values must line up position by position. The consignment list
    // shows 代销金额 and 成本金额, the loan lists one 金额 column; sptm and fl come last and are also named
    // to setGridRows separately.
    QStringList fields{QStringLiteral("spbm"), QStringLiteral("spmc"), QStringLiteral("spgg"),
                       QStringLiteral("spxh"), QStringLiteral("spcd"), QStringLiteral("jbdw"),
                       QStringLiteral("sl")};
    if (consignment)
        fields << QStringLiteral("dxje") << QStringLiteral("cbje");
    else
        fields << QStringLiteral("je");
    fields << QStringLiteral("sptm") << QStringLiteral("fl");

    std::vector<QVector<QVariant>> rows;
    for (const LedgerGoodsRow &g : std::as_const(m_goods)) {
        // Only one filter applies at a time. The goods filter reads goods fields by column name,
        // ignoring case ("SPMC" gives spmc); jbdw, sl and the amounts are not offered, and any
        // other name yields a null QVariant.
        const bool pass =
            m_filterKind == FilterKind::Own
                ? passesOwnFilter(g)
                : m_goodsFilter.matches([&g](const QString &column) -> QVariant {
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
        if (!pass)
            continue;
        QVector<QVariant> row{g.spbm, g.spmc, g.spgg, g.spxh, g.spcd, g.jbdw, g.sl};
        // On the loan lists the je column carries the cost amount cbje; for example, a row with
        // cbje 120 shows 120 under 金额.
        if (consignment)
            row << g.dxje << g.cbje;
        else
            row << g.cbje;
        row << g.sptm << g.fl;
        rows.push_back(row);
    }
    // Only the consignment grid gets a saved column layout; the loan lists pass an empty function.
    std::function<void(ui::DataGrid &)> layout;
    if (consignment) {
        layout = [this](ui::DataGrid &grid) {
            grid.applyColumnLayout(m_conn, ConsignmentListLayout);
        };
    }
    openingui::setGridRows(*m_grid, fields, std::move(rows),
                           {QStringLiteral("sptm"), QStringLiteral("fl")}, layout, currentCode);
}

bool LedgerOpeningList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_partnerBox && event->type() == QEvent::MouseButtonRelease) {
        // The event is consumed, so the release does nothing else in the read-only box.
        choosePartner();
        return true;
    }
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return or Enter without modifiers is consumed even while 修改 is disabled, so it never
        // reaches the view; with a modifier, the key passes on.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            if (m_edit->isEnabled())
                editOpening();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LedgerOpeningList::choosePartner()
{
    QString code;
    QString name;
    // A cancelled picker keeps the current partner and its rows; focus returns to the grid either
    // way.
    if (runPartnerPicker(code, name)) {
        m_dwbm = code;
        m_dwmc = name;
        m_partnerBox->setText(name);
        recompute();
    }
    m_grid->view()->setFocus();
}

void LedgerOpeningList::allPartners()
{
    m_dwbm.clear();
    m_dwmc = AllPartners;
    m_partnerBox->setText(m_dwmc);
    recompute();
}

void LedgerOpeningList::editOpening()
{
    // Guards against an empty grid, a disabled 修改 (the slot can also be reached directly), all
    // partners chosen (an info box) and no current goods code.
    if (m_grid->shownRowCount() == 0 || !m_edit->isEnabled())
        return;
    if (m_dwbm.isEmpty()) {
        core::ShowInfo(openingtext::ChoosePartner);
        return;
    }
    const QString spbm = currentGoodsCode();
    if (spbm.isEmpty())
        return;
    const std::optional<LedgerOpeningValues> saved = runEntry(spbm);
    if (saved) {
        // The saved values are copied into every goods row whose code matches, ignoring case,
        // instead of recomputing, so the grid shows the new figures at once.
        for (LedgerGoodsRow &g : m_goods) {
            if (g.spbm.compare(spbm, Qt::CaseInsensitive) == 0) {
                g.sl = saved->qcsl;
                g.cbje = saved->qccbje;
                g.dxje = saved->qcdxje;
            }
        }
        try {
            // The ledger rows follow the entry, for the next partner choice.
            m_rows = m_store.rows();
        } catch (const db::DbError &e) {
            showDbError(e);
        }
        // Rebuilds with the filter in force and reselects the edited goods item.
        showRows(spbm);
    }
    m_grid->view()->setFocus();
}

void LedgerOpeningList::filterGoods()
{
    const std::optional<GoodsFilter> filter = runGoodsFilter();
    // A cancelled filter dialog leaves the current filter and rows unchanged.
    if (!filter)
        return;
    m_filterKind = FilterKind::Goods;
    m_goodsFilter = *filter;
    showRows(currentGoodsCode());
}

void LedgerOpeningList::printPreview()
{
    core::shared().PrintFormKey = reportKey();
    setPrintVariables();
    runPrint();
}

bool LedgerOpeningList::runPartnerPicker(QString &code, QString &name)
{
    core::SharedState &s = core::shared();
    // Param1 is cleared before the picker runs. A DialogResult above 0 counts as a choice, with
    // the code in Result1 and the name in Result2.
    s.Param1 = QString();
    Twldwbmcx picker(m_conn, this);
    picker.exec();
    if (s.DialogResult <= 0)
        return false;
    code = s.Result1;
    name = s.Result2;
    return true;
}

std::optional<GoodsFilter> LedgerOpeningList::runGoodsFilter()
{
    Tspbmgl dialog(m_conn, this);
    dialog.exec();
    // Only a DialogResult of exactly 1 counts as an accepted filter.
    if (core::shared().DialogResult != 1)
        return std::nullopt;
    return dialog.filter();
}

void LedgerOpeningList::runPrint()
{
    ui::Tprintform print(m_conn, this);
    // Prints the grid's shown model rather than the loaded goods list.
    print.setDataSet(m_grid->shownModel());
    print.exec();
}

bool LedgerOpeningList::openWindow(const QString &name)
{
    return core::windows().open(name);
}

bool LedgerOpeningList::hasWindow(const QString &name) const
{
    return core::windows().isRegistered(name);
}

// ---- Twtsp --------------------------------------------------------------------------

Twtsp::Twtsp(db::Connection &conn, QWidget *parent)
    : LedgerOpeningList(conn, OpeningLedger::Consigned, parent)
    , m_all(new QRadioButton(QStringLiteral("全部"), this))
    , m_zero(new QRadioButton(QStringLiteral("金额为0"), this))
    , m_nonZero(new QRadioButton(QStringLiteral("金额不为0"), this))
    , m_detail(new QPushButton(QStringLiteral("委托明细"), this))
    , m_distribution(new QPushButton(QStringLiteral("商品分布"), this))
    , m_layoutButton(new QPushButton(QStringLiteral("配置"), this))
    , m_status(new QLabel(QStringLiteral("提示：请在本界面尝试点击鼠标右键。"), this))
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    for (QRadioButton *b : {m_all, m_zero, m_nonZero}) {
        addToTop(b);
        // toggled fires for the button turned off and for the one turned on; only the one turned
        // on acts, and only while m_choosing does not mark a change made by code.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_choosing)
                chooseAmountFilter();
        });
    }
    for (QPushButton *b : {m_detail, m_distribution, m_layoutButton})
        addButton(b);
    addBelow(m_status);
    connect(m_detail, &QPushButton::clicked, this, &Twtsp::showDetail);
    connect(m_distribution, &QPushButton::clicked, this, &Twtsp::showDistribution);
    connect(m_layoutButton, &QPushButton::clicked, this, &Twtsp::configureColumns);
    // Whether 委托明细 can be used depends on window Twtmxz being registered, so the buttons are
    // updated as windows register and go.
    connect(&core::windows(), &core::WindowRegistry::registered, this, &Twtsp::updateButtons);
    connect(&core::windows(), &core::WindowRegistry::removed, this, &Twtsp::updateButtons);

    grid()->addListMenu();
}

void Twtsp::showEvent(QShowEvent *event)
{
    // The mode is read from Param1 at each show, before the base showEvent, because recompute
    // passes showsOpening() to the store and that depends on m_mode.
    m_mode = stockListModeOf(core::shared().Param1);
    const bool opening = m_mode == StockListMode::Opening;
    setWindowTitle(opening ? QStringLiteral("期初委托商品") : QStringLiteral("委托商品库存"));
    updateButtons();
    LedgerOpeningList::showEvent(event);
    try {
        // A failed layout load shows its error and leaves the grid as it is.
        grid()->applyColumnLayout(m_conn, ConsignmentListLayout);
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    // The base show reset the radios to 全部. The list then opens on 金额不为0, set under m_choosing so
    // its toggled signal does nothing, and the filter is applied once; a later partner change goes
    // back to 全部.
    m_choosing = true;
    m_nonZero->setChecked(true);
    m_choosing = false;
    chooseAmountFilter();
}

void Twtsp::updateButtons()
{
    const bool opening = m_mode == StockListMode::Opening;
    // 修改 works only in opening mode; 委托明细 works only in running mode and only when Twtmxz is
    // registered.
    editButton()->setEnabled(opening);
    m_detail->setEnabled(!opening && hasWindow(QStringLiteral("Twtmxz")));
}

void Twtsp::resetOwnFilter()
{
    // m_choosing keeps the toggled handler from rebuilding the rows, since recompute rebuilds them
    // right after.
    m_choosing = true;
    m_all->setChecked(true);
    m_choosing = false;
}

void Twtsp::chooseAmountFilter()
{
    useOwnFilter();
}

bool Twtsp::passesOwnFilter(const LedgerGoodsRow &row) const
{
    // The checked radio chooses the amount filter: 金额为0 gives Zero, 金额不为0 gives NonZero, and 全部
    // gives All.
    const opening::AmountFilter filter = m_zero->isChecked() ? opening::AmountFilter::Zero
                                         : m_nonZero->isChecked() ? opening::AmountFilter::NonZero
                                                                  : opening::AmountFilter::All;
    return passesAmountFilter(row, filter);
}

std::optional<LedgerOpeningValues> Twtsp::runEntry(const QString &spbm)
{
    // Runs the consignment entry dialog modally for the chosen partner; saved() is empty when the
    // dialog wrote nothing.
    Twtsp1 entry(m_conn, m_dwbm, spbm, this);
    entry.exec();
    return entry.saved();
}

void Twtsp::setPrintVariables()
{
    core::SharedState &s = core::shared();
    // Sets two variables: the title follows the mode, and the subtitle puts 单位： before the partner
    // caption, e.g. 单位：全部单位 when no partner is chosen.
    s.PrintVarCount = 2;
    s.PrintVarNames[0] = QStringLiteral("标题");
    s.PrintVarValues[0] = m_mode == StockListMode::Opening ? QStringLiteral("期初委托库存")
                                                           : QStringLiteral("委托商品库存");
    s.PrintVarNames[1] = QStringLiteral("小标题");
    s.PrintVarValues[1] = QStringLiteral("单位：") + m_dwmc;
}

void Twtsp::showDetail()
{
    // An empty grid does nothing, and a cancelled period dialog stops here too.
    if (grid()->shownRowCount() == 0)
        return;
    QString start;
    QString end;
    if (!runPeriodDialog(start, end))
        return;
    core::SharedState &s = core::shared();
    // Twtmxz gets the period, the current goods code and the partner code (empty for all partners)
    // through Param1 to Param4.
    s.Param1 = start;
    s.Param2 = end;
    s.Param3 = currentGoodsCode();
    s.Param4 = m_dwbm;
    openWindow(QStringLiteral("Twtmxz"));
}

void Twtsp::showDistribution()
{
    if (grid()->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    // The distribution window gets the mode word in Param1 and the current goods code in Param2.
    s.Param1 = stockListModeWord(m_mode);
    s.Param2 = currentGoodsCode();
    runDistribution();
}

void Twtsp::runDistribution()
{
    Twtspfb distribution(m_conn, this);
    distribution.exec();
}

void Twtsp::configureColumns()
{
    // The settings dialog gets the layout key as text in Param1; the layout is reloaded after the
    // dialog closes, whatever its result.
    core::shared().Param1 = QString::number(ConsignmentListLayout);
    runColumnSettings();
    try {
        grid()->applyColumnLayout(m_conn, ConsignmentListLayout);
    } catch (const db::DbError &e) {
        showDbError(e);
    }
}

void Twtsp::runColumnSettings()
{
    ui::Tpzl settings(m_conn, this);
    settings.exec();
}

bool Twtsp::runPeriodDialog(QString &start, QString &end)
{
    // The period dialog is created once as a child of the list and reused on later calls.
    if (!m_period)
        m_period = new ui::Txzrq(this);
    core::SharedState &s = core::shared();
    m_period->exec();
    // Only a DialogResult of 0 counts as cancelled; any other value takes the dates from Result1
    // and Result2.
    if (s.DialogResult == 0)
        return false;
    start = s.Result1;
    end = s.Result2;
    return true;
}

// ---- loan lists ---------------------------------------------------------------------

LoanOpeningList::LoanOpeningList(db::Connection &conn, OpeningLedger ledger,
                                 const QString &caption, QWidget *parent)
    : LedgerOpeningList(conn, ledger, parent)
    , m_nonZeroBox(new QCheckBox(QStringLiteral("只显示数量不为0的记录"), this))
{
    setWindowTitle(caption);
    addToTop(m_nonZeroBox);
    // Toggling the box switches back to the own filter, so any goods filter in force is dropped.
    connect(m_nonZeroBox, &QCheckBox::toggled, this, [this] { useOwnFilter(); });
}

void LoanOpeningList::resetOwnFilter()
{
    // The blocker keeps the unchecking from running useOwnFilter, because recompute rebuilds the
    // rows itself.
    const QSignalBlocker block(m_nonZeroBox);
    m_nonZeroBox->setChecked(false);
}

bool LoanOpeningList::passesOwnFilter(const LedgerGoodsRow &row) const
{
    // With the box checked, only rows with a non-zero quantity pass; e.g. a row with sl 0 is
    // hidden and one with sl 3 is shown.
    return !m_nonZeroBox->isChecked() || row.sl != 0;
}

void LoanOpeningList::setPrintVariables()
{
    core::SharedState &s = core::shared();
    s.PrintVarCount = 1;
    s.PrintVarNames[0] = QStringLiteral("小标题");
    // Sets only the subtitle, taken as the partner box shows it, without the 单位： prefix that Twtsp
    // adds.
    s.PrintVarValues[0] = partnerBox()->text();
}

Tjcsp::Tjcsp(db::Connection &conn, QWidget *parent)
    : LoanOpeningList(conn, OpeningLedger::LentOut, QStringLiteral("期初借出商品"), parent)
{}

std::optional<LedgerOpeningValues> Tjcsp::runEntry(const QString &spbm)
{
    Tjcsp1 entry(m_conn, m_dwbm, spbm, this);
    entry.exec();
    return entry.saved();
}

Tjrsp::Tjrsp(db::Connection &conn, QWidget *parent)
    : LoanOpeningList(conn, OpeningLedger::BorrowedIn, QStringLiteral("期初借进商品"), parent)
{}

std::optional<LedgerOpeningValues> Tjrsp::runEntry(const QString &spbm)
{
    Tjrsp1 entry(m_conn, m_dwbm, spbm, this);
    entry.exec();
    return entry.saved();
}

JXC_REGISTER_WINDOW(Twtsp, showModal<Twtsp>)
JXC_REGISTER_WINDOW(Tjcsp, showModal<Tjcsp>)
JXC_REGISTER_WINDOW(Tjrsp, showModal<Tjrsp>)

} // namespace masterdata::forms
