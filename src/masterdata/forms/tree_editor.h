#pragma once

#include "masterdata/tree_master_store.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace masterdata::forms {

class TreeListWindow;

// The node editor of a tree master. It opens in the mode of OpenMode (1 a node beside
// the list's current node, 2 a node under it, 3 the current node itself); the operator
// types the node's two-character segment after the parent's code. Saved nodes show in
// the list at once; 前一个 and 后一个 move the list's cursor and edit that node.
class TreeEditor : public QDialog
{
    Q_OBJECT

public:
    explicit TreeEditor(TreeListWindow *list);

    tree::EditMode mode() const { return m_mode; }
    bool isNew() const { return m_isNew; }
    // Whether anything differs from the node as prepared.
    bool hasChanges() const;

    QLineEdit *prefixBox() const { return m_prefix; }
    QLabel *separator() const { return m_separator; }
    QLineEdit *segmentBox() const { return m_segment; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *noteBox() const { return m_note; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *okButton() const { return m_ok; }

    // Saves the node; true on success (also when there is nothing to write).
    bool save();

public Q_SLOTS:
    void confirm();
    void addNode();
    void previous();
    void next();
    // Leaving with typed values not yet saved asks first (core::MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void prepare(tree::EditMode mode);
    // Reads the node again after another workstation changed it, keeping what was typed.
    void reread();
    void move(int step);
    void focusStart();

    TreeListWindow *m_list;
    TreeMasterStore &m_store;
    tree::EditMode m_mode = tree::EditMode::AddSibling;
    bool m_isNew = true;
    int m_id = 0;
    int m_parent = tree::NoParent;
    QString m_startSegment;
    QString m_startName;
    QString m_startNote;

    QLineEdit *m_prefix;
    QLabel *m_separator;
    QLineEdit *m_segment;
    QLineEdit *m_name;
    QLineEdit *m_note;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_add;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace masterdata::forms
