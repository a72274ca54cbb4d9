/*
 * Partner receivable and payable windows. Tysyf lists each partner's closing receivable and
 * payable, filtered by amount radios, and opens Tysyfmxz for the current partner either as a plain
 * ledger or as a reconciliation statement. The period, side and kind are handed over through the
 * shared state. Tysyfmxz loads a PartnerLedger and, in statement mode, lets the operator tick 对帐标志
 * and type 开票金额 in the grid; these edits reach takeReconciled and takeInvoiced through the grid
 * proxy, which update the ledger first and then the cells. A refused amount sets m_refused, and
 * commitEditor must succeed before filtering, closing or counting unsaved edits. saveAndClose
 * writes the ledger, or reloads when other users changed the same documents meanwhile.
 */
#include "ledgers/forms/partner_windows.h"

#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "ledgers/forms/period_dialogs.h"
#include "masterdata/forms/form_support.h"
#include "ui/grid_proxy.h"
#include "ui/keyboard_flow.h"
#include "ui/typed_entry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QHBoxLayout>

#include <cmath>

namespace ledgers::forms {

namespace {

QueryConfig balancesConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("应收应付");
    c.printKey = QStringLiteral("ysyf");
    c.partnerChooser = true;
    c.partnerDetail = true;
    c.codeField = QStringLiteral("dwbm");
    c.nameField = QStringLiteral("dwmc");
    // The two amount columns use the "#.##" format and are summed in the footer; the first column
    // carries the caption 合计.
    c.columns = {{QStringLiteral("dwbm"), QStringLiteral("单位编码"), {},
                  ui::DataGrid::Footer::Text, QStringLiteral("合计")},
                 {QStringLiteral("dwmc"), QStringLiteral("单位名称"), {},
                  ui::DataGrid::Footer::Count},
                 {QStringLiteral("qmys"), QStringLiteral("应收金额"), QStringLiteral("#.##"),
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("qmyf"), QStringLiteral("应付金额"), QStringLiteral("#.##"),
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("dh"), QStringLiteral("电话")},
                 {QStringLiteral("lxr"), QStringLiteral("联系人")}};
    return c;
}

QueryConfig ledgerConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("应收应付明细");
    c.period = PeriodSource::Parameters;
    c.viewDocument = true;
    // The document type comes first here, so the footer caption sits on the date column.
    c.columns = {{QStringLiteral("djlx"), QStringLiteral("单据类型")},
                 {QStringLiteral("rq"), QStringLiteral("日期"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, ui::DataGrid::Footer::Count},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("zjje"), QStringLiteral("增加金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("jsje"), QStringLiteral("减少金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("ysyfye"), QStringLiteral("应收余额"), core::FormatRound2},
                 {QStringLiteral("dzbz"), QStringLiteral("对帐标志")},
                 {QStringLiteral("kpje"), QStringLiteral("开票金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("wkpje"), QStringLiteral("未开票金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum}};
    return c;
}

// The field order must match the rows built in Tysyfmxz::loadRows and the column constants below.
// id, hcbz, hcd, je and sfje have no column in ledgerConfig.
const QStringList &ledgerFields()
{
    static const QStringList fields{
        QStringLiteral("djlx"), QStringLiteral("rq"),   QStringLiteral("djbh"),
        QStringLiteral("zy"),   QStringLiteral("zjje"), QStringLiteral("jsje"),
        QStringLiteral("ysyfye"), QStringLiteral("dzbz"), QStringLiteral("kpje"),
        QStringLiteral("wkpje"), QStringLiteral("id"),  QStringLiteral("hcbz"),
        QStringLiteral("hcd"),  QStringLiteral("je"),   QStringLiteral("sfje")};
    return fields;
}
// The positions are ysyfye (6), dzbz (7), kpje (8) and wkpje (9). They also serve as view columns
// for the delegates and the current-column checks, so the proxy must keep column positions
// unchanged.
constexpr int RunningColumn = 6;
constexpr int ReconciledColumn = 7;
constexpr int InvoicedColumn = 8;
constexpr int NotInvoicedColumn = 9;

// 对帐标志 as a check box alone: the tick the grid exports and prints is not drawn beside it.
class CheckCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The text and HasDisplay are cleared, so only the check indicator is drawn; the model's "√"
    // text stays in place for export and printing.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.clear();
        option->features &= ~QStyleOptionViewItem::HasDisplay;
    }
};

// 开票金额 typed as text, so that whatever was typed reaches the window's check.
class AmountCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The editor is a plain line edit with no validator, so any text typed reaches takeInvoiced,
    // which parses it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return editor;
    }
    // The editor starts from the raw value, not the displayed text, so the column's display format
    // is not carried into what is edited.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QLineEdit *>(editor)->setText(core::formatNumber(
            index.data(ui::RawValueRole).toDouble(), QStringLiteral("0.##")));
    }
    // The text is passed unparsed as EditRole; the callback registered for kpje parses it and
    // decides whether to accept it.
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

protected:
    // Enter takes the amount at once and goes no further (the grid would open the row's
    // document on it), rather than later in the event loop.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true stops the Enter key from reaching the view after commitData and
        // closeEditor have run.
        auto *editor = qobject_cast<QLineEdit *>(watched);
        if (editor && event->type() == QEvent::KeyPress
            && ui::isEnterKey(static_cast<QKeyEvent *>(event))) {
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------

Tysyf::Tysyf(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, balancesConfig(), parent)
{
    // Id 0 clears the filter. Id 1 keeps rows where both qmys and qmyf are zero; id 2 keeps rows
    // where either is not. For example, qmys 0 and qmyf 12.5 give isZero false, so the row is
    // shown only under 金额不为0.
    m_radios = addAmountRadios(this, topBar(), [this](int id) {
        if (id == 0) {
            setWindowFilter({});
        } else {
            const bool zero = id == 1;
            setWindowFilter([zero](const ui::GridModel &m, int row) {
                const bool isZero = m.value(row, QStringLiteral("qmys")).toDouble() == 0
                                    && m.value(row, QStringLiteral("qmyf")).toDouble() == 0;
                return isZero == zero;
            });
        }
        goFirst();
    });
    addButton(QStringLiteral("往来明细"), [this] { showLedger(StatementDetail); });
    addButton(QStringLiteral("往来对帐"), [this] { showLedger(StatementReconciliation); });
}

void Tysyf::showEvent(QShowEvent *event)
{
    QueryWindow::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and leave the operator's choice alone.
    if (event->spontaneous())
        return;
    // A window opened from the menu shows the partners with an amount.
    m_radios.at(0)->setChecked(true);
    // Checking 0 first unchecks 2 in the exclusive group, so checking 2 always toggles it on and
    // runs the filter, even when 2 was already the choice.
    m_radios.at(2)->setChecked(true);
}

void Tysyf::loadRows()
{
    std::vector<ui::GridModel::Row> rows;
    for (const PartnerBalance &b : readPartnerBalances(conn())) {
        rows.push_back({b.dwbm, b.dwmc, b.qmys, b.qmyf, b.dh, b.lxr});
    }
    setRows({QStringLiteral("dwbm"), QStringLiteral("dwmc"), QStringLiteral("qmys"),
             QStringLiteral("qmyf"), QStringLiteral("dh"), QStringLiteral("lxr")},
            std::move(rows));
}

// The radios are inserted at positions 0 to 2 of the bar with ids equal to those positions. Radio
// 0 is checked before the connection is made, so the initial check does not call chosen.
QList<QRadioButton *> addAmountRadios(QWidget *parent, QHBoxLayout *bar,
                                      std::function<void(int)> chosen)
{
    QList<QRadioButton *> radios;
    auto *group = new QButtonGroup(parent);
    for (const QString &caption :
         {QStringLiteral("全部"), QStringLiteral("金额为0"), QStringLiteral("金额不为0")}) {
        auto *radio = new QRadioButton(caption, parent);
        group->addButton(radio, int(radios.size()));
        bar->insertWidget(int(radios.size()), radio);
        radios << radio;
    }
    radios.at(0)->setChecked(true);
    QObject::connect(group, &QButtonGroup::idToggled, parent,
                     [chosen = std::move(chosen)](int id, bool on) {
                         // Only the radio being turned on calls chosen, so each change of choice
                         // runs it once.
                         if (on)
                             chosen(id);
                     });
    return radios;
}

bool askPartnerLedgerPeriod(QWidget *parent)
{
    Txzrq1 dialog(parent);
    dialog.exec();
    // An accepted dialog leaves the period in Result1 and Result2 and the balance side in Result3,
    // which openPartnerLedger reads.
    return core::shared().DialogResult != 0;
}

void openPartnerLedger(const QString &partner, const QString &kind)
{
    core::SharedState &s = core::shared();
    // Every slot is written before the window opens, because Tysyfmxz::takeParameters reads Param3
    // as the partner, Param4 as the side and Param5 as the kind.
    s.Param1 = s.Result1;
    s.Param2 = s.Result2;
    s.Param3 = partner;
    s.Param4 = s.Result3;
    s.Param5 = kind;
    core::windows().open(QStringLiteral("Tysyfmxz"));
}

bool Tysyf::askPeriod()
{
    return askPartnerLedgerPeriod(this);
}

void Tysyf::showLedger(const QString &kind)
{
    // Without a shown row there is no partner, so no dialog opens.
    if (grid()->shownRowCount() == 0)
        return;
    const QString partner = currentValue(QStringLiteral("dwbm")).toString();
    if (askPeriod())
        openPartnerLedger(partner, kind);
    // The focus returns to the grid whether or not the ledger was opened.
    grid()->view()->setFocus();
}

// ---------------------------------------------------------------------------------------

Tysyfmxz::Tysyfmxz(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, ledgerConfig(), parent)
{
    addHeaderLabel(QStringLiteral("单位名称："));
    m_name = addHeaderLabel();
    m_name->setMinimumWidth(160);
    // This unnamed label only adds 24 pixels of space before the opening text.
    addHeaderLabel()->setMinimumWidth(24);
    m_opening = addHeaderLabel();

    m_filter = new QComboBox(this);
    // The item order must match the values of ReconciledFilter, since filterChanged casts the
    // index directly.
    m_filter->addItems({QStringLiteral("全部"), QStringLiteral("只显示未对帐单据"),
                        QStringLiteral("只显示已对帐单据")});
    topBar()->addWidget(m_filter);
    topBar()->addStretch(1);
    // Only activated is connected, so the setCurrentIndex calls made elsewhere do not run
    // filterChanged.
    connect(m_filter, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { filterChanged(index); });

    ui::GridModel *model = grid()->gridModel();
    model->setValueText(QStringLiteral("dzbz"), [](const QVariant &v) {
        return v.toInt() != 0 ? QStringLiteral("√") : QString();
    });
    // A statement is reconciled in the grid itself: 对帐标志 ticked by a click or Space,
    // 开票金额 typed in place; every other cell stays read-only.
    ui::GridProxy *proxy = grid()->proxy();
    // Each callback returns false to refuse an edit; both refuse outside statement mode and for
    // rows beyond the ledger.
    proxy->setEditableColumn(QStringLiteral("dzbz"), ui::GridProxy::CellEdit::Check,
                             [this](int row, const QVariant &v) {
                                 return takeReconciled(row, v.toBool());
                             });
    proxy->setEditableColumn(QStringLiteral("kpje"), ui::GridProxy::CellEdit::Text,
                             [this](int row, const QVariant &v) {
                                 return takeInvoiced(row, v.toString());
                             });
    QTableView *view = grid()->view();
    view->setItemDelegateForColumn(ReconciledColumn, new CheckCellDelegate(view));
    auto *amounts = new AmountCellDelegate(view);
    view->setItemDelegateForColumn(InvoicedColumn, amounts);
    // A refused amount is being mended until one is taken or Esc gives the cell its own.
    connect(amounts, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Esc reverts the cell and clears m_refused, so a refused amount no longer blocks
                // commitEditor once its editor has gone.
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    m_refused = false;
            });
    connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex &shown) {
        // The click arrives with a shown index; it is mapped back to the source row, which is how
        // the ledger rows are indexed.
        if (statement() && shown.column() == ReconciledColumn)
            toggleRow(grid()->proxy()->mapToSource(shown).row());
    });
    setWindowFilter([this](const ui::GridModel &, int row) {
        // Grid rows beyond the ledger's rows always pass; the others pass by the ledger's own
        // filters.
        return size_t(row) >= m_ledger.rows().size() || m_ledger.passes(row);
    });

    m_close = button(QStringLiteral("退出"));
    // All connections of the base's exit button are removed, so only saveAndClose runs when it is
    // clicked.
    disconnect(m_close, &QPushButton::clicked, nullptr, nullptr);
    connect(m_close, &QPushButton::clicked, this, [this] { saveAndClose(); });
}

void Tysyfmxz::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    m_partner = s.Param3;
    m_side = balanceSideFromText(s.Param4);
    m_kind = statementKindFromText(s.Param5);
    const bool receivable = m_side == BalanceSide::Receivable;
    setWindowTitle(Period(periodStart(), periodEnd())
                       .caption(receivable ? QStringLiteral("应收帐款明细")
                                           : QStringLiteral("应付帐款明细")));
    grid()->setCaption(QStringLiteral("ysyfye"),
                       receivable ? QStringLiteral("应收余额") : QStringLiteral("应付余额"));
    // Only a statement shows the reconciliation filter; there the hide-reversed box is hidden, and
    // the exit button saves.
    const bool dz = m_kind == StatementKind::Reconciliation;
    m_filter->setVisible(dz);
    m_filter->setCurrentIndex(0);
    hideReversedBox()->setVisible(!dz);
    m_close->setText(dz ? QStringLiteral("保存退出") : QStringLiteral("退出"));
}

void Tysyfmxz::loadRows()
{
    // The rows are new, so no amount is still being mended.
    m_refused = false;
    m_ledger.load(conn(), m_partner, m_side, m_kind, Period(periodStart(), periodEnd()));
    m_name->setText(m_ledger.partnerName());
    m_opening->setText(m_ledger.openingText());
    std::vector<ui::GridModel::Row> rows;
    rows.reserve(m_ledger.rows().size());
    for (const PartnerLedger::Row &r : m_ledger.rows()) {
        rows.push_back({r.djlx, r.rq, r.djbh, r.zy, r.zjje, r.jsje, r.ysyfye, int(r.dzbz), r.kpje,
                        r.wkpje(), r.id, int(r.hcbz), int(r.hcd), r.je, r.sfje});
    }
    // The combo is reset before setRows; setCurrentIndex does not emit activated, so filterChanged
    // is not run.
    m_filter->setCurrentIndex(0);
    setRows(ledgerFields(), std::move(rows));
    const bool dz = statement();
    // The statement columns are visible only in reconciliation mode. There single cells are
    // selected so that a cell can be edited, and editing starts only by double click or the edit
    // key.
    for (const char *f : {"dzbz", "kpje", "wkpje"})
        grid()->setColumnVisible(QLatin1String(f), dz);
    grid()->view()->setSelectionBehavior(dz ? QAbstractItemView::SelectItems
                                            : QAbstractItemView::SelectRows);
    // Typing into 开票金额 from another cell is the window's own (eventFilter).
    grid()->view()->setEditTriggers(
        dz ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
           : QAbstractItemView::NoEditTriggers);
}

void Tysyfmxz::recompute()
{
    m_ledger.hideReversed(hidesReversed());
    showRunning();
}

void Tysyfmxz::filterChanged(int index)
{
    // When the typed amount cannot be taken, the combo returns to the ledger's current filter, so
    // it never shows a filter that is not applied.
    if (!commitEditor()) {
        m_filter->setCurrentIndex(int(m_ledger.reconciledFilter()));
        return;
    }
    // The running balances are shown again after filtering, because the rows shown change.
    m_ledger.filterReconciled(ReconciledFilter(index));
    applyFilters();
    showRunning();
    goFirst();
}

void Tysyfmxz::showRunning()
{
    ui::GridModel *model = grid()->gridModel();
    const std::vector<PartnerLedger::Row> &rows = m_ledger.rows();
    // The loop stops at the smaller of the grid's and the ledger's row counts. The opening label
    // is refreshed with the running balances.
    for (int r = 0; r < model->rowCount() && size_t(r) < rows.size(); ++r)
        model->setValue(r, RunningColumn, rows[size_t(r)].ysyfye);
    m_opening->setText(m_ledger.openingText());
}

void Tysyfmxz::toggleReconciled()
{
    if (!statement() || grid()->shownRowCount() == 0)
        return;
    toggleRow(grid()->currentSourceRow());
}

void Tysyfmxz::toggleRow(int sourceRow)
{
    // Rows outside the ledger are ignored.
    if (sourceRow < 0 || size_t(sourceRow) >= m_ledger.rows().size())
        return;
    const bool ticked = m_ledger.rows()[size_t(sourceRow)].dzbz;
    ui::GridProxy *proxy = grid()->proxy();
    const QModelIndex shown
        = proxy->mapFromSource(grid()->gridModel()->index(sourceRow, ReconciledColumn));
    // The opposite of the ledger's current flag is set through the proxy with CheckStateRole
    // rather than by writing the ledger here.
    proxy->setData(shown, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool Tysyfmxz::takeReconciled(int row, bool reconciled)
{
    if (!statement() || row < 0 || size_t(row) >= m_ledger.rows().size())
        return false;
    // The ledger is changed by document id, and the cell then takes the ledger's dzbz, so the grid
    // shows what the ledger holds.
    m_ledger.setReconciled(m_ledger.rows()[size_t(row)].id, reconciled);
    grid()->gridModel()->setValue(row, ReconciledColumn, int(m_ledger.rows()[size_t(row)].dzbz));
    return true;
}

bool Tysyfmxz::takeInvoiced(int row, const QString &text)
{
    if (!statement() || row < 0 || size_t(row) >= m_ledger.rows().size())
        return false;
    // A value is refused when the text is no number or when the ledger refuses it.
    const std::optional<double> value = core::parseTypedNumber(text);
    m_refused = !value || !m_ledger.setInvoiced(m_ledger.rows()[size_t(row)].id, *value);
    if (m_refused) {
        // Told once the cell has closed (a message box opened while the grid commits the
        // cell would take the focus from the editor in the middle of its commit); the
        // cell's editor then opens again on what was typed.
        const QPersistentModelIndex cell(grid()->proxy()->mapFromSource(
            grid()->gridModel()->index(row, InvoicedColumn)));
        // The persistent index follows the cell if rows move before the queued call runs.
        QMetaObject::invokeMethod(
            this,
            [this, cell, text] {
                tellNotAnAmount();
                ui::reopenCellEditor(grid()->view(), cell, text);
            },
            Qt::QueuedConnection);
        return false;
    }
    const PartnerLedger::Row &r = m_ledger.rows()[size_t(row)];
    // After an accepted amount, both kpje and the not-invoiced amount derived from it are taken
    // from the ledger.
    grid()->gridModel()->setValue(row, InvoicedColumn, r.kpje);
    grid()->gridModel()->setValue(row, NotInvoicedColumn, r.wkpje());
    return true;
}

QLineEdit *Tysyfmxz::invoiceEditor() const
{
    const int row = grid()->currentSourceRow();
    if (row < 0)
        return nullptr;
    const QModelIndex shown
        = grid()->proxy()->mapFromSource(grid()->gridModel()->index(row, InvoicedColumn));
    // This returns null when no editor is open on the current row's kpje cell.
    return qobject_cast<QLineEdit *>(grid()->view()->indexWidget(shown));
}

// The current index moves to kpje and editing starts. Any typed text replaces the editor's content
// and is left unselected, so the next key appends to it; for example, pressing "5" on another cell
// opens the amount showing "5".
void Tysyfmxz::editInvoiced(const QString &text)
{
    if (!statement() || grid()->shownRowCount() == 0)
        return;
    const int row = grid()->currentSourceRow();
    if (row < 0)
        return;
    QTableView *view = grid()->view();
    const QModelIndex shown
        = grid()->proxy()->mapFromSource(grid()->gridModel()->index(row, InvoicedColumn));
    view->setCurrentIndex(shown);
    view->scrollTo(shown);
    view->edit(shown);
    QLineEdit *editor = invoiceEditor();
    if (editor && !text.isEmpty()) {
        editor->setText(text);
        editor->deselect();
    }
}

bool Tysyfmxz::commitEditor()
{
    QLineEdit *editor = invoiceEditor();
    // With no editor open, a refused amount still waiting for its editor to reopen blocks the
    // commit.
    if (!editor)
        return !m_refused;
    const std::optional<double> value = core::parseTypedNumber(editor->text());
    // The value is checked with the same parse and holdsInvoiced before the focus moves, so a bad
    // amount keeps its editor open with the text selected.
    if (!value || !PartnerLedger::holdsInvoiced(*value)) {
        tellNotAnAmount();
        editor->setFocus();
        editor->selectAll();
        return false;
    }
    // The grid's own editing ends when the editor loses the focus: what was typed is
    // taken as when the operator clicks elsewhere.
    grid()->view()->setFocus();
    return true;
}

void Tysyfmxz::tellNotAnAmount()
{
    core::ShowNotANumber();
}

void Tysyfmxz::activateRow()
{
    // On the cells a reconciliation changes, Enter and a double click change them (the
    // clicks of a double click on 对帐标志 tick it themselves); elsewhere they open the
    // document.
    const int column = grid()->view()->currentIndex().column();
    // On kpje, Enter or a double click opens the amount for editing instead of opening the
    // document.
    if (statement() && column == InvoicedColumn) {
        editInvoiced();
        return;
    }
    if (statement() && column == ReconciledColumn)
        return;
    QueryWindow::activateRow();
}

bool Tysyfmxz::eventFilter(QObject *watched, QEvent *event)
{
    // A key the cell's editor passed on to the grid is not the grid's.
    const QWidget *focus = QApplication::focusWidget();
    // A key that the cell's editor passed on to the grid is left to the editor, so Space or digits
    // typed into it are not taken as commands.
    if (event->type() == QEvent::KeyPress && watched == grid()->view() && focus
        && focus != grid()->view() && grid()->view()->isAncestorOf(focus))
        return false;
    if (event->type() == QEvent::KeyPress && statement() && watched == grid()->view()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool onFlag = grid()->view()->currentIndex().column() == ReconciledColumn;
        // Space toggles the flag from any column, and Enter only on the flag column.
        if ((key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier)
            || (onFlag && ui::isEnterKey(key))) {
            toggleReconciled();
            return true;
        }
        if (key->key() == Qt::Key_F2) {
            editInvoiced();
            return true;
        }
        // A number typed anywhere in the row, or anything typed on 开票金额 itself,
        // opens the amount with what was typed; what is no number is refused there.
        const QString text = key->text();
        const bool onAmount = grid()->view()->currentIndex().column() == InvoicedColumn;
        // A digit, "-" or "." opens the amount from any column; any printable character does so on
        // the amount column itself, where takeInvoiced refuses what is no number.
        if (text.size() == 1 && text.at(0).isPrint() && !ui::isEnterKey(key)
            && (text.at(0).isDigit() || text == QLatin1String("-")
                || text == QLatin1String(".") || onAmount)) {
            editInvoiced(text);
            return true;
        }
    }
    return QueryWindow::eventFilter(watched, event);
}

// Returning true means there are unsaved edits: either an amount that cannot be committed or
// changed rows in the ledger.
bool Tysyfmxz::takeUnsavedEdits()
{
    // What was typed into 开票金额 is an edit like the others, also one still to be mended.
    if (!commitEditor())
        return true;
    return statement() && m_ledger.changedCount() > 0;
}

void Tysyfmxz::saveAndClose()
{
    if (!commitEditor())
        return;
    // A plain ledger has nothing to save and closes without saving.
    if (!statement()) {
        QueryWindow::reject();
        return;
    }
    try {
        // When others changed the same documents meanwhile, nothing is saved and the statement is
        // read again while the window stays open.
        if (m_ledger.save(conn()) == PartnerLedger::SaveResult::ChangedMeanwhile) {
            core::prompts().message(
                core::programTitle(),
                QStringLiteral("其他用户已修改了这些单据的对帐标志或开票金额，本次修改没有保存。"
                               "对帐单已重新读取，请重新核对。"),
                core::PromptPort::Icon::Warning);
            reload();
            return;
        }
    } catch (const db::DbError &e) {
        // A database error is shown and the window stays open with the edits still in it.
        masterdata::forms::showDbError(e);
        return;
    }
    accept();
}

QList<QPair<QString, QString>> Tysyfmxz::printVariables() const
{
    return {{QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("类型"), m_side == BalanceSide::Receivable ? QStringLiteral("应收")
                                                                      : QStringLiteral("应付")},
            {QStringLiteral("小标题"), QStringLiteral("单位名称：") + m_name->text()}};
}

OpeningLine Tysyfmxz::openingLine() const
{
    // What the label shows: under the reconciliation filter, what precedes the rows shown.
    return {m_side == BalanceSide::Receivable ? QStringLiteral("期初应收余额")
                                              : QStringLiteral("期初应付余额"),
            {{QStringLiteral("ysyfye"), m_ledger.shownOpening()}}};
}

QString Tysyfmxz::printKey() const
{
    // A statement prints with its own key, separate from the plain ledger's.
    return m_kind == StatementKind::Reconciliation ? QStringLiteral("ysyfmxzdz")
                                                   : QStringLiteral("ysyfmxz");
}

// Both windows are registered under their class names and shown modally; openPartnerLedger opens
// "Tysyfmxz" by that name.
JXC_REGISTER_WINDOW(Tysyf, masterdata::forms::showModal<Tysyf>)
JXC_REGISTER_WINDOW(Tysyfmxz, masterdata::forms::showModal<Tysyfmxz>)

} // namespace ledgers::forms
