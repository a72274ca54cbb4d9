#pragma once

#include <QString>
#include <QVariantList>

namespace db {
class Connection;
class Rows;
}

// What the opening-balance rules share.

namespace masterdata::opening {

// How the 确定 of an opening entry ended.
enum class SaveOutcome {
    Unchanged,  // nothing was changed: the dialog closes without writing
    Saved,      // written in one transaction
    Refused,    // a check failed; its message was shown; nothing written
    Declined,   // a question was answered No; nothing written
};

// The rights items of the opening windows. Each store's writes test theirs (with the
// refusal shown) whoever opened the window, not only the menu item it disables.
inline const QString StockRight = QStringLiteral("库存商品（期初）");
inline const QString PartnerBalancesRight = QStringLiteral("应收应付（期初）");
inline const QString CashBalancesRight = QStringLiteral("现金银行（期初）");
inline const QString ConsignedRight = QStringLiteral("委托商品（期初）");
inline const QString LentOutRight = QStringLiteral("借出商品（期初）");
inline const QString BorrowedInRight = QStringLiteral("借进商品（期初）");

// The amount filters of the opening lists: 全部, 金额为0, 金额不为0.
enum class AmountFilter { All, Zero, NonZero };

// The first row of a query (empty when there is none); the query is finished.
QVariantList firstRow(db::Connection &conn, const QString &sql, const QVariantList &params);

// Inside a write transaction: makes the rows of `table` that `where` selects this
// transaction's until it ends, so that opening values read next cannot be changed by a
// posting of another workstation before the relative update is written. Returns the
// number of rows found.
int lockRows(db::Connection &conn, const QString &table, const QString &touchedColumn,
             const QString &where, const QVariantList &params);

// A unit price as the price format (PriceFormat) rounds it, and never to more than six
// decimals. An empty format rounds to six decimals only.
double roundPrice(double value, const QString &priceFormat);

// The describing columns of a goods item, shared by the stock and ledger opening lists.
struct GoodsInfoRow
{
    QString spbm;
    QString spmc;
    QString spgg;
    QString spxh;
    QString spcd;
    QString sptm;
    QString jbdw;
    QString fl;
};

// The columns of GoodsInfoRow in the order readGoodsInfo takes them, for a SELECT list.
extern const QString GoodsInfoColumns;
// Fills `row` from the first columns of the current row of `q` (GoodsInfoColumns).
void readGoodsInfo(const db::Rows &q, GoodsInfoRow &row);

} // namespace masterdata::opening
