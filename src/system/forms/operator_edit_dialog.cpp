/*
 * Edits an operator's name. The password field is enabled only when openMode is 1. "确定" accepts
 * only a name that is not blank, and the caller reads name() and password() afterwards.
 */
#include "system/forms/operator_edit_dialog.h"

#include "core/message_boxes.h"
#include "ui/keyboard_flow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core::forms {

Tczyxx1::Tczyxx1(int openMode, const QString &name, QWidget *parent)
    : QDialog(parent)
    , m_name(new QLineEdit(name, this))
    , m_password(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("Tczyxx1"));
    setWindowTitle(QStringLiteral("修改及授权"));
    // Names are limited to 10 characters.
    m_name->setMaxLength(10);
    m_password->setEchoMode(QLineEdit::Password);
    // Only a new operator gets a password here; afterwards the name alone changes.
    m_password->setEnabled(openMode == 1);
    m_ok->setDefault(true);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("操作员姓名："), m_name);
    fields->addRow(QStringLiteral("密码："), m_password);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // Enter goes from the name on to the password (where one is asked) and then to 确定.
    new ui::EnterChain({m_name, m_password, m_ok}, this);

    connect(m_ok, &QPushButton::clicked, this, &Tczyxx1::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString Tczyxx1::name() const
{
    // The text comes back untrimmed; okClicked trims only to test for blank, so " ab " is returned
    // with its spaces.
    return m_name->text();
}

QString Tczyxx1::password() const
{
    // A disabled field still returns its text, which stays empty unless it was set.
    return m_password->text();
}

void Tczyxx1::okClicked()
{
    if (m_name->text().trimmed().isEmpty()) {
        // A blank name shows the message and puts focus back on the name; the dialog stays open.
        ShowInfo(QStringLiteral("请输入姓名。   "));
        m_name->setFocus();
        return;
    }
    accept();
}

} // namespace core::forms
