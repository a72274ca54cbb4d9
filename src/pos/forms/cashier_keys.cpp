/*
 * Turns a typed character into a till command by testing the configured action keys in a fixed
 * order, with the price, line discount and bill discount keys open only to roles that allow them.
 * It also tells which commands use the typed text as their value, and builds the key help text
 * from the same key codes. DispatchKey uses commandOfKey and takesValue together: the first picks
 * the command, the second decides whether text that is no number may stand before it.
 */
#include "pos/forms/cashier_keys.h"

#include "pos/pos_settings.h"

namespace pos {

CashierCommand commandOfKey(QChar ch, const PosActionKeys &k, const PosRole &role)
{
    // Each test goes through PosActionKeys::matches, so the comparison of a code with the
    // character is made there, not here.
    auto is = [&](int code) { return PosActionKeys::matches(code, ch); };
    // The first match wins. If two actions share one code, the earlier test takes the key: a code
    // set for both ChangeQty and IncQty always gives Quantity.
    if (is(k.ChangeQty))
        return CashierCommand::Quantity;
    // Without the role's right, the character falls through to later tests and, failing them, to
    // None, which lets it be typed into the entry box as text.
    if (role.ChangePriceAble && is(k.ChangePrice))
        return CashierCommand::Price;
    if (role.ChangeDiscountAble && is(k.ChangeDiscount))
        return CashierCommand::Discount;
    if (is(k.IncQty))
        return CashierCommand::IncQty;
    if (is(k.DecQty))
        return CashierCommand::DecQty;
    if (is(k.DeleteItem))
        return CashierCommand::Delete;
    if (is(k.CheckMumberCard))
        return CashierCommand::MemberCard;
    if (role.CanBillDiscount && is(k.BillDiscount))
        return CashierCommand::BillDiscount;
    if (is(k.CancelInv))
        return CashierCommand::Cancel;
    if (is(k.CheckOut))
        return CashierCommand::CheckOut;
    if (is(k.Hold))
        return CashierCommand::Hold;
    if (is(k.UnHold))
        return CashierCommand::UnHold;
    if (is(k.ChangeSaleState))
        return CashierCommand::SaleState;
    if (is(k.OpenCashBox))
        return CashierCommand::CashBox;
    return CashierCommand::None;
}

// DispatchKey consults this only when the text before the key is not a number, so these five
// commands get to refuse such text in their own words.
bool takesValue(CashierCommand command)
{
    switch (command) {
    case CashierCommand::MemberCard:
    case CashierCommand::Quantity:
    case CashierCommand::Price:
    case CashierCommand::Discount:
    case CashierCommand::BillDiscount:
        return true;
    default:
        return false;
    }
}

QString keyText(int code)
{
    // Only codes 1 to 255 have a character. An unset code of 0 gives empty text, which shows as
    // "[]" in the key help.
    return code > 0 && code < 256 ? QString(QChar(code)) : QString();
}

QString actionKeyHelp(const PosSettings &settings)
{
    const PosActionKeys &k = settings.keys;
    // Each caption already ends with its opening bracket, so a pair reads like "改单价  [P]    ".
    auto pair = [](const QString &caption, int code) {
        return caption + keyText(code) + QStringLiteral("]    ");
    };
    QString text = QString(38, QLatin1Char(' ')) + QStringLiteral("!快捷键一览表\n");
    text += pair(QStringLiteral("改单价  ["), k.ChangePrice) + pair(QStringLiteral("改数量  ["), k.ChangeQty)
            + pair(QStringLiteral("改折扣  ["), k.ChangeDiscount)
            + pair(QStringLiteral("加数量  ["), k.IncQty) + pair(QStringLiteral("减数量  ["), k.DecQty)
            + pair(QStringLiteral("删一项  ["), k.DeleteItem) + QLatin1Char('\n');
    // The checkout entry also names Enter, because an Enter on an empty entry box runs the
    // checkout as well.
    text += pair(QStringLiteral("交易取消["), k.CancelInv) + pair(QStringLiteral("挂单    ["), k.Hold)
            + pair(QStringLiteral("解挂    ["), k.UnHold) + pair(QStringLiteral("开钱箱  ["), k.OpenCashBox)
            + QStringLiteral("结帐    [") + keyText(k.CheckOut)
            + QStringLiteral("]    或 直接按 \"回车(Enter)\"键  \n\n");
    text += QStringLiteral("系统设置[F3]   快捷键帮助[F4].");
    return text;
}

} // namespace pos
