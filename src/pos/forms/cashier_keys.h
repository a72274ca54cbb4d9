#pragma once

#include <QChar>
#include <QString>

namespace pos {

struct PosActionKeys;
struct PosRole;
class PosSettings;

// What a command key of the till does.
enum class CashierCommand {
    None, Quantity, Price, Discount, IncQty, DecQty, Delete, MemberCard, BillDiscount,
    Cancel, CheckOut, Hold, UnHold, SaleState, CashBox
};

// The command typed character `ch` runs under the till's keys, as far as the cashier's role
// allows it; None when it is a character to type.
CashierCommand commandOfKey(QChar ch, const PosActionKeys &keys, const PosRole &role);

// Whether the command takes the text typed before its key as its value (the member card
// any text, the others a number); a key that takes none runs only after no text or a number.
bool takesValue(CashierCommand command);

// The character of a key's code, empty for a code that is none.
QString keyText(int code);

// The key help text of the keys in force.
QString actionKeyHelp(const PosSettings &settings);

} // namespace pos
