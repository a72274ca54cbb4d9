#pragma once

#include "core/row_changes.h"
#include "masterdata/flat_master_store.h"
#include "masterdata/goods_filter.h"
#include "masterdata/save_refusal.h"
#include "masterdata/sql_text.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

namespace masterdata {

// The two cost methods a goods item can be costed by.
inline const QString CostMovingAverage = QStringLiteral("加权平均法");
inline const QString CostSpecifiedBatch = QStringLiteral("指定批次法");

// Code prefixes of goods kept in stock and of goods kept out of stock (services).
inline const QString StockGoodsPrefix = QStringLiteral("SP");
inline const QString NoStockGoodsPrefix = QStringLiteral("FW");
constexpr int GoodsCodeDigits = 5;

// One goods row as the goods editor edits it. The stock columns are read only to lock
// the cost method; the editor never writes them.
struct GoodsItem
{
    QString spbm;   // code
    QString spjc;   // short name
    QString spmc;   // name
    QString jbdw;   // unit
    QString spxh;   // model
    QString spgg;   // 规格
    QString spcd;   // origin
    double ysj1 = 0;  // preset sale prices
    double ysj2 = 0;
    double ysj3 = 0;
    double lsj = 0;   // retail price
    QString cbsf;   // cost method
    QString sptm;   // barcode
    int BZQ = 0;    // shelf life in days
    int kcsx = 0;   // stock upper limit (0: none)
    int kcxx = 0;   // stock lower limit
    QString bz;     // note
    bool zz = false;  // not in use any more
    QString fl;     // category code

    // Read only.
    bool gzbz = false;   // posted
    double qckcsl = 0;   // opening stock
};

// The editor's boxes, as the checks name them for the focus.
namespace goodsfield {
inline const QString Code = QStringLiteral("spbm");
inline const QString Name = QStringLiteral("spmc");
inline const QString Barcode = QStringLiteral("sptm");
inline const QString Price1 = QStringLiteral("ysj1");
inline const QString Price2 = QStringLiteral("ysj2");
inline const QString Price3 = QStringLiteral("ysj3");
inline const QString RetailPrice = QStringLiteral("lsj");
inline const QString ShelfLife = QStringLiteral("bzq");
inline const QString UpperLimit = QStringLiteral("kcsx");
inline const QString LowerLimit = QStringLiteral("kcxx");
} // namespace goodsfield

// Whether the cost method of the goods may no longer change: once the goods have been
// posted or carry opening stock.
bool costMethodLocked(const GoodsItem &goods);

// The goods list's statement at its first opening: goods with an existing category, by
// code.
BoundStatement goodsListStatement();
// The goods list after the goods filter dialog: the goods of `filter` (all goods when it
// is empty), inactive goods first, then by code.
BoundStatement goodsFilterStatement(const GoodsFilter &filter);
// The goods list after the goods query dialog: code, name and barcode, each "contains".
BoundStatement goodsQueryStatement(const QString &code, const QString &name,
                                   const QString &barcode);

// The rules of the goods master: codes, the editor's checks and saving, deleting.
class GoodsStore
{
public:
    explicit GoodsStore(db::Connection &conn);

    // The next free code of goods kept in stock (SP) or out of stock (FW).
    QString nextCode(bool noStock = false);
    // A new goods item: the next SP code, active, the cost method given, the category
    // `groupCode` when such a category exists (its name in `categoryName`).
    GoodsItem newGoods(const QString &groupCode, const QString &defaultCostMethod,
                       QString *categoryName = nullptr);
    std::optional<GoodsItem> read(const QString &code);
    // The name of category `code` ('' when there is none).
    QString categoryName(const QString &code);
    // The units already given to goods, for the editor's unit list.
    QStringList units();

    // Whether other records name the goods: its code can then not change.
    bool isInUse(const QString &code);

    // The code a tick (`noStock` true) or untick of "此商品不计库存" gives the goods that
    // was opened with `oldCode` ('' for a new one): the next FW or SP code. Nothing when
    // the goods is in use, since its code may not change under the records naming it.
    std::optional<QString> codeForKind(const QString &oldCode, bool noStock);

    // The editor's checks in their order: code, prices, shelf life, limits, code taken,
    // barcode taken, name. A barcode of blanks counts as none.
    CheckResult check(EditorMode mode, const GoodsItem &goods, const QString &oldCode);

    using SaveResult = EditorSave;
    // Checks, then inserts (Add) the editor's columns, or writes (Edit) to the row the
    // editor read as `read` the columns that differ from it, on the condition that they
    // still hold what was read (core::writeChangedColumns). A new row starts unposted and
    // without opening stock. A barcode of blanks is saved empty. Changing the code of
    // goods in use is refused by the database (db::DbError), as any other database error.
    SaveResult save(EditorMode mode, const GoodsItem &goods, const GoodsItem &read);

    // What the editor shows after reading its row again as `fresh`: the operator's
    // changes (`typed` against `read`) over `fresh`.
    static GoodsItem keepTypedChanges(const GoodsItem &read, const GoodsItem &typed,
                                      const GoodsItem &fresh);

    // Deletes the goods; false, deleting nothing, when other records name it.
    bool remove(const QString &code);

private:
    db::Connection &m_conn;
};

} // namespace masterdata
