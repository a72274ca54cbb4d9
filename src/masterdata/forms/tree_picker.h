#pragma once

#include "masterdata/forms/picker_dialog.h"

class QTreeWidget;

namespace masterdata::forms {

// A code/name picker over a tree: the nodes placed by ID/PARENT, showing name and note.
// A node whose parent is filtered away stands at the top while the search is in force.
// Choosing is by 选中 only; opening and searching do not move the focus to the tree.
class TreePicker : public PickerDialog
{
    Q_OBJECT

public:
    // `table` and `nameColumn` of a tree master; the name column is titled `nameCaption`
    // and the nodes sorted by name (or by code when `sortByName` is false).
    TreePicker(db::Connection &conn, const QString &caption, const QString &table,
               const QString &nameColumn, const QString &nameCaption, bool sortByName,
               QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    int currentRow() const override;
    void setCurrentRow(int row) override;

protected:
    void showRows() override;
    QWidget *rowView() const override;

private:
    QTreeWidget *m_tree;
    bool m_sortByName;
};

} // namespace masterdata::forms
