/*
 * Builds the new-account-set dialog and drives its checks. The code field is upper-cased as it is
 * typed and checked with checkAccountSetCode when focus leaves it, unless focus goes to "取消" or to
 * another window. "确定" and Enter in the name field hand both texts to createAccountSet. Its
 * outcome decides where focus goes, which fields are emptied, and whether the dialog is accepted,
 * rejected or left open. A DbError thrown by it is shown and leaves the dialog open.
 */
#include "system/forms/new_account_set_dialog.h"

#include "system/account_set_code.h"
#include "system/account_sets.h"
#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "db/db_error.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace core::forms {

Tlogin3::Tlogin3(db::AccountSetStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_code(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("Tlogin3"));
    setWindowTitle(QStringLiteral("帐套基本信息"));
    m_code->setMaxLength(AccountSetCodeMaxLength);
    m_name->setMaxLength(50);
    // No button is default or auto-default, so Enter in either line edit reaches only the
    // returnPressed connections below and never clicks a button directly.
    m_ok->setDefault(false);
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("帐套代码："), m_code);
    fields->addRow(QStringLiteral("帐套名称："), m_name);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(
        new QLabel(QStringLiteral("注意：帐套代码不能用汉字并且第一位不能用数字"), this));
    layout->addLayout(buttons);

    // Typed text is turned to upper case as it is typed.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText would move the cursor to the end, so the position is kept and restored. For
            // example, typing "b" between "A" and "C" leaves "AbC" with the cursor at 2; the text
            // becomes "ABC" and the cursor stays at 2. setText does not emit textEdited, so this
            // handler does not run again.
            const int pos = m_code->cursorPosition();
            m_code->setText(upper);
            m_code->setCursorPosition(pos);
        }
    });
    // Enter moves from the code to the name, and from the name to "确定".
    connect(m_code, &QLineEdit::returnPressed, m_name, [this] { m_name->setFocus(); });
    connect(m_name, &QLineEdit::returnPressed, this, &Tlogin3::okClicked);
    connect(m_ok, &QPushButton::clicked, this, &Tlogin3::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The filter is what sees the code field's focus-out; see eventFilter.
    m_code->installEventFilter(this);
}

bool Tlogin3::eventFilter(QObject *watched, QEvent *event)
{
    // The isVisible test skips focus that is lost while the dialog is hiding or closing.
    if (watched == m_code && event->type() == QEvent::FocusOut && isVisible()) {
        // Leaving for "取消" or another window checks nothing.
        QWidget *next = QApplication::focusWidget();
        if (next != m_cancel
            && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason
            && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && QApplication::focusWidget() != m_cancel)
                    checkCodeField();
            });
    }
    // The event is never consumed, so the line edit still handles its own focus-out.
    return QDialog::eventFilter(watched, event);
}

bool Tlogin3::checkCodeField()
{
    // Leading and trailing spaces are trimmed before the rules are applied.
    const AccountSetCodeProblem problem = checkAccountSetCode(m_code->text().trimmed());
    if (problem == AccountSetCodeProblem::None)
        return true;
    ShowInfo(accountSetCodeMessage(problem));
    // A code that breaks a rule is emptied and focus is returned to it, so the user cannot move on
    // while it is still shown.
    m_code->clear();
    m_code->setFocus();
    return false;
}

void Tlogin3::okClicked()
{
    NewSetOutcome outcome;
    try {
        // Both texts are passed as typed. Checking and creating happen inside createAccountSet,
        // and this dialog only reacts to the outcome it returns.
        outcome = createAccountSet(m_store, m_code->text(), m_name->text());
    } catch (const db::DbError &e) {
        prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
        return;
    }
    // Each outcome is a separate case. An empty field gets focus. A bad code is emptied as
    // checkCodeField does. A code in use changes nothing here. A failure closes the dialog as
    // rejected. Success clears both fields before accept.
    switch (outcome) {
    case NewSetOutcome::EmptyCode: m_code->setFocus(); return;
    case NewSetOutcome::EmptyName: m_name->setFocus(); return;
    case NewSetOutcome::BadCode:
        m_code->clear();
        m_code->setFocus();
        return;
    case NewSetOutcome::CodeInUse: return;
    case NewSetOutcome::CreateFailed:
    // Creation and connection failures both end the dialog with Rejected, so the caller cannot
    // tell them apart from "取消" by the result alone.
    case NewSetOutcome::ConnectFailed: reject(); return;
    case NewSetOutcome::Created:
        m_code->clear();
        m_name->clear();
        accept();
        return;
    }
}

} // namespace core::forms
