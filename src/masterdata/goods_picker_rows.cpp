/*
 * Supplies the goods picker's statement and matching rules, and a per-warehouse stock lookup keyed
 * by the lower-cased goods code.
 */
#include "masterdata/goods_picker_rows.h"

#include "db/connection.h"

#include <QSqlQuery>

namespace masterdata {

QString goodsPickerSql()
{
    // The select list must keep the order of GoodsPickerColumn, whose values index these columns;
    // zz=0 keeps only goods still in use.
    return QStringLiteral("select  spbm,spmc,kcsl,spgg,spxh,spcd,sptm,fl\nfrom spbm\n"
                          "where zz=0\norder by spbm");
}

PickerSpec goodsPickerSpec()
{
    PickerSpec spec;
    spec.matches = {{GoodsPickCode, 30}, {GoodsPickBarcode, 30}, {GoodsPickName, 60}};
    spec.searchColumns = {GoodsPickCode,   GoodsPickName,    GoodsPickSpec,
                          GoodsPickModel,  GoodsPickOrigin,  GoodsPickBarcode,
                          GoodsPickCategory};
    spec.searchWhenUnmatched = false;
    return spec;
}

QHash<QString, double> warehouseStock(db::Connection &conn, const QString &ckbm)
{
    QHash<QString, double> out;
    db::Rows q = conn.exec(QStringLiteral("select spbm, sl from sptz where ckbm = ?"), {ckbm});
    while (q.next())
        out[q.value(0).toString().toLower()] += q.value(1).toDouble();
    return out;
}

double stockOf(const QHash<QString, double> &stock, const QString &spbm)
{
    return stock.value(spbm.toLower(), 0.0);
}

} // namespace masterdata
