#pragma once

#include "ledgers/statistics_table.h"
#include "ui/grid_model.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace ledgers::forms {

// The rows of a statistics table as the grid reads them: the text fields, then the
// measures, of the rows kept, in the table's order. A value is made only when the grid
// asks for it (a cell shown, sorted, filtered, summed or exported), so that handing the
// grid thousands of rows of dozens of measures costs nothing per cell. The rows hold the
// table, so that the window may read, change or drop its own meanwhile.
class StatisticsRows : public ui::GridRows
{
public:
    using Keep = std::function<bool(const StatisticsTable &table, int row)>;

    // Every row of `table`, or the rows `keep` accepts.
    explicit StatisticsRows(StatisticsTable table, const Keep &keep = {});

    const QStringList &fields() const { return m_fields; }
    const StatisticsTable &table() const { return m_table; }

    // The cells of `field` read as empty (values the window does not show, such as the stock
    // amounts of a warehouse that keeps none of its own).
    void blankField(const QString &field);
    // A key "其它" reads as empty (a list in which that row stands for no code).
    void blankOtherKey() { m_blankOtherKey = true; }

    int count() const override;
    QVariant value(int row, int column) const override;

private:
    int tableRow(int row) const { return m_all ? row : m_rows[size_t(row)]; }

    StatisticsTable m_table;
    QStringList m_fields;
    int m_texts = 0;
    bool m_all = true;
    std::vector<int> m_rows;     // the table rows kept, when not all are
    std::vector<bool> m_blank;   // by column
    bool m_blankOtherKey = false;
};

} // namespace ledgers::forms
