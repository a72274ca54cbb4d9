/*
 * Upgrade dialog whose 升级 button runs runDatabaseUpgrade on the given connection, with a callback
 * that appends each reported line to the read-only log. A db::DbError is shown in an error box and
 * the dialog stays open; on success the log is the only report. ShowDBUpgrade builds the dialog on
 * dm1()'s connection and runs it modally, and both registry names lead there.
 */
#include "system/forms/db_upgrade_window.h"

#include "core/data_module.h"
#include "system/db_upgrade.h"
#include "core/prompt_port.h"
#include "core/window_registry.h"
#include "db/db_error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core::forms {

TfrmDBUpgrade::TfrmDBUpgrade(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_log(new QPlainTextEdit(this))
    , m_upgrade(new QPushButton(QStringLiteral("升级"), this))
    , m_close(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName(QStringLiteral("TfrmDBUpgrade"));
    setWindowTitle(QStringLiteral("数据库升级"));
    resize(420, 320);

    auto *title = new QLabel(QStringLiteral("数据库升级"), this);
    // The object name lets a style sheet address this label, and autoFillBackground makes its
    // background role actually paint behind the text.
    title->setObjectName(QStringLiteral("titlePanel"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    title->setAutoFillBackground(true);
    title->setMinimumHeight(40);
    m_log->setReadOnly(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_upgrade);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("信息"), this));
    layout->addWidget(m_log);
    layout->addLayout(buttons);

    connect(m_upgrade, &QPushButton::clicked, this, &TfrmDBUpgrade::upgradeClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDBUpgrade::upgradeClicked()
{
    try {
        // The button stays enabled and the log is never cleared, so a second click runs the
        // upgrade again and appends its lines below the first run's.
        runDatabaseUpgrade(m_conn, [this](const QString &line) { m_log->appendPlainText(line); });
    } catch (const db::DbError &e) {
        // The log shows how far it got; the set is as it was.
        prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
    }
}

void ShowDBUpgrade()
{
    TfrmDBUpgrade window(dm1().connection());
    window.exec();
}

} // namespace core::forms

JXC_REGISTER_WINDOW(TfrmDBUpgrade, [] { core::forms::ShowDBUpgrade(); })
JXC_REGISTER_WINDOW(ShowDBUpgrade, [] { core::forms::ShowDBUpgrade(); })
