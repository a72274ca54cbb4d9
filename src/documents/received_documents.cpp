#include "documents/received_documents.h"

#include "core/bill_numbering.h"
#include "db/connection.h"

namespace documents {

bool runReceiving(db::Connection &conn, const std::function<bool()> &body)
{
    return db::runInWriteTransaction(conn, [&] {
        // The lock first, as every save: a number chosen inside stays free until the end.
        core::LockBillHeaders(conn);
        return body();
    });
}

qint64 storeReceived(db::Connection &conn, const ReceivedDocument &doc,
                     const std::function<QString()> &number)
{
    const qint64 id = core::NextBillId(conn);
    insertReceivedDocument(conn, doc, id, number());
    return id;
}

} // namespace documents
