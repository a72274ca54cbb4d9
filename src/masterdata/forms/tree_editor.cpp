/*
 * Edits one node of a tree master in a dialog tied to its TreeListWindow. The mode comes from the
 * shared OpenMode at construction, prepare() fills the boxes from the list's current node, and
 * save() hands both the typed and the starting values to the store. After a successful save the
 * editor switches to editing the saved node and reloads the list with that node as current, so 新增,
 * 前一个 and 后一个 carry on from there. The m_start* fields hold the values as last prepared, saved or
 * reread; hasChanges() compares against them, and reread() merges with them.
 */
#include "masterdata/forms/tree_editor.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "masterdata/forms/editor_support.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/tree_list_window.h"
#include "masterdata/master_texts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

// m_store refers to the list's own store, so the list must outlive the editor; the dialog is also
// parented to the list.
TreeEditor::TreeEditor(TreeListWindow *list)
    : QDialog(list)
    , m_list(list)
    , m_store(list->store())
    , m_prefix(new QLineEdit(this))
    , m_separator(new QLabel(QStringLiteral("----"), this))
    , m_segment(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_note(new QLineEdit(this))
    , m_previous(new QPushButton(QStringLiteral("前一个"), this))
    , m_next(new QPushButton(QStringLiteral("后一个"), this))
    , m_add(new QPushButton(QStringLiteral("新增"), this))
    , m_ok(new QPushButton(QStringLiteral("确认"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    const TreeMasterDef &def = list->def();
    setWindowTitle(def.editorCaption);
    m_prefix->setReadOnly(true);
    m_name->setMaxLength(60);
    m_note->setMaxLength(200);

    auto *code = new QHBoxLayout;
    code->addWidget(m_prefix);
    code->addWidget(m_separator);
    code->addWidget(m_segment);
    code->addStretch(1);
    auto *form = new QFormLayout;
    form->addRow(def.codeLabel, code);
    form->addRow(def.nameLabel, m_name);
    form->addRow(QStringLiteral("备注"), m_note);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_previous, m_next, m_add, m_ok, m_cancel}) {
        // With auto-default off, no button acts as the default, so Enter does not click one.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    new EnterChain({m_segment, m_name, m_note, m_add}, this);

    connect(m_ok, &QPushButton::clicked, this, &TreeEditor::confirm);
    connect(m_add, &QPushButton::clicked, this, &TreeEditor::addNode);
    connect(m_previous, &QPushButton::clicked, this, &TreeEditor::previous);
    connect(m_next, &QPushButton::clicked, this, &TreeEditor::next);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // OpenMode 2 adds a child and 3 edits the current node; any other value, 1 included, adds a
    // sibling.
    const int mode = core::shared().OpenMode;
    prepare(mode == 2 ? tree::EditMode::AddChild
                      : mode == 3 ? tree::EditMode::EditNode : tree::EditMode::AddSibling);
}

void TreeEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    focusStart();
}

void TreeEditor::focusStart()
{
    if (m_segment->isEnabled())
        m_segment->setFocus();
    else
        m_name->setFocus();
}

void TreeEditor::prepare(tree::EditMode mode)
{
    m_mode = mode;
    const std::optional<tree::Node> current = m_list->currentNode();
    // startEdit gets a null node when the list has no current item; it supplies the parent, the
    // prefix and the starting segment.
    const tree::EditStart start = tree::startEdit(mode, current ? &*current : nullptr);
    m_parent = start.parent;
    m_startSegment = start.segment;
    // Both add modes start a new node with id 0 and an empty name and note, although the segment
    // may already be filled in by startEdit.
    m_isNew = mode != tree::EditMode::EditNode;
    bool segmentEnabled = true;
    if (m_isNew) {
        m_id = 0;
        m_startName.clear();
        m_startNote.clear();
    } else if (current) {
        m_id = current->id;
        m_startName = current->name;
        m_startNote = current->note;
        try {
            // For an existing node the store decides whether its segment may change. On a database
            // error the box is disabled, so the code stays as it is.
            segmentEnabled = m_store.segmentEditable(current->code);
        } catch (const db::DbError &e) {
            showDbError(e);
            segmentEnabled = false;
        }
    }
    m_prefix->setText(start.prefix);
    m_segment->setText(start.segment);
    m_segment->setEnabled(segmentEnabled);
    m_name->setText(m_startName);
    m_note->setText(m_startNote);
    // Without a prefix the segment box takes the prefix box's place.
    m_prefix->setVisible(!start.prefix.isEmpty());
    m_separator->setVisible(!start.prefix.isEmpty());
}

bool TreeEditor::hasChanges() const
{
    return m_segment->text() != m_startSegment || m_name->text() != m_startName
        || m_note->text() != m_startNote;
}

bool TreeEditor::save()
{
    // An existing node with no changes counts as saved without touching the database. A new node
    // always goes to the store, even when nothing was typed.
    if (!m_isNew && !hasChanges())
        return true;
    TreeMasterStore::Save s;
    s.isNew = m_isNew;
    s.id = m_id;
    s.parent = m_parent;
    s.prefix = m_prefix->text();
    s.startSegment = m_startSegment;
    s.startName = m_startName;
    s.startNote = m_startNote;
    s.segment = m_segment->text();
    s.name = m_name->text();
    s.note = m_note->text();
    try {
        const TreeMasterStore::SaveResult r = m_store.save(s);
        // A refused save leaves every box and start value untouched, so the operator can correct
        // the marked field and confirm again.
        if (r.refusal) {
            showRefusal(*r.refusal, {{TreeMasterStore::SegmentField, m_segment},
                                     {TreeMasterStore::NameField, m_name}});
            return false;
        }
        // When the store wrote nothing, reread() merges the stored row with what was typed, and
        // the save reports failure.
        if (notWritten(r.written, [this] { reread(); }))
            return false;
        // The saved node is now the list's current node, edited from here on.
        m_list->reload(r.id);
        m_isNew = false;
        m_id = r.id;
        m_mode = tree::EditMode::EditNode;
        // The segment shown is taken back from the stored code, not from the box. Adopting the
        // saved values as start values makes hasChanges() false until the operator types again.
        m_startSegment = tree::segmentOf(r.code);
        m_segment->setText(m_startSegment);
        m_startName = m_name->text();
        m_startNote = m_note->text();
        return true;
    } catch (const db::DbError &e) {
        showDbError(e);
        return false;
    }
}

void TreeEditor::reread()
{
    // keepTypedChanges receives start, typed and fresh values, each ordered segment, name, note,
    // and indexes 0 to 2 of its result follow that order. The fresh values then become the start
    // values, so later comparisons are made against the row as it is now stored.
    rereadEditorRow([this] { return m_store.node(m_id); },
                    [this](const tree::Node &fresh) {
                        const QString segment = tree::segmentOf(fresh.code);
                        const QVariantList shown = core::keepTypedChanges(
                            {m_startSegment, m_startName, m_startNote},
                            {m_segment->text(), m_name->text(), m_note->text()},
                            {segment, fresh.name, fresh.note});
                        m_segment->setText(shown[0].toString());
                        m_name->setText(shown[1].toString());
                        m_note->setText(shown[2].toString());
                        m_startSegment = segment;
                        m_startName = fresh.name;
                        m_startNote = fresh.note;
                    });
}

void TreeEditor::confirm()
{
    if (save())
        accept();
}

void TreeEditor::reject()
{
    // MayLeave gets whether anything is unsaved, plus a save callback; the dialog closes only when
    // it returns true.
    if (core::MayLeave(hasChanges(), [this] { return save(); }))
        QDialog::reject();
}

void TreeEditor::addNode()
{
    // After a failed save the same node stays on screen. After a successful one the form is
    // prepared for a sibling of the node just saved, because that node is now the list's current
    // node.
    if (!save())
        return;
    prepare(tree::EditMode::AddSibling);
    focusStart();
}

void TreeEditor::move(int step)
{
    // A new node counts as unsaved even with empty boxes, so moving off it asks as well.
    if (m_isNew || hasChanges()) {
        // Declining the question discards the edits and moves anyway; only a failed save stops the
        // move.
        if (core::Confirm(texts::SaveChanges)) {
            if (!save())
                return;
        }
    }
    // At the first or last node moveCurrent moves nothing, and the same node is prepared again,
    // which drops any typing that was not saved.
    m_list->moveCurrent(step);
    // When the list has no current node, the editor falls back to adding a sibling.
    prepare(m_list->currentNode() ? tree::EditMode::EditNode : tree::EditMode::AddSibling);
    focusStart();
}

void TreeEditor::previous()
{
    move(-1);
}

void TreeEditor::next()
{
    move(1);
}

} // namespace masterdata::forms
