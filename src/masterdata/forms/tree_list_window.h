#pragma once

#include "masterdata/tree_master_store.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace masterdata::forms {

class TreeEditor;

// How a tree list shows its nodes.
struct TreeListLayout
{
    bool showCode = false;           // a code column before the name
    bool sortByName = false;         // else by code
    Qt::SortOrder order = Qt::AscendingOrder;
};

// The list window of a tree-coded master: the nodes as a tree and the buttons 增加同级,
// 增加下级, 修 改, 删 除 and 返回 (Enter on the tree = 修 改). The node editor works on
// the list's current node and moves it with 前一个 and 后一个.
class TreeListWindow : public QDialog
{
    Q_OBJECT

public:
    TreeListWindow(db::Connection &conn, const TreeMasterDef &def, const TreeListLayout &layout,
                   QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    QPushButton *addSiblingButton() const { return m_addSibling; }
    QPushButton *addChildButton() const { return m_addChild; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }

    TreeMasterStore &store() { return m_store; }
    const TreeMasterDef &def() const { return m_store.def(); }
    // The node under the cursor; nothing when the list is empty.
    std::optional<tree::Node> currentNode() const;
    // Reads the nodes again and puts the cursor on node `id` (else on the first node).
    void reload(int id = 0);
    // Moves the cursor to the next (+1) or previous (-1) node as the tree shows them;
    // false when there is none.
    bool moveCurrent(int step);
    bool selectNode(int id);

public Q_SLOTS:
    void addSibling();
    void addChild();
    void editNode();
    void deleteNode();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The family's editor, opened after OpenMode is set.
    virtual TreeEditor *createEditor();

private:
    void openEditor(tree::EditMode mode);

    TreeMasterStore m_store;
    TreeListLayout m_layout;
    QVector<tree::Node> m_nodes;
    QTreeWidget *m_tree;
    QPushButton *m_addSibling;
    QPushButton *m_addChild;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QPushButton *m_return;
};

} // namespace masterdata::forms
