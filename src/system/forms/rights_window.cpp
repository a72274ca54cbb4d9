/*
 * Builds a QTreeWidget from rights rows through buildRightsTree. Top-level nodes are groups and
 * their children are items. Each node keeps its id, parent id, name and description in custom data
 * roles, which itemOf, saveClicked and the editors read back. Operator mode adds check boxes and
 * saves the grants. Design mode disables saving and offers a pop-up menu whose actions write to
 * the database and then either rebuild the tree or patch the one node. m_spreading stops
 * checkChanged from reacting to its own changes or to the filling of the tree, and run turns
 * database errors into a box and a false result.
 */
#include "system/forms/rights_window.h"

#include "core/data_module.h"
#include "core/prompt_port.h"
#include "db/db_error.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace core::forms {

namespace {

// The roles start at Qt::UserRole so they never collide with the text and check-state data Qt
// keeps in the same column.
enum Role { IdRole = Qt::UserRole, ParentRole, NameRole, DescriptionRole };

void showError(const db::DbError &e)
{
    prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
}

// Sets the whole subtree, not only the direct children. Each setCheckState emits itemChanged,
// which checkChanged ignores while m_spreading is set.
void setBelow(QTreeWidgetItem *node, Qt::CheckState state)
{
    for (int i = 0; i < node->childCount(); ++i) {
        node->child(i)->setCheckState(0, state);
        setBelow(node->child(i), state);
    }
}

// Ticked when all of a group's items are, clear when none is, else mixed.
Qt::CheckState stateOfItems(const QTreeWidgetItem *group)
{
    // A partly ticked child counts as both ticked and clear. For example, children {Checked,
    // PartiallyChecked} give anyTicked and anyClear, so the group is PartiallyChecked; {Checked,
    // Checked} give Checked. A group with no children gives Unchecked.
    bool anyTicked = false;
    bool anyClear = false;
    for (int i = 0; i < group->childCount(); ++i) {
        const Qt::CheckState s = group->child(i)->checkState(0);
        anyTicked |= s != Qt::Unchecked;
        anyClear |= s != Qt::Checked;
    }
    if (anyTicked && anyClear)
        return Qt::PartiallyChecked;
    return anyTicked ? Qt::Checked : Qt::Unchecked;
}

} // namespace

// Column 0 holds the name and column 1 the description. The header is hidden and the name column
// sizes itself to its contents.
TfrmPromise::TfrmPromise(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_tree(new QTreeWidget(this))
    , m_header(new QLabel(QStringLiteral("  权限管理"), this))
    , m_save(new QPushButton(QStringLiteral("确定(&Y)"), this))
    , m_close(new QPushButton(QStringLiteral("关闭(&C)"), this))
    , m_menu(new QMenu(this))
    , m_addGroup(new QAction(QStringLiteral("新建权限组"), this))
    , m_addItem(new QAction(QStringLiteral("新建权限项目"), this))
    , m_editName(new QAction(QStringLiteral("编辑名称"), this))
    , m_editDescription(new QAction(QStringLiteral("编辑描述"), this))
    , m_delete(new QAction(QStringLiteral("删除"), this))
{
    setObjectName(QStringLiteral("TfrmPromise"));
    resize(460, 520);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_tree->setObjectName(QStringLiteral("VT"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);

    m_menu->addAction(m_addGroup);
    m_menu->addAction(m_addItem);
    m_menu->addSeparator();
    m_menu->addAction(m_editName);
    m_menu->addAction(m_editDescription);
    m_menu->addSeparator();
    m_menu->addAction(m_delete);

    connect(m_save, &QPushButton::clicked, this, &TfrmPromise::saveClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_addGroup, &QAction::triggered, this, &TfrmPromise::addGroup);
    connect(m_addItem, &QAction::triggered, this, &TfrmPromise::addItem);
    connect(m_editName, &QAction::triggered, this, &TfrmPromise::editName);
    connect(m_editDescription, &QAction::triggered, this, &TfrmPromise::editDescription);
    connect(m_delete, &QAction::triggered, this, &TfrmPromise::deleteNode);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TfrmPromise::updateActions);
    connect(m_tree, &QTreeWidget::itemChanged, this, &TfrmPromise::checkChanged);
    // Called once with no current item, so the node actions start disabled until a node is chosen.
    updateActions();
}

void TfrmPromise::SetOperatorName(const QString &name)
{
    m_operatorName = name;
    setWindowTitle(QStringLiteral("更改用户权限, 当前用户:") + name);
}

// A null node gives a default RightsItem. enabled is true only for a fully ticked node, so a
// partly ticked group reads as not granted.
RightsItem TfrmPromise::itemOf(const QTreeWidgetItem *node)
{
    RightsItem item;
    if (!node)
        return item;
    item.id = node->data(0, IdRole).toInt();
    item.parentId = node->data(0, ParentRole).toInt();
    item.name = node->data(0, NameRole).toString();
    item.description = node->data(0, DescriptionRole).toString();
    item.enabled = node->checkState(0) == Qt::Checked;
    return item;
}

void TfrmPromise::addNodes(QTreeWidgetItem *parent, const QVector<RightsNode> &nodes)
{
    for (const RightsNode &n : nodes) {
        // The node is attached to its parent, or to the tree as a top-level group, as it is
        // created.
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        node->setText(0, n.item.name);
        node->setText(1, n.item.description);
        // Descriptions are shown greyed in the second column; only top-level groups get a bold
        // name below.
        node->setForeground(1, QBrush(Qt::gray));
        node->setData(0, IdRole, n.item.id);
        node->setData(0, ParentRole, n.item.parentId);
        node->setData(0, NameRole, n.item.name);
        node->setData(0, DescriptionRole, n.item.description);
        if (!parent) {
            QFont bold = node->font(0);
            bold.setBold(true);
            node->setFont(0, bold);
        }
        // Design mode adds no check boxes, and checkChanged returns early there as well.
        if (!m_design) {
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
            // The grants as stored, without letting a group's state spread.
            node->setCheckState(0, n.item.enabled ? Qt::Checked : Qt::Unchecked);
        }
        // The recursion follows the tree's depth, adding each node's children right after the
        // node.
        addNodes(node, n.children);
    }
}

void TfrmPromise::buildTree(const QVector<RightsItem> &rows)
{
    // Repainting is off while the whole tree is replaced, and turned back on only after every node
    // is expanded.
    m_tree->setUpdatesEnabled(false);
    // Each node shows its own stored grant, a group too, whatever its items say; only a
    // tick given afterwards spreads (checkChanged).
    m_spreading = true;
    m_tree->clear();
    addNodes(nullptr, buildRightsTree(rows));
    // The flag is cleared only after every node exists, so no stored grant is overwritten by
    // spreading.
    m_spreading = false;
    m_tree->expandAll();
    m_tree->setUpdatesEnabled(true);
    updateActions();
}

void TfrmPromise::checkChanged(QTreeWidgetItem *node, int column)
{
    // Ignores design mode, its own changes while spreading, changes in the description column and
    // a null node.
    if (m_design || m_spreading || column != 0 || !node)
        return;
    m_spreading = true;
    // Ticking or clearing a group sets all its items; every group above then shows
    // whether its items are all, none or some ticked.
    const Qt::CheckState state = node->checkState(0);
    // A partial state is not pushed down, so the items below keep their own ticks.
    if (state != Qt::PartiallyChecked)
        setBelow(node, state);
    // Walks up to the root. For example, ticking one item in a group whose other item is clear
    // turns the group PartiallyChecked, and that group's parent is recomputed from it in turn.
    for (QTreeWidgetItem *group = node->parent(); group; group = group->parent())
        group->setCheckState(0, stateOfItems(group));
    m_spreading = false;
}

void TfrmPromise::OpenOperatorMode()
{
    m_design = false;
    m_save->setEnabled(true);
    m_tree->setContextMenuPolicy(Qt::NoContextMenu);
    // addMissingRights runs before operatorRights so the read sees what it wrote. Neither call is
    // caught here; a DbError goes to the caller, and Tczyxx::rightsClicked catches it.
    addMissingRights(m_conn, m_operatorId);
    buildTree(operatorRights(m_conn, m_operatorId));
}

void TfrmPromise::OpenDesignMode()
{
    m_design = true;
    m_save->setEnabled(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // customContextMenuRequested reports the position in the viewport's coordinates, so it is
    // mapped from the viewport to screen coordinates to open the menu at the click.
    connect(
        m_tree, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { m_menu->exec(m_tree->viewport()->mapToGlobal(pos)); },
        Qt::UniqueConnection);
    reloadDesign();
}

void TfrmPromise::reloadDesign()
{
    // Design mode reads every rights item, not one operator's grants, and ticks play no part.
    buildTree(allRightsItems(m_conn));
}

void TfrmPromise::updateActions()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    // A new item can go only under a top-level group; addItem repeats the check for itself.
    m_addItem->setEnabled(node && !node->parent());
    m_editName->setEnabled(node != nullptr);
    m_editDescription->setEnabled(node != nullptr);
    m_delete->setEnabled(node != nullptr);
}

bool TfrmPromise::askText(const QString &caption, const QString &prompt, QString &text)
{
    bool ok = false;
    // text is both the starting value and the result, and it is left unchanged on cancel.
    const QString typed
        = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, text, &ok);
    if (ok)
        text = typed;
    return ok;
}

bool TfrmPromise::run(const std::function<bool()> &statement)
{
    try {
        // The statement's own result is passed through. A DbError becomes false after its box;
        // other exceptions are not caught.
        return statement();
    } catch (const db::DbError &e) {
        showError(e);
        return false;
    }
}

void TfrmPromise::saveClicked()
{
    QVector<RightsGrant> grants;
    // The iterator visits every node, groups included, parents before their children.
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it) {
        // A partly ticked group is stored as not granted; its items keep their own flags.
        grants << RightsGrant{(*it)->data(0, IdRole).toInt(), (*it)->checkState(0) == Qt::Checked};
    }
    // The window closes only when saveOperatorRights returns true; a false result or an error
    // keeps the ticks open for another try.
    if (run([&] { return saveOperatorRights(m_conn, m_operatorId, grants, dm1().rights()); }))
        accept();
}

void TfrmPromise::addGroup()
{
    QString name;
    if (!askText(QStringLiteral("新权限组"), QStringLiteral("在这里输入组名称:"), name))
        return;
    // A name that is blank after trimming ends the action silently, with nothing written.
    name = name.trimmed();
    if (name.isEmpty())
        return;
    run([&] {
        // A zero result counts as failure and the tree stays as it was. Otherwise the whole tree
        // is reread so the new group appears with its stored data.
        if (addRightsGroup(m_conn, name, dm1().rights()) == 0)
            return false;
        reloadDesign();
        return true;
    });
}

void TfrmPromise::addItem()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!node || node->parent())
        return;
    // The group id is read before the input box opens and is used for the insert.
    const int groupId = node->data(0, IdRole).toInt();
    QString name;
    if (!askText(QStringLiteral("新权限项目"), QStringLiteral("在这里输入项目名称:"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    run([&] {
        if (addRightsItem(m_conn, groupId, name, dm1().rights()) == 0)
            return false;
        reloadDesign();
        return true;
    });
}

void TfrmPromise::editName()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!node)
        return;
    QString name = node->data(0, NameRole).toString();
    if (!askText(QStringLiteral("重命名"), QStringLiteral("在这里输入新名称:"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    const int id = node->data(0, IdRole).toInt();
    // Only this node's text and stored name are updated after a successful rename; the tree is not
    // reread.
    if (run([&] { return renameRightsItem(m_conn, id, name, dm1().rights()); })) {
        node->setText(0, name);
        node->setData(0, NameRole, name);
    }
}

void TfrmPromise::editDescription()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!node)
        return;
    QString text = node->data(0, DescriptionRole).toString();
    if (!askText(QStringLiteral("权限描述"), QStringLiteral("在这里输入描述:"), text))
        return;
    // Unlike names, the description is neither trimmed nor refused when empty.
    const int id = node->data(0, IdRole).toInt();
    if (run([&] { return describeRightsItem(m_conn, id, text, dm1().rights()); })) {
        node->setText(1, text);
        node->setData(0, DescriptionRole, text);
    }
}

void TfrmPromise::deleteNode()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!node)
        return;
    const int id = node->data(0, IdRole).toInt();
    // A top-level node is a group and is deleted through the group call; any other node through
    // the item call.
    const bool group = node->parent() == nullptr;
    const core::RightsCache &rights = dm1().rights();
    if (run([&] {
            return group ? deleteRightsGroup(m_conn, id, rights)
                         : deleteRightsItem(m_conn, id, rights);
        })) {
        // Deleting the item removes it and its children from the tree, so the actions are
        // refreshed for the new current node.
        delete node;
        updateActions();
    }
}

// The same window as TfrmPromise, but always on the main data module's connection.
TfrmGreatPromiseSet::TfrmGreatPromiseSet(QWidget *parent)
    : TfrmPromise(dm1().connection(), parent)
{
    setObjectName(QStringLiteral("TfrmGreatPromiseSet"));
}

bool EditOperatorRights(int operatorId, const QString &operatorName, QWidget *parent)
{
    TfrmGreatPromiseSet window(parent);
    // The id is set before OpenOperatorMode, which reads m_operatorId to load the grants; the name
    // only sets the title.
    window.SetOperatorId(operatorId);
    window.SetOperatorName(operatorName);
    window.OpenOperatorMode();
    return window.exec() == QDialog::Accepted;
}

} // namespace core::forms
