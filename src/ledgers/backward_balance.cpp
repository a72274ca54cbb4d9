/*
 * Works running balances backwards from balances known now. load subtracts every movement from the
 * current values to get the opening. It keeps the indexes of movements dated up to the end as the
 * shown rows, then runs forward once to fix the closing. runForward and runBackward then refill
 * m_running for a chosen subset of rows, so load must come first. RollBack does the same
 * arithmetic for one measure from sums gathered by add.
 */
#include "ledgers/backward_balance.h"

#include "core/numeric.h"

namespace ledgers {

BackwardBalance::BackwardBalance(std::vector<int> decimals)
    : m_decimals(std::move(decimals))
    , m_opening(m_decimals.size(), 0.0)
    , m_closing(m_decimals.size(), 0.0)
{}

double BackwardBalance::rounded(int measure, double value) const
{
    // at() throws std::out_of_range for a measure index beyond the decimals given to the
    // constructor.
    return core::roundTo(value, m_decimals.at(size_t(measure)));
}

void BackwardBalance::load(const std::vector<double> &current, std::vector<Movement> movements,
                           const QDate &end)
{
    const int n = measures();
    m_movements = std::move(movements);
    std::vector<double> moved(size_t(n), 0.0);
    m_rows.clear();
    for (size_t i = 0; i < m_movements.size(); ++i) {
        const Movement &m = m_movements[i];
        for (int k = 0; k < n && k < int(m.change.size()); ++k)
            moved[size_t(k)] += m.change[size_t(k)];
        // An invalid end date shows every movement as a row.
        if (!end.isValid() || m.rq <= end)
            m_rows.push_back(int(i));
    }
    for (int k = 0; k < n; ++k) {
        const double now = k < int(current.size()) ? current[size_t(k)] : 0.0;
        // The sum is rounded before the subtraction and the result again, so the opening carries
        // no binary residue.
        m_opening[size_t(k)] = rounded(k, now - rounded(k, moved[size_t(k)]));
    }
    m_closing = runForward();
}

std::vector<double> BackwardBalance::runForward(const Keep &keep)
{
    const int n = measures();
    std::vector<double> b = m_opening;
    m_running.assign(m_rows.size(), b);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const int i = m_rows[r];
        if (!keep || keep(i)) {
            const Movement &m = m_movements[size_t(i)];
            for (int k = 0; k < n && k < int(m.change.size()); ++k)
                b[size_t(k)] = rounded(k, b[size_t(k)] + m.change[size_t(k)]);
        }
        m_running[r] = b;
    }
    return b;
}

std::vector<double> BackwardBalance::runBackward(const Keep &keep)
{
    const int n = measures();
    std::vector<double> b = m_closing;
    m_running.assign(m_rows.size(), b);
    // r-- > 0 steps down from size to 0 without wrapping the unsigned index; each row's value is
    // stored before its change is undone, so it shows the balance after that row.
    for (size_t r = m_rows.size(); r-- > 0;) {
        const int i = m_rows[r];
        m_running[r] = b;
        if (!keep || keep(i)) {
            const Movement &m = m_movements[size_t(i)];
            for (int k = 0; k < n && k < int(m.change.size()); ++k)
                b[size_t(k)] = rounded(k, b[size_t(k)] - m.change[size_t(k)]);
        }
    }
    return b;
}

void RollBack::add(Position position, int sign, double amount)
{
    switch (position) {
    case Before:
        return;
    case Within:
        if (sign > 0)
            in += amount;
        else
            out += amount;
        return;
    case After:
        // Movements after the end are netted with their sign so closing can undo them; those
        // before the period change neither closing nor opening.
        later += sign * amount;
        return;
    }
}

double RollBack::closing(int decimals) const
{
    return core::roundTo(current - core::roundTo(later, decimals), decimals);
}

double RollBack::opening(int decimals) const
{
    // With current 100, later 30, in 50 and out 20, closing is 70 and opening 70 - 50 + 20 = 40.
    return core::roundTo(closing(decimals) - core::roundTo(in, decimals)
                             + core::roundTo(out, decimals),
                         decimals);
}

} // namespace ledgers
