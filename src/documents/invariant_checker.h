#pragma once

#include <QStringList>

namespace db {
class Connection;
}

namespace documents {

// Checks that the running balances of the account set agree with each other and with the
// saved documents, and that every document is whole:
// - for every goods, the warehouse rows (sptz) sum to the goods total kcsl;
// - for goods costed by batch, the batch rows (sppctz) of each warehouse sum to its
//   warehouse row;
// - the goods amount kcje and unit cost cbjj agree within rounding (kcje = 0 at kcsl 0);
// - every partner's receivable qmys and payable qmyf, and every cash or bank account's
//   balance qmye, equal the opening (qcys, qcyf, qcye) plus the effect of the documents
//   in prindx; a reversal is a document of its own with negated amounts;
// - no header of a type with goods or item lines is without lines, and no line belongs
//   to a header that is missing or of another type;
// - the stock movement summary (kcydhz) equals the sums of the posted documents' lines;
// - the month-end balances (kcymjc) are what those lines leave at the end of each month,
//   with a row for every month a roll-back reads.
// Returns one readable text per mismatch; an empty list means all is well. Reads only,
// so it may run inside or outside a transaction.
QStringList checkInvariants(db::Connection &conn);

} // namespace documents
