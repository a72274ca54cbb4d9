#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace pos {

struct PosDefValue;

// The site number a till must not keep: every till starts with it, and two tills that share
// a number could not be told apart where their sales are gathered.
inline const QString DefaultSiteId = QStringLiteral("ST01");

// What keeps the till from selling with its default codes: the warehouse, cash account and
// customer that must exist in the account set, the handler when one is set, and a site
// number of its own. One line per fault, naming the box of the options dialog; empty when
// the till can sell.
QStringList tillStartProblems(db::Connection &conn, const PosDefValue &defaults);

class PosSettings;

// The same for the whole settings: the default codes, then the receipt printer and the drawer
// port, which must be one of `printers` (the print system's) and one of the fixed ports.
QStringList tillStartProblems(db::Connection &conn, const PosSettings &settings,
                              const QStringList &printers);

// The message sending the cashier to the options: the problems under one heading.
QString tillStartMessage(const QStringList &problems);

} // namespace pos
