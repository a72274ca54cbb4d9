#pragma once

#include "core/row_changes.h"
#include "masterdata/goods_filter.h"
#include "masterdata/sql_text.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace core {
class RightsCache;
}
namespace db {
class Connection;
}

namespace masterdata {

// The gross margin in percent of a sale at `price` of goods costing `cost`: 0 when the
// price is 0.
double grossMargin(double price, double cost);

// The price list's statement: the active goods by code, all or those of `filter`.
BoundStatement priceListStatement();
BoundStatement priceListStatement(const GoodsFilter &filter);

// The five prices the price windows change, by column.
struct GoodsPrices
{
    double ysj1 = 0;  // preset sale prices
    double ysj2 = 0;
    double ysj3 = 0;
    double lsj = 0;   // retail price
    double zdsj = 0;  // lowest sale price
};

// A price formula: target := source <operation> constant, the product and quotient
// rounded to `decimals` places.
struct PriceFormula
{
    enum class Op { Add, Subtract, Multiply, Divide };

    // The columns a target and a source can name, in the order the dialog offers them.
    static const QStringList &targets();  // ysj1, ysj2, ysj3, lsj, zdsj
    static const QStringList &sources();  // cbjj, zxjj, lsj, ysj1, ysj2, ysj3

    QString target = QStringLiteral("ysj1");
    QString source = QStringLiteral("cbjj");
    Op op = Op::Add;
    double constant = 0;
    int decimals = 2;  // 0 to 6

    // The rounding pattern of the decimals: "0", "0.#" ... "0.######".
    QString roundingPattern() const;
    // The target's new value for a source value. Sums and differences are not rounded.
    double apply(double sourceValue) const;
    // A constant of 0 changes nothing.
    bool changesNothing() const { return constant == 0; }
};

// The rights item of the price windows' command: every price write needs it.
inline const QString PriceRight = QStringLiteral("物价管理");

// The price writes of an operator whose rights are `rights`. Without the right PriceRight
// each write changes nothing and returns nothing; core::rightRefusalText(PriceRight) says
// why.
class PriceStore
{
public:
    PriceStore(db::Connection &conn, const core::RightsCache &rights);

    // The five prices of goods `code` as stored now; nothing when there is no such goods.
    std::optional<GoodsPrices> readPrices(const QString &code);

    struct PriceWrite
    {
        core::RowWrite outcome = core::RowWrite::Written;
        int columns = 0;  // the prices written
    };
    // Writes those prices of one goods item that the operator changed from what was shown
    // (`shown` -> `edited`, compared at six decimals), on the condition that they still
    // hold what was shown, exactly as it was read (core::writeChangedColumns); the others
    // are not written and stay as stored, whatever their decimals, so that
    // a price changed meanwhile at another workstation is kept, and one changed there that
    // the operator changed too is reported instead of undone.
    std::optional<PriceWrite> writeChangedPrices(const QString &code, const GoodsPrices &shown,
                                                 const GoodsPrices &edited);
    // Sets the formula's target of each goods in `codes` from its source as stored now,
    // all in one transaction; returns the number of goods changed. A database error rolls
    // every change back and is thrown (db::DbError).
    std::optional<int> applyFormula(const PriceFormula &formula, const QStringList &codes);

private:
    db::Connection &m_conn;
    const core::RightsCache &m_rights;
};

} // namespace masterdata
