/*
 * Decides where a record picker opens for the text typed in its calling field, and which rows its
 * search box leaves shown. openPicker tries the spec's whole-value matches in order through
 * findRow. Depending on the spec's two flags, it may also put the typed text into the search,
 * whose shown rows shownRows lists by calling passesSearch on each row. choosePickerRow turns the
 * row finally taken into the dialog's answer.
 */
#include "masterdata/picker_protocol.h"

namespace masterdata {

namespace {

// Returns the first row whose column equals value without regard to case, or -1; a missing column
// reads as '' through QStringList::value.
int findRow(const PickerRows &rows, int column, const QString &value)
{
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].value(column).compare(value, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

} // namespace

PickerSpec codeNamePickerSpec(int codeWidth, int nameWidth)
{
    PickerSpec spec;
    spec.matches = {{0, codeWidth}, {1, nameWidth}};
    spec.searchColumns = {0, 1};
    return spec;
}

PickerOpening openPicker(const PickerSpec &spec, const PickerRows &rows, const QString &typed)
{
    PickerOpening opening;
    opening.currentRow = rows.isEmpty() ? -1 : 0;
    if (typed.isEmpty())
        return opening;
    // A typed text of blanks only gives an empty filter, so it skips this branch and goes to the
    // plain matches below.
    if (spec.typedTextFilters && !searchFilter(typed).isEmpty()) {
        opening.searchText = typed;
        opening.filter = searchFilter(typed);
        const QVector<int> shown = shownRows(spec, rows, opening.filter);
        opening.currentRow = shown.isEmpty() ? -1 : shown.first();
        // A match wins only if the filter left it shown; otherwise the first shown row stays
        // current, or -1 when no row passed. The match uses the untrimmed typed text, cut to each
        // width.
        for (const PickerSpec::Match &m : spec.matches) {
            const int row = findRow(rows, m.column, typed.left(m.width));
            if (row >= 0 && shown.contains(row)) {
                opening.currentRow = row;
                break;
            }
        }
        return opening;
    }

    for (const PickerSpec::Match &m : spec.matches) {
        const int row = findRow(rows, m.column, typed.left(m.width));
        if (row >= 0) {
            opening.currentRow = row;
            return opening;
        }
    }
    if (!spec.searchWhenUnmatched)
        return opening;

    opening.searchText = typed;
    // When the search finds nothing, filter stays '' so every row shows and the first row stays
    // current, while searchText still holds the typed text.
    const QVector<int> shown = shownRows(spec, rows, searchFilter(typed));
    if (!shown.isEmpty()) {
        opening.filter = searchFilter(typed);
        opening.currentRow = shown.first();
    }
    return opening;
}

QString searchFilter(const QString &boxText)
{
    return boxText.trimmed();
}

bool passesSearch(const PickerSpec &spec, const QStringList &row, const QString &filter)
{
    if (filter.isEmpty())
        return true;
    for (int column : spec.searchColumns) {
        if (row.value(column).contains(filter, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QVector<int> shownRows(const PickerSpec &spec, const PickerRows &rows, const QString &filter)
{
    QVector<int> out;
    for (int r = 0; r < rows.size(); ++r) {
        if (passesSearch(spec, rows[r], filter))
            out << r;
    }
    return out;
}

PickerChoice choosePickerRow(const QStringList *row, int codeColumn, int nameColumn)
{
    PickerChoice choice;
    // Without a row the answer keeps dialogResult 0 and an empty code and name.
    if (!row)
        return choice;
    choice.dialogResult = PickerChosen;
    choice.code = row->value(codeColumn);
    choice.name = row->value(nameColumn);
    return choice;
}

} // namespace masterdata
