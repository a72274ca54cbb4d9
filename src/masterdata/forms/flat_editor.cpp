/*
 * Builds an editor dialog for one row of a flat master from the definition's field list. Each
 * field gets a line edit, a date box or a check box, stored in m_boxes under the lowercased column
 * name, which box(), showRecord, typedRecord and showRefusal all look up. showRecord fills the
 * boxes with m_loading set, so their change signals do not set m_modified, and typedRecord reads
 * them back into a MasterRecord. save() gives the store the typed row together with m_read, the
 * row as read or last saved. When the store finds that row changed or gone, reread() lays the
 * typed changes over a fresh read.
 */
#include "masterdata/forms/flat_editor.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "ui/date_box.h"
#include "masterdata/forms/editor_support.h"
#include "masterdata/forms/form_support.h"
#include "ui/typed_entry.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace masterdata::forms {

FlatEditor::FlatEditor(db::Connection &conn, const FlatMasterDef &def, const QString &code,
                       QWidget *parent)
    : QDialog(parent)
    , m_store(conn, def)
    , m_def(def)
    , m_mode(core::shared().OpenMode == int(EditorMode::Add) ? EditorMode::Add
                                                               : EditorMode::Edit)
    , m_add(new QPushButton(QStringLiteral("增加"), this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(def.editorCaption);
    auto *form = new QFormLayout;
    QWidgetList chain;
    for (const FieldDef &f : def.fields) {
        QWidget *w = nullptr;
        switch (f.kind) {
        case FieldKind::Text: {
            auto *e = new QLineEdit(this);
            // A width of 0 or less sets no limit.
            const int width = columnWidth(def.table, f.column);
            if (width > 0)
                e->setMaxLength(width);
            // Each box's change signal marks the row modified unless showRecord is filling the
            // boxes.
            connect(e, &QLineEdit::textChanged, this, [this] {
                if (!m_loading)
                    m_modified = true;
            });
            w = e;
            chain << e;
            form->addRow(f.label, e);
            break;
        }
        case FieldKind::Date: {
            auto *d = new ui::DateBox(this);
            connect(d, &ui::DateBox::valueEdited, this, [this] {
                if (!m_loading)
                    m_modified = true;
            });
            w = d;
            chain << d;
            form->addRow(f.label, d);
            break;
        }
        case FieldKind::Flag: {
            auto *c = new QCheckBox(f.label, this);
            connect(c, &QCheckBox::toggled, this, [this] {
                if (!m_loading)
                    m_modified = true;
            });
            w = c;
            // Check boxes are added to the form but not to the Enter chain, so Enter skips them.
            form->addRow(QString(), c);
            break;
        }
        }
        // Keyed by the lowercased column name, so box() and showRefusal find the box whatever the
        // case of the name they are given.
        m_boxes.insert(f.column.toLower(), w);
    }
    chain << m_add;
    m_enter = new EnterChain(chain, this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_add, m_ok, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &FlatEditor::addRow);
    connect(m_ok, &QPushButton::clicked, this, &FlatEditor::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    try {
        if (m_mode == EditorMode::Add) {
            startNewRow();
        } else {
            m_oldCode = code;
            const std::optional<MasterRecord> rec = m_store.read(code);
            // When the code is not found, m_read is an empty record and the boxes show its empty
            // values.
            m_read = rec ? *rec : MasterRecord();
            showRecord(m_read);
            // The code box is locked when the store reports the code in use, so a code that other
            // records name cannot be renamed.
            box(def.codeColumn)->setEnabled(!m_store.isInUse(code));
        }
    } catch (const db::DbError &e) {
        showDbError(e);
    }
}

void FlatEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every show and applies the focus rule for opening; addRow applies the rule for after
    // 增加.
    focusStart(false);
}

void FlatEditor::focusStart(bool afterAdd)
{
    // For example, focusCodeAtOpening false puts the focus in the name box when the editor opens.
    const bool code = afterAdd ? m_def.focusCodeAfterAdd : m_def.focusCodeAtOpening;
    if (QWidget *w = box(code ? m_def.codeColumn : m_def.nameColumn))
        w->setFocus();
}

void FlatEditor::startNewRow()
{
    m_mode = EditorMode::Add;
    m_isNew = true;
    m_oldCode.clear();
    // showRecord clears m_modified, so a fresh row is pending only through m_isNew.
    showRecord(m_store.newRecord());
    box(m_def.codeColumn)->setEnabled(true);
}

void FlatEditor::showRecord(const MasterRecord &record)
{
    // Silences the change lambdas while the values are set; afterwards the row counts as
    // unmodified.
    m_loading = true;
    for (const FieldDef &f : m_def.fields) {
        QWidget *w = box(f.column);
        const QVariant v = record.value(f.column);
        switch (f.kind) {
        case FieldKind::Text:
            static_cast<QLineEdit *>(w)->setText(v.toString());
            break;
        case FieldKind::Date:
            static_cast<ui::DateBox *>(w)->setValue(v.toDate());
            break;
        case FieldKind::Flag:
            // Any nonzero value checks the box.
            static_cast<QCheckBox *>(w)->setChecked(v.toInt() != 0);
            break;
        }
    }
    m_loading = false;
    m_modified = false;
}

MasterRecord FlatEditor::typedRecord() const
{
    MasterRecord r;
    for (const FieldDef &f : m_def.fields) {
        QWidget *w = box(f.column);
        switch (f.kind) {
        case FieldKind::Text:
            r.insert(f.column, static_cast<QLineEdit *>(w)->text());
            break;
        case FieldKind::Date:
            r.insert(f.column, static_cast<ui::DateBox *>(w)->value());
            break;
        case FieldKind::Flag:
            // Flags go to the store as 1 or 0, which the nonzero test in showRecord reads back.
            r.insert(f.column, static_cast<QCheckBox *>(w)->isChecked() ? 1 : 0);
            break;
        }
    }
    return r;
}

bool FlatEditor::save()
{
    if (!ui::confirmTypedEntries(this))
        return false;
    try {
        // m_read lets the store tell whether the stored row changed since it was read.
        const FlatMasterStore::SaveResult r = m_store.save(m_mode, typedRecord(), m_read);
        if (r.refusal) {
            showRefusal(*r.refusal, m_boxes);
            return false;
        }
        // A changed or gone row has been reported by notWritten; reread runs only when the
        // operator asks for it, and the typed input stays in the boxes.
        if (notWritten(r.written, [this] { reread(); }))
            return false;
        m_mode = EditorMode::Edit;
        m_isNew = false;
        m_oldCode = r.code;
        m_savedCode = r.code;
        m_loading = true;
        // The code box shows the code the store reports as saved; m_loading keeps this from
        // counting as an edit.
        static_cast<QLineEdit *>(box(m_def.codeColumn))->setText(r.code);
        m_loading = false;
        m_modified = false;
        // Read after the code box is set, so the next save compares against the row exactly as
        // saved here.
        m_read = typedRecord();
        return true;
    } catch (const db::DbError &e) {
        showDbError(e);
        return false;
    }
}

void FlatEditor::reread()
{
    rereadEditorRow([this] { return m_store.read(m_oldCode); },
                    [this](const MasterRecord &fresh) {
                        // showRecord clears m_modified, so it is set again afterwards; without
                        // that, 确定 would close without saving the kept input over the fresh row.
                        showRecord(m_store.keepTypedChanges(m_read, typedRecord(), fresh));
                        m_read = fresh;
                        m_modified = true;
                    });
}

void FlatEditor::addRow()
{
    // A pending row is saved first; if the save fails, the row stays on screen and no new row
    // starts.
    if ((m_isNew || m_modified) && !save())
        return;
    try {
        startNewRow();
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    // After 增加, focusCodeAfterAdd chooses the box instead of the opening rule.
    focusStart(true);
}

void FlatEditor::reject()
{
    // MayLeave is given m_modified, not m_isNew, and save as the way to keep the input; the dialog
    // closes only when it answers true.
    if (core::MayLeave(m_modified, [this] { return save(); }))
        QDialog::reject();
}

void FlatEditor::confirm()
{
    // Nothing pending: closes accepted without touching the store, and savedCode stays as it was.
    if (!m_isNew && !m_modified) {
        accept();
        return;
    }
    if (save())
        accept();
}

} // namespace masterdata::forms
