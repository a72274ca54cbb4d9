#pragma once

#include <QStringList>

namespace db {
class Connection;
}

namespace core {

class RightsCache;

// The tables the account reset empties, in the order it empties them: every document
// line table, every header table, the held retail bills and the operation log.
const QStringList &accountResetTables();

// The account reset (帐套清空): deletes every document and the operation log and sets
// every running balance back to its opening value; ledger rows without an opening
// quantity go. The origins of received documents and the sales upload queue go with the
// documents, and the set takes a new identity. Master data with their opening columns, member cards, bills of materials,
// settings, layouts, templates, operators and rights stay.
// Runs in one transaction: on a database error nothing is changed and db::DbError is
// thrown. Without the right AccountResetRight in `rights` nothing is changed: the refusal
// is shown and false returned.
bool resetAccountSet(db::Connection &conn, const RightsCache &rights);

} // namespace core
