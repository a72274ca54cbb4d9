#pragma once

#include "masterdata/opening_support.h"
#include "masterdata/opening_stock.h"

#include <QString>
#include <QVector>

namespace core {
class RightsCache;
}
namespace db {
class Connection;
}

namespace masterdata {

// The per-partner goods ledgers that have opening values entered by hand: goods on
// consignment at a partner, goods lent out to a partner and goods borrowed from one.
enum class OpeningLedger { Consigned, LentOut, BorrowedIn };

// What tells the ledgers apart.
struct OpeningLedgerDef
{
    OpeningLedger ledger;
    QString table;             // wtdxtz, jcsptz, jjsptz
    bool consignment;          // carries the consignment price and value (dx...)
    QString negativeQuestion;  // asked when a posted row's quantity would turn negative
    QString right;             // the rights item of its opening window
};
const OpeningLedgerDef &openingLedgerDef(OpeningLedger ledger);

// One goods row of a ledger's opening list: the totals of the chosen partner (or of all
// partners). The consignment list shows opening or running totals by its mode; the loan
// lists always show opening totals and no consignment value.
struct LedgerGoodsRow : opening::GoodsInfoRow
{
    double sl = 0;
    double cbje = 0;
    double dxje = 0;
};

// One ledger row with its opening and running quantity and amounts.
struct LedgerRow
{
    QString dwbm;
    QString spbm;
    double qcsl = 0;
    double qccbje = 0;
    double qcdxje = 0;
    double sl = 0;
    double cbje = 0;
    double dxje = 0;
};

// The opening values of one partner and goods item, as typed.
struct LedgerOpeningValues
{
    double qcsl = 0;
    double qccbjj = 0;  // unit cost
    double qccbje = 0;  // cost amount
    double qcdxjj = 0;  // consignment price (consignment only)
    double qcdxje = 0;  // consignment amount (consignment only)
};

// quantity x price with at most two decimals: the amounts of the entry dialogs.
double ledgerEntryAmount(double quantity, double price);

// The amount filters of the consignment list: 金额为0 "sl=0 and cbje=0 and dxje=0",
// 金额不为0 the others.
bool passesAmountFilter(const LedgerGoodsRow &row, opening::AmountFilter filter);

// The opening values of one ledger, shared by its list and its entry dialog. An entry sets
// the opening columns; a row no document has posted to (or a new one) gets its running
// values set to the opening ones, a posted row has them moved by the change of the opening
// values, with the stored opening values read again inside the saving transaction so that
// a document posted since the list was read stays in the running values. Questions and
// messages go through the prompt port; database errors throw db::DbError after rollback.
class LedgerOpeningStore
{
public:
    // The saves need the ledger's right (OpeningLedgerDef::right) in `rights`: without it
    // the refusal is shown and the save is Refused.
    LedgerOpeningStore(db::Connection &conn, OpeningLedger ledger,
                       const core::RightsCache &rights);

    const OpeningLedgerDef &def() const { return m_def; }

    // Active goods by code, with zero totals.
    QVector<LedgerGoodsRow> goods();
    // Every row of the ledger.
    QVector<LedgerRow> rows();

    // Sets the goods rows' totals to those of partner `dwbm` (of every partner when
    // empty): opening totals when `openingValues`, else running ones. Codes compare
    // without regard to case.
    static void recompute(QVector<LedgerGoodsRow> &goods, const QVector<LedgerRow> &rows,
                          const QString &dwbm, bool openingValues);

    // How the entry dialog finds the row of a partner and goods item.
    struct EntryStart
    {
        enum class State { New, Unposted, Posted };
        State state = State::New;
        LedgerOpeningValues values;  // the stored opening values; 0 for a new row
    };
    EntryStart entryStart(const QString &dwbm, const QString &spbm);

    // The entry's 确定 with the values typed; the amounts are taken from quantity x price.
    // A new row, or a row whose values were changed, is written; negative values are
    // refused ("数量、单价、金额不能为负值。"); a quantity without cost price (and, on the
    // consignment ledger, without consignment price) and a posted row whose quantity would
    // turn negative are asked. Unit costs of a posted row are recomputed from the moved
    // amounts with the price format.
    opening::SaveOutcome save(const QString &dwbm, const QString &spbm, const EntryStart &start,
                              const LedgerOpeningValues &typed, const QString &priceFormat);

    // The consignment list's distribution of one goods item over the partners that hold a
    // positive opening (`mode` Opening) or running quantity.
    struct PartnerHolding
    {
        QString dwmc;
        double sl = 0;
        double cbje = 0;
        double dxje = 0;
    };
    QVector<PartnerHolding> distribution(const QString &spbm, StockListMode mode);

private:
    db::Connection &m_conn;
    const OpeningLedgerDef &m_def;
    const core::RightsCache &m_rights;
};

} // namespace masterdata
