/*
 * Shows a tree master's nodes in a QTreeWidget built from the store's flat node list, and opens
 * the node editor on the current node. Each item stores its index into m_nodes under Qt::UserRole;
 * currentNode() and selectNode() use it to get back to the node, so reload() must rebuild m_nodes
 * and the items together. Editing goes through OpenMode in the shared state, which is set before
 * the editor is created. After the editor closes the list reloads and keeps the cursor on
 * whichever node was then current.
 */
#include "masterdata/forms/tree_list_window.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/tree_editor.h"
#include "masterdata/master_texts.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace masterdata::forms {

TreeListWindow::TreeListWindow(db::Connection &conn, const TreeMasterDef &def,
                               const TreeListLayout &layout, QWidget *parent)
    : QDialog(parent)
    , m_store(conn, def)
    , m_layout(layout)
    , m_tree(new QTreeWidget(this))
    , m_addSibling(new QPushButton(QStringLiteral("增加同级"), this))
    , m_addChild(new QPushButton(QStringLiteral("增加下级"), this))
    , m_edit(new QPushButton(QStringLiteral("修 改"), this))
    , m_delete(new QPushButton(QStringLiteral("删 除"), this))
    , m_return(new QPushButton(QStringLiteral("返回"), this))
{
    setWindowTitle(def.listCaption);
    QStringList headers;
    // With the code shown there are three columns (code, name, note); without it there are two,
    // and the name column is headed 分类名称.
    if (layout.showCode)
        headers << def.codeLabel << def.nameLabel;
    else
        headers << QStringLiteral("分类名称");
    headers << QStringLiteral("备注");
    m_tree->setHeaderLabels(headers);
    // Column 0 holds the code or the name, depending on showCode.
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The filter turns Enter on the tree into 修 改.
    m_tree->installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_addSibling, m_addChild, m_edit, m_delete, m_return}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_tree, 1);
    box->addLayout(buttons);

    connect(m_addSibling, &QPushButton::clicked, this, &TreeListWindow::addSibling);
    connect(m_addChild, &QPushButton::clicked, this, &TreeListWindow::addChild);
    connect(m_edit, &QPushButton::clicked, this, &TreeListWindow::editNode);
    connect(m_delete, &QPushButton::clicked, this, &TreeListWindow::deleteNode);
    // 返回 accepts the dialog rather than rejecting it.
    connect(m_return, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 460);
}

void TreeListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reload();
    m_tree->setFocus();
}

bool TreeListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editNode();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TreeListWindow::reload(int id)
{
    try {
        // On a database error the previous nodes, items and cursor stay as they were.
        m_nodes = m_store.nodes();
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    m_tree->clear();
    QHash<int, QTreeWidgetItem *> byId;
    QVector<QTreeWidgetItem *> items;
    for (int i = 0; i < m_nodes.size(); ++i) {
        const tree::Node &n = m_nodes[i];
        QStringList texts;
        if (m_layout.showCode)
            texts << n.code;
        texts << n.name << n.note;
        auto *item = new QTreeWidgetItem(texts);
        // Items hold indexes into m_nodes, not node ids, so both must come from the same read.
        item->setData(0, Qt::UserRole, i);
        byId.insert(n.id, item);
        items << item;
    }
    // Parents are linked in a second pass, so a child read before its parent still lands under it.
    // A node whose parent id matches no node, or matches its own id, goes to the top level.
    for (int i = 0; i < items.size(); ++i) {
        QTreeWidgetItem *parent = byId.value(m_nodes[i].parent);
        if (parent && parent != items[i])
            parent->addChild(items[i]);
        else
            m_tree->addTopLevelItem(items[i]);
    }
    // The nodes come ordered by code; only a sort by name needs the tree to sort.
    if (m_layout.sortByName)
        m_tree->sortItems(m_layout.showCode ? 1 : 0, m_layout.order);
    m_tree->expandAll();
    // When no node has that id, the first top-level item becomes current; an empty tree gets no
    // current item.
    if (!selectNode(id) && m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

bool TreeListWindow::selectNode(int id)
{
    // The iterator walks the items in display order and stops at the first node with that id.
    QTreeWidgetItemIterator it(m_tree);
    while (*it) {
        if (m_nodes[(*it)->data(0, Qt::UserRole).toInt()].id == id) {
            m_tree->setCurrentItem(*it);
            return true;
        }
        ++it;
    }
    return false;
}

std::optional<tree::Node> TreeListWindow::currentNode() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return std::nullopt;
    // QVector::value returns a default-constructed Node for an index out of range.
    return m_nodes.value(item->data(0, Qt::UserRole).toInt());
}

bool TreeListWindow::moveCurrent(int step)
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return false;
    // itemBelow and itemAbove follow the displayed order, so a step moves into and out of
    // children; reload() expands every branch.
    QTreeWidgetItem *next = step > 0 ? m_tree->itemBelow(item) : m_tree->itemAbove(item);
    if (!next)
        return false;
    m_tree->setCurrentItem(next);
    return true;
}

TreeEditor *TreeListWindow::createEditor()
{
    return new TreeEditor(this);
}

void TreeListWindow::openEditor(tree::EditMode mode)
{
    // The editor reads OpenMode in its constructor, so it must be set before createEditor. The
    // constructor maps 2 and 3 back to modes, so EditMode's values must match those numbers.
    core::shared().OpenMode = int(mode);
    TreeEditor *editor = createEditor();
    editor->exec();
    // The editor is deleted right after exec returns, not kept for the next use.
    delete editor;
    // The editor may have moved the cursor or saved nodes, so the node current at close is the one
    // selected again after the fresh read.
    const std::optional<tree::Node> current = currentNode();
    reload(current ? current->id : 0);
}

void TreeListWindow::addSibling()
{
    openEditor(tree::EditMode::AddSibling);
}

void TreeListWindow::addChild()
{
    const std::optional<tree::Node> node = currentNode();
    if (!node)
        return;
    // A child is refused with TooManyLevels when the current node's code allows no deeper level.
    if (!tree::mayHaveChildren(node->code)) {
        core::ShowInfo(texts::TooManyLevels);
        return;
    }
    openEditor(tree::EditMode::AddChild);
}

void TreeListWindow::editNode()
{
    if (!currentNode())
        return;
    openEditor(tree::EditMode::EditNode);
}

void TreeListWindow::deleteNode()
{
    const std::optional<tree::Node> node = currentNode();
    if (!node)
        return;
    try {
        // A node with descendants cannot be deleted; this check runs before the confirmation
        // question.
        if (m_store.hasDescendants(node->code)) {
            core::ShowInfo(texts::SummaryCode);
            return;
        }
        if (!core::Confirm(texts::ConfirmDelete))
            return;
        // When remove returns false the node is reported as in use, and nothing is reloaded.
        if (!m_store.remove(node->id)) {
            core::ShowInfo(texts::InUse);
            return;
        }
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    // Reloading with the default id puts the cursor on the first node.
    reload();
}

} // namespace masterdata::forms
