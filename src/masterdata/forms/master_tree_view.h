#pragma once

#include "masterdata/tree_master_store.h"

#include <QTreeWidget>

namespace masterdata::forms {

// The categories beside a goods or partner grid: the nodes of a tree master by ID and
// PARENT under one caption. A list follows the current node (a click or moving the
// focus); a picker follows a double-click.
class MasterTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    MasterTreeView(db::Connection &conn, const TreeMasterDef &def, const QString &caption,
                   QWidget *parent = nullptr);

    // Reads the nodes again; the cursor stays on the node of the same code when there
    // is one.
    void reload();
    bool isEmpty() const { return topLevelItemCount() == 0; }
    // Code of the current node ('' when none).
    QString currentCode() const;

Q_SIGNALS:
    // The operator clicked a node or moved the focus to it.
    void nodeChosen(const QString &code);
    // The operator double-clicked a node.
    void nodeActivated(const QString &code);

private:
    TreeMasterStore m_store;
};

} // namespace masterdata::forms
