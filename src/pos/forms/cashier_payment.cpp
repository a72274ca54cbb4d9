// The checkout: the payment taken, the sale posted, then the drawer opened and the receipt
// printed.

#include "pos/forms/cashier_window.h"

#include "core/formats.h"
#include "core/prompt_port.h"
#include "db/db_error.h"
#include "pos/forms/cashier_message_line.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"
#include "pos/raw_output.h"

#include <QThread>

namespace pos {

bool TFrm_Main::RunCheckOut()
{
    PosSaleEngine &e = engine();
    if (!e.HasLines()) {
        focusEntry(false);
        return false;
    }
    Money paid = moneyOf(core::parseTypedNumber(entryText()).value_or(0));
    if (paid < 0) {
        message(QStringLiteral("输入付款必须大于 0"));
        focusEntry(false);
        return false;
    }
    // The settings may have changed since the sale began; its goods are checked against
    // the warehouse it will now be taken from before any money changes hands.
    if (!checkReady(true))
        return false;
    e.RecalcTotals();
    const PosCommandResult stock = e.checkStock();
    if (!stock.accepted) {
        message(stock.message);
        core::prompts().message(CashierSystemCaption, stock.message,
                                core::PromptPort::Icon::Warning);
        focusEntry(false);
        return false;
    }
    Money due = e.amountDue();
    const double factor = e.billDiscount();
    if (!m_dialogs.checkOut(due, paid, e.totalQuantity(), factor))
        return false;

    e.FillCheckoutHeader(due);
    PosPostResult posted;
    try {
        posted = e.PostUnlessPractice();
    } catch (const db::DbError &error) {
        posted.message = error.message();
    }
    if (!posted.posted && !posted.message.isEmpty()) {
        // Nothing was written: the sale stays on screen for the cashier to mend or cancel.
        message(posted.message);
        core::prompts().message(CashierSystemCaption, posted.message,
                                core::PromptPort::Icon::Warning);
        e.RecalcTotals();
        focusEntry(false);
        return false;
    }

    if (!posted.message.isEmpty())  // a cut checkout found posted, its basket changed since
        message(posted.message);
    ReceiptContent content;
    content.header = e.header();
    content.lines = e.lines();
    content.state = e.saleState();
    content.billDiscount = factor;
    content.paid = paid;
    content.printedAt = m_clock();
    // The drawer's and the printer's failures after the posting each have their line: one
    // never hides the other.
    m_messages->startCheckout();
    const PosPrintSetting &print = m_dm.settings().print;
    if (print.CashBoxAvaiable) {
        const QString failure = openCashDrawer(m_dm.settings());
        if (!failure.isEmpty())
            m_messages->addCheckoutFailure(QStringLiteral("开钱箱出错：%1").arg(failure));
        QThread::msleep(100);
    }
    if (print.PrinterAbaiable) {
        if (!print.Printer.trimmed().isEmpty()) {
            printAfterCheckout(content);
        } else if (!m_noPrinterTold) {
            // The till prints only on a printer of its own options. Said once: a cashier
            // who goes on selling has seen it, and the message line stays free for the
            // next sale's words.
            m_messages->addCheckoutFailure(QStringLiteral("打印出错， 没有选择打印机!"));
            m_noPrinterTold = true;
        }
    }
    try {
        e.NewInvoice();
    } catch (const db::DbError &error) {
        // The sale is posted and its basket gone; only the next bill's number is missing,
        // which the next sale asks for again.
        const QString text = QStringLiteral("销售已保存（单号 %1），不会重复保存。"
                                            "准备下一张单据没有完成：%2")
                                 .arg(content.header.DJBH, error.message());
        message(text);
        core::prompts().message(CashierSystemCaption, text, core::PromptPort::Icon::Warning);
    }
    focusEntry(true);
    return true;
}

void TFrm_Main::printAfterCheckout(const ReceiptContent &content)
{
    m_lastReceipt = receiptBytes(receiptLines(content, m_layout, m_dm.settings()));
    for (;;) {
        const QString failure = printReceiptBytes(m_dm.settings(), m_lastReceipt);
        if (failure.isEmpty())
            return;
        m_messages->addCheckoutFailure(failure);
        // The sale is posted whatever the printer does; only the receipt is tried again.
        const QString question = QStringLiteral("销售已保存，小票没有打印：\n%1\n\n是否重新打印小票?")
                                     .arg(failure);
        if (!core::prompts().ask(CashierSystemCaption, question, core::PromptPort::Default::Yes))
            return;
    }
}

} // namespace pos
