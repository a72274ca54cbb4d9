// A bill saved and its ticket printed.

#include "stockdocs/forms/retail_desk.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "documents/forms/save_failure_text.h"
#include "masterdata/forms/number_box.h"
#include "stockdocs/forms/retail_desk_buttons.h"
#include "stockdocs/retail_held_bills.h"
#include "ui/date_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace stockdocs::forms {

using documents::forms::HeaderSlot;

QString ticketNotPrintedQuestion(const QString &djbh, const QString &reason)
{
    QString text = QStringLiteral("单据 %1 已经保存，但小票没有打印").arg(djbh);
    if (!reason.isEmpty())
        text += QStringLiteral("（%1）").arg(reason);
    return text + QStringLiteral("。是否重新打印小票？");
}

RetailTicketTexts RetailDesk::ticketTexts(const QString &tendered, const QString &change) const
{
    RetailTicketTexts t;
    t.date = dateBox()->text();
    t.number = document().header.djbh;
    t.cashier = core::shared().OperatorName;
    t.account = headerEdit(HeaderSlot::Account)->text();
    t.tendered = tendered;
    t.change = change;
    return t;
}

bool RetailDesk::saveAndPrint()
{
    // F9 pressed again while a bill is being saved or its ticket printed does nothing.
    if (m_saving)
        return false;
    m_saving = true;
    button(PrintKey)->setFocus();
    const QString tendered = amountBox()->text();
    const QString change = m_change->text();
    const bool saved = checkAndSave();
    if (saved) {
        const qint64 id = savedId();
        const RetailTicketTexts texts = ticketTexts(tendered, change);
        const bool print = !(m_noTicket && m_noTicket->isChecked());
        // The bill is stored: the desk moves on whatever the printer or the database does
        // next, so that the same bill can never be saved a second time.
        afterSave(documents::forms::NewDocumentStep, [&] {
            newSale();
            if (print)
                printTicket(id, texts);
            focusBarcode();
        });
    }
    m_saving = false;
    return saved;
}

void RetailDesk::printTicket(qint64 id, const RetailTicketTexts &texts)
{
    for (;;) {
        QString error;
        if (m_deskDialogs.ticketPrinter(id, texts, &error))
            return;
        if (!core::Confirm(ticketNotPrintedQuestion(texts.number, error)))
            return;
    }
}

void RetailDesk::savedOrRefused(const documents::SaveResult &result)
{
    // The held bill was taken elsewhere: the sale on the desk no longer stands for it.
    if (!result.saved() && result.message == HeldBillGoneMessage)
        setResumedHeldId(0);
}

} // namespace stockdocs::forms
