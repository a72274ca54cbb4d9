#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace masterdata {

// The rows a picker lists, as the texts of their columns.
using PickerRows = QVector<QStringList>;

// How a picker finds the row for the text typed in its caller's field.
struct PickerSpec
{
    // A whole-value match (without regard to case) of `column` against the typed text's
    // first `width` characters.
    struct Match
    {
        int column;
        int width;
    };
    // Tried in this order; the first row that matches becomes current.
    QVector<Match> matches;
    // The columns the search box looks in: a row passes when one of them contains the
    // search text (without regard to case; '%', '_' and quotes are plain characters).
    QVector<int> searchColumns;
    // When no match is found: put the typed text into the search box and filter by it
    // (true), or leave the list whole with the cursor on its first row (false).
    bool searchWhenUnmatched = true;
    // The typed text always goes into the search box and filters the rows, the row it
    // names whole becoming current; a search that finds nothing leaves the list empty, so
    // that Enter takes no row the operator did not ask for.
    bool typedTextFilters = false;
};

// The code/name pickers: code in column 0 matched on `codeWidth` characters, name in
// column 1 on `nameWidth`; the search looks in both.
PickerSpec codeNamePickerSpec(int codeWidth, int nameWidth);

// What a picker shows when it opens.
struct PickerOpening
{
    int currentRow = -1;  // index into the rows; -1 when no row is shown
    QString searchText;   // the search box's text
    QString filter;       // the search in force ('' shows every row)
};

// The opening of every code/name picker. The search box starts empty and unfiltered;
// a typed text then lands on the row whose code, else whose name, equals it (each on its
// own width); failing both the text goes into the search box and filters the rows, and
// when that leaves none the filter is dropped again with the text kept in the box.
PickerOpening openPicker(const PickerSpec &spec, const PickerRows &rows, const QString &typed);

// The filter of a search box's text: the trimmed text ('' for none).
QString searchFilter(const QString &boxText);
// Whether a row passes the search `filter` ('' lets every row pass).
bool passesSearch(const PickerSpec &spec, const QStringList &row, const QString &filter);
// Indexes of the rows that pass `filter`, in order.
QVector<int> shownRows(const PickerSpec &spec, const PickerRows &rows, const QString &filter);

// The picker's answer: DialogResult 2 with the row's code and name, or 0 without a row.
struct PickerChoice
{
    int dialogResult = 0;
    QString code;
    QString name;
};
constexpr int PickerChosen = 2;
PickerChoice choosePickerRow(const QStringList *row, int codeColumn = 0, int nameColumn = 1);

} // namespace masterdata
