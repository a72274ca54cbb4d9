// The retail desks: what they show, the dialogs and devices they use, and their keys.

#include "stockdocs/forms/retail_desk.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "documents/forms/batch_picker_window.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/goods_line_columns.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/price_reference_dialog.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"
#include "stockdocs/forms/held_bill_picker.h"
#include "stockdocs/forms/retail_desk_buttons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace stockdocs::forms {

using documents::DocumentLine;
using documents::forms::FrameConfig;
using documents::forms::HeaderSlot;
using masterdata::forms::NumberBox;

namespace {

// The sale type. Any other type builds the return desk.
constexpr int RetailSale = 7;

FrameConfig deskConfig(int djlx)
{
    const bool sale = djlx == RetailSale;
    FrameConfig c;
    c.djlx = djlx;
    c.title = sale ? QStringLiteral("零售单") : QStringLiteral("零售退货单");
    // Both desks show the retail layout.
    c.layout = 7;
    c.ownLayout = true;
    c.header = {{HeaderSlot::Partner, sale ? QStringLiteral("购货单位") : QStringLiteral("退货单位")},
                {HeaderSlot::Warehouse,
                 sale ? QStringLiteral("出货仓库") : QStringLiteral("入货仓库")},
                {HeaderSlot::Account, sale ? QStringLiteral("收款账户") : QStringLiteral("付款账户")}};
    // The F11 in the caption matches the key that functionKey sends to the amount box.
    c.amountCaption = sale ? QStringLiteral("收款金额(F11)") : QStringLiteral("付款金额(F11)");
    // Money shows to the cent, as every document window shows it: 15.50, not 15.5.
    c.columns = documents::forms::goodsLineColumns();
    // The second format is empty, unlike the amount columns of itemColumns, which give
    // amountFormat for both.
    c.columns.append({QStringLiteral("kpje"), QStringLiteral("开票金额"), false,
                      documents::forms::amountFormat(), QString()});
    c.buttons = {{HoldKey, QStringLiteral("挂单(&E)")},
                 {ResumeKey, QStringLiteral("解挂(&W)")},
                 {PrintKey, QStringLiteral("打印(F9)")},
                 {TicketKey, QStringLiteral("小票设置(&A)")},
                 {OptionsKey, QStringLiteral("设置(&D)")},
                 {DeleteKey, QStringLiteral("删除(&F)")}};
    c.exitQuestion = QStringLiteral("单据是否保存。   ");
    c.saveQuestion = false;
    c.memberCard = true;
    return c;
}

} // namespace

// The policy is made for this desk's type with no held bill. setResumedHeldId replaces it when a
// held bill is resumed.
RetailDesk::RetailDesk(db::Connection &conn, int djlx, QWidget *parent)
    : DocumentFrame(conn, parent)
    , m_djlx(djlx)
    , m_policy(std::make_unique<RetailPolicy>(djlx))
{
    build(deskConfig(djlx));
    // The object name matches the registered window name of the desk type.
    setObjectName(isSaleDesk() ? QStringLiteral("Tlsd") : QStringLiteral("Tlsthd"));
    m_deskDialogs.batchPicker = [this] {
        documents::forms::Txzpc picker(connection(), this);
        picker.exec();
        // The batch picker counts any DialogResult of 1 or more as a choice. The other two dialogs
        // need a DialogResult above 0.
        return core::shared().DialogResult >= 1;
    };
    m_deskDialogs.priceReference = [this] {
        documents::forms::Tjgck dialog(connection(), this);
        dialog.exec();
        return core::shared().DialogResult > 0;
    };
    m_deskDialogs.heldBillPicker = [this] {
        Tlsdcgyy picker(connection(), this);
        picker.exec();
        return core::shared().DialogResult > 0;
    };
    m_deskDialogs.ticketPrinter = [this](qint64 id, const RetailTicketTexts &texts,
                                         QString *error) {
        return printRetailTicket(connection(), id, texts, error);
    };
    m_deskDialogs.ticketDesigner = [this] {
        QString error;
        // The template is designed against the current bill's rows and the tendered and change
        // texts on screen. A failure is reported only as a message.
        const RetailTicketTexts texts = ticketTexts(amountBox()->text(), m_change->text());
        if (!designRetailTicket(ticketRows(document()), texts, this, &error))
            core::ShowInfo(error);
    };
    m_deskDialogs.readOptions = [this] { return readRetailOptions(connection()); };
    // The options are read once before buildDesk so the desk is built with them.
    m_options = m_deskDialogs.readOptions();
    buildDesk();
    setWindowState(windowState() | Qt::WindowMaximized);
}

RetailDesk::~RetailDesk() = default;

void RetailDesk::setDeskDialogs(const RetailDeskDialogs &dialogs)
{
    // Only the dialogs that are set replace the defaults, so a test can script one dialog and keep
    // the rest.
    if (dialogs.batchPicker)
        m_deskDialogs.batchPicker = dialogs.batchPicker;
    if (dialogs.priceReference)
        m_deskDialogs.priceReference = dialogs.priceReference;
    if (dialogs.heldBillPicker)
        m_deskDialogs.heldBillPicker = dialogs.heldBillPicker;
    if (dialogs.ticketPrinter)
        m_deskDialogs.ticketPrinter = dialogs.ticketPrinter;
    if (dialogs.options)
        m_deskDialogs.options = dialogs.options;
    if (dialogs.ticketDesigner)
        m_deskDialogs.ticketDesigner = dialogs.ticketDesigner;
    if (dialogs.readOptions) {
        // Options are read when the desk is shown; a test sets them before that.
        m_deskDialogs.readOptions = dialogs.readOptions;
        // New options take effect at once, and arrangeButtons then lays the buttons out again for
        // them.
        m_options = m_deskDialogs.readOptions();
    }
    arrangeButtons();
}

QLineEdit *RetailDesk::tenderedBox() const
{
    return amountBox();
}

QPushButton *RetailDesk::deskButton(const QString &key) const
{
    return button(key);
}

void RetailDesk::modeApplied()
{
    arrangeButtons();
    grid()->setContextMenuPolicy(Qt::NoContextMenu);
    const bool sale = isSaleDesk();
    // Holding, resuming, ticket settings and column layout exist only on the sale desk.
    for (const QString &key : {HoldKey, ResumeKey, TicketKey, QStringLiteral("config")})
        button(key)->setEnabled(sale);
    // The options button needs either a scripted dialog or a registered Tpospz window.
    button(OptionsKey)->setEnabled(m_deskDialogs.options
                                   || core::windows().isRegistered(QStringLiteral("Tpospz")));
    if (!m_deskDialogs.options && button(OptionsKey)->isEnabled())
        m_deskDialogs.options = [] { core::windows().open(QStringLiteral("Tpospz")); };
    newSale();
    focusBarcode();
}

// A new bill: no lines (the barcode box adds them), quantity 1, nothing due.
void RetailDesk::newSale()
{
    startNew();
    // startNew is followed by an explicit clear so the bill always starts empty. The barcode box
    // adds every line.
    document().lines.clear();
    lineModel()->reload();
    // Drops any link to a held bill so the next save deletes no held bill.
    setResumedHeldId(0);
    m_barcode->clear();
    m_quantity->setText(QStringLiteral("1"));
    // A discount is given to one customer: the next bill starts at none.
    m_discount->setText(QStringLiteral("100"));
    // Permissions, totals and the card display are refreshed only after the boxes are reset, so
    // they see the new bill.
    applyPermissions();
    refreshTotals();
    refreshCard();
}

void RetailDesk::setResumedHeldId(qint64 id)
{
    // The policy is rebuilt only when the id changes. The policy carries the held id that its save
    // deletes.
    if (m_policy->resumedHeldId() != id)
        m_policy = std::make_unique<RetailPolicy>(m_djlx, id);
}

bool RetailDesk::hasEntries()
{
    // Scanned goods are never dropped without a word, whatever the header holds.
    return std::any_of(document().lines.cbegin(), document().lines.cend(),
                       [](const DocumentLine &l) { return !l.isBlank(); });
}

bool RetailDesk::functionKey(int key)
{
    // Returns true for the desk's keys so that callers stop there, and false for the rest so they
    // pass on.
    switch (key) {
    case Qt::Key_F5: focusBarcode(); return true;
    case Qt::Key_F6: m_quantity->setFocus(); m_quantity->selectAll(); return true;
    case Qt::Key_F7:
        // A disabled discount box keeps F7 consumed but leaves the focus where it was.
        if (m_discount->isEnabled()) {
            m_discount->setFocus();
            m_discount->selectAll();
        }
        return true;
    case Qt::Key_F11: amountBox()->setFocus(); amountBox()->selectAll(); return true;
    case Qt::Key_F9: saveAndPrint(); return true;
    case Qt::Key_F2:
        enterMemberCard();
        refreshCard();
        return true;
    default: return false;
    }
}

bool RetailDesk::eventFilter(QObject *watched, QEvent *event)
{
    // Without the JRBBJ option the grid and its viewport refuse editing keys and double clicks.
    const bool lockedGrid = !m_options.JRBBJ
                            && (watched == grid() || watched == grid()->viewport());
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Function keys without modifiers work whichever watched widget has the focus.
        if (key->modifiers() == Qt::NoModifier && functionKey(key->key()))
            return true;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter) {
            if (watched == m_barcode) {
                scan();
                return true;
            }
            if (watched == m_quantity || watched == m_discount || watched == summaryEdit()) {
                // The summary is not a NumberBox, so it skips confirmTyped. A quantity or discount
                // that confirmTyped refuses keeps the focus in its box.
                if (watched != summaryEdit()
                    && !static_cast<NumberBox *>(watched)->confirmTyped())
                    return true;
                focusBarcode();
                return true;
            }
            if (watched == amountBox()) {
                // Enter in the amount box moves to 打印 rather than saving at once.
                button(PrintKey)->setFocus();
                return true;
            }
        }
        // Without the right to edit the lines the grid only shows them.
        if (lockedGrid && (enter || key->key() == Qt::Key_F2 || key->key() == Qt::Key_Insert))
            return true;
    }
    if (lockedGrid && event->type() == QEvent::MouseButtonDblClick)
        return true;
    return DocumentFrame::eventFilter(watched, event);
}

void RetailDesk::takeOpeningState()
{
    // The desk always works on one new bill of its own type, whatever the shared state
    // held for the window shown before.
    core::shared().OpenMode = 1;
    core::shared().Param1 = QString::number(m_djlx);
}

void RetailDesk::showEvent(QShowEvent *event)
{
    // Only the first show moves the focus. Later shows keep wherever the cashier left it.
    const bool first = !m_shown;
    m_shown = true;
    DocumentFrame::showEvent(event);
    // The cashier starts at the barcode box, not at the partner.
    if (first)
        focusBarcode();
}

void RetailDesk::keyPressEvent(QKeyEvent *event)
{
    // The same keys also work when the focus is on a widget the filter does not watch.
    if (event->modifiers() == Qt::NoModifier && functionKey(event->key()))
        return;
    DocumentFrame::keyPressEvent(event);
}

} // namespace stockdocs::forms

// Each desk is registered under its class name and shown modally.
JXC_REGISTER_WINDOW(Tlsd, masterdata::forms::showModal<stockdocs::forms::Tlsd>)
JXC_REGISTER_WINDOW(Tlsthd, masterdata::forms::showModal<stockdocs::forms::Tlsthd>)
