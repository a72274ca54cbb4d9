#pragma once

#include "ui/typed_entry.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace db {
class Connection;
}

namespace documents::forms {

// Shows the code picker of master `kind` ("wldw", "ckbm", "bmbm", "ygbm", "xjyhbm", and the
// expense and income items "fybm", "sybm" of item lines) with
// the typed text in Param1; true on a choice, which it leaves in Result1 (code) and
// Result2 (name).
using CodePicker = std::function<bool(const QString &kind, const QString &typed)>;

// The pickers of the masters, shown modally over `parent`.
CodePicker defaultCodePicker(db::Connection &conn, QWidget *parent);

// A header code field of a document: holds a master code and shows its name.
// Enter takes a whole code, else a whole name, that finds exactly one record; text that
// finds none opens the picker, as do the button, a double-click, F4 and Alt+Down. Either way
// a choice moves the focus on (movedOn). Enter on an empty field moves on at once unless the
// document requires the field, which then opens its picker (a cancel keeps the focus there).
// Text typed and left without Enter or a pick (Tab, a click elsewhere, the window's 确定 or
// 保存) is taken when it finds a record as Enter would; text that finds none is told
// (unknownTypedCodeMessage), kept and selected in the field, which keeps the focus. An
// emptied field clears the choice.
class HeaderCodeEdit : public QWidget, public ui::TypedEntry
{
    Q_OBJECT

public:
    HeaderCodeEdit(db::Connection &conn, const QString &kind, QWidget *parent = nullptr);

    QString kind() const { return m_kind; }
    QLineEdit *edit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

    // How the picker is shown (tests script it).
    void setPicker(CodePicker picker) { m_picker = std::move(picker); }

    QString code() const { return m_code; }
    QString text() const;
    // Holds `code` and shows its name (nothing shown when the code is not found).
    void setCode(const QString &code);
    void setChoice(const QString &code, const QString &name);
    void clearChoice();

    // Whether the document is refused while this field is empty.
    void setRequired(bool required) { m_required = required; }
    bool isRequired() const { return m_required; }

    // Typing and picking act only while the field is editable.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Runs the picker as the button does.
    void pick();

    // The typed text taken, or refused and kept (see above); true when nothing is left typed.
    bool confirmTyped() override;

Q_SIGNALS:
    void movedOn();
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enterPressed();
    void runPicker();
    void leave(Qt::FocusReason reason);
    void take(const QString &code, const QString &name);

    db::Connection &m_conn;
    QString m_kind;
    QString m_code;
    QString m_shown;
    bool m_editable = true;
    bool m_required = false;
    bool m_picking = false;
    CodePicker m_picker;
    QLineEdit *m_edit;
    QToolButton *m_button;
};

// What a code field says of typed text that finds no record of master `kind` by code or by
// name.
QString unknownTypedCodeMessage(const QString &kind, const QString &typed);

} // namespace documents::forms
