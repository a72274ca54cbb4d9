#pragma once

#include "masterdata/save_refusal.h"

#include <QString>

namespace db {
class Connection;
}

namespace stockdocs {

// The retail desks' options: the retail columns of the one settings row (`xtpz`, ID 1).
// Members carry their column names.
struct RetailOptions
{
    // Defaults of a new retail document: partner, warehouse, receiving account.
    QString dwbm;
    QString ckbm;
    QString zhbm;
    // What the cashier may change on a retail document.
    bool XGRQ = false;   // the date
    bool XGDW = false;   // the partner
    bool XGCK = false;   // the warehouse
    bool XGZH = false;   // the account
    bool XGZK = false;   // the discount
    bool JRBBJ = false;  // the line grid
    // Layout of weighing barcodes: kept for the operator, decoded by nothing.
    int SBMWS = 0;  // digits of the prefix
    int TMWS = 0;   // digits of the goods code
    int SJWS = 0;   // digits of the price
    int ZLWS = 0;   // digits of the weight
    QString SBM;    // the prefix

    bool operator==(const RetailOptions &o) const;
    bool operator!=(const RetailOptions &o) const { return !(*this == o); }
};

// Largest value of a digit count of the weighing-barcode layout.
constexpr int MaxBarcodeDigits = 10;

// The defaults with the names the desks show beside them; a code that names no record
// (or none) gives an empty name.
struct RetailDefaults
{
    RetailOptions options;
    QString partnerName;
    QString warehouseName;
    QString accountName;
};

// Reads the options; a missing row reads as default options (nothing allowed, no codes).
// A NULL switch reads as off, a NULL digit count as 0. Throws db::DbError.
RetailOptions readRetailOptions(db::Connection &conn);
// The options and the names of their three codes.
RetailDefaults readRetailDefaults(db::Connection &conn);

// Why the options cannot be stored: a text longer than its column or holding a character
// that cannot be stored (the field is the column's name); nothing when they can.
masterdata::CheckResult checkRetailOptions(const RetailOptions &options);

// Writes the options into the settings row (adding the row when missing) in one
// transaction, leaving its other columns alone. Digit counts are kept within
// 0..MaxBarcodeDigits. Returns the refusal of checkRetailOptions without writing
// anything; throws db::DbError when the database fails (nothing written then).
masterdata::CheckResult saveRetailOptions(db::Connection &conn, const RetailOptions &options);

} // namespace stockdocs
