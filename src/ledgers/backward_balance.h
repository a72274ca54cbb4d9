#pragma once

#include <QDate>

#include <functional>
#include <vector>

namespace ledgers {

// A running ledger worked out backwards from today's balances: the balances are known now,
// the movements dated from the period start on are read, and the opening is what the
// balances were before them. Each measure (a quantity, an amount, ...) has its own decimals
// and every running value is rounded to them, so no binary residue is shown or compared.
//
//   BackwardBalance b({6, 2});                     // a quantity and an amount
//   b.load({kcsl, kcje}, movements, period.end());
//   b.opening()                                    // current - all movements since start
//   b.rows()                                       // movements dated up to the end
//   b.running(i)                                   // balances after shown row i
//   b.runForward([&](int m) { return !hcbz[m]; }); // 不显示红冲: same opening
//   b.runBackward(keep);                           // fixed closing, opening recomputed
class BackwardBalance
{
public:
    // One movement: its date and its change of each measure (in - out, signed).
    struct Movement
    {
        QDate rq;
        std::vector<double> change;
    };

    explicit BackwardBalance(std::vector<int> decimals);

    int measures() const { return int(m_decimals.size()); }

    // `movements` are those dated from the period start on, in the ledger's order; those
    // after `end` count in the opening but are not shown. The running balances are run
    // forward over every shown row.
    void load(const std::vector<double> &current, std::vector<Movement> movements,
              const QDate &end);

    const std::vector<double> &opening() const { return m_opening; }
    // Indexes (into the movements handed to load) of the rows dated up to the end.
    const std::vector<int> &rows() const { return m_rows; }
    // The balances after shown row `i` (an index into rows()) by the last run.
    const std::vector<double> &running(int i) const { return m_running.at(size_t(i)); }
    // The balances after the last shown row of the full ledger (the opening when none):
    // the balances at the period end.
    const std::vector<double> &closing() const { return m_closing; }

    // Which shown rows a recomputation visits, by movement index.
    using Keep = std::function<bool(int movement)>;
    // Runs the balances forward over the kept rows from the unchanged opening; rows left
    // out keep the value of the previous kept row. Returns the balances after the last
    // kept row.
    std::vector<double> runForward(const Keep &keep = {});
    // Runs backwards from the fixed closing: the last kept row shows the closing, each
    // earlier one the balance before the row after it. Returns what precedes the first kept
    // row (the opening the window shows for that selection).
    std::vector<double> runBackward(const Keep &keep = {});

private:
    double rounded(int measure, double value) const;

    std::vector<int> m_decimals;
    std::vector<Movement> m_movements;
    std::vector<double> m_opening;
    std::vector<double> m_closing;
    std::vector<int> m_rows;
    std::vector<std::vector<double>> m_running;
};

// The position of one measure at a period's end and start, rolled back from today's
// running value: closing = current - the net movement dated after the end; opening =
// closing - what came in during the period + what went out.
struct RollBack
{
    double current = 0;
    double later = 0;   // net (in - out) of the movements dated after the end
    double in = 0;      // the period's movements in
    double out = 0;     // the period's movements out (positive)

    // Adds a movement of `amount` (signed by the line, positive for a normal document)
    // in direction `sign` (+1 in, -1 out), dated `position` relative to the period.
    enum Position { Before, Within, After };
    void add(Position position, int sign, double amount);

    double closing(int decimals) const;
    double opening(int decimals) const;
};

} // namespace ledgers
