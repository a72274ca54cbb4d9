/*
 * Builds the seed rows of table lpz, the default grid columns of each document and list type, plus
 * the POS receipt layout. Each column table gives a field, caption, group and mode. addLayout
 * numbers a table's columns 1, 2, … under one djlx and turns the mode into the shown and system
 * flags. buildLayoutRows decides which djlx values share which table and appends the receipt rows
 * (djlx 300) last. layoutRows builds the list on its first call and returns that same static
 * vector on every later call.
 */
#include "db/seed_data.h"

#include <vector>

namespace db::seed {

namespace {

// Show: shown and switchable; Hide: hidden and switchable; Fixed: a system row, always shown
// (codes, names and the quantity of a document line cannot be switched off).
enum Mode { Show, Hide, Fixed };

// One grid column of a layout. Columns with the same group are switched together.
struct Column
{
    // Field names keep the case of the grid that uses them: upper case in trade and retail
    // documents, lower case in stock, transfer and assembly documents.
    const char *field;
    const char *caption;
    int group;
    Mode mode;
};

using Columns = std::vector<Column>;

// Goods lines of purchase and sales documents. The discount columns and the tax columns are
// switched as a whole: the documents reset a hidden discount to 1 and a hidden tax rate to 0.
const Columns tradeDocumentColumns{
    {"SPBM", "商品编码", 1, Fixed},
    {"spmc", "商品名称", 2, Fixed},
    {"spgg", "规格", 3, Show},
    {"spxh", "型号", 4, Show},
    {"spcd", "产地", 5, Show},
    {"jbdw", "单位", 6, Show},
    {"PH", "批号", 7, Show},
    {"SCRQ", "生产日期", 7, Show},
    {"SL", "数量", 8, Fixed},
    {"DJ", "单价", 9, Show},
    {"JE", "金额", 10, Show},
    {"ZK", "折扣", 11, Show},
    {"ZKDJ", "折扣单价", 11, Show},
    {"ZKJE", "折扣金额", 11, Show},
    {"SLL", "税率", 12, Show},
    {"SJ", "税金", 12, Show},
    {"HSDJ", "含税单价", 12, Show},
    {"HSJE", "含税金额", 12, Show},
    {"BZ", "备注", 13, Show},
};

// Retail bills: the retail desk works without batches, tax, notes and invoiced amounts.
const Columns retailColumns{
    {"SPBM", "商品编码", 1, Fixed},
    {"spmc", "商品名称", 2, Fixed},
    {"spgg", "规格", 3, Show},
    {"spxh", "型号", 4, Show},
    {"spcd", "产地", 5, Show},
    {"jbdw", "单位", 6, Show},
    {"PH", "批号", 7, Hide},
    {"SCRQ", "生产日期", 7, Hide},
    {"SL", "数量", 8, Fixed},
    {"DJ", "单价", 9, Show},
    {"JE", "金额", 10, Show},
    {"ZK", "折扣", 11, Show},
    {"ZKDJ", "折扣单价", 11, Show},
    {"ZKJE", "折扣金额", 11, Show},
    {"SLL", "税率", 12, Hide},
    {"SJ", "税金", 12, Hide},
    {"HSDJ", "含税单价", 12, Hide},
    {"HSJE", "含税金额", 12, Hide},
    {"BZ", "备注", 13, Hide},
    {"KPJE", "开票金额", 14, Hide},
};

// Stock, loan and consignment documents.
const Columns stockDocumentColumns{
    {"spbm", "商品编码", 1, Fixed},
    {"spmc", "商品名称", 2, Fixed},
    {"spgg", "规格", 3, Show},
    {"spxh", "型号", 4, Show},
    {"spcd", "产地", 5, Show},
    {"jbdw", "单位", 6, Show},
    {"ph", "批号", 7, Show},
    {"scrq", "生产日期", 7, Show},
    {"sl", "数量", 8, Fixed},
    {"dj", "单价", 9, Show},
    {"je", "金额", 10, Show},
    {"bz", "备注", 11, Show},
};

// Transfers carry the old cost (cbjj) before the new one under dj. This puts every column after
// the quantity one group later than in stockDocumentColumns (dj 10, je 11, bz 12).
const Columns transferColumns{
    {"spbm", "商品编码", 1, Fixed},
    {"spmc", "商品名称", 2, Fixed},
    {"spgg", "规格", 3, Show},
    {"spxh", "型号", 4, Show},
    {"spcd", "产地", 5, Show},
    {"jbdw", "单位", 6, Show},
    {"ph", "批号", 7, Show},
    {"scrq", "生产日期", 7, Show},
    {"sl", "数量", 8, Fixed},
    {"cbjj", "成本价", 9, Show},
    {"dj", "现成本价", 10, Show},
    {"je", "金额", 11, Show},
    {"bz", "备注", 12, Show},
};

// Identical to stockDocumentColumns except that dj is captioned as the cost price.
const Columns assemblyColumns{
    {"spbm", "商品编码", 1, Fixed},
    {"spmc", "商品名称", 2, Fixed},
    {"spgg", "规格", 3, Show},
    {"spxh", "型号", 4, Show},
    {"spcd", "产地", 5, Show},
    {"jbdw", "单位", 6, Show},
    {"ph", "批号", 7, Show},
    {"scrq", "生产日期", 7, Show},
    {"sl", "数量", 8, Fixed},
    {"dj", "成本价", 9, Show},
    {"je", "金额", 10, Show},
    {"bz", "备注", 11, Show},
};

// Stock list and stocktaking sheet; the sheet adds the batch of each row.
const Columns stockListColumns{
    {"spbm", "商品编码", 1, Fixed},
    {"spmc", "商品名称", 2, Fixed},
    {"spgg", "规格", 3, Show},
    {"spxh", "型号", 4, Show},
    {"spcd", "产地", 5, Show},
    {"sptm", "条码", 6, Show},
    {"jbdw", "单位", 7, Show},
    {"qckcsl", "库存数量", 8, Show},
    {"qckcje", "库存金额", 9, Show},
    {"qccbjj", "成本均价", 10, Show},
    {"ph", "批号", 11, Show},
    {"scrq", "生产日期", 11, Show},
};

const Columns consignedStockListColumns{
    {"spbm", "商品编码", 1, Fixed},
    {"spmc", "商品名称", 2, Fixed},
    {"spgg", "规格", 3, Show},
    {"spxh", "型号", 4, Show},
    {"spcd", "产地", 5, Show},
    {"jbdw", "单位", 6, Show},
    {"sl", "数量", 7, Show},
    {"dxje", "代销金额", 8, Show},
    {"cbje", "成本金额", 9, Show},
};

// Date and number are fixed; every other column has a group of its own, so each one is switched
// alone.
const Columns consignmentLedgerColumns{
    {"RQ", "日期", 1, Fixed},
    {"DJBH", "编号", 2, Fixed},
    {"DJLX", "类别", 3, Show},
    {"ZY", "摘要", 4, Show},
    {"zjsl", "增加数量", 5, Show},
    {"jssl", "减少数量", 6, Show},
    {"sl", "结存数量", 7, Show},
    {"dxje", "结算金额", 8, Show},
    {"jcdxje", "结存结算金额", 9, Show},
    {"cbje", "成本金额", 10, Show},
    {"jccbje", "结存成本金额", 11, Show},
};

const Columns consignmentCustomerColumns{
    {"dwbm", "单位编码", 1, Fixed},
    {"dwmc", "单位名称", 2, Fixed},
    {"dxje", "未结算金额", 3, Show},
    {"cbje", "成本金额", 4, Show},
    {"dh", "电话", 5, Show},
    {"lxr", "联系人", 6, Show},
};

const Columns consignmentAnalysisColumns{
    {"spbm", "商品编码", 1, Fixed},
    {"spmc", "商品名称", 2, Fixed},
    {"fhsl", "发货数量", 3, Show},
    {"fhjj", "发货均价", 4, Show},
    {"fhje", "发货金额", 5, Show},
    {"thsl", "退货数量", 6, Show},
    {"thje", "退货金额", 7, Show},
    {"jssl", "结算数量", 8, Show},
    {"jsjj", "结算均价", 9, Show},
    {"jsje", "结算金额", 10, Show},
    {"sl", "结存数量", 11, Show},
    {"dxje", "未结算金额", 12, Show},
    {"cbje", "成本金额", 13, Show},
};

// The POS receipt: field, caption and width in characters, printed in this order.
struct ReceiptColumn
{
    const char *field;
    const char *caption;
    int width;
};

// The four widths add up to 40 characters a receipt line (16 + 6 + 8 + 10).
const std::vector<ReceiptColumn> receiptColumns{
    {"SPMC", "商品名称", 16},
    {"SL", "数量", 6},
    {"DJ", "单价", 8},
    {"JE", "金额", 10},
};

// Takes the table by value, so the shared table stays as it is. The extra column goes last and so
// gets the next line number: the 19 trade columns plus JHSL give JHSL hh 20.
Columns withColumn(Columns columns, const Column &extra)
{
    columns.push_back(extra);
    return columns;
}

// hh starts again at 1 on every call, so line numbers count within one djlx. Grid columns get
// width 0. Show and Fixed both set xsbz; only Fixed sets xtbz.
void addLayout(QVector<LayoutRow> &rows, int djlx, const Columns &columns)
{
    int hh = 0;
    for (const Column &c : columns) {
        rows.append({djlx, ++hh, QString::fromUtf8(c.field), QString::fromUtf8(c.caption), 0,
                     c.mode != Hide, c.mode == Fixed, c.group});
    }
}

QVector<LayoutRow> buildLayoutRows()
{
    QVector<LayoutRow> rows;
    // These five djlx values get identical rows, each numbered 1 to 19.
    for (int djlx : {1, 2, 4, 5, 8})
        addLayout(rows, djlx, tradeDocumentColumns);
    addLayout(rows, 7, retailColumns);
    for (int djlx : {9, 17, 28})
        addLayout(rows, djlx, stockDocumentColumns);
    addLayout(rows, 14, transferColumns);
    addLayout(rows, 16, assemblyColumns);
    // JHSL takes group 14, one past BZ's 13, so it switches on its own.
    const Columns orderColumns = withColumn(tradeDocumentColumns, {"JHSL", "交货数量", 14, Show});
    addLayout(rows, 111, orderColumns);
    addLayout(rows, 112, orderColumns);
    addLayout(rows, 281, stockListColumns);
    addLayout(rows, 282, consignedStockListColumns);
    addLayout(rows, 283, consignmentLedgerColumns);
    addLayout(rows, 284, consignmentCustomerColumns);
    addLayout(rows, 285, consignmentAnalysisColumns);

    // Each receipt column is its own group, numbered by its print order. It is always shown, never
    // a system row, and keeps its character width from receiptColumns.
    int order = 0;
    for (const ReceiptColumn &c : receiptColumns) {
        ++order;
        rows.append({300, order, QString::fromUtf8(c.field), QString::fromUtf8(c.caption), c.width,
                     true, false, order});
    }
    return rows;
}

} // namespace

const QVector<LayoutRow> &layoutRows()
{
    // Built once, on the first call; the initialisation of a function-local static is thread-safe
    // from C++11 on.
    static const QVector<LayoutRow> rows = buildLayoutRows();
    return rows;
}

} // namespace db::seed
