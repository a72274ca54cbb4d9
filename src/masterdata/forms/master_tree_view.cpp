/*
 * Fills a tree widget with the nodes of a tree master read through TreeMasterStore. Each item
 * carries its node's code in Qt::UserRole, and the widget's item signals are turned into signals
 * carrying that code. reload rebuilds the whole tree while signals are blocked, so a rebuild emits
 * no nodeChosen.
 */
#include "masterdata/forms/master_tree_view.h"

#include "db/db_error.h"
#include "masterdata/forms/form_support.h"

#include <QHash>

namespace masterdata::forms {

namespace {

QString codeOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

} // namespace

MasterTreeView::MasterTreeView(db::Connection &conn, const TreeMasterDef &def,
                               const QString &caption, QWidget *parent)
    : QTreeWidget(parent)
    , m_store(conn, def)
{
    setColumnCount(1);
    setHeaderLabels({caption});
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { Q_EMIT nodeChosen(codeOf(item)); });
    // A null current item, as when the tree is emptied, emits nothing.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            Q_EMIT nodeChosen(codeOf(item));
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { Q_EMIT nodeActivated(codeOf(item)); });
}

QString MasterTreeView::currentCode() const
{
    return codeOf(currentItem());
}

void MasterTreeView::reload()
{
    const QString current = currentCode();
    QVector<tree::Node> nodes;
    try {
        nodes = m_store.nodes();
    } catch (const db::DbError &e) {
        // On a database error, nodes stays empty and the tree below is cleared and left with no
        // items.
        showDbError(e);
    }
    const QSignalBlocker blocker(this);
    clear();
    QHash<int, QTreeWidgetItem *> byId;
    QVector<QTreeWidgetItem *> items;
    for (const tree::Node &n : nodes) {
        auto *item = new QTreeWidgetItem({n.name});
        item->setData(0, Qt::UserRole, n.code);
        byId.insert(n.id, item);
        items << item;
    }
    QTreeWidgetItem *keep = nullptr;
    // A node whose parent ID matches no node, or matches itself, goes to the top level. The kept
    // code is compared without regard to case.
    for (int i = 0; i < nodes.size(); ++i) {
        QTreeWidgetItem *parent = byId.value(nodes[i].parent);
        if (parent && parent != items[i])
            parent->addChild(items[i]);
        else
            addTopLevelItem(items[i]);
        if (!current.isEmpty() && nodes[i].code.compare(current, Qt::CaseInsensitive) == 0)
            keep = items[i];
    }
    expandAll();
    // Falls back to the first top-level item, or to none when the tree is empty.
    setCurrentItem(keep ? keep : topLevelItem(0));
}

} // namespace masterdata::forms
