#pragma once

#include "documents/document_store.h"

#include <functional>

namespace db {
class Connection;
}

namespace documents {

// Documents received whole from other sites (a till's data file or upload) are copies of
// what the sending site posted: they are stored, never posted here. They are stored like
// every save: in a saving transaction that takes the header-table lock first, under an id
// and a number taken behind that lock, through the document layer's own writers.
//
// runReceiving runs `body` in such a transaction (re-run from its start on a conflict, as
// every save is); true when it committed, false when `body` refused. A database error or
// a value that cannot be stored rolls back and is thrown.
bool runReceiving(db::Connection &conn, const std::function<bool()> &body);

// Inside runReceiving: stores `doc` under the set's next id and the number `number` gives
// (asked after the id is taken) and returns that id. Nothing is posted and nothing added to
// the movement summary: no balance here moved.
qint64 storeReceived(db::Connection &conn, const ReceivedDocument &doc,
                     const std::function<QString()> &number);

} // namespace documents
