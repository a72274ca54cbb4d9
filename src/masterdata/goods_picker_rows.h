#pragma once

#include "masterdata/picker_protocol.h"

#include <QHash>
#include <QString>

namespace db {
class Connection;
}

namespace masterdata {

// The goods picker's rows: active goods by code, with the columns below.
QString goodsPickerSql();
enum GoodsPickerColumn {
    GoodsPickCode,      // spbm
    GoodsPickName,      // spmc
    GoodsPickStock,     // kcsl
    GoodsPickSpec,      // spgg
    GoodsPickModel,     // spxh
    GoodsPickOrigin,    // spcd
    GoodsPickBarcode,   // sptm
    GoodsPickCategory,  // fl
};

// How the goods picker finds the row of a typed text: the whole code (first 30
// characters), else the barcode (30), else the name (60); when nothing matches the list
// stays whole. The search box looks in every text column, the category code too.
PickerSpec goodsPickerSpec();

// Stock of each goods item in warehouse `ckbm`, by goods code in lower case; goods
// without stock there are missing (their stock is 0).
QHash<QString, double> warehouseStock(db::Connection &conn, const QString &ckbm);
double stockOf(const QHash<QString, double> &stock, const QString &spbm);

} // namespace masterdata
