#pragma once

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace core {

// The posting layer: the running balances that documents move when they are saved or
// reversed. Goods stock (totals with the moving average cost, per warehouse, per batch),
// partner receivables and payables, cash and bank balances, goods borrowed in or lent out,
// goods on consignment.
//
// Every routine runs inside the caller's write transaction (document windows: on the
// account-set connection, dm1().connection(), after db::Transaction has begun) and never
// begins, commits or rolls back; called outside one it throws db::DbError. A routine that
// refuses returns false without a message and may already have written part of its
// statements: the caller rolls its whole transaction back. Unexpected database errors
// throw db::DbError.
//
// Balances move by relative updates computed by the database from the stored value, so
// two workstations posting to the same row at the same moment lose nothing; values
// derived from the new totals (unit costs, zero tests) are read back inside the same
// transaction, after the row has been written and so is locked against other writers.
// Quantities and unit costs are stored to 6 decimals, amounts and money balances to 2.
//
// Goods code "0" (an empty line), an empty code, and codes of goods kept out of stock
// (IsNoStockGoodsCode) are not posted by the stock, loan and consignment postings: they
// return true at once.

// True when the code begins with "FW" in any case: goods such as services that carry no
// stock. False for codes shorter than two characters.
bool IsNoStockGoodsCode(const QString &code);

// Puts `qty` of goods `spbm` into warehouse `ckbm` at `unitCost` (a negative quantity
// takes it out again, as a reversal does). For goods costed "指定批次法" the batch
// (`ckbm`, `spbm`, unit cost, batch number `ph`, production date `scrq`; a null date means
// none) moves too, and is created when missing. Refuses (false) only a negative quantity
// for a batch that has no row. Negative stock is always allowed otherwise.
// The production date is a date, a null QDate for a batch without one; a line that holds
// it as text "yyyy-MM-dd" (empty for none) passes parseShortDate(text) of formats.h, after
// making sure that a text which is not empty reads as a date.
// The quantity and the unit cost are first rounded to 6 decimals; the line amount is
// round(qty x unitCost, 2) of these rounded values.
// Goods totals: kcsl += qty, kcje += the line amount, cbjj := round(kcje/kcsl, 6)
// while kcsl is not 0; when kcsl reaches 0 the unit cost keeps its last value and kcje
// is set to 0, so that no value without quantity flows into the next average.
// An unknown goods code throws db::DbError.
bool StockIn(db::Connection &conn, const QString &spbm, const QString &ckbm, const QString &ph,
             const QDate &scrq, double unitCost, double qty);

// The mirror of StockIn: takes `qty` out (a negative quantity puts it back). A missing
// warehouse or batch row is created with the negative quantity; never refuses.
bool StockOut(db::Connection &conn, const QString &spbm, const QString &ckbm, const QString &ph,
              const QDate &scrq, double unitCost, double qty);

// One line's stock posting: StockIn (`inward`) or StockOut of these values.
struct StockMove
{
    QString spbm;
    QString ckbm;
    QString ph;
    QDate scrq;
    double unitCost = 0;
    double qty = 0;
    bool inward = false;
};

// StockIn or StockOut of `move`.
bool PostStockMove(db::Connection &conn, const StockMove &move);

// What a move left in its warehouse row and, for goods costed by batch, in its batch row,
// right after it (the values that a read at that moment would give).
struct StockAfterMove
{
    std::optional<double> warehouse;
    bool batchGoods = false;
    std::optional<double> batch;
};

// Posts `moves` in their order with exactly the rows, values and refusals that StockIn and
// StockOut called for each in turn would leave; nothing when all were posted, otherwise the
// index of the first refused move (the caller rolls back). On a server the moves go
// together: without `after` every row with the save's next round trip; with it the goods
// totals of all of them in one round trip and the warehouse and batch rows read back in one
// more. `after` receives what each move left, for a rule that refuses short stock.
std::optional<int> PostStockMoves(db::Connection &conn, const QVector<StockMove> &moves,
                                  std::vector<StockAfterMove> *after = nullptr);

// Adds `amount` (signed), rounded to the cent first, to the running receivable (`side`
// "ys") or payable ("yf") of partner `dwbm`. Returns true; a code that matches no partner changes nothing. Any other
// side throws db::DbError.
bool AddPartnerBalance(db::Connection &conn, const QString &dwbm, const QString &side,
                       double amount);

// Adds `amount` (signed), rounded to the cent first, to the running balance of cash or
// bank account `bm`. Returns true;
// a code that matches no account changes nothing.
bool AddCashBalance(db::Connection &conn, const QString &bm, double amount);

// Goods borrowed in (`kind` "jj": table `jjsptz`) or lent out (any other kind: `jcsptz`),
// per partner and goods. In adds `qty` at `unitCost` (amount round(qty x unitCost, 2) of
// both rounded to 6 decimals first),
// Out takes it away. Both refuse (false, nothing written) when the quantity would go below
// zero: the loan ledgers never turn negative. The cost amount may. The unit cost `cbjj` is
// recomputed while the quantity is not 0; at 0 the cost amount is set to 0.
// Mind the order of the two numbers, which the compiler cannot check: the unit cost comes
// first and the quantity last, as in StockIn, although a line is usually spoken of as
// "quantity at unit cost". A line of `sl` at `cbjj`:
//     LoanLedgerIn(conn, spbm, dwbm, "jj", cbjj, sl)
bool LoanLedgerIn(db::Connection &conn, const QString &spbm, const QString &dwbm,
                  const QString &kind, double unitCost, double qty);
bool LoanLedgerOut(db::Connection &conn, const QString &spbm, const QString &dwbm,
                   const QString &kind, double unitCost, double qty);
// The ledger's unit cost `cbjj`, 0 when the partner holds no row of the goods. No code is
// skipped.
double LoanLedgerCost(db::Connection &conn, const QString &spbm, const QString &dwbm,
                      const QString &kind);

// Goods on consignment at partner `dwbm` (table `wtdxtz`): quantity, cost amount and value
// at the consignment price. The amounts are amounts, not unit prices; a quantity of 0 with
// a value moves the value only (a price adjustment). Refuses (false, nothing written) when
// the quantity would go below zero. The unit cost `cbjj` and the consignment unit price
// `dxjj` are recomputed while the quantity is not 0; at 0 both amounts are set to 0.
// Mind the order of the three numbers, which the compiler cannot check: the two amounts
// come first, the consignment (sale) amount before the cost amount, and the quantity last,
// the reverse of "quantity, cost, value". A line of `sl` with cost `cbje` and value `dxje`,
// and a price adjustment:
//     ConsignLedgerIn(conn, spbm, dwbm, dxje, cbje, sl)
//     ConsignLedgerIn(conn, spbm, dwbm, dxje, 0, 0)
bool ConsignLedgerIn(db::Connection &conn, const QString &spbm, const QString &dwbm,
                     double saleAmount, double costAmount, double qty);
bool ConsignLedgerOut(db::Connection &conn, const QString &spbm, const QString &dwbm,
                      double saleAmount, double costAmount, double qty);

struct ConsignCost
{
    double cbjj = 0;  // unit cost at the consignee
    double dxjj = 0;  // consignment unit price
};
// Unit cost and consignment price of the goods at the partner, both 0 without a row.
// Windows that hand the consignment price on through the shared state copy `dxjj` into
// its `ResultFloat` themselves.
ConsignCost ConsignLedgerCost(db::Connection &conn, const QString &spbm, const QString &dwbm);

} // namespace core
