#pragma once

#include "masterdata/opening_support.h"

#include <QString>
#include <QVector>

#include <optional>

namespace core {
class RightsCache;
}
namespace db {
class Connection;
}

namespace masterdata {

// The opening receivable and payable of one active partner, as listed for entry.
struct PartnerOpening
{
    QString dwbm;
    QString dwmc;
    double qcys = 0;  // opening receivable
    double qcyf = 0;  // opening payable
    QString dh;
    QString lxr;
};

// The opening balance of one cash or bank account.
struct CashOpening
{
    QString bm;
    QString mc;
    double qcye = 0;
};

// One row of an opening-balance grid at saving: the value shown when the window opened
// and the value typed since.
struct OpeningAmountEdit
{
    QString code;
    double shown = 0;
    double typed = 0;
};

// The amount typed into an opening-balance cell: an empty text is 0, a number is kept
// with at most two decimals; nothing when the text is not a number.
std::optional<double> parseOpeningAmount(const QString &text);

// Whether a partner row passes an amount filter: 金额为0 keeps the rows whose opening
// receivable and payable are both 0, 金额不为0 the others.
bool passesAmountFilter(const PartnerOpening &row, opening::AmountFilter filter);

// The opening receivables, payables and cash balances. Saving changes the opening value
// and moves its running twin by the difference between the new and the stored opening
// value, in the database and in one transaction, so a document posted since the window
// read its rows is kept in the running balance. The writes need the right of their window
// in `rights` (opening::PartnerBalancesRight, opening::CashBalancesRight): without it the
// refusal is shown and nothing is written.
class OpeningBalancesStore
{
public:
    OpeningBalancesStore(db::Connection &conn, const core::RightsCache &rights);

    // Active partners (zz = 0) by code; cash and bank accounts by code.
    QVector<PartnerOpening> partners();
    QVector<CashOpening> cashAccounts();

    // Writes the rows whose typed value differs from the shown one: for partners the
    // receivable edits (qcys, qmys) and the payable edits (qcyf, qmyf) each on their own;
    // for accounts qcye and qmye. Returns the number of values written. Database errors
    // throw db::DbError after rolling everything back.
    int savePartners(const QVector<OpeningAmountEdit> &receivables,
                     const QVector<OpeningAmountEdit> &payables);
    int saveCash(const QVector<OpeningAmountEdit> &balances);

private:
    int moveOpening(const QString &table, const QString &key, const QString &opening,
                    const QString &running, const QVector<OpeningAmountEdit> &edits);

    db::Connection &m_conn;
    const core::RightsCache &m_rights;
};

} // namespace masterdata
