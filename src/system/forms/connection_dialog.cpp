/*
 * Connection dialog built on ServerFieldsDialog: the fields are filled from the ini on the first
 * show, and 连接 tries to open an account-set store with them. On failure the reason goes both into
 * a label under the fields and into an information box. On success the store is handed to
 * AccountSession, the fields are written to the ini and LoginResult becomes "1" before the dialog
 * is accepted.
 */
#include "system/forms/connection_dialog.h"

#include "core/account_session.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/account_set_store.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "system/account_sets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace core::forms {

Tlogin::Tlogin(QWidget *parent)
    : ServerFieldsDialog(QStringLiteral("连接"), parent)
    , m_failure(new QLabel(this))
{
    setObjectName(QStringLiteral("Tlogin"));
    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->hide();
    // Under the fields, above the buttons.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertWidget(box->count() - 1, m_failure);
    setWindowTitle(QStringLiteral("设置数据库链接"));
    connect(acceptButton(), &QPushButton::clicked, this, &Tlogin::connectClicked);
    connect(cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
}

void Tlogin::showEvent(QShowEvent *event)
{
    // m_filled keeps a later show from overwriting what the operator has typed since the first
    // one.
    if (!m_filled) {
        fillFromIni();
        m_filled = true;
    }
    ServerFieldsDialog::showEvent(event);
}

void Tlogin::showFailure(const QString &failure)
{
    // The database's own words are for the administrator: on the label's tip, not in its text.
    const db::SplitMessage split = db::splitFailureMessage(connectFailedMessage(failure).trimmed());
    m_failure->setText(split.said);
    m_failure->setToolTip(split.details);
    m_failure->show();
}

void Tlogin::connectClicked()
{
    const ServerSettings s = fields();
    std::unique_ptr<db::AccountSetStore> store;
    try {
        store = openAccountSetStore(s);
    } catch (const db::DbError &e) {
        showFailure(e.message());
        ShowInfo(connectFailedMessage(e.message()));
        return;
    }
    shared().ConnectBase = connectBaseText(
        s.provider.isEmpty() ? IniSettings::DefaultProvider : s.provider, s);
    AccountSession::instance().setStore(std::move(store));
    m_ini.write(s.name, s.user, s.password);
    shared().LoginResult = QStringLiteral("1");
    accept();
}

} // namespace core::forms
