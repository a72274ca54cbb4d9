#pragma once

#include "ledgers/backward_balance.h"
#include "ledgers/balance_sides.h"
#include "ledgers/period.h"

#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// One active partner of the balances list, its receivable and payable netted to one side.
struct PartnerBalance
{
    QString dwbm;
    QString dwmc;
    double qmys = 0;
    double qmyf = 0;
    QString dh;
    QString lxr;
};

// Nets a receivable and a payable to one side (compared rounded to cents): 100/30 gives
// 70/0, 30/100 gives 0/70, equal amounts 0/0. Shown only, never written.
void netBalances(double &qmys, double &qmyf);

// The active partners (zz = 0) in code order, netted; `partner` non-empty: only that one.
std::vector<PartnerBalance> readPartnerBalances(db::Connection &conn, const QString &partner = {});

// The two kinds of the partner ledger: the running ledger ("mx") and the reconciliation
// statement ("dz"), in which documents are ticked as reconciled and the amount invoiced typed.
enum class StatementKind { Detail, Reconciliation };
inline const QString StatementDetail = QStringLiteral("mx");
inline const QString StatementReconciliation = QStringLiteral("dz");
// "dz" is the reconciliation statement; any other text the running ledger.
StatementKind statementKindFromText(const QString &text);

// The reconciliation statement's selection of rows.
enum class ReconciledFilter { All = 0, NotReconciled = 1, Reconciled = 2 };

// One partner's documents (types 1 to 8, 24 to 27, 29) from the period start on, seen from
// the receivable or the payable side, with the running balance worked back from the
// partner's balance today. The reconciliation statement also keeps the operator's ticks and
// invoiced amounts, and writes the changed ones back in one transaction.
class PartnerLedger
{
public:
    struct Row
    {
        qint64 id = 0;
        int djlx = 0;
        bool hcbz = false;
        bool hcd = false;
        QDate rq;
        QString djbh;
        QString zy;
        double je = 0;
        double sfje = 0;
        double zjje = 0;    // increase on the side
        double jsje = 0;    // decrease on the side
        double ysyfye = 0;  // balance after the row
        bool dzbz = false;  // reconciled (as edited)
        double kpje = 0;    // invoiced (as edited)
        // What the database held when the ledger was read: a save writes only rows that
        // differ and only where the database still holds these.
        bool readDzbz = false;
        double readKpje = 0;

        // je - kpje; 0 on payments and receipts.
        double wkpje() const;
        bool changed() const;
    };

    // Reads the ledger of `partner` (a code from outside: bound; an unknown one gives an
    // empty ledger with opening 0). A read that fails leaves the ledger as it was.
    void load(db::Connection &conn, const QString &partner, BalanceSide side, StatementKind kind,
              const Period &period);

    bool partnerFound() const { return m_found; }
    QString partnerName() const { return m_name; }
    BalanceSide side() const { return m_side; }
    StatementKind kind() const { return m_kind; }
    double current() const { return m_current; }
    double opening() const { return m_balance.opening().at(0); }
    double closing() const { return m_balance.closing().at(0); }
    // The opening the window shows: the opening, or under a reconciliation filter what
    // precedes the rows shown.
    double shownOpening() const { return m_shownOpening; }
    // "期初应收余额：" / "期初应付余额：" with the shown opening in general format.
    QString openingText() const;
    // The rows dated up to the end, in id order, with their running balances.
    const std::vector<Row> &rows() const { return m_rows; }

    // 不显示红冲 (running ledger only): the balances over the rows neither reversed nor
    // reversals, from the same opening. Ignored on a reconciliation statement.
    void hideReversed(bool hide);
    // The reconciliation filter (statement only): the balances backwards from the fixed
    // closing over the rows it keeps. Ignored on a running ledger.
    void filterReconciled(ReconciledFilter filter);
    ReconciledFilter reconciledFilter() const { return m_filter; }
    // Whether shown row `i` passes the filter held now.
    bool passes(int i) const;

    // The operator's edits of the statement, by document id (false: no such row).
    bool setReconciled(qint64 id, bool reconciled);
    // An amount 开票金额 cannot hold (not finite, beyond its column) is refused: false.
    bool setInvoiced(qint64 id, double amount);
    static bool holdsInvoiced(double amount);
    // The amount invoiced as stored: rounded to cents, 0 on payments and receipts (3, 6).
    static double invoicedAmount(int djlx, double amount);
    int changedCount() const;

    // 保存退出: writes dzbz and kpje of the changed rows in one transaction, each update
    // by id checking what was read. When another workstation changed any of them meanwhile
    // nothing is written.
    enum class SaveResult { Nothing, Saved, ChangedMeanwhile };
    SaveResult save(db::Connection &conn);

private:
    void read(db::Connection &conn, const QString &partner, BalanceSide side, StatementKind kind,
              const Period &period);
    void applyRunning();
    Row *rowById(qint64 id);

    bool m_found = false;
    QString m_name;
    BalanceSide m_side = BalanceSide::Receivable;
    StatementKind m_kind = StatementKind::Detail;
    double m_current = 0;
    double m_shownOpening = 0;
    ReconciledFilter m_filter = ReconciledFilter::All;
    bool m_hideReversed = false;
    std::vector<Row> m_all;   // every row read (also those after the end)
    std::vector<Row> m_rows;  // those shown
    BackwardBalance m_balance{{2}};
};

} // namespace ledgers
