#pragma once

#include "documents/document_model.h"
#include "pos/pos_sale_engine.h"

#include <QVector>

#include <memory>

namespace pos {

// The document the till saves for a checkout: the header as the engine filled it (type 4, or
// 5 for a return, its amount due rounded to the cent, all of it received into the till's cash
// account) and one document line per invoice line. The amount due (after bill discount and
// dropped small change) is shared out over the lines in proportion to their amounts, to the
// cent, the remainder on the largest line, so that the lines add up to the header exactly.
documents::Document checkoutDocument(const PosHeader &header, const QVector<PosLine> &lines,
                                     const QString &accountId);

// Saves the checkout through the document layer, in one transaction on the till's connection:
// the id lock first, then the number, every line's stock movement, the cash, header and lines.
// Nothing is written when the check or a line's stock-out refuses; the result then names why.
//
// `cut` is the mark of an earlier checkout of the same basket whose COMMIT was cut off with
// the server connection (empty when none), and receives the mark of this one when its COMMIT
// is cut. A marked checkout is settled first, through the document layer, before anything
// is checked or written: committed, the result is that sale, posted as it was written, and
// nothing is written again; undone, the sale is posted now; while the server cannot tell,
// nothing is written and the result says so.
PosPostResult postCheckout(PosDataModule &dm, const PosHeader &header,
                           const QVector<PosLine> &lines,
                           std::shared_ptr<const documents::UnsettledSave> &cut);

} // namespace pos
