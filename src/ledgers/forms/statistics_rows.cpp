/*
 * Serves a statistics table to the grid cell by cell: the constructor fixes which table rows are
 * kept, count() and tableRow() map grid rows onto them, and value() reads the text fields first,
 * then the measures, returning empty for blanked columns and for the blanked 其它 key.
 */
#include "ledgers/forms/statistics_rows.h"

namespace ledgers::forms {

StatisticsRows::StatisticsRows(StatisticsTable table, const Keep &keep)
    : m_table(std::move(table))
    , m_fields(m_table.fields())
    , m_texts(m_table.textFieldCount())
    , m_blank(size_t(m_fields.size()), false)
{
    if (!keep)
        return;
    m_all = false;
    for (int r = 0; r < m_table.rowCount(); ++r) {
        if (keep(m_table, r))
            m_rows.push_back(r);
    }
}

void StatisticsRows::blankField(const QString &field)
{
    const int c = int(m_fields.indexOf(field));
    if (c >= 0)
        m_blank[size_t(c)] = true;
}

int StatisticsRows::count() const
{
    return m_all ? m_table.rowCount() : int(m_rows.size());
}

QVariant StatisticsRows::value(int row, int column) const
{
    if (m_blank[size_t(column)])
        return {};
    const int r = tableRow(row);
    // Columns at or past m_texts are measures: with 2 text fields, column 3 reads measure 1 of the
    // table row.
    if (column >= m_texts)
        return m_table.value(r, column - m_texts);
    QString text = m_table.text(r, column);
    if (column == 0 && m_blankOtherKey && text == StatisticsTable::Other)
        return QString();
    return text;
}

} // namespace ledgers::forms
