/*
 * Shows a picker's rows as a tree. The statement reads code, name, note, ID and PARENT. showRows
 * makes one item per shown row, keeps that row's index under Qt::UserRole, and places each item
 * under the item whose ID equals its PARENT. currentRow and setCurrentRow map between that stored
 * index and the tree's current item.
 */
#include "masterdata/forms/tree_picker.h"

#include <QHash>
#include <QHeaderView>
#include <QTreeWidget>

namespace masterdata::forms {

namespace {

// Columns of the picker's statement.
enum { CodeCol, NameCol, NoteCol, IdCol, ParentCol };

} // namespace

TreePicker::TreePicker(db::Connection &conn, const QString &caption, const QString &table,
                       const QString &nameColumn, const QString &nameCaption, bool sortByName,
                       QWidget *parent)
    : PickerDialog(conn, caption,
                   QStringLiteral("select %1, %2, BZ, ID, PARENT from %1 order by %1")
                       .arg(table, nameColumn),
                   codeNamePickerSpec(10, 60), parent)
    , m_tree(new QTreeWidget(this))
    , m_sortByName(sortByName)
{
    // Only name and note are shown; code, ID and PARENT stay in the rows.
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({nameCaption, QStringLiteral("备注")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    setRowView(m_tree);
    // Opening and searching leave the focus where it is: the tree is chosen from by 选中.
    setRowsTakeFocus(false);
}

void TreePicker::showRows()
{
    m_tree->clear();
    const QVector<int> shown = shownRows();
    QHash<int, QTreeWidgetItem *> byId;
    QVector<QTreeWidgetItem *> items;
    // Every item is made before any is placed, so a child listed ahead of its parent still finds
    // it in byId.
    for (int r : shown) {
        auto *item = new QTreeWidgetItem({rows()[r].value(NameCol), rows()[r].value(NoteCol)});
        item->setData(0, Qt::UserRole, r);
        // A repeated ID replaces the earlier entry, so children go under the last item with that
        // ID.
        byId.insert(rows()[r].value(IdCol).toInt(), item);
        items << item;
    }
    for (int i = 0; i < shown.size(); ++i) {
        // A PARENT missing from the shown IDs gives nullptr, and the item stands at the top. An
        // item naming its own ID stands at the top too.
        QTreeWidgetItem *parent = byId.value(rows()[shown[i]].value(ParentCol).toInt());
        if (parent && parent != items[i])
            parent->addChild(items[i]);
        else
            m_tree->addTopLevelItem(items[i]);
    }
    // Without sorting, each level keeps the statement's code order.
    if (m_sortByName)
        m_tree->sortItems(0, Qt::AscendingOrder);
    m_tree->expandAll();
}

int TreePicker::currentRow() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TreePicker::setCurrentRow(int row)
{
    QTreeWidgetItemIterator it(m_tree);
    while (*it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == row) {
            m_tree->setCurrentItem(*it);
            return;
        }
        ++it;
    }
    // No item holds the row, so nothing is current and currentRow returns -1.
    m_tree->setCurrentItem(nullptr);
}

QWidget *TreePicker::rowView() const
{
    return m_tree;
}

} // namespace masterdata::forms
