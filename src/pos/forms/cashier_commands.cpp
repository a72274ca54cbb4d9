// What the cashier types into the entry box: goods scanned, and the command keys with the
// values typed before them.

#include "pos/forms/cashier_window.h"

#include "core/formats.h"
#include "core/prompt_port.h"
#include "pos/forms/cashier_keys.h"
#include "pos/forms/cashier_message_line.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"
#include "pos/raw_output.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace pos {

namespace {

// Whether the text before a command character can be that command's value: nothing, or a
// number.
bool commandArgument(const QString &text)
{
    return core::parseTypedNumber(text).has_value();
}

} // namespace

bool TFrm_Main::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edtCore || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        message(QString());
        enterPressed();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        engine().setCurrentLine(engine().currentLine() + (key->key() == Qt::Key_Up ? -1 : 1));
        refreshLines();
        return true;
    default:
        break;
    }
    const QString text = key->text();
    if (text.size() != 1 || !text.at(0).isPrint()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QDialog::eventFilter(watched, event);
    message(QString());
    return DispatchKey(text.at(0));
}

bool TFrm_Main::DispatchKey(QChar ch)
{
    PosSaleEngine &e = engine();
    const PosSettings &settings = m_dm.settings();
    const QString text = entryText();
    // A refused value stays selected for retyping; the totals stay as they were.
    auto refused = [&](const PosCommandResult &r) {
        if (r.accepted)
            return false;
        message(r.message);
        focusEntry(false);
        return true;
    };

    const CashierCommand command = commandOfKey(ch, settings.keys, settings.role);
    if (command == CashierCommand::None)
        return false;

    // A command key after text that is no number: the value commands refuse it with their
    // own words; a key that takes no value says that the text is in the way. The member
    // card key takes any text.
    if (!commandArgument(text) && !takesValue(command)) {
        message(QStringLiteral("“%1”不是数量、售价或折扣，“%2”键没有执行：商品条码请按回车键，"
                               "或者清除后再按“%2”键!")
                    .arg(text, QString(ch.toUpper())));
        focusEntry(false);
        return true;
    }

    switch (command) {
    case CashierCommand::Quantity: {
        const PosCommandResult r = e.commandQuantity(text);
        if (!r.accepted) {
            message(r.message);
            focusEntry(false);
        } else {
            focusEntry(true);
        }
        break;
    }
    case CashierCommand::Price:
        if (refused(e.commandPrice(text)))
            return true;
        focusEntry(true);
        break;
    case CashierCommand::Discount:
        if (refused(e.commandDiscount(text)))
            return true;
        focusEntry(true);
        break;
    case CashierCommand::IncQty:
        e.IncLineQty();
        focusEntry(true);
        break;
    case CashierCommand::DecQty:
        e.DecLineQty();
        focusEntry(true);
        break;
    case CashierCommand::Delete:
        e.DeleteLine();
        focusEntry(true);
        break;
    case CashierCommand::MemberCard: {
        const PosCommandResult r = e.commandMemberCard(text);
        if (r.accepted) {
            focusEntry(true);
        } else {
            message(r.message);
            focusEntry(false);
        }
        break;
    }
    case CashierCommand::BillDiscount:
        if (refused(e.commandBillDiscount(text)))
            return true;
        focusEntry(true);
        break;
    case CashierCommand::Cancel:
        if (e.HasLines()
            && core::prompts().ask(CashierCaption, QStringLiteral("确认取消本次交易"),
                                   core::PromptPort::Default::No)
            && refused(e.CancelInvoice()))
            return true;
        focusEntry(true);
        break;
    case CashierCommand::CheckOut:
        RunCheckOut();
        break;
    case CashierCommand::Hold:
        holdInvoice();
        focusEntry(true);
        break;
    case CashierCommand::UnHold:
        resumeHeld();
        focusEntry(true);
        break;
    case CashierCommand::SaleState: {
        const PosCommandResult r = e.commandSaleState();
        if (!r.accepted) {
            message(r.message);
            focusEntry(true);
            return true;
        }
        refreshTotals();
        break;
    }
    case CashierCommand::CashBox:
        // The key help names this key: it opens the drawer when the till has one.
        if (settings.print.CashBoxAvaiable) {
            const QString failure = openCashDrawer(settings);
            if (!failure.isEmpty())
                message(QStringLiteral("开钱箱出错：%1").arg(failure));
        }
        focusEntry(true);
        break;
    case CashierCommand::None:
        return false;
    }
    refreshLines();
    refreshTotals();
    return true;
}

void TFrm_Main::enterPressed()
{
    const QString text = entryText();
    if (text.isEmpty()) {
        RunCheckOut();
        refreshLines();
        refreshTotals();
        return;
    }
    if (!checkReady(false))
        return;
    switch (engine().scan(text)) {
    case PosScanResult::Added:
        focusEntry(true);
        break;
    case PosScanResult::Unknown:
        message(UnknownBarcodeMessage);
        focusEntry(false);
        break;
    case PosScanResult::Refused:
        focusEntry(false);
        break;
    }
    refreshLines();
    refreshTotals();
}

void TFrm_Main::practiceMode()
{
    message(QString());
    const PosCommandResult r = engine().commandPractice();
    if (!r.accepted)
        message(r.message);
    focusEntry(true);
}

void TFrm_Main::toggleKeyHelp()
{
    // The panel sits above the status bar, which the layout keeps at the bottom.
    PnlAcckey->setVisible(!PnlAcckey->isVisible());
    focusEntry(false);
}

QString TFrm_Main::entryText() const
{
    return edtCore->text().trimmed();
}

void TFrm_Main::focusEntry(bool clear)
{
    edtCore->setFocus();
    if (clear)
        edtCore->clear();
    else
        edtCore->selectAll();
}

} // namespace pos
