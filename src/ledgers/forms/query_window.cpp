/*
 * Provides the base of the ledger and statistics query dialogs. build lays out a grid, a top row
 * (a partner chooser and full-text search for lists, a 不显示红冲 box otherwise), optional header
 * labels and the buttons the QueryConfig asks for. Each programmatic showing reads parameters and
 * the period from the shared state, resets the boxes and reloads: the subclass's loadRows hands
 * rows to setRows, which hides columns the config does not name, sizes and orders them, and
 * rebuilds the single row predicate of the proxy. Detail, period, filter, column and print actions
 * pass their inputs to other windows and dialogs through core::shared().
 */
#include "ledgers/forms/query_window.h"

#include "core/bill_forms.h"
#include "core/document_types.h"
#include "core/formats.h"
#include "core/message_boxes.h"
#include "ui/window_size.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "ledgers/forms/code_chooser.h"
#include "ledgers/forms/period_dialogs.h"
#include "ledgers/forms/statistics_rows.h"
#include "ledgers/period.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "masterdata/forms/list_window_support.h"
#include "ui/column_settings_dialog.h"
#include "ui/grid_proxy.h"
#include "ui/keyboard_flow.h"
#include "ui/print_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace ledgers::forms {

namespace {

// The pattern a column shows its numbers in when the window names none, by the kind of
// value the column's name tells: amounts (`…je`) and money balances (`…ye`) to two
// decimals; every other column keeps the general six places of quantities and unit costs.
QString defaultColumnFormat(const QString &field)
{
    // For example, "qcye" and "XSJE" get FormatRound2, while "sl" gets an empty pattern and keeps
    // the grid's own format.
    if (field.endsWith(QLatin1String("je"), Qt::CaseInsensitive)
        || field.endsWith(QLatin1String("ye"), Qt::CaseInsensitive))
        return core::FormatRound2;
    return {};
}

Clock &clock()
{
    // Empty by default; setClock puts a fixed date in place for every window at once.
    static Clock today;
    return today;
}

QString typeCaption(const QVariant &djlx)
{
    // A document type with no entry shows as empty text.
    const core::DocumentTypeInfo *info = core::documentTypeInfo(djlx.toInt());
    return info ? info->caption : QString();
}

} // namespace

void QueryWindow::setClock(Clock today)
{
    clock() = std::move(today);
}

QDate QueryWindow::today()
{
    return clock() ? clock()() : QDate::currentDate();
}

QueryWindow::QueryWindow(db::Connection &conn, QueryConfig config, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_config(std::move(config))
{
    build();
}

QueryWindow::~QueryWindow() = default;

void QueryWindow::build()
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowTitle(m_config.title);
    const bool list = m_config.kind == QueryConfig::Kind::List;

    m_grid = new ui::DataGrid(this);
    masterdata::forms::setUpListGrid(*m_grid, this);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    // A first click on a title sorts descending, the next ascending, and so on.
    m_grid->gridModel()->setInitialSortOrder(Qt::DescendingOrder);
    m_grid->gridModel()->setValueText(QStringLiteral("djlx"), &typeCaption);
    for (const QueryColumn &c : std::as_const(m_config.columns)) {
        m_grid->setCaption(c.field, c.caption);
        // An amount is shown as an amount even where the window names no pattern.
        const QString format = c.format.isEmpty() ? defaultColumnFormat(c.field) : c.format;
        if (!format.isEmpty())
            m_grid->setDisplayFormat(c.field, format);
        if (c.footer != ui::DataGrid::Footer::None)
            m_grid->setFooter(c.field, c.footer, c.footerText);
    }
    // A row is red when its hcbz is non-zero. A model without that column finds it at -1, so no
    // row is red.
    m_grid->setRedRows([](const ui::GridModel &model, int row) {
        const int c = model.columnOf(QStringLiteral("hcbz"));
        return c >= 0 && model.value(row, c).toInt() != 0;
    });
    // activateRow is virtual, so a subclass decides what double click opens.
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this,
            [this] { activateRow(); });

    m_top = new QHBoxLayout;
    // The header lines are a widget of their own, hidden while the last read failed.
    m_headerLine = new QWidget(this);
    m_header = new QHBoxLayout(m_headerLine);
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->addStretch(1);
    // Hidden until reload finds labels to show and a successful read.
    m_headerLine->hide();
    if (list) {
        m_grid->addListMenu();
        if (m_config.partnerChooser) {
            m_partner = new CodeChooser(ChooserKind::Partner, this);
            m_partner->label()->setText(QStringLiteral("全部单位"));
            m_top->addWidget(m_partner, 1);
            connect(m_partner, &CodeChooser::changed, this, [this] {
                // m_showing is set while showEvent resets the chooser, so that reset does not
                // filter rows that are about to be reloaded.
                if (!m_showing)
                    partnerChanged();
            });
        }
        m_search = new QLineEdit(this);
        m_searchButton = new QToolButton(this);
        m_searchButton->setText(QStringLiteral("…"));
        m_searchButton->setFocusPolicy(Qt::NoFocus);
        auto *searchPanel = new QHBoxLayout;
        searchPanel->setSpacing(0);
        searchPanel->addWidget(new QLabel(QStringLiteral("全文检索："), this));
        searchPanel->addWidget(m_search, 1);
        searchPanel->addWidget(m_searchButton);
        m_top->addLayout(searchPanel, 2);
        // Key presses in the search box pass through eventFilter first.
        m_search->installEventFilter(this);
        connect(m_searchButton, &QToolButton::clicked, this,
                [this] { searchAllText(m_search->text()); });
        m_hint = new QLabel(QStringLiteral("提示：请在本界面尝试点击鼠标右键。"), this);
    } else {
        m_hideReversed = new QCheckBox(QStringLiteral("不显示红冲"), this);
        connect(m_hideReversed, &QCheckBox::toggled, this, &QueryWindow::reversedToggled);
    }

    m_buttons = new QHBoxLayout;
    const auto add = [this](const QString &caption, void (QueryWindow::*slot)()) {
        auto *b = new QPushButton(caption, this);
        // Not auto-default, so Enter is never taken by a button as the dialog's default;
        // eventFilter handles Enter itself.
        b->setAutoDefault(false);
        m_buttons->addWidget(b);
        m_buttonList << b;
        connect(b, &QPushButton::clicked, this, slot);
    };
    if (m_config.viewDocument)
        add(QStringLiteral("查看单据"), &QueryWindow::viewDocument);
    if (m_config.goodsDetail)
        add(QStringLiteral("商品详情"), &QueryWindow::showGoodsDetail);
    if (m_config.partnerDetail)
        add(QStringLiteral("单位详情"), &QueryWindow::showPartnerDetail);
    if (m_config.periodDialog != PeriodDialogKind::None)
        add(QStringLiteral("期间"), &QueryWindow::choosePeriod);
    if (m_config.filterDialog != FilterDialogKind::None)
        add(QStringLiteral("过滤"), &QueryWindow::chooseFilter);
    if (m_config.layout > 0)
        add(QStringLiteral("配置"), &QueryWindow::configureColumns);
    add(QStringLiteral("打印预览"), &QueryWindow::printPreview);
    // Connected through a pointer to a virtual member, so QueryWindow::reject runs, with its check
    // for unsaved edits.
    add(QStringLiteral("退出"), &QDialog::reject);
    if (m_hideReversed) {
        m_buttons->insertWidget(0, m_hideReversed);
        m_buttons->insertSpacing(1, 12);
        // The box and the spacing are the first two items of the row, so addButton inserts
        // subclass buttons after them.
        m_ownButtons = 2;
    }
    m_buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    if (list)
        layout->addLayout(m_top);
    layout->addWidget(m_headerLine);
    layout->addWidget(m_grid, 1);
    layout->addLayout(m_buttons);
    if (m_hint)
        layout->addWidget(m_hint);
    // In a non-list window the top row is inserted above everything else after the rest is laid
    // out.
    if (!list)
        layout->insertLayout(0, m_top);
    resize(ui::ledgerWindowSize());
}

QPushButton *QueryWindow::button(const QString &caption) const
{
    // Found by caption text; the first match is returned, or nullptr when none matches.
    for (QPushButton *b : m_buttonList) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

QLabel *QueryWindow::addHeaderLabel(const QString &text)
{
    auto *label = new QLabel(text, m_headerLine);
    // Before the stretch that keeps the labels together on the left.
    m_header->insertWidget(m_header->count() - 1, label);
    return label;
}

QPushButton *QueryWindow::addButton(const QString &caption, std::function<void()> action)
{
    auto *b = new QPushButton(caption, this);
    b->setAutoDefault(false);
    // Each added button goes after those added before it and ahead of the standard buttons. With
    // the 不显示红冲 box, the first goes to index 2 and the next to 3.
    m_buttons->insertWidget(m_ownButtons++, b);
    m_buttonList << b;
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return b;
}

void QueryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events from the window system, such as a restore, reload nothing; only the program's
    // own show does.
    if (event->spontaneous())
        return;
    // After a pick in any chooser of the window the operator goes on in the grid.
    for (CodeChooser *chooser : findChildren<CodeChooser *>())
        chooser->setFocusAfterPick(m_grid->view());
    // Unticking the box and resetting the chooser emit signals whose handlers check m_showing and
    // return, so a single reload follows.
    m_showing = true;
    takeParameters();
    if (m_hideReversed)
        m_hideReversed->setChecked(false);
    if (m_partner)
        m_partner->reset();
    m_showing = false;
    reload();
}

void QueryWindow::takeParameters()
{
    core::SharedState &s = core::shared();
    // The hand-off is read and cleared at every showing, even in a window without a period, so it
    // never carries over to a later window.
    const bool handed = s.PeriodHandOff;
    s.PeriodHandOff = false;
    if (m_config.period == PeriodSource::None)
        return;
    const QDate now = today();
    // No date text goes further than this: what does not read as a date takes its default.
    if (m_config.period == PeriodSource::FirstShowDefault && !handed) {
        // Without a hand-off, this window ignores Param1 and Param2 and leaves them unchanged.
        const Period period = Period::lastDays(now);
        setPeriod(period.start(), period.end());
        return;
    }
    const Period period = Period::fromTexts(s.Param1.trimmed(), s.Param2.trimmed(), now);
    // The parsed dates are written back, so the windows and dialogs opened next read the same
    // period.
    s.Param1 = period.startText();
    s.Param2 = period.endText();
    setPeriod(period.start(), period.end());
}

void QueryWindow::setPeriod(const QDate &start, const QDate &end)
{
    m_start = start;
    m_end = end;
    if (m_config.periodCaption) {
        setWindowTitle(Period(start, end).caption(m_config.title));
    }
}

QString QueryWindow::printPeriod() const
{
    const QString caption = windowTitle();
    // The text from the first 期 onwards, or the whole title when it has none, at most 200
    // characters.
    const int at = caption.indexOf(QStringLiteral("期"));
    return (at < 0 ? caption : caption.mid(at)).left(200);
}

void QueryWindow::reload()
{
    // A run starts with no filter of 过滤's: none stays on that the screen does not show.
    m_codeName = {};
    m_goods = {};
    // The window's own display filter counts again after a reload.
    m_displayReplaced = false;
    // Kept on while loadRows runs, so boxes the subclass ticks while loading do not start their
    // handlers; the caller's value comes back afterwards.
    const bool wasShowing = m_showing;
    m_showing = true;
    try {
        loadRows();
        m_unread = false;
    } catch (const db::DbError &e) {
        // Emptied before the error is shown: behind it, nothing passes for current.
        m_unread = true;
        m_grid->emptyRows();
        m_headerLine->hide();
        masterdata::forms::showDbError(e);
    }
    // A window without header lines takes no room for them.
    m_headerLine->setVisible(!m_unread && m_header->count() > 1);
    m_showing = wasShowing;
    // The saved layout is applied after every load; a failure is reported, and the rows already
    // loaded stay.
    if (m_config.layout > 0) {
        try {
            m_grid->applyColumnLayout(m_conn, m_config.layout);
        } catch (const db::DbError &e) {
            masterdata::forms::showDbError(e);
        }
    }
    goFirst();
}

void QueryWindow::setRows(const QStringList &fields, std::vector<ui::GridModel::Row> rows)
{
    m_grid->gridModel()->setData(fields, std::move(rows));
    arrangeColumns(fields);
}

void QueryWindow::setRows(const QStringList &fields, std::unique_ptr<ui::GridRows> rows)
{
    m_grid->gridModel()->setRows(fields, std::move(rows));
    arrangeColumns(fields);
}

void QueryWindow::setRows(std::unique_ptr<StatisticsRows> rows)
{
    const QStringList fields = rows->fields();
    // The field list is taken before ownership of the rows moves on.
    setRows(fields, std::unique_ptr<ui::GridRows>(std::move(rows)));
}

namespace {
// The rows a text column's width is worked out from.
constexpr int TextColumnSampleRows = 200;
} // namespace

void QueryWindow::arrangeColumns(const QStringList &fields)
{
    for (const QString &f : fields) {
        bool shown = false;
        for (const QueryColumn &c : std::as_const(m_config.columns))
            shown = shown || c.field.compare(f, Qt::CaseInsensitive) == 0;
        m_grid->setColumnVisible(f, shown);
    }
    // The shown columns as wide as their titles and the rows of one screen, within reason.
    // No cell further down is formatted for its width: the grid itself widens a column of
    // numbers, dates or document numbers to its widest value in any row.
    QTableView *view = m_grid->view();
    QHeaderView *titles = view->horizontalHeader();
    const int precision = titles->resizeContentsPrecision();
    const int rowHeight = std::max(1, view->verticalHeader()->defaultSectionSize());
    // A window not laid out yet has no screen of its own: it counts the rows of a usual one.
    const int screenRows = std::max(30, view->viewport()->height() / rowHeight + 1);
    titles->setResizeContentsPrecision(screenRows);
    view->resizeColumnsToContents();
    // A name or remark is only as wide as its text, so its column is sized from more rows,
    // as it always was: a long name a little further down is not cut. Text columns are few.
    titles->setResizeContentsPrecision(TextColumnSampleRows);
    for (int c = 0; c < m_grid->gridModel()->columnCount(); ++c) {
        if (!view->isColumnHidden(c) && m_grid->gridModel()->isTextColumn(c))
            view->resizeColumnToContents(c);
    }
    titles->setResizeContentsPrecision(precision);
    for (int c = 0; c < m_grid->gridModel()->columnCount(); ++c) {
        if (!view->isColumnHidden(c))
            view->setColumnWidth(c, std::min(view->columnWidth(c) + 8, 300));
    }
    // The columns in the configured order.
    QHeaderView *header = m_grid->view()->horizontalHeader();
    int visual = 0;
    // Configured columns move to the front in config order; a configured field the rows lack takes
    // no position.
    for (const QueryColumn &c : std::as_const(m_config.columns)) {
        const int logical = m_grid->gridModel()->columnOf(c.field);
        if (logical < 0)
            continue;
        header->moveSection(header->visualIndex(logical), visual++);
    }
    // The filters are rebuilt against the new rows.
    applyFilters();
}

void QueryWindow::goFirst()
{
    if (m_grid->shownRowCount() > 0)
        m_grid->setCurrentSourceRow(m_grid->sourceRow(0));
    m_grid->view()->setFocus();
}

QVariant QueryWindow::currentValue(const QString &field) const
{
    // Gives an empty QVariant when nothing is shown or no row is current.
    if (m_grid->shownRowCount() == 0)
        return {};
    const int row = m_grid->currentSourceRow();
    if (row < 0)
        return {};
    return m_grid->gridModel()->value(row, field);
}

bool QueryWindow::hidesReversed() const
{
    return m_hideReversed && m_hideReversed->isChecked();
}

void QueryWindow::setWindowFilter(std::function<bool(const ui::GridModel &, int)> filter)
{
    m_windowFilter = std::move(filter);
    // A new display filter clears 过滤's filters and its replaced flag, so the display filter takes
    // effect again.
    m_codeName = {};
    m_goods = {};
    m_displayReplaced = false;
    applyFilters();
}

bool QueryWindow::passes(int row) const
{
    const ui::GridModel &model = *m_grid->gridModel();
    // Each test below can reject the row in turn. Partner codes compare regardless of case, so
    // "A01" passes a row holding "a01".
    if (hidesReversed() && model.value(row, QStringLiteral("hcbz")).toInt() != 0)
        return false;
    if (m_partner && !m_partner->code().isEmpty()
        && model.value(row, m_config.partnerField).toString().compare(m_partner->code(),
                                                                      Qt::CaseInsensitive)
               != 0)
        return false;
    if (!m_codeName.isEmpty()
        && !m_codeName.matches(model.value(row, m_config.codeField).toString(),
                               model.value(row, m_config.nameField).toString()))
        return false;
    if (!m_goods.isEmpty()) {
        // Windows whose code column is spbm read the goods columns by their own names; the others
        // read them under other names.
        const auto naming = m_config.codeField.compare(QStringLiteral("spbm"),
                                                       Qt::CaseInsensitive) == 0
                                ? masterdata::GoodsFilter::Naming::Goods
                                : masterdata::GoodsFilter::Naming::Aliased;
        if (!m_goods.matches([&](const QString &column) { return model.value(row, column); },
                             naming))
            return false;
    }
    // After 过滤 has been applied, the window's own filter is skipped until a reload or a new
    // display filter.
    return m_displayReplaced || !m_windowFilter || m_windowFilter(model, row);
}

void QueryWindow::applyFilters()
{
    // With no condition active, the proxy gets no predicate at all instead of one that passes
    // every row.
    const bool any = hidesReversed() || (m_partner && !m_partner->code().isEmpty())
                     || !m_codeName.isEmpty() || !m_goods.isEmpty()
                     || (m_windowFilter && !m_displayReplaced);
    if (!any)
        m_grid->proxy()->setRowFilter({});
    else
        m_grid->proxy()->setRowFilter([this](int row) { return passes(row); });
}

std::vector<int> QueryWindow::passingRows() const
{
    // Checks the model rows in source order against passes alone, not against the grid's sorting.
    std::vector<int> rows;
    const int n = m_grid->gridModel()->rowCount();
    for (int r = 0; r < n; ++r) {
        if (passes(r))
            rows.push_back(r);
    }
    return rows;
}

void QueryWindow::reversedToggled()
{
    if (m_showing)
        return;
    applyFilters();
    // A window whose last read failed has empty rows, so there is nothing to recompute.
    if (!m_unread)
        recompute();
    goFirst();
}

void QueryWindow::partnerChanged()
{
    applyFilters();
    goFirst();
}

void QueryWindow::searchAllText(const QString &text)
{
    m_grid->filterAllText(text);
}

bool QueryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_search) {
            // Each key searches with the text as it stood before it, so that Enter after
            // typing applies the whole text.
            if (ui::isEnterKey(key)) {
                searchAllText(m_search->text());
                return true;
            }
            // Only keys that produce text start a search; arrows and other control keys do not.
            if (!key->text().isEmpty())
                searchAllText(m_search->text());
        } else if (masterdata::forms::isEnterInGrid(*m_grid, watched, event)) {
            activateRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QueryWindow::reject()
{
    // 是 writes through saveEditsAndClose, which closes the window itself once written.
    if (core::MayLeave(takeUnsavedEdits(), [this] {
            saveEditsAndClose();
            return false;
        })) {
        QDialog::reject();
    } else if (isVisible()) {
        m_grid->view()->setFocus();
    }
}

void QueryWindow::activateRow()
{
    // By default only windows with 查看单据 open anything on Enter or double click.
    if (m_config.viewDocument)
        viewDocument();
}

void QueryWindow::viewDocument()
{
    if (m_grid->shownRowCount() == 0)
        return;
    // The current row's type and id choose the bill form, which opens for viewing only.
    const int djlx = currentValue(QStringLiteral("djlx")).toInt();
    const qint64 id = currentValue(QStringLiteral("id")).toLongLong();
    core::OpenBillForm(djlx, core::OpenViewOnly, id);
    m_grid->view()->setFocus();
}

void QueryWindow::showGoodsDetail()
{
    if (m_grid->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    // Tspbm1 reads OpenMode 3 and the code in Param1, so both are set before it is opened by name.
    s.OpenMode = 3;
    s.Param1 = currentValue(m_config.goodsField).toString();
    core::windows().open(QStringLiteral("Tspbm1"));
    m_grid->view()->setFocus();
}

void QueryWindow::showPartnerDetail()
{
    if (m_grid->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    s.OpenMode = 3;
    s.Param1 = currentValue(m_config.partnerField).toString();
    core::windows().open(QStringLiteral("Twldwbm1"));
    m_grid->view()->setFocus();
}

std::unique_ptr<ui::Txzrq> QueryWindow::makePeriodDialog() const
{
    // The dialogs need a non-const parent, which this const method does not have.
    QWidget *parent = const_cast<QueryWindow *>(this);
    switch (m_config.periodDialog) {
    case PeriodDialogKind::None:
        return nullptr;
    case PeriodDialogKind::Base:
        return std::make_unique<ui::Txzrq>(parent);
    case PeriodDialogKind::Txzrq1:
        return std::make_unique<Txzrq1>(parent);
    case PeriodDialogKind::Txzrq2:
        return std::make_unique<Txzrq2>(parent);
    case PeriodDialogKind::Txzrq3:
        return std::make_unique<Txzrq3>(parent);
    case PeriodDialogKind::Txzrq4:
        return std::make_unique<Txzrq4>(parent);
    case PeriodDialogKind::Txzrq5:
        return std::make_unique<Txzrq5>(parent);
    case PeriodDialogKind::Txzrq6:
        return std::make_unique<Txzrq6>(parent);
    }
    return nullptr;
}

bool QueryWindow::runPeriodDialog(ui::Txzrq &dialog)
{
    dialog.exec();
    // Acceptance is read from DialogResult in the shared state, not from exec's return value.
    return core::shared().DialogResult != 0;
}

void QueryWindow::choosePeriod()
{
    std::unique_ptr<ui::Txzrq> dialog = makePeriodDialog();
    if (!dialog)
        return;
    // A cancelled dialog changes neither the period nor the rows.
    if (runPeriodDialog(*dialog)) {
        takePeriodResults(*dialog);
        reload();
    }
    m_grid->view()->setFocus();
}

void QueryWindow::takePeriodResults(const ui::Txzrq &)
{
    core::SharedState &s = core::shared();
    // Param1 and Param2 take the texts as the dialog wrote them; the dates are then parsed with
    // today as the fallback.
    s.Param1 = s.Result1;
    s.Param2 = s.Result2;
    const Period period = Period::fromTexts(s.Result1, s.Result2, today());
    setPeriod(period.start(), period.end());
}

bool QueryWindow::runCodeNameFilter(CodeNameFilter &filter)
{
    Tbmcxtj dialog(this);
    dialog.exec();
    // Only DialogResult 1 counts as accepted.
    if (core::shared().DialogResult != 1)
        return false;
    filter = dialog.filter();
    return true;
}

bool QueryWindow::runGoodsFilter(masterdata::GoodsFilter &filter)
{
    masterdata::forms::Tspbmgl dialog(m_conn, this);
    dialog.exec();
    if (core::shared().DialogResult != 1)
        return false;
    filter = dialog.filter();
    return true;
}

void QueryWindow::chooseFilter()
{
    // The dialogs fill copies: a window's own answer (a box it unticks) may set its
    // display filter on the way, and 过滤's filter comes after that.
    CodeNameFilter codeName;
    masterdata::GoodsFilter goods;
    bool taken = false;
    if (filterDialogKind() == FilterDialogKind::CodeName)
        taken = runCodeNameFilter(codeName);
    else if (filterDialogKind() == FilterDialogKind::Goods)
        taken = runGoodsFilter(goods);
    if (taken) {
        // One filter at a time: the one returned replaces the display filter and the
        // other kind's.
        m_codeName = codeName;
        m_goods = goods;
        m_displayReplaced = true;
        applyFilters();
        goFirst();
    }
    m_grid->view()->setFocus();
}

void QueryWindow::configureColumns()
{
    // Tpzl reads the layout number from Param1. The layout is re-applied afterwards whether or not
    // the settings were changed.
    core::shared().Param1 = QString::number(m_config.layout);
    ui::Tpzl settings(m_conn, this);
    settings.exec();
    try {
        m_grid->applyColumnLayout(m_conn, m_config.layout);
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    m_grid->view()->setFocus();
}

QList<QPair<QString, QString>> QueryWindow::printVariables() const
{
    // Only windows that show their period in the title pass it to printing.
    if (!m_config.periodCaption)
        return {};
    return {{QStringLiteral("期间"), printPeriod()}};
}

void QueryWindow::printPreview()
{
    core::SharedState &s = core::shared();
    s.PrintFormKey = printKey();
    const QList<QPair<QString, QString>> vars = printVariables();
    // Variables beyond PrintVarCapacity are dropped.
    s.PrintVarCount = std::min<int>(vars.size(), core::PrintVarCapacity);
    for (int i = 0; i < s.PrintVarCount; ++i) {
        s.PrintVarNames[size_t(i)] = vars.at(i).first;
        s.PrintVarValues[size_t(i)] = vars.at(i).second;
    }
    runPrint();
    m_grid->view()->setFocus();
}

void QueryWindow::preparePrint(ui::Tprintform &print) const
{
    print.setGrid(m_grid);
    print.setFileName(windowTitle());
    // A failed read prints no opening line.
    const OpeningLine opening = m_unread ? OpeningLine{} : openingLine();
    if (opening.text.isEmpty())
        return;
    QString textField = QStringLiteral("zy");
    // The opening text goes in the zy column when it is shown, otherwise in the first visible
    // column in screen order.
    if (!m_grid->isColumnVisible(textField)) {
        const QHeaderView *header = m_grid->view()->horizontalHeader();
        for (int v = 0; v < header->count(); ++v) {
            const int c = header->logicalIndex(v);
            if (!m_grid->view()->isColumnHidden(c)) {
                textField = m_grid->gridModel()->fieldName(c);
                break;
            }
        }
    }
    QList<QPair<QString, QVariant>> values{{textField, opening.text}};
    values << opening.values;
    print.setOpeningLine(values);
}

void QueryWindow::runPrint()
{
    // The print form gets the grid and the opening line before it runs.
    ui::Tprintform print(m_conn, this);
    preparePrint(print);
    print.exec();
}

} // namespace ledgers::forms
