#pragma once

#include "system/rights_admin.h"

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class Connection;
}

namespace core::forms {

// The rights tree window. In operator mode it shows every rights item of the account set
// with the operator's grants as tri-state check boxes: each node opens with its own stored
// grant; from then on ticking or clearing a group sets all its items, and a group whose
// items are mixed shows partly ticked. "确定(&Y)" saves them at once. In design mode it edits
// the tree of rights items through its pop-up menu.
class TfrmPromise : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPromise(db::Connection &conn, QWidget *parent = nullptr);

    void SetOperatorId(int id) { m_operatorId = id; }
    void SetOperatorName(const QString &name);
    void OpenOperatorMode();
    void OpenDesignMode();

    QTreeWidget *tree() const { return m_tree; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *closeButton() const { return m_close; }
    QAction *addGroupAction() const { return m_addGroup; }
    QAction *addItemAction() const { return m_addItem; }
    QAction *editNameAction() const { return m_editName; }
    QAction *editDescriptionAction() const { return m_editDescription; }
    QAction *deleteAction() const { return m_delete; }
    QMenu *popupMenu() const { return m_menu; }

    // The rights item a node stands for.
    static RightsItem itemOf(const QTreeWidgetItem *node);

protected:
    // The one-line input box of the designer; false when cancelled. Tests override it.
    virtual bool askText(const QString &caption, const QString &prompt, QString &text);

private:
    void buildTree(const QVector<RightsItem> &rows);
    void addNodes(QTreeWidgetItem *parent, const QVector<RightsNode> &nodes);
    void reloadDesign();
    void updateActions();
    void checkChanged(QTreeWidgetItem *node, int column);
    void saveClicked();
    void addGroup();
    void addItem();
    void editName();
    void editDescription();
    void deleteNode();
    bool run(const std::function<bool()> &statement);

    db::Connection &m_conn;
    int m_operatorId = 0;
    QString m_operatorName;
    bool m_design = false;
    bool m_spreading = false; // the tree is being filled or a tick is spreading
    QTreeWidget *m_tree;
    QLabel *m_header;
    QPushButton *m_save;
    QPushButton *m_close;
    QMenu *m_menu;
    QAction *m_addGroup;
    QAction *m_addItem;
    QAction *m_editName;
    QAction *m_editDescription;
    QAction *m_delete;
};

// The rights window of the program: the same on the main data module's connection.
class TfrmGreatPromiseSet : public TfrmPromise
{
    Q_OBJECT

public:
    explicit TfrmGreatPromiseSet(QWidget *parent = nullptr);
};

// Shows the rights of one operator; true when they were saved with "确定(&Y)".
bool EditOperatorRights(int operatorId, const QString &operatorName, QWidget *parent = nullptr);

} // namespace core::forms
