#pragma once

class QAbstractItemView;
class QModelIndex;
class QString;
class QWidget;

namespace ui {

// A box whose text is read only when it is taken (Enter, the window's 确定): a text it
// cannot read is told and kept in the box to be mended, never cut or replaced. The Enter
// chains ask it before they move on.
class TypedEntry
{
public:
    virtual ~TypedEntry() = default;
    // True when the box is empty or its text reads; otherwise tells the operator why, puts
    // the focus back on the box with its text selected and gives false.
    virtual bool confirmTyped() = 0;
};

// Asks the entries of `window` that can be typed in (shown, enabled, not read-only) in the
// order they were made; false at the first one refused.
bool confirmTypedEntries(QWidget *window);

// A cell's typed text was refused (the operator was told): the cell's editor opens again
// holding the text, selected, to be mended; Esc in it gives the cell back its value.
void reopenCellEditor(QAbstractItemView *view, const QModelIndex &index, const QString &typed);

} // namespace ui
