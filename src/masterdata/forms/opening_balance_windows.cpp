/*
 * Shows stored opening amounts in an editable grid and writes the changed ones back.
 * OpeningAmountWindow builds the grid, a one-row footer that follows the grid's column widths and
 * horizontal scroll, and the two buttons. Each time it is shown it reads rows through readRows(),
 * keeps each amount as a number in Qt::UserRole with its formatted text on top, and lets
 * afterFill() hide rows. Typed amounts pass through cellChanged; saveAndClose pairs each read
 * value with the current one per amount column and hands them to write(). Tqcysyf adds radio
 * filters over its two amount columns; Tqcxjyh has one amount column.
 */
#include "masterdata/forms/opening_balance_windows.h"

#include "core/data_module.h"
#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/opening_form_support.h"
#include "ui/data_grid.h"
#include "ui/grid_model.h"
#include "ui/print_form.h"
#include "ui/typed_entry.h"

#include <QSortFilterProxyModel>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

// The rows of a table that are not hidden, for the print dialog.
class ShownRows : public QSortFilterProxyModel
{
public:
    // The table is kept to ask which rows are hidden; the columns decide which footer cells sum.
    ShownRows(QTableWidget *table, const QList<OpeningAmountWindow::Column> &columns)
        : m_table(table)
        , m_columns(columns)
    {
        // The proxy's source rows are the table's own rows, so filterAcceptsRow can pass its row
        // straight to isRowHidden.
        setSourceModel(table->model());
    }

    // The footer under the grid, for the print's total line: 合计, the number of rows and
    // the sums of the amounts.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        using Footer = ui::DataGrid::Footer;
        // Column 0 carries the 合计 text and column 1 the row count; m_columns.value gives a default
        // Column (amount false) for a section past the list, so such a section gets Footer::None.
        if (orientation == Qt::Horizontal && role == ui::FooterKindRole) {
            if (section == 0)
                return int(Footer::Text);
            if (section == 1)
                return int(Footer::Count);
            return int(m_columns.value(section).amount ? Footer::Sum : Footer::None);
        }
        if (orientation == Qt::Horizontal && role == ui::FooterTextRole && section == 0)
            return QStringLiteral("合计");
        // Amount columns print in core::FormatAmount, the same format as the on-screen footer
        // sums.
        if (orientation == Qt::Horizontal && role == ui::DisplayFormatRole
            && m_columns.value(section).amount) {
            return core::FormatAmount;
        }
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        // Only rows the amount filter left visible reach the print, so its count and sums match
        // the footer.
        return !m_table->isRowHidden(row);
    }

private:
    QTableWidget *m_table;
    QList<OpeningAmountWindow::Column> m_columns;
};

} // namespace

namespace {

// Cell text for one amount in FormatRound2; footer sums use FormatAmount instead.
QString amountText(double v)
{
    return core::formatNumber(v, core::FormatRound2);
}

} // namespace

// Each entry of m_columns is one column of both the grid and the footer, so a column index means
// the same in both.
OpeningAmountWindow::OpeningAmountWindow(db::Connection &conn, const QString &caption,
                                         QList<Column> columns, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_columns(std::move(columns))
    , m_grid(new QTableWidget(0, int(m_columns.size()), this))
    , m_footer(new QTableWidget(1, int(m_columns.size()), this))
    , m_save(new QPushButton(QStringLiteral("保存退出"), this))
    , m_print(new QPushButton(QStringLiteral("打印预览"), this))
{
    setWindowTitle(caption);
    QStringList captions;
    for (const Column &c : std::as_const(m_columns))
        captions << c.caption;
    m_grid->setHorizontalHeaderLabels(captions);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing on a selected cell open its editor with that key.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->setItemDelegate(new openingui::CurrentRowDelegate(m_grid));
    // A refused amount is being mended until it is taken or Esc gives the cell its value.
    connect(m_grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // RevertModelCache is the hint when an edit is cancelled, so Esc ends the mending
                // and save or close may go on.
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    m_refused = false;
            });
    m_grid->verticalHeader()->hide();

    m_footer->horizontalHeader()->hide();
    m_footer->verticalHeader()->hide();
    m_footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_footer->setFocusPolicy(Qt::NoFocus);
    m_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One row of the default height plus 4 pixels.
    m_footer->setFixedHeight(m_footer->verticalHeader()->defaultSectionSize() + 4);
    // The footer items are made once here; updateFooter and footerText only set or read their text
    // and rely on every cell existing.
    for (int c = 0; c < m_columns.size(); ++c)
        m_footer->setItem(0, c, new QTableWidgetItem);
    // Column widths and horizontal scroll are mirrored into the footer so each total stays under
    // its column.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int c, int, int width) { m_footer->setColumnWidth(c, width); });
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged,
            m_footer->horizontalScrollBar(), &QScrollBar::setValue);
    connect(m_grid, &QTableWidget::itemChanged, this, &OpeningAmountWindow::cellChanged);
    // The whole viewport is repainted on each move of the current cell, so cells of both the old
    // and the new row are redrawn.
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this] { m_grid->viewport()->update(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_save, m_print}) {
        // With autoDefault off, neither button becomes the dialog's default and gets pressed by
        // Enter typed in the grid.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    layout->addLayout(buttons);
    layout->setSpacing(2);

    connect(m_save, &QPushButton::clicked, this, &OpeningAmountWindow::saveAndClose);
    connect(m_print, &QPushButton::clicked, this, &OpeningAmountWindow::printPreview);
    resize(760, 480);
}

int OpeningAmountWindow::columnOf(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        // Case-insensitive; -1 when no column has the field, which footerText checks and amountAt
        // turns into a missing item and 0.
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

void OpeningAmountWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Cleared first because a failed read throws before the assignment, and the grid must then
    // come up empty rather than with the rows of an earlier show.
    m_shown.clear();
    try {
        m_shown = readRows();
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    // Set while filling so the itemChanged signals fired by setItem do not run cellChanged on the
    // read values.
    m_filling = true;
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(m_shown.size()));
    for (int r = 0; r < m_shown.size(); ++r) {
        // A row index may still be hidden by a filter from an earlier show, so each row is shown
        // again.
        m_grid->setRowHidden(r, false);
        for (int c = 0; c < m_columns.size(); ++c) {
            auto *item = new QTableWidgetItem;
            const QVariant v = m_shown[r].value(c);
            if (m_columns[c].amount) {
                // The number in Qt::UserRole is what sums, filters and saves use; the text is only
                // its display.
                item->setData(Qt::UserRole, v.toDouble());
                item->setText(amountText(v.toDouble()));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else {
                item->setText(v.toString());
                // Non-amount cells are read-only, so only amounts can be typed.
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            }
            m_grid->setItem(r, c, item);
        }
    }
    m_filling = false;
    // Columns fit their cell texts first; updateFooter then widens any column whose total is
    // wider.
    m_grid->resizeColumnsToContents();
    afterFill();
    updateFooter();
    // The first amount cell of row 0 becomes current, so typing starts there.
    if (m_grid->rowCount() > 0) {
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns[c].amount) {
                m_grid->setCurrentCell(0, c);
                break;
            }
        }
    }
    m_grid->setFocus();
}

void OpeningAmountWindow::cellChanged(QTableWidgetItem *item)
{
    if (m_filling || !m_columns.value(item->column()).amount)
        return;
    // Example: typing x over 12.5 fails to parse, so the cell shows 12.5 again and its editor
    // reopens holding x.
    const std::optional<double> amount = parseOpeningAmount(item->text());
    // setData and setText fire itemChanged again; m_filling stops that from re-entering this
    // method.
    m_filling = true;
    if (amount) {
        m_refused = false;
        item->setData(Qt::UserRole, *amount);
        item->setText(amountText(*amount));
    } else {
        // The cell keeps its value; its editor opens again on what was typed.
        const QString typed = item->text();
        item->setText(amountText(item->data(Qt::UserRole).toDouble()));
        // Cleared before the editor reopens, because committing the mended text must reach this
        // method again.
        m_filling = false;
        // Stays set until a later commit parses or Esc cancels, and blocks saveAndClose and reject
        // through commitEditor.
        m_refused = true;
        core::ShowNotANumber();
        ui::reopenCellEditor(m_grid, m_grid->indexFromItem(item), typed);
        return;
    }
    m_filling = false;
    updateFooter();
}

double OpeningAmountWindow::amountAt(int row, const QString &field) const
{
    const QTableWidgetItem *item = m_grid->item(row, columnOf(field));
    // The stored number, not the shown text; 0 when there is no item (row out of range or unknown
    // field).
    return item ? item->data(Qt::UserRole).toDouble() : 0;
}

QString OpeningAmountWindow::footerText(const QString &field) const
{
    const int c = columnOf(field);
    return c < 0 ? QString() : m_footer->item(0, c)->text();
}

void OpeningAmountWindow::updateFooter()
{
    // Count and sums take visible rows only; example: amounts 100, 0 and 50 with the 0 row hidden
    // give a count of 2 and a sum of 150.
    int shown = 0;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        shown += m_grid->isRowHidden(r) ? 0 : 1;
    for (int c = 0; c < m_columns.size(); ++c) {
        QString text;
        // Non-amount columns past column 1 get an empty footer cell.
        if (c == 0) {
            text = QStringLiteral("合计");
        } else if (c == 1) {
            text = QString::number(shown);
        } else if (m_columns[c].amount) {
            double sum = 0;
            for (int r = 0; r < m_grid->rowCount(); ++r) {
                if (!m_grid->isRowHidden(r))
                    sum += m_grid->item(r, c)->data(Qt::UserRole).toDouble();
            }
            text = core::formatNumber(sum, core::FormatAmount);
        }
        m_footer->item(0, c)->setText(text);
        m_footer->item(0, c)->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                      : Qt::AlignRight | Qt::AlignVCenter);
        // A sum is shown whole: its column widens to it (the footer follows the column).
        const int needed = m_footer->fontMetrics().horizontalAdvance(text) + 16;
        // Columns only widen here, never shrink, so a total that was wide keeps its width after it
        // falls.
        if (m_grid->columnWidth(c) < needed)
            m_grid->setColumnWidth(c, needed);
    }
}

void OpeningAmountWindow::setRowShown(int row, bool shown)
{
    m_grid->setRowHidden(row, !shown);
}

bool OpeningAmountWindow::commitEditor()
{
    // An amount still being typed counts; one that is refused stays to be mended.
    if (QWidget *editor = m_grid->indexWidget(m_grid->currentIndex()))
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget *, editor));
    return !m_refused;
}

void OpeningAmountWindow::saveAndClose()
{
    if (!commitEditor())
        return;
    // Runs before the edits are built; the partner window turns its filter back to 全部 here.
    beforeSave();
    QVector<QVector<OpeningAmountEdit>> edits;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!m_columns[c].amount)
            continue;
        QVector<OpeningAmountEdit> column;
        // Bounded by both counts so that a grid and a read list of different lengths cannot index
        // past either.
        for (int r = 0; r < m_grid->rowCount() && r < m_shown.size(); ++r) {
            // Each edit is the row's column-0 key, the amount as read and the amount now held, one
            // list per amount column in column order.
            column.append({m_shown[r].value(0).toString(), m_shown[r].value(c).toDouble(),
                           m_grid->item(r, c)->data(Qt::UserRole).toDouble()});
        }
        edits << column;
    }
    try {
        write(edits);
    } catch (const db::DbError &e) {
        // On a database error the window stays open with the typed amounts kept.
        showDbError(e);
        return;
    }
    accept();
}

bool OpeningAmountWindow::hasChanges() const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!m_columns[c].amount)
            continue;
        for (int r = 0; r < m_grid->rowCount() && r < m_shown.size(); ++r) {
            const double typed = m_grid->item(r, c)->data(Qt::UserRole).toDouble();
            // Exact comparison of the stored numbers; a value typed back to what was read counts
            // as unchanged.
            if (typed != m_shown[r].value(c).toDouble())
                return true;
        }
    }
    return false;
}

void OpeningAmountWindow::reject()
{
    // A refused cell keeps the window open, as saving it would.
    if (!commitEditor())
        return;
    // 是 saves through saveAndClose, which closes the window itself once saved.
    if (core::MayLeave(hasChanges(), [this] {
            // Returning false keeps MayLeave from closing again after saveAndClose has already
            // closed or stayed open on an error.
            saveAndClose();
            return false;
        })) {
        QDialog::reject();
    }
}

void OpeningAmountWindow::printPreview()
{
    core::SharedState &s = core::shared();
    // The shared print state names this window's report and starts with no print variables before
    // the dialog reads it.
    s.PrintFormKey = reportKey();
    s.PrintVarCount = 0;
    // The rows the amount filter shows, as the grid shows them.
    ShownRows shown(m_grid, m_columns);
    runPrint(&shown);
    m_grid->setFocus();
}

void OpeningAmountWindow::runPrint(const QAbstractItemModel *rows)
{
    ui::Tprintform print(m_conn, this);
    print.setDataSet(rows);
    // exec blocks until the print dialog closes, so the rows model is no longer used after this
    // returns.
    print.exec();
}

// ---- Tqcysyf ----------------------------------------------------------------------

Tqcysyf::Tqcysyf(db::Connection &conn, QWidget *parent)
    : OpeningAmountWindow(conn, QStringLiteral("期初应收应付"),
                          {{QStringLiteral("dwbm"), QStringLiteral("单位编码")},
                           {QStringLiteral("dwmc"), QStringLiteral("单位名称")},
                           {QStringLiteral("qcys"), QStringLiteral("期初应收金额"), true},
                           {QStringLiteral("qcyf"), QStringLiteral("期初应付金额"), true},
                           {QStringLiteral("dh"), QStringLiteral("电话")},
                           {QStringLiteral("lxr"), QStringLiteral("联系人")}},
                          parent)
    , m_all(new QRadioButton(QStringLiteral("全部"), this))
    , m_zero(new QRadioButton(QStringLiteral("金额为0"), this))
    , m_nonZero(new QRadioButton(QStringLiteral("金额不为0"), this))
{
    auto *filters = new QHBoxLayout;
    for (QRadioButton *b : {m_all, m_zero, m_nonZero}) {
        filters->addWidget(b);
        // toggled fires for the button turned off as well; only the one turned on applies the
        // filter.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                applyFilter();
        });
    }
    filters->addStretch(1);
    // The filters go above the grid in the vertical layout the base constructor set on this
    // window.
    static_cast<QVBoxLayout *>(layout())->insertLayout(0, filters);
}

QVector<QVariantList> Tqcysyf::readRows()
{
    QVector<QVariantList> rows;
    // The order of each row matches the column list; dwbm in column 0 becomes the key of every
    // edit.
    for (const PartnerOpening &p : OpeningBalancesStore(m_conn, core::dm1().rights()).partners())
        rows.append({p.dwbm, p.dwmc, p.qcys, p.qcyf, p.dh, p.lxr});
    return rows;
}

void Tqcysyf::afterFill()
{
    // Checking a button that is already checked emits no toggled, so in that case the filter is
    // applied directly.
    if (m_all->isChecked())
        applyFilter();
    else
        m_all->setChecked(true);
}

void Tqcysyf::applyFilter()
{
    // Filters by the amounts now held in the grid, not the read ones, through a PartnerOpening
    // that carries only the two amounts.
    const opening::AmountFilter filter = m_zero->isChecked() ? opening::AmountFilter::Zero
                                         : m_nonZero->isChecked() ? opening::AmountFilter::NonZero
                                                                  : opening::AmountFilter::All;
    const int ys = columnOf(QStringLiteral("qcys"));
    const int yf = columnOf(QStringLiteral("qcyf"));
    for (int r = 0; r < grid()->rowCount(); ++r) {
        PartnerOpening p;
        p.qcys = grid()->item(r, ys) ? amountAt(r, QStringLiteral("qcys")) : 0;
        p.qcyf = grid()->item(r, yf) ? amountAt(r, QStringLiteral("qcyf")) : 0;
        setRowShown(r, passesAmountFilter(p, filter));
    }
    updateFooter();
}

void Tqcysyf::beforeSave()
{
    // Every row is shown again before writing.
    m_all->setChecked(true);
}

void Tqcysyf::write(const QVector<QVector<OpeningAmountEdit>> &edits)
{
    // edits[0] holds the qcys column and edits[1] the qcyf column, following their column order.
    OpeningBalancesStore(m_conn, core::dm1().rights()).savePartners(edits.value(0), edits.value(1));
}

// ---- Tqcxjyh ----------------------------------------------------------------------

Tqcxjyh::Tqcxjyh(db::Connection &conn, QWidget *parent)
    : OpeningAmountWindow(conn, QStringLiteral("期初现金银行"),
                          {{QStringLiteral("bm"), QStringLiteral("编码")},
                           {QStringLiteral("mc"), QStringLiteral("现金银行名称")},
                           {QStringLiteral("qcye"), QStringLiteral("期初金额"), true}},
                          parent)
{}

QVector<QVariantList> Tqcxjyh::readRows()
{
    QVector<QVariantList> rows;
    // Row order bm, mc, qcye matches the three columns; bm in column 0 is the key of each edit.
    for (const CashOpening &a : OpeningBalancesStore(m_conn, core::dm1().rights()).cashAccounts())
        rows.append({a.bm, a.mc, a.qcye});
    return rows;
}

void Tqcxjyh::write(const QVector<QVector<OpeningAmountEdit>> &edits)
{
    // The single amount column qcye arrives as edits[0].
    OpeningBalancesStore(m_conn, core::dm1().rights()).saveCash(edits.value(0));
}

// Makes both windows known to the window registry, each opened through showModal.
JXC_REGISTER_WINDOW(Tqcysyf, showModal<Tqcysyf>)
JXC_REGISTER_WINDOW(Tqcxjyh, showModal<Tqcxjyh>)

} // namespace masterdata::forms
