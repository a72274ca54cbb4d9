/*
 * Builds the order query pair: Tddcx1 collects criteria for purchase or sales orders, and Tddcx
 * lists the orders that match them. The two talk through core::shared(). Before opening the
 * dialog, the browser puts the order type in Param1. On 确定 the dialog leaves DialogResult, Result1
 * and Result2 there and stores the criteria in a function-level static that Tddcx reads back with
 * lastCriteria(). A second static keeps the dialog's field contents, so each new Tddcx1 starts
 * from what the previous one held, whether it was accepted or cancelled. Both windows are
 * registered by name and shown modally.
 */
#include "ledgers/forms/order_windows.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/list_window_support.h"
#include "ui/date_box.h"
#include "ui/keyboard_flow.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace ledgers::forms {

namespace {

// What the dialog's fields hold between its showings.
struct Kept
{
    // A fresh run starts with invalid dates and empty strings here; the constructor copies these
    // straight into the fields, and showEvent fills in the period.
    QDate start, end, deliveryStart, deliveryEnd;
    QString partner, partnerCode, handler, handlerCode, number, summary;
    int completion = 0;
};
// Function-local static, built on first use and shared by every Tddcx1; forgetKept() replaces it
// with a default Kept.
Kept &kept()
{
    static Kept k;
    return k;
}
// Written only by accept(), so 取消 leaves the browser's last accepted search as it was.
OrderCriteria &acceptedCriteria()
{
    static OrderCriteria c;
    return c;
}

// The shared business date when it is valid, otherwise the system date; every date default in this
// file counts from it.
QDate businessDate()
{
    const QDate d = core::shared().BusinessDate;
    return d.isValid() ? d : QDate::currentDate();
}

// One form row: the "from" widget, a 至 label and the "to" widget, with both widgets given equal
// stretch.
QHBoxLayout *pair(QWidget *a, QWidget *b, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(a, 1);
    row->addWidget(new QLabel(QStringLiteral("至："), parent));
    row->addWidget(b, 1);
    return row;
}

// The grid's footer shows 合计, the count of 编号 and the sum of 金额. Rows also carry id, djlx, dwbm
// and jsr (see loadRows), which have no column but are read by editOrder.
QueryConfig browserConfig()
{
    using Footer = ui::DataGrid::Footer;
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("采购订单查询");
    c.printKey = QStringLiteral("ddcx");
    c.codeField = QStringLiteral("djbh");
    c.nameField = QStringLiteral("dwmc");
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, Footer::Count},
                 {QStringLiteral("dwmc"), QStringLiteral("往来单位")},
                 {QStringLiteral("ygmc"), QStringLiteral("经手人")},
                 {QStringLiteral("jhrq"), QStringLiteral("交货日期")},
                 {QStringLiteral("je"), QStringLiteral("金额"), core::FormatAmount, Footer::Sum},
                 {QStringLiteral("wcbz"), QStringLiteral("完成")},
                 {QStringLiteral("yzxbz"), QStringLiteral("使用")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("zdr"), QStringLiteral("制单人")}};
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------

Tddcx1::Tddcx1(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
{
    // Left only through 确定 and 取消.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("查询条件"));
    m_start = new ui::DateBox(this);
    m_end = new ui::DateBox(this);
    m_deliveryStart = new ui::DateBox(this);
    m_deliveryEnd = new ui::DateBox(this);
    // Only the period boxes get a never-empty default: the start falls to 30 days before the
    // business date and the end to the business date; the delivery boxes may stay empty.
    m_start->setNeverEmpty([] { return businessDate().addDays(-30); });
    m_end->setNeverEmpty(&businessDate);
    m_partner = new QLineEdit(this);
    m_handler = new QLineEdit(this);
    m_number = new QLineEdit(this);
    m_number->setMaxLength(20);
    m_summary = new QLineEdit(this);
    m_summary->setMaxLength(60);
    m_completion = new QComboBox(this);
    m_completion->addItems({QStringLiteral("全部"), QStringLiteral("未完成"), QStringLiteral("已完成")});
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    // Pairs an edit with a "…" button that opens the picker. The button takes no focus, so
    // clicking it does not pull focus off the edit and does not run settle() through FocusOut
    // before pick().
    const auto withButton = [this](QLineEdit *edit, std::function<void()> action) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(edit, 1);
        auto *b = new QToolButton(this);
        b->setText(QStringLiteral("…"));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, std::move(action));
        row->addWidget(b);
        return row;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("单据日期从："), pair(m_start, m_end, this));
    form->addRow(QStringLiteral("到货日期从："), pair(m_deliveryStart, m_deliveryEnd, this));
    // Each chooser names its lookup kind, its picker window and where focus goes once a record is
    // chosen: partner to handler, handler to number.
    form->addRow(QStringLiteral("往来单位："), withButton(m_partner, [this] {
                     pick({m_partner, &m_partnerCode, "wldw", "Twldwbmcx", m_handler});
                 }));
    form->addRow(QStringLiteral("经手人："), withButton(m_handler, [this] {
                     pick({m_handler, &m_handlerCode, "ygbm", "Tygbmcx", m_number});
                 }));
    form->addRow(QStringLiteral("单据编号："), m_number);
    form->addRow(QStringLiteral("摘要："), m_summary);
    form->addRow(QStringLiteral("完成状态："), m_completion);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &Tddcx1::accept);
    connect(m_cancel, &QPushButton::clicked, this, &Tddcx1::reject);

    // Enter walks from the dates to the partner, and from the number through the summary to 确定.
    // The handler is in no chain, so its Enter is handled only by eventFilter.
    new ui::EnterChain({m_start, m_end, m_deliveryStart, m_deliveryEnd, m_partner}, this);
    new ui::EnterChain({m_number, m_summary, m_ok}, this);
    // After the chains: the choosers' Enter is their own.
    m_partner->installEventFilter(this);
    // Qt runs the filter installed last first, so eventFilter sees Enter on these edits before the
    // chain's filter does and can consume it.
    m_handler->installEventFilter(this);

    // Restores what the previous dialog held, including the codes that sit behind the shown names.
    const Kept &k = kept();
    m_start->setValue(k.start);
    m_end->setValue(k.end);
    m_deliveryStart->setValue(k.deliveryStart);
    m_deliveryEnd->setValue(k.deliveryEnd);
    m_partner->setText(k.partner);
    m_partnerCode = k.partnerCode;
    m_handler->setText(k.handler);
    m_handlerCode = k.handlerCode;
    m_number->setText(k.number);
    m_summary->setText(k.summary);
    m_completion->setCurrentIndex(k.completion);
}

const OrderCriteria &Tddcx1::lastCriteria()
{
    return acceptedCriteria();
}

void Tddcx1::forgetKept()
{
    kept() = Kept();
    acceptedCriteria() = OrderCriteria();
}

void Tddcx1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the application asked for resets state; a spontaneous show from the window
    // system, such as restoring a minimised window, leaves the fields alone.
    if (event->spontaneous())
        return;
    core::SharedState &s = core::shared();
    // Any Param1 other than "2" after trimming means type 1, so an empty Param1 opens the dialog
    // for purchase orders.
    m_orderType = s.Param1.trimmed() == QLatin1String("2") ? 2 : 1;
    // Cleared so that a caller reading DialogResult after the modal run sees 0 unless 确定 sets 2.
    s.DialogResult = 0;
    if (m_start->isEmpty())
        m_start->setValue(businessDate().addDays(-30));
    if (m_end->isEmpty())
        m_end->setValue(businessDate());
    m_start->setFocus();
}

bool Tddcx1::eventFilter(QObject *watched, QEvent *event)
{
    const bool partner = watched == m_partner;
    if (partner || watched == m_handler) {
        const Chooser c = partner ? Chooser{m_partner, &m_partnerCode, "wldw", "Twldwbmcx", m_handler}
                                  : Chooser{m_handler, &m_handlerCode, "ygbm", "Tygbmcx", m_number};
        if (event->type() == QEvent::KeyPress
            && ui::isEnterKey(static_cast<QKeyEvent *>(event))) {
            // Consumed, so this Enter never reaches the chains or a default button.
            enterIn(c);
            return true;
        }
        // Not consumed: after settle() has corrected the text, the edit still handles its own
        // focus loss.
        if (event->type() == QEvent::FocusOut)
            settle(c);
    }
    return QDialog::eventFilter(watched, event);
}

void Tddcx1::enterIn(const Chooser &c)
{
    // Resolves the text first as a code (bm), then as a name (mc). Example: a typed code fills in
    // its name, stores the code and moves focus on. Text that matches neither, or empty text,
    // opens the picker instead.
    const QString t = c.edit->text().trimmed();
    const QString kind = QLatin1String(c.kind);
    std::optional<core::CodeName> found;
    if (!t.isEmpty()) {
        found = core::lookupCodeName(m_conn, kind, t, QStringLiteral("bm"));
        if (!found)
            found = core::lookupCodeName(m_conn, kind, t, QStringLiteral("mc"));
    }
    if (!found) {
        pick(c);
        return;
    }
    *c.code = found->code;
    c.edit->setText(found->name);
    // Moving focus fires FocusOut here, and settle() looks the just-stored code up again, so the
    // chosen record stays.
    c.next->setFocus();
}

void Tddcx1::pick(const Chooser &c)
{
    core::SharedState &s = core::shared();
    // The picker gets the current text in Param1. A DialogResult of 1 or more means a record was
    // chosen, with its code in Result1 and its name in Result2.
    s.Param1 = c.edit->text().trimmed();
    s.DialogResult = 0;
    core::windows().open(QLatin1String(c.picker));
    if (s.DialogResult >= 1) {
        *c.code = s.Result1;
        c.edit->setText(s.Result2);
        s.DialogResult = 0;
        c.next->setFocus();
    } else {
        // Reset in both branches, so the picker's result does not linger in the shared state as if
        // it were this dialog's outcome.
        s.DialogResult = 0;
        // When nothing was chosen, the edit keeps focus and keeps its previous code.
        c.edit->setFocus();
    }
}

void Tddcx1::settle(const Chooser &c)
{
    // Only a chosen record stays: typing over it falls back to it, emptying removes it.
    const QString t = c.edit->text().trimmed();
    // Example: code "001" is shown as its name. Typing over the name leaves both the text and
    // "001", so the lookup by code restores the name. Text typed without a choice has an empty
    // code and is emptied, and so is a code whose record is no longer found.
    const QString code = *c.code;
    c.code->clear();
    c.edit->clear();
    if (t.isEmpty() || code.isEmpty())
        return;
    if (const auto found =
            core::lookupCodeName(m_conn, QLatin1String(c.kind), code, QStringLiteral("bm"))) {
        *c.code = found->code;
        c.edit->setText(found->name);
    }
}

// Called from both accept() and reject(), so the fields are remembered even when the search is
// cancelled.
void Tddcx1::keep()
{
    Kept &k = kept();
    k.start = m_start->value();
    k.end = m_end->value();
    k.deliveryStart = m_deliveryStart->value();
    k.deliveryEnd = m_deliveryEnd->value();
    k.partner = m_partner->text();
    k.partnerCode = m_partnerCode;
    k.handler = m_handler->text();
    k.handlerCode = m_handlerCode;
    k.number = m_number->text();
    k.summary = m_summary->text();
    k.completion = m_completion->currentIndex();
}

void Tddcx1::accept()
{
    // Settled again so the criteria never carry half-typed text, whatever way 确定 was reached.
    settle({m_partner, &m_partnerCode, "wldw", "Twldwbmcx", m_handler});
    settle({m_handler, &m_handlerCode, "ygbm", "Tygbmcx", m_number});
    OrderCriteria c;
    c.orderType = m_orderType;
    // What does not read as a date takes its default.
    c.from = m_start->value().isValid() ? m_start->value() : businessDate().addDays(-30);
    c.to = m_end->value().isValid() ? m_end->value() : businessDate();
    c.deliveryFrom = m_deliveryStart->value();
    c.deliveryTo = m_deliveryEnd->value();
    c.partner = m_partnerCode;
    c.handler = m_handlerCode;
    c.number = m_number->text();
    c.summary = m_summary->text();
    // An empty box's index of -1 becomes 0 (全部). Indices 1 and 2 follow the item order, 未完成 and
    // 已完成.
    c.completion = OrderCompletion(std::clamp(m_completion->currentIndex(), 0, 2));
    acceptedCriteria() = c;
    keep();
    core::SharedState &s = core::shared();
    // Any value above 0 is what Tddcx::filterAgain takes as accepted.
    s.DialogResult = 2;
    s.Result1 = c.text();
    // Read back by Tddcx::takeCriteria to choose the browser's order type.
    s.Result2 = QString::number(c.orderType);
    QDialog::accept();
}

void Tddcx1::reject()
{
    keep();
    core::shared().DialogResult = 0;
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------

Tddcx::Tddcx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, browserConfig(), parent)
{
    addButton(QStringLiteral("新增订单"), [this] { newOrder(); });
    addButton(QStringLiteral("过滤"), [this] { filterAgain(); });
    addButton(QStringLiteral("修改"), [this] { editOrder(); });
    // The flags go into the rows as ints; any non-zero value shows a tick, and zero shows nothing.
    const auto tick = [](const QVariant &v) { return v.toBool() ? QStringLiteral("√") : QString(); };
    grid()->gridModel()->setValueText(QStringLiteral("wcbz"), tick);
    grid()->gridModel()->setValueText(QStringLiteral("yzxbz"), tick);
}

void Tddcx::takeParameters()
{
    QueryWindow::takeParameters();
    // Then the criteria of the last accepted dialog in this run are taken.
    takeCriteria();
}

void Tddcx::takeCriteria()
{
    m_criteria = Tddcx1::lastCriteria();
    // The type comes from Result2, not from the stored criteria: only "1" gives purchase orders,
    // and anything else, including an empty Result2, gives sales orders.
    m_criteria.orderType = core::shared().Result2.trimmed() == QLatin1String("1") ? 1 : 2;
    // Dates are invalid when no 确定 has happened in this run; the browser then covers the 30 days
    // before QueryWindow::today().
    if (!m_criteria.from.isValid())
        m_criteria.from = QueryWindow::today().addDays(-30);
    if (!m_criteria.to.isValid())
        m_criteria.to = QueryWindow::today();
    setWindowTitle(m_criteria.orderType == 1 ? QStringLiteral("采购订单查询")
                                             : QStringLiteral("销售订单查询"));
}

void Tddcx::loadRows()
{
    std::vector<ui::GridModel::Row> rows;
    for (const OrderRow &r : readOrders(conn(), m_criteria)) {
        // The values must follow the order of the names passed to setRows below; the last four
        // have no column and are read through currentValue.
        rows.push_back({r.rq, r.djbh, r.dwmc, r.ygmc, r.jhrq, r.je, int(r.wcbz), int(r.yzxbz),
                        r.zy, r.zdr, r.id, r.djlx, r.dwbm, r.jsr});
    }
    setRows({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("dwmc"),
             QStringLiteral("ygmc"), QStringLiteral("jhrq"), QStringLiteral("je"),
             QStringLiteral("wcbz"), QStringLiteral("yzxbz"), QStringLiteral("zy"),
             QStringLiteral("zdr"), QStringLiteral("id"), QStringLiteral("djlx"),
             QStringLiteral("dwbm"), QStringLiteral("jsr")},
            std::move(rows));
}

QString Tddcx::formName() const
{
    // Follows the browser's type rather than the current row, so 新增订单 creates an order of the type
    // being shown.
    return m_criteria.orderType == 1 ? QStringLiteral("Tjhdd") : QStringLiteral("Txsdd");
}

void Tddcx::newOrder()
{
    core::SharedState &s = core::shared();
    // OpenMode 1 with OpenId 0 asks the order form for a new document.
    s.OpenMode = 1;
    s.OpenId = 0;
    core::windows().open(formName());
    // Reloaded whether or not the order was saved, on the last row.
    reload();
    // The last shown row is mapped back to its source row, because the shown order may differ from
    // the model's.
    const int n = grid()->shownRowCount();
    if (n > 0)
        grid()->setCurrentSourceRow(grid()->sourceRow(n - 1));
}

void Tddcx::editOrder()
{
    if (grid()->shownRowCount() == 0)
        return;
    const int djlx = currentValue(QStringLiteral("djlx")).toInt();
    const qint64 id = currentValue(QStringLiteral("id")).toLongLong();
    // djlx picks the form to open; a row of any other type opens nothing.
    if (djlx != 1 && djlx != 2)
        return;
    core::SharedState &s = core::shared();
    // Cleared before opening, so only the form run here can set "hc", which marks a saved change
    // and triggers the reload.
    s.RefreshKey.clear();
    s.OpenMode = 2;
    s.OpenId = id;
    core::windows().open(djlx == 1 ? QStringLiteral("Tjhdd") : QStringLiteral("Txsdd"));
    if (s.RefreshKey == QLatin1String("hc")) {
        s.RefreshKey.clear();
        reload();
        // Back on the order that was changed.
        const ui::GridModel *m = grid()->gridModel();
        // Searches the shown rows for the edited id; if the order no longer matches the criteria,
        // the current row stays wherever reload() left it.
        for (int r = 0; r < grid()->shownRowCount(); ++r) {
            const int row = grid()->sourceRow(r);
            if (m->value(row, QStringLiteral("id")).toLongLong() == id) {
                grid()->setCurrentSourceRow(row);
                break;
            }
        }
    }
    grid()->view()->setFocus();
}

void Tddcx::filterAgain()
{
    core::SharedState &s = core::shared();
    // Passes the browser's type, so the dialog keeps the same order type.
    s.Param1 = QString::number(m_criteria.orderType);
    core::windows().open(QStringLiteral("Tddcx1"));
    // Only an accepted dialog reloads; after 取消, reject() leaves 0 and the rows and criteria stay.
    if (s.DialogResult > 0) {
        takeCriteria();
        reload();
    }
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> Tddcx::printVariables() const
{
    return {{QStringLiteral("标题"), m_criteria.orderType == 1 ? QStringLiteral("采购订单查询")
                                                              : QStringLiteral("销售订单查询")}};
}

bool Tddcx::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the grid adds an order here (a double click changes one).
    if (masterdata::forms::isEnterInGrid(*grid(), watched, event)) {
        newOrder();
        return true;
    }
    return QueryWindow::eventFilter(watched, event);
}

// Both windows are opened by name through the registry and shown modally.
JXC_REGISTER_WINDOW(Tddcx1, masterdata::forms::showModal<Tddcx1>)
JXC_REGISTER_WINDOW(Tddcx, masterdata::forms::showModal<Tddcx>)

} // namespace ledgers::forms
