// Invoices held aside while the till serves the next customer, and taken back.

#include "pos/forms/cashier_window.h"

#include "pos/forms/cashier_keys.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"

namespace pos {

void TFrm_Main::holdInvoice()
{
    PosSaleEngine &e = engine();
    if (e.HoldInvoice())
        message(QStringLiteral("已挂单，挂单号 %1。按“%2”键取回挂单。")
                    .arg(e.HeldHeaders().last().holdNo)
                    .arg(keyText(m_dm.settings().keys.UnHold)));
}

void TFrm_Main::resumeHeld()
{
    PosSaleEngine &e = engine();
    if (!e.HasHeldInvoices())
        return;
    if (e.HasLines()) {
        message(QStringLiteral("当前有交易数据, 不能取单! 请先完成或者取消本次交易!"));
        return;
    }
    const QString number = e.HeldHeaders().size() == 1
                               ? QString::number(e.HeldHeaders().first().holdNo)
                               : m_dialogs.pickHeld();
    if (number.isEmpty())
        return;
    e.UnHoldInvoice(number.toInt());
    // Held under other settings, perhaps: the lines are checked against the warehouse the
    // sale now comes out of, and the cashier told before the checkout.
    const PosCommandResult stock = e.checkStock();
    if (!stock.accepted)
        message(stock.message);
}

} // namespace pos
