#include "system/forms/connection_dialog.h"

#include "core/account_session.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/account_set_store.h"
#include "db/db_error.h"

#include <QLineEdit>
#include <QPushButton>

namespace core::forms {

Tlogin::Tlogin(QWidget *parent)
    : ServerFieldsDialog(QStringLiteral("连接"), parent)
{
    setObjectName(QStringLiteral("Tlogin"));
    setWindowTitle(QStringLiteral("设置数据库链接"));
    connect(acceptButton(), &QPushButton::clicked, this, &Tlogin::connectClicked);
    connect(cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
}

void Tlogin::showEvent(QShowEvent *event)
{
    if (!m_filled) {
        fillFromIni();
        m_filled = true;
    }
    ServerFieldsDialog::showEvent(event);
}

void Tlogin::connectClicked()
{
    const ServerSettings s = fields();
    const QString provider = m_ini.readForDialog().provider;
    std::unique_ptr<db::AccountSetStore> store;
    try {
        store = openAccountSetStore(s);
    } catch (const db::DbError &) {
        ShowInfo(QStringLiteral("数据库连接失败！    "));
        return;
    }
    shared().ConnectBase = connectBaseText(provider, s);
    AccountSession::instance().setStore(std::move(store));
    m_ini.write(s.name, s.user, s.password);
    shared().LoginResult = QStringLiteral("1");
    accept();
}

} // namespace core::forms
