/*
 * Builds a dialog with a server-name field, a user field, a masked password field and accept and
 * cancel buttons, all parented to the dialog. fillFromIni reads the ini's settings, keeps them
 * whole in m_read and copies three of them into the fields. fields() starts from that kept copy
 * and overwrites only those three, so settings that no field shows pass through unchanged.
 */
#include "system/forms/server_fields.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core::forms {

ServerFieldsDialog::ServerFieldsDialog(const QString &acceptText, QWidget *parent)
    : QDialog(parent)
    , m_server(new QLineEdit(this))
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_accept(new QPushButton(acceptText, this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    m_password->setEchoMode(QLineEdit::Password);
    m_server->setObjectName(QStringLiteral("server"));
    m_user->setObjectName(QStringLiteral("user"));
    m_password->setObjectName(QStringLiteral("password"));

    auto *title = new QLabel(QStringLiteral("以下设置链接SQL Server2000数据库"), this);
    auto *login = new QFormLayout;
    login->addRow(QStringLiteral("用户名称："), m_user);
    login->addRow(QStringLiteral("密码："), m_password);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_accept);
    buttons->addWidget(m_cancel);
    // Enter in any field presses the accept button.
    m_accept->setDefault(true);
    m_accept->setAutoDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("1.输入服务器名称："), this));
    layout->addWidget(m_server);
    layout->addWidget(new QLabel(QStringLiteral("2.输入登陆服务器的信息："), this));
    layout->addLayout(login);
    layout->addLayout(buttons);
}

ServerSettings ServerFieldsDialog::fields() const
{
    ServerSettings s = m_read;
    s.name = m_server->text();
    s.user = m_user->text();
    s.password = m_password->text();
    return s;
}

void ServerFieldsDialog::fillFromIni()
{
    const ServerSettings s = m_ini.readForDialog();
    m_read = s;
    // The marker itself is never shown. The computer's name is, so fields() then returns that name
    // rather than the marker.
    m_server->setText(s.name == IniSettings::LocalMarker ? IniSettings::localComputerName()
                                                         : s.name);
    m_user->setText(s.user);
    m_password->setText(s.password);
}

} // namespace core::forms
