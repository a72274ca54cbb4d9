#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

struct GroupedTotals;

// The rows of a statistics window: one per master record (code, name and the text columns
// the window shows), optionally a "其它" row for what records no code and a "合计" row, and
// measure columns that grouped reads add into. Keys are found through a case-folded hash.
// Measures are summed unrounded and rounded once at the end (finish()), before any derived
// column, comparison or filter looks at them.
//
//   StatisticsTable t({"bm", "mc"});
//   const int sl = t.addMeasure("jhsl", 6), je = t.addMeasure("jhje", 2);
//   const int avg = t.addMeasure("jhjj", 6);
//   t.loadRows(conn, "SELECT spbm, spmc FROM spbm WHERE zz = '0' ORDER BY spbm");
//   t.addTotals(readGrouped(conn, sales, s), {sl, je}, +1);
//   t.addTotals(readGrouped(conn, returns, s), {sl, je}, -1);
//   t.finish();
//   for (int r = 0; r < t.rowCount(); ++r)
//       t.setValue(r, avg, StatisticsTable::ratio(t.value(r, je), t.value(r, sl), 6));
//   model.setData(t.fields(), t.gridRows([&](int r) { return t.value(r, sl) != 0; }));
//
// A window hands the table itself to its grid (ledgers::forms::StatisticsRows), which reads
// a value only where a cell is shown.
class StatisticsTable
{
public:
    static inline const QString Other = QStringLiteral("其它");
    static inline const QString Total = QStringLiteral("合计");

    // The text columns, the key first.
    explicit StatisticsTable(QStringList textFields);
    int textFieldCount() const { return int(m_textFields.size()); }

    // A measure column (0 in every row) rounded to `decimals` by finish(); returns its index.
    // Columns may be added at any time (columns made at run time).
    int addMeasure(const QString &field, int decimals);
    int measureCount() const { return int(m_measures.size()); }
    // The index of measure `field` (case-insensitive); -1 when none.
    int measureIndex(const QString &field) const;
    QString measureField(int measure) const { return m_measures.at(size_t(measure)).field; }

    // A row with its texts (key first; missing texts empty). Returns its index.
    int addRow(const QStringList &texts);
    // One row per result row of `sql`, whose columns are the text fields in order.
    void loadRows(db::Connection &conn, const QString &sql, const QVariantList &values = {});
    // The row "其它" (what records no code) and the row "合计", their other texts empty.
    int addOtherRow();
    int addTotalRow();
    int otherRow() const { return m_otherRow; }
    int totalRow() const { return m_totalRow; }

    int rowCount() const { return int(m_rows.size()); }
    QString key(int row) const { return m_rows.at(size_t(row)).texts.value(0); }
    QString text(int row, int column) const { return m_rows.at(size_t(row)).texts.value(column); }
    double value(int row, int measure) const
    {
        return m_rows.at(size_t(row)).values.at(size_t(measure));
    }
    void setValue(int row, int measure, double value);

    // The row whose key is `key` (case-insensitive, whole value); -1 when none.
    int find(const QString &key) const;
    // Where a result of `key` is booked: its row; a blank or null key on the "其它" row
    // when there is one; a key no row has on "其它" when unknownToOther is set; else -1
    // (the result is dropped).
    int rowForKey(const QString &key) const;
    void setUnknownToOther(bool on) { m_unknownToOther = on; }

    // Adds `sign` x each total of `totals` into the measure `measureOfSum[i]` of the row of
    // its key (a measure of -1 is skipped). Returns how many keys found no row.
    int addTotals(const GroupedTotals &totals, const std::vector<int> &measureOfSum,
                  double sign = 1);
    // Adds one amount to the row of `key`; false when it found none.
    bool add(const QString &key, int measure, double amount);
    void addToRow(int row, int measure, double amount);

    // The ancestors of a tree code of 2 characters per level, nearest first: "010203" has
    // "0102" and "01"; a code of 1 or 2 characters none; "abc" has "a".
    static QStringList ancestorCodes(const QString &code);
    // Adds `amounts` (by measure) to the row of `code` ("其它" when no row has it), to the
    // "合计" row, and to every ancestor of `code` that has a row.
    void addWithAncestors(const QString &code, const std::vector<std::pair<int, double>> &amounts);

    // Rounds every measure to its decimals. Run once all sums are in.
    void finish();

    // numerator / divisor, 0 when the divisor rounds to 0 at `divisorDecimals`; the result
    // rounded to `decimals` (negative: not rounded).
    static double ratio(double numerator, double divisor, int divisorDecimals, int decimals = -1);
    // Whether any of `measures` is not 0 in `row` (all measures when empty).
    bool anyNonZero(int row, const std::vector<int> &measures = {}) const;

    // Output for ui::GridModel::setData: the text fields then the measure fields, and the
    // rows `keep` accepts (all when empty) in row order.
    using Predicate = std::function<bool(int row)>;
    QStringList fields() const;
    std::vector<QVector<QVariant>> gridRows(const Predicate &keep = {}) const;

private:
    struct Measure
    {
        QString field;
        int decimals;
    };
    struct Row
    {
        QStringList texts;
        std::vector<double> values;
    };

    QStringList m_textFields;
    std::vector<Measure> m_measures;
    std::vector<Row> m_rows;
    QHash<QString, int> m_index;  // case-folded key -> row (first row of a key)
    int m_otherRow = -1;
    int m_totalRow = -1;
    bool m_unknownToOther = false;
};

// Columns made at run time, one per master row ("b" + code, titled by the name), as the
// cross tables have one per account, warehouse or item. Codes are found case-insensitively;
// a code without a master row gets a column titled by its code when asked to.
class RunTimeColumns
{
public:
    struct Column
    {
        QString code;
        QString field;  // "b" + code
        QString title;
        int measure;    // index in the statistics table
    };

    // Adds one measure per row of `sql` (code, title), in row order.
    void load(db::Connection &conn, const QString &sql, StatisticsTable &table, int decimals);
    void add(const QString &code, const QString &title, StatisticsTable &table, int decimals);
    // The measure of `code`'s column; -1 when none (a blank code has none).
    int measureOf(const QString &code) const;
    // As measureOf, but a code without a column gets one titled by its code.
    int measureOrAdd(const QString &code, StatisticsTable &table, int decimals);

    const std::vector<Column> &columns() const { return m_columns; }
    static QString fieldOf(const QString &code) { return QStringLiteral("b") + code.trimmed(); }

private:
    std::vector<Column> m_columns;
    QHash<QString, int> m_index;  // case-folded trimmed code -> column
};

} // namespace ledgers
