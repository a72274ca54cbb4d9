/*
 * Keeps a grid of text rows and double-valued measure columns. Rows are found through a hash of
 * the folded first text, and the grouped results are added into them. rowForKey decides where a
 * key is booked. addTotals, add and addWithAncestors accumulate raw sums, finish rounds them, and
 * ratio, anyNonZero and gridRows read the rounded values. The Other and Total rows must be added
 * before any amounts, because booking falls to them only when they exist. RunTimeColumns adds one
 * measure to a table for each code and remembers which measure belongs to which code.
 */
#include "ledgers/statistics_table.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "ledgers/grouped_read.h"
#include "db/folded_key.h"

#include <QSqlQuery>

namespace ledgers {

StatisticsTable::StatisticsTable(QStringList textFields)
    : m_textFields(std::move(textFields))
{}

int StatisticsTable::addMeasure(const QString &field, int decimals)
{
    m_measures.push_back({field, decimals});
    // Existing rows get a 0 for the new measure, so every row keeps one value per measure; the
    // at() reads would throw otherwise.
    for (Row &r : m_rows)
        r.values.push_back(0.0);
    return int(m_measures.size()) - 1;
}

int StatisticsTable::measureIndex(const QString &field) const
{
    for (size_t i = 0; i < m_measures.size(); ++i) {
        if (m_measures[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int StatisticsTable::addRow(const QStringList &texts)
{
    Row r;
    r.texts = texts;
    // Short rows are padded with empty texts up to the field count; extra texts are kept.
    while (r.texts.size() < m_textFields.size())
        r.texts << QString();
    r.values.assign(m_measures.size(), 0.0);
    const int row = int(m_rows.size());
    m_rows.push_back(std::move(r));
    // Only the first row of a folded key is indexed, so a later duplicate can be reached by its
    // index but never by find().
    const QString folded = db::foldedKey(texts.value(0));
    if (!m_index.contains(folded))
        m_index.insert(folded, row);
    return row;
}

void StatisticsTable::loadRows(db::Connection &conn, const QString &sql, const QVariantList &values)
{
    db::Rows q = conn.exec(sql, values);
    const int n = int(m_textFields.size());
    while (q.next()) {
        QStringList texts;
        for (int i = 0; i < n; ++i)
            texts << q.value(i).toString();
        addRow(texts);
    }
}

int StatisticsTable::addOtherRow()
{
    // Repeated calls return the same row and add no second one.
    if (m_otherRow < 0)
        m_otherRow = addRow({Other});
    return m_otherRow;
}

int StatisticsTable::addTotalRow()
{
    if (m_totalRow < 0)
        m_totalRow = addRow({Total});
    return m_totalRow;
}

void StatisticsTable::setValue(int row, int measure, double value)
{
    m_rows.at(size_t(row)).values.at(size_t(measure)) = value;
}

int StatisticsTable::find(const QString &key) const
{
    return m_index.value(db::foldedKey(key), -1);
}

int StatisticsTable::rowForKey(const QString &key) const
{
    // A blank key goes to the Other row, which is -1 when it was never added, so the amount is
    // dropped.
    if (key.trimmed().isEmpty())
        return m_otherRow;
    const int row = find(key);
    // The Other and Total rows are indexed under their own texts, so a master key that folds to
    // either of them is not booked there through find.
    if (row >= 0 && row != m_otherRow && row != m_totalRow)
        return row;
    // With setUnknownToOther off, an unknown key returns -1 and addTotals counts it as dropped.
    return m_unknownToOther ? m_otherRow : -1;
}

int StatisticsTable::addTotals(const GroupedTotals &totals, const std::vector<int> &measureOfSum,
                               double sign)
{
    int dropped = 0;
    for (int k = 0; k < totals.size(); ++k) {
        const int row = rowForKey(totals.keys.at(k));
        if (row < 0) {
            ++dropped;
            continue;
        }
        const std::vector<double> &sums = totals.sums[size_t(k)];
        // The loop stops at the shorter list: measureOfSum {sl, -1} against three sums adds only
        // the first sum and skips the rest.
        for (size_t i = 0; i < measureOfSum.size() && i < sums.size(); ++i) {
            if (measureOfSum[i] >= 0)
                addToRow(row, measureOfSum[i], sign * sums[i]);
        }
    }
    return dropped;
}

bool StatisticsTable::add(const QString &key, int measure, double amount)
{
    const int row = rowForKey(key);
    if (row < 0)
        return false;
    addToRow(row, measure, amount);
    return true;
}

void StatisticsTable::addToRow(int row, int measure, double amount)
{
    m_rows.at(size_t(row)).values.at(size_t(measure)) += amount;
}

QStringList StatisticsTable::ancestorCodes(const QString &code)
{
    QStringList out;
    QString c = code;
    while (c.size() > 2) {
        c.chop(2);
        out << c;
    }
    return out;
}

void StatisticsTable::addWithAncestors(const QString &code,
                                       const std::vector<std::pair<int, double>> &amounts)
{
    std::vector<int> rows;
    // A blank code, a code with no row, or a code that resolves to a special row falls back to
    // Other.
    int own = code.trimmed().isEmpty() ? -1 : find(code);
    if (own == m_otherRow || own == m_totalRow)
        own = -1;
    if (own < 0)
        own = m_otherRow;
    rows.push_back(own);
    // Total is pushed even when it is -1; the loop below skips any -1.
    rows.push_back(m_totalRow);
    // Ancestors are matched by the whole code. Missing ancestors are skipped, and so are ancestors
    // that resolve to the special rows.
    for (const QString &a : ancestorCodes(code)) {
        const int r = find(a);
        if (r >= 0 && r != m_otherRow && r != m_totalRow)
            rows.push_back(r);
    }
    for (const int r : rows) {
        if (r < 0)
            continue;
        for (const auto &[measure, amount] : amounts)
            addToRow(r, measure, amount);
    }
}

void StatisticsTable::finish()
{
    for (Row &r : m_rows) {
        for (size_t i = 0; i < m_measures.size(); ++i)
            r.values[i] = core::roundTo(r.values[i], m_measures[i].decimals);
    }
}

double StatisticsTable::ratio(double numerator, double divisor, int divisorDecimals, int decimals)
{
    // The divisor is rounded before the zero test: 0.004 at 2 decimals rounds to 0, so the ratio
    // is 0 rather than a huge quotient.
    const double d = core::roundTo(divisor, divisorDecimals);
    if (d == 0)
        return 0;
    const double r = numerator / d;
    return decimals < 0 ? r : core::roundTo(r, decimals);
}

bool StatisticsTable::anyNonZero(int row, const std::vector<int> &measures) const
{
    const Row &r = m_rows.at(size_t(row));
    if (measures.empty()) {
        for (const double v : r.values) {
            if (v != 0)
                return true;
        }
        return false;
    }
    for (const int m : measures) {
        if (r.values.at(size_t(m)) != 0)
            return true;
    }
    return false;
}

QStringList StatisticsTable::fields() const
{
    QStringList f = m_textFields;
    for (const Measure &m : m_measures)
        f << m.field;
    return f;
}

std::vector<QVector<QVariant>> StatisticsTable::gridRows(const Predicate &keep) const
{
    std::vector<QVector<QVariant>> out;
    out.reserve(m_rows.size());
    for (size_t r = 0; r < m_rows.size(); ++r) {
        // An empty predicate keeps every row.
        if (keep && !keep(int(r)))
            continue;
        const Row &row = m_rows[r];
        QVector<QVariant> cells;
        cells.reserve(m_textFields.size() + int(m_measures.size()));
        for (const QString &t : row.texts)
            cells << t;
        for (const double v : row.values)
            cells << v;
        out.push_back(std::move(cells));
    }
    return out;
}

void RunTimeColumns::load(db::Connection &conn, const QString &sql, StatisticsTable &table,
                          int decimals)
{
    db::Rows q = conn.exec(sql);
    while (q.next())
        add(q.value(0).toString(), q.value(1).toString(), table, decimals);
}

void RunTimeColumns::add(const QString &code, const QString &title, StatisticsTable &table,
                         int decimals)
{
    // Blank codes and codes already present are ignored, so duplicate codes in load keep the first
    // title.
    const QString folded = db::foldedKey(code.trimmed());
    if (folded.isEmpty() || m_index.contains(folded))
        return;
    const QString field = fieldOf(code);
    const int measure = table.addMeasure(field, decimals);
    // The index holds the column's position in m_columns; the measure index is stored inside the
    // column.
    m_index.insert(folded, int(m_columns.size()));
    m_columns.push_back({code.trimmed(), field, title, measure});
}

int RunTimeColumns::measureOf(const QString &code) const
{
    const int c = m_index.value(db::foldedKey(code.trimmed()), -1);
    return c < 0 ? -1 : m_columns[size_t(c)].measure;
}

int RunTimeColumns::measureOrAdd(const QString &code, StatisticsTable &table, int decimals)
{
    const int m = measureOf(code);
    // A blank code returns -1 without adding a column.
    if (m >= 0 || code.trimmed().isEmpty())
        return m;
    // A code with no master row is titled by its own trimmed code.
    add(code, code.trimmed(), table, decimals);
    return measureOf(code);
}

} // namespace ledgers
