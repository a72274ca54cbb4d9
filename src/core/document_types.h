#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace core {

// Posted-document types: column `djlx` of `prindx`. The values are part of the database
// format and never change.
enum class DocumentType : int {
    PurchaseReceipt = 1,
    PurchaseReturn = 2,
    SupplierPayment = 3,
    Sale = 4,
    SalesReturn = 5,
    CustomerReceipt = 6,
    RetailSale = 7,
    RetailReturn = 8,
    MaterialRequisition = 9,
    MaterialReturn = 10,
    FinishedGoodsReceipt = 11,
    LossWriteOff = 12,
    StockOverage = 13,
    StockTransfer = 14,
    CostAdjustment = 15,
    AssemblyDisassembly = 16,
    BorrowIn = 17,
    BorrowReturn = 18,
    LendOut = 19,
    LendReturn = 20,
    ExpensePayment = 21,
    OtherIncome = 22,
    CashBankTransfer = 23,
    PayableIncrease = 24,
    PayableDecrease = 25,
    ReceivableIncrease = 26,
    ReceivableDecrease = 27,
    ConsignmentDispatch = 28,
    ConsignmentSettlement = 29,
    ConsignmentReturn = 30,
    ConsignmentPriceAdjustment = 31,
};

constexpr int FirstDocumentType = 1;
constexpr int LastDocumentType = 31;

constexpr int djlx(DocumentType type) { return static_cast<int>(type); }

// What a document's line table holds.
enum class LinesKind {
    Goods,       // the goods-line layout of the trade documents
    Stock,       // the goods columns of the stock documents
    Settlement,  // settled documents (djid) with the amounts settled (jsje)
    Item,        // an expense or income item (bm), its amount (je) and a note (bz)
    HeaderOnly,  // no lines: everything is in the prindx row
};

// Everything the system knows about one document type. An empty text means "none"
// (no line table, Param1 not used, no menu item, no right).
struct DocumentTypeInfo
{
    DocumentType type;
    QString caption;        // the type's name wherever a type is shown
    QString prefix;         // begins the document number
    QString lineTable;      // table of the lines; empty for type 23
    LinesKind lines;
    QString entryForm;      // window class that shows, enters and reverses the type
    QString param1;         // text the entry form needs in Param1; empty: not used
    std::optional<int> layout; // lpz layout number of the line grid; none: fixed grid
    QString reportKey;      // report.form of the print templates
    QString menuItem;       // main-menu entry for a new document; empty: none
    QString right;          // right that enables the menu item; empty: none
};

// The 31 document types in value order.
const std::vector<DocumentTypeInfo> &documentTypes();
// The type of `value`; nullptr outside 1..31.
const DocumentTypeInfo *documentTypeInfo(int value);
const DocumentTypeInfo &documentTypeInfo(DocumentType type);

// Order types: column `djlx` of `prindxdd`. Not document types: order type 1 is a
// purchase order, document type 1 a purchase receipt.
enum class OrderType : int {
    PurchaseOrder = 1,
    SalesOrder = 2,
};

struct OrderTypeInfo
{
    OrderType type;
    QString caption;
    QString prefix;
    QString lineTable;
    QString entryForm;
    int layout;
    QString reportKey;
};

// Both order types in value order.
const std::vector<OrderTypeInfo> &orderTypes();
// The order type of `value`; nullptr outside 1..2.
const OrderTypeInfo *orderTypeInfo(int value);
const OrderTypeInfo &orderTypeInfo(OrderType type);

// Values of OpenMode for document and order forms (order forms know only 1 and 2).
enum DocumentOpenMode : int {
    OpenNew = 1,       // an empty new document, editable
    OpenSaved = 2,     // the saved document OpenId, read-only with red reversal allowed
                       // (orders: editable while neither taken over nor complete)
    OpenViewOnly = 3,  // like OpenSaved with red reversal disabled
};

// The open mode of `value`; nothing outside 1..3.
std::optional<DocumentOpenMode> documentOpenMode(int value);

} // namespace core
