/*
 * Holds the fixed catalogue of posted-document and order types as constant rows of C strings. On
 * its first call, each accessor turns its table into a vector of info structs that lasts for the
 * life of the program. Lookups by value index straight into those vectors, so the rows must stay
 * in value order with no gaps: the row at index i has value i + 1. A null pointer becomes an empty
 * QString and layout 0 becomes no layout, which is how the public structs express "none".
 */
#include "core/document_types.h"

namespace core {

namespace {

// Raw rows of the tables below: nullptr is "none", layout 0 is "no layout".
struct DocumentRow
{
    int value;
    const char *caption;
    const char *prefix;
    const char *lineTable;
    // One of the one-letter LinesKind aliases defined below.
    LinesKind lines;
    const char *entryForm;
    const char *param1;
    int layout;
    const char *reportKey;
    const char *menuItem;
    const char *right;
};

// Short aliases keep each row of DocumentRows on one line; each one is only a LinesKind value.
constexpr LinesKind G = LinesKind::Goods;
constexpr LinesKind S = LinesKind::Stock;
constexpr LinesKind P = LinesKind::Settlement;
constexpr LinesKind I = LinesKind::Item;
constexpr LinesKind H = LinesKind::HeaderOnly;

// value, caption, prefix, line table, lines, entry form, Param1, layout, report key,
// main-menu item, right
const DocumentRow DocumentRows[] = {
    {1, "进货单", "JH-", "jhd", G, "Tjhd", nullptr, 1, "jhd", "进货单", "采购进货单"},
    {2, "进货退货单", "JT-", "jhthd", G, "Tjhthd", nullptr, 2, "jhthd", "进货退货单", "采购退货单"},
    {3, "付款单", "FK-", "fkd", P, "Tfkd", nullptr, 0, "fkd", "付款单", "付款单"},
    {4, "销售单", "XS-", "xsd", G, "Txsd", "4", 4, "xsd", "销售单", "销售单"},
    {5, "销售退货单", "XT-", "xsthd", G, "Txsthd", "5", 5, "xsthd", "销售退货", "销售退货单"},
    {6, "收款单", "SK-", "skd", P, "Tskd", nullptr, 0, "skd", "收款单", "收款单"},
    {7, "零售单", "LS-", "lsd", G, "Txsd", "7", 7, "xsd", nullptr, nullptr},
    {8, "零售退货单", "LT-", "lsthd", G, "Txsthd", "8", 8, "xsthd", nullptr, nullptr},
    {9, "领料单", "LL-", "lld", S, "Tlld", "9", 9, "lld", "领料", "领料单"},
    {10, "退料单", "TL-", "tld", S, "Tlld", "10", 9, "lld", "退料", "退料单"},
    {11, "产成品入库", "CC-", "ccprk", S, "Tlld", "11", 9, "lld", "产品进仓", "产品进仓单"},
    {12, "报损单", "BS-", "bsd", S, "Tlld", "12", 9, "lld", "报损单", "报损单"},
    {13, "报溢单", "BY-", "byd", S, "Tlld", "13", 9, "lld", "报溢单", "报溢单"},
    {14, "存货移库", "YK-", "chyk", S, "Tchyk", "14", 14, "chyk", "存货移库", "调拨管理"},
    {15, "存货调价", "TJ-", "chtj", S, "Tchyk", "15", 14, "chtj", "存货调价", "调价管理"},
    {16, "组装拆卸单", "ZC-", "zzcx", S, "Tzzcx", nullptr, 16, "zzcx", "组装/拆卸", "商品拆装"},
    {17, "借进", "JJ-", "jjd", S, "Tjjjc", "17", 17, "jjjc", "借进", "借进单"},
    {18, "借进还出", "JJH-", "jjhcd", S, "Tjjjc", "18", 17, "jjjc", "借进还出", "借进还出单"},
    {19, "借出", "JC-", "jcd", S, "Tjjjc", "19", 17, "jjjc", "借出", "借出单"},
    {20, "借出还入", "JCH-", "jchrd", S, "Tjjjc", "20", 17, "jjjc", "借出还入", "借出还入单"},
    {21, "费用支出单", "FY-", "fyzc", I, "Tfyzc", "21", 0, "fyzc", "费用支出", "费用支出"},
    {22, "其他收入", "SR-", "qtsy", I, "Tfyzc", "22", 0, "fyzc", "其他收入", "其它收入"},
    {23, "银行存取款单", "YX-", nullptr, H, "Tyhcq", nullptr, 0, "yhcq", "银行存取款", "银行存取款"},
    {24, "应付款增加", "YFZ-", "yfkzj", I, "Tyfys", "24", 0, "yfys", "应付款增加", "应付款增加"},
    {25, "应付款减少", "YFJ-", "yfkjs", I, "Tyfys", "25", 0, "yfys", "应付款减少", "应付款减少"},
    {26, "应收款增加", "YSZ-", "yskzj", I, "Tyfys", "26", 0, "yfys", "应收款增加", "应收款增加"},
    {27, "应收款减少", "YSJ-", "yskjs", I, "Tyfys", "27", 0, "yfys", "应收款减少", "应收款减少"},
    {28, "委托发货单", "WF-", "wtfh", S, "Twtfh", "28", 28, "wtfh", "委托发货单", "委托发货单"},
    {29, "委托结算单", "WJ-", "wtjs", S, "Twtfh", "29", 28, "wtjs", "委托结算单", "委托结算"},
    {30, "委托退货单", "WT-", "wtth", S, "Twtfh", "30", 28, "wtth", "委托退货单", "委托退货单"},
    {31, "委托调价单", "WTJ-", "wttj", S, "Twtfh", "31", 28, "wttj", "委托调价单", "委托调价"},
};

// Unlike documents, each order has a layout number, so the field is a plain int and is copied
// unchanged.
struct OrderRow
{
    int value;
    const char *caption;
    const char *prefix;
    const char *lineTable;
    const char *entryForm;
    int layout;
    const char *reportKey;
};

// value, caption, prefix, line table, form, layout, report key
const OrderRow OrderRows[] = {
    {1, "采购订单", "JHD-", "jhdd", "Tjhdd", 111, "jhdd"},
    {2, "销售订单", "XSD-", "xsdd", "Txsdd", 112, "xsdd"},
};

QString text(const char *s)
{
    // A null pointer gives a null QString, which reads as empty wherever the info structs are
    // tested.
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

const std::vector<DocumentTypeInfo> &documentTypes()
{
    // Filled by an immediately called lambda; the static is initialised once even if several
    // threads arrive first together.
    static const std::vector<DocumentTypeInfo> types = [] {
        std::vector<DocumentTypeInfo> v;
        for (const DocumentRow &r : DocumentRows) {
            // The brace list must follow DocumentTypeInfo's member order field by field; each
            // row's value is cast to the enum unchecked.
            v.push_back({static_cast<DocumentType>(r.value), text(r.caption), text(r.prefix),
                         text(r.lineTable), r.lines, text(r.entryForm), text(r.param1),
                         r.layout > 0 ? std::optional<int>(r.layout) : std::nullopt,
                         text(r.reportKey), text(r.menuItem), text(r.right)});
        }
        return v;
    }();
    return types;
}

const DocumentTypeInfo *documentTypeInfo(int value)
{
    if (value < FirstDocumentType || value > LastDocumentType)
        return nullptr;
    // Value 4 gives index 3, the Sale row; this holds only while DocumentRows stays in value order
    // starting at 1.
    return &documentTypes()[static_cast<std::size_t>(value - FirstDocumentType)];
}

const DocumentTypeInfo &documentTypeInfo(DocumentType type)
{
    // Goes through the int lookup; every enumerator declared in DocumentType lies within 1..31.
    return *documentTypeInfo(djlx(type));
}

const std::vector<OrderTypeInfo> &orderTypes()
{
    static const std::vector<OrderTypeInfo> types = [] {
        std::vector<OrderTypeInfo> v;
        for (const OrderRow &r : OrderRows) {
            v.push_back({static_cast<OrderType>(r.value), text(r.caption), text(r.prefix),
                         text(r.lineTable), text(r.entryForm), r.layout, text(r.reportKey)});
        }
        return v;
    }();
    return types;
}

const OrderTypeInfo *orderTypeInfo(int value)
{
    // The bounds match the two rows of OrderRows; a third order row would need them widened.
    if (value < 1 || value > 2)
        return nullptr;
    // Value 2 gives index 1, the sales order.
    return &orderTypes()[static_cast<std::size_t>(value - 1)];
}

const OrderTypeInfo &orderTypeInfo(OrderType type)
{
    return *orderTypeInfo(static_cast<int>(type));
}

std::optional<DocumentOpenMode> documentOpenMode(int value)
{
    // Only the three listed values map to a mode; 0, 4 or any other value gives nothing.
    switch (value) {
    case OpenNew:
    case OpenSaved:
    case OpenViewOnly:
        // Reached only for one of the three listed values, so the cast always names a declared
        // enumerator.
        return static_cast<DocumentOpenMode>(value);
    default:
        return std::nullopt;
    }
}

} // namespace core
