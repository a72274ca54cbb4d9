/*
 * Two windows for receivable ageing. Tyszlfx is the condition dialog for the cut-off date, the
 * editable day counts of the ageing buckets and the ticked partners. Its confirm saves the
 * buckets, puts the cut-off and partners into the shared ageingRequest and opens Tyszlfx1 through
 * the window registry. Tyszlfx1 reads that request in loadRows, rereads the buckets for day counts
 * and captions, and shows one ageing row per partner with a button opening that partner's ledger.
 * The cut-off also lives in a static for the run, so a reopened dialog shows it.
 */
#include "ledgers/forms/ageing_windows.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "ledgers/forms/partner_windows.h"
#include "masterdata/forms/form_support.h"
#include "ui/date_box.h"
#include "ui/keyboard_flow.h"
#include "ui/typed_entry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ledgers::forms {

namespace {

QDate &keptCutoff()
{
    // Outlives each dialog; invalid until a date is typed or confirmed, and cleared again by
    // forgetCutoff.
    static QDate cutoff;
    return cutoff;
}

QDate businessDate()
{
    const QDate d = core::shared().BusinessDate;
    // Falls back to the system date when no business date is set.
    return d.isValid() ? d : QDate::currentDate();
}

// The day-count cell takes digits only, as many as are typed (a count too large is told).
class DayCountDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // \d* accepts an empty cell and any number of digits; whether the count is taken is
            // decided in dayCountEdited.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("\\d*")), edit));
        }
        return w;
    }
};

// Role on the check-box item that carries the partner code, since the row shows only the name.
constexpr int PartnerCode = Qt::UserRole;

} // namespace

AgeingRequest &ageingRequest()
{
    // Written by confirm and read by Tyszlfx1::loadRows; holds the last request until overwritten.
    static AgeingRequest request;
    return request;
}

// ---------------------------------------------------------------------------------------

Tyszlfx::Tyszlfx(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
{
    setWindowTitle(QStringLiteral("应收款帐龄分析条件选择"));

    m_cutoff = new ui::DateBox(this);
    // An emptied date box takes the business date instead.
    m_cutoff->setNeverEmpty(&businessDate);
    connect(m_cutoff, &ui::DateBox::valueEdited, this, [this] {
        // Only a valid edited date is kept; an emptied box leaves the kept cut-off unchanged.
        if (m_cutoff->value().isValid())
            keptCutoff() = m_cutoff->value();
    });

    m_buckets = new QTableWidget(0, 2, this);
    m_buckets->setHorizontalHeaderLabels({QStringLiteral("分析期间"), QStringLiteral("天数")});
    m_buckets->verticalHeader()->hide();
    auto *dayCounts = new DayCountDelegate(m_buckets);
    m_buckets->setItemDelegateForColumn(1, dayCounts);
    // A refused count is being mended until it is taken or Esc gives the cell its count.
    connect(dayCounts, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Esc reverts the editor, dropping the refused count so confirm may go on; an
                // accepted count clears m_refused in dayCountEdited instead.
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    m_refused = false;
            });
    m_buckets->setSelectionMode(QAbstractItemView::SingleSelection);
    m_buckets->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(m_buckets, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { dayCountEdited(item); });

    m_partners = new QTableWidget(0, 2, this);
    m_partners->setHorizontalHeaderLabels({QStringLiteral("选择否"), QStringLiteral("单位名称")});
    m_partners->verticalHeader()->hide();
    m_partners->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_partners->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_partners->setSelectionMode(QAbstractItemView::SingleSelection);
    m_partners->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The filter catches Space on the partner grid to toggle the current row.
    m_partners->installEventFilter(this);
    // The check box toggles itself; a click anywhere else on the row toggles it too.
    connect(m_partners, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != 0)
            togglePartner(row);
    });

    auto *all = new QPushButton(QStringLiteral("全选"), this);
    auto *none = new QPushButton(QStringLiteral("取消选择"), this);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    // With auto-default off, no button becomes the default merely by taking focus, so Enter is
    // left to the EnterChain.
    for (QPushButton *b : {all, none, m_ok, back})
        b->setAutoDefault(false);
    // Enter goes from the cut-off through the buckets and the partners to 确定.
    new ui::EnterChain({m_cutoff, m_buckets, m_partners, m_ok}, this);
    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);

    auto *date = new QHBoxLayout;
    date->addWidget(new QLabel(QStringLiteral("截止日期："), this));
    date->addWidget(m_cutoff);
    date->addStretch(1);
    auto *left = new QVBoxLayout;
    left->addLayout(date);
    left->addWidget(m_buckets, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(m_partners, 1);
    auto *ticks = new QHBoxLayout;
    ticks->addWidget(all);
    ticks->addWidget(none);
    ticks->addStretch(1);
    right->addLayout(ticks);
    auto *grids = new QHBoxLayout;
    grids->addLayout(left, 1);
    grids->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(back);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    resize(720, 420);
}

void Tyszlfx::forgetCutoff()
{
    keptCutoff() = QDate();
}

void Tyszlfx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring from minimised; only a
    // programmatic show reloads, so ticks and edits survive those.
    if (event->spontaneous())
        return;
    // A cut-off typed once stays for the run; the ticks do not.
    m_cutoff->setValue(keptCutoff().isValid() ? keptCutoff() : businessDate());
    try {
        load();
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    m_cutoff->setFocus();
}

void Tyszlfx::load()
{
    // The buckets and the partners are two answers, each shown only once read whole: a
    // read failing midway leaves its list empty, never a part of it, and holds nothing back
    // from editing.
    m_partners->setRowCount(0);
    m_rows.clear();
    showBuckets();
    // Both lists are emptied first, so a database error thrown by either read leaves that list
    // empty rather than stale.
    m_rows = readAgeingBuckets(m_conn);
    // Shown only once readAgeingBuckets has returned whole.
    showBuckets();
    QList<QPair<QString, QString>> partners;
    db::Rows q = m_conn.exec(QStringLiteral(
        "SELECT dwbm, dwmc FROM wldwbm WHERE coalesce(zz, 0) = 0 ORDER BY dwbm"));
    while (q.next())
        partners.append({q.value(0).toString(), q.value(1).toString()});
    // The row count is set only after every partner has been read.
    m_partners->setRowCount(int(partners.size()));
    for (int row = 0; row < int(partners.size()); ++row) {
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        tick->setCheckState(Qt::Unchecked);
        // The code rides on the tick item, so tickedPartners does not depend on the shown name.
        tick->setData(PartnerCode, partners.at(row).first);
        auto *name = new QTableWidgetItem(partners.at(row).second);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_partners->setItem(row, 0, tick);
        m_partners->setItem(row, 1, name);
    }
    if (!partners.isEmpty())
        m_partners->setCurrentCell(0, 1);
}

void Tyszlfx::showBuckets()
{
    // m_filling keeps dayCountEdited from taking the grid's own filling for user edits.
    m_filling = true;
    m_buckets->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const AgeingBucket &b = m_rows[size_t(r)];
        auto *label = new QTableWidgetItem(b.mc);
        label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_buckets->setItem(r, 0, label);
        auto *days = new QTableWidgetItem(QString::number(b.ts));
        days->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        m_buckets->setItem(r, 1, days);
    }
    m_filling = false;
}

void Tyszlfx::dayCountEdited(QTableWidgetItem *item)
{
    if (m_filling || item->column() != 1)
        return;
    const int row = item->row();
    // Ignores a change on a row that m_rows no longer has.
    if (row < 0 || size_t(row) >= m_rows.size())
        return;
    // An empty optional means the count was refused, for instance as too large.
    const std::optional<int> days = ageingDayCount(item->text());
    m_refused = !days;
    if (!days) {
        // The bucket keeps its count; the cell's editor opens again on what was typed.
        const QString typed = item->text();
        m_filling = true;
        item->setText(QString::number(m_rows[size_t(row)].ts));
        m_filling = false;
        core::ShowInfo(DayCountTooLargeMessage);
        // m_refused stays true until a count is taken or Esc is pressed, and confirm stops while
        // it is set.
        ui::reopenCellEditor(m_buckets, m_buckets->indexFromItem(item), typed);
        return;
    }
    // After setAgeingDayCount every row is rewritten from m_rows, so any name or count it changed
    // is shown.
    setAgeingDayCount(m_rows, m_rows[size_t(row)].id, *days);
    m_filling = true;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        m_buckets->item(r, 0)->setText(m_rows[size_t(r)].mc);
        m_buckets->item(r, 1)->setText(QString::number(m_rows[size_t(r)].ts));
    }
    m_filling = false;
}

void Tyszlfx::setTick(int row, bool ticked)
{
    // item returns null for a cell without an item, which is then left alone.
    if (QTableWidgetItem *tick = m_partners->item(row, 0))
        tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void Tyszlfx::togglePartner(int row)
{
    if (QTableWidgetItem *tick = m_partners->item(row, 0))
        setTick(row, tick->checkState() != Qt::Checked);
}

void Tyszlfx::tickAll(bool ticked)
{
    for (int r = 0; r < m_partners->rowCount(); ++r)
        setTick(r, ticked);
    if (m_partners->rowCount() > 0)
        m_partners->setCurrentCell(0, 1);
    m_partners->setFocus();
}

QStringList Tyszlfx::tickedPartners() const
{
    QStringList out;
    for (int r = 0; r < m_partners->rowCount(); ++r) {
        const QTableWidgetItem *tick = m_partners->item(r, 0);
        if (tick && tick->checkState() == Qt::Checked)
            out << tick->data(PartnerCode).toString();
    }
    return out;
}

void Tyszlfx::confirm()
{
    // A day count still being typed counts (leaving the cell takes it); one refused stays
    // to be mended.
    m_ok->setFocus();
    if (m_refused)
        return;
    try {
        // A returned message means the buckets were refused; it is shown and nothing opens.
        if (const std::optional<QString> refused = saveAgeingBuckets(m_conn, m_rows)) {
            core::ShowInfo(*refused);
            return;
        }
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        return;
    }
    const QStringList ticked = tickedPartners();
    if (ticked.isEmpty()) {
        core::ShowInfo(QStringLiteral("请选择往来单位。  "));
        return;
    }
    QDate cutoff = m_cutoff->value();
    // An emptied box falls back to the business date.
    if (!cutoff.isValid())
        cutoff = businessDate();
    // Kept so the dialog shows the same cut-off when opened again.
    keptCutoff() = cutoff;
    ageingRequest() = {cutoff, ticked};
    // The dialog is neither accepted nor closed here; Tyszlfx1 takes the request when it loads its
    // rows.
    core::windows().open(QStringLiteral("Tyszlfx1"));
}

bool Tyszlfx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_partners && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Space is consumed only when a row is current; otherwise it passes to the dialog.
        if (key->key() == Qt::Key_Space && m_partners->currentRow() >= 0) {
            togglePartner(m_partners->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

namespace {

QueryConfig ageingConfig()
{
    using Footer = ui::DataGrid::Footer;
    QueryConfig c;
    // No search box and no pop-up menu: the ledger kind of the frame, without 不显示红冲.
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("帐龄分析");
    c.printKey = QStringLiteral("yszlfx");
    c.partnerDetail = true;
    c.columns = {{QStringLiteral("dwbm"), QStringLiteral("单位编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("dwmc"), QStringLiteral("单位名称"), {}, Footer::Count}};
    // Columns ys1 to ys8 are captioned by number until loadRows gives them the bucket names.
    for (int k = 1; k <= 8; ++k) {
        c.columns << QueryColumn{QStringLiteral("ys%1").arg(k), QString::number(k),
                                 QStringLiteral("#.##"), Footer::Sum};
    }
    c.columns << QueryColumn{QStringLiteral("yshj"), QStringLiteral("合计"), QStringLiteral("#.##"),
                             Footer::Sum};
    return c;
}

} // namespace

Tyszlfx1::Tyszlfx1(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, ageingConfig(), parent)
{
    // The frame's hide-reversed box has no use in the ageing view.
    hideReversedBox()->hide();
    addButton(QStringLiteral("往来明细"), [this] { showLedger(); });
}

void Tyszlfx1::loadRows()
{
    const AgeingRequest &request = ageingRequest();
    const QDate cutoff = request.cutoff.isValid() ? request.cutoff : businessDate();
    // Only buckets 1 to 7 give day counts and ids 1 to 8 give captions; a count never read stays
    // 0.
    std::array<int, 7> days{};
    for (const AgeingBucket &b : readAgeingBuckets(conn())) {
        if (b.id >= 1 && b.id <= 7)
            days[size_t(b.id - 1)] = b.ts;
        if (b.id >= 1 && b.id <= 8)
            grid()->setCaption(QStringLiteral("ys%1").arg(b.id), b.mc);
    }
    m_result = readReceivableAgeing(conn(), cutoff, days, request.partners);
    // The fields match each row built below: code, name, qmys, ys0 to ys8 and the total, thirteen
    // values.
    QStringList fields{QStringLiteral("dwbm"), QStringLiteral("dwmc"), QStringLiteral("qmys"),
                       QStringLiteral("ys0")};
    for (int k = 1; k <= 8; ++k)
        fields << QStringLiteral("ys%1").arg(k);
    fields << QStringLiteral("yshj");
    std::vector<ui::GridModel::Row> rows;
    rows.reserve(m_result.size());
    for (const AgeingRow &r : m_result) {
        ui::GridModel::Row row{r.dwbm, r.dwmc, r.qmys};
        for (int k = 0; k <= 8; ++k)
            row << r.ys[size_t(k)];
        row << r.total();
        rows.push_back(std::move(row));
    }
    setRows(fields, std::move(rows));
    // printVariables takes the cut-off part of this title.
    setWindowTitle(QStringLiteral("帐龄分析 截止日期") + cutoff.toString(QStringLiteral("yyyy-MM-dd")));
}

QList<QPair<QString, QString>> Tyszlfx1::printVariables() const
{
    const QString caption = windowTitle();
    // Prints the title from its cut-off text on, at most 200 characters, or the whole title when
    // that text is missing.
    const int at = caption.indexOf(QStringLiteral("截"));
    return {{QStringLiteral("期间"), (at < 0 ? caption : caption.mid(at)).left(200)}};
}

bool Tyszlfx1::askPeriod()
{
    return askPartnerLedgerPeriod(this);
}

void Tyszlfx1::showLedger()
{
    // With no row shown there is no partner to open.
    if (grid()->shownRowCount() == 0)
        return;
    const QString partner = currentValue(QStringLiteral("dwbm")).toString();
    // The ledger opens only when the period is confirmed; focus returns to the grid either way.
    if (askPeriod())
        openPartnerLedger(partner, StatementDetail);
    grid()->view()->setFocus();
}

JXC_REGISTER_WINDOW(Tyszlfx, masterdata::forms::showModal<Tyszlfx>)
JXC_REGISTER_WINDOW(Tyszlfx1, masterdata::forms::showModal<Tyszlfx1>)

} // namespace ledgers::forms
