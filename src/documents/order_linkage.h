#pragma once

#include "documents/document_policy.h"

namespace documents {

// A receipt or sale line taken from an order line (`yyid`, `yyhh`) moves that line's
// received quantity `jhsl`: up on save, down again on reversal (a reversal line carries the
// negated quantity). A save also marks the order taken over and, once the order's summed
// received quantity reaches its summed ordered quantity, complete; a reversal opens it
// again. `orderLines` is the order line table of the document's side: "jhdd" for purchase
// orders, "xsdd" for sales orders.
//
// Returns false when the order line no longer exists (the header flag may have been set):
// the caller refuses the whole save (PostingRefused with orderLineMissingMessage), which
// rolls that back.
bool linkOrderLine(db::Connection &conn, const QString &orderLines, const DocumentLine &line,
                   Direction direction);

QString orderLineMissingMessage(const DocumentLine &line);

} // namespace documents
