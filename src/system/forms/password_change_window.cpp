/*
 * Three masked fields hold the old password, the new one and its confirmation for the operator
 * given at construction. okClicked hands all three texts unchanged to changeOwnPassword. The
 * window closes only when the outcome is Changed or ChangedSilently; any other outcome leaves it
 * open with the entries. A database error is shown in a box and also keeps it open.
 */
#include "system/forms/password_change_window.h"

#include "core/data_module.h"
#include "system/operators.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core::forms {

Tmmxg::Tmmxg(db::Connection &conn, int operatorId, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_operatorId(operatorId)
    , m_old(new QLineEdit(this))
    , m_new(new QLineEdit(this))
    , m_confirm(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("Tmmxg"));
    setWindowTitle(QStringLiteral("密码修改"));
    for (QLineEdit *e : {m_old, m_new, m_confirm})
        e->setEchoMode(QLineEdit::Password);
    m_ok->setDefault(true);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("原密码："), m_old);
    fields->addRow(QStringLiteral("新密码："), m_new);
    fields->addRow(QStringLiteral("新密码确认："), m_confirm);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &Tmmxg::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tmmxg::okClicked()
{
    // outcome is assigned only inside the try, and the catch returns, so it is never read unset.
    PasswordChange outcome;
    try {
        outcome = changeOwnPassword(m_conn, m_operatorId, m_old->text(), m_new->text(),
                                    m_confirm->text());
    } catch (const db::DbError &e) {
        prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
        return;
    }
    // The comparison is only about closing; any message for the operator comes from
    // changeOwnPassword.
    if (outcome == PasswordChange::Changed || outcome == PasswordChange::ChangedSilently)
        accept();
}

} // namespace core::forms

JXC_REGISTER_WINDOW(Tmmxg, [] {
    // The registered window changes the password of the operator held in the shared state's
    // OperatorId.
    core::forms::Tmmxg window(core::dm1().connection(), core::shared().OperatorId);
    window.exec();
})
