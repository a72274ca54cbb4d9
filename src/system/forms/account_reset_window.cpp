/*
 * Shows the account reset dialog: two lines telling what is deleted and what is kept, with 确定 and
 * 返回. 确定 asks a second question that defaults to No, then calls resetAccountSet on the connection
 * given at construction, with the shared rights. A No or a false result closes it as rejected, a
 * database error leaves it open, and success reports 重建成功 and accepts. The registration opens it
 * modally on the data module's connection.
 */
#include "system/forms/account_reset_window.h"

#include "system/account_reset.h"
#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/window_registry.h"
#include "db/db_error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace core::forms {

Txtcj::Txtcj(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_return(new QPushButton(QStringLiteral("返回"), this))
{
    setObjectName(QStringLiteral("Txtcj"));
    setWindowTitle(QStringLiteral("帐套清空"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_return);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("1.系统将删除所有单据和明细账；"), this));
    layout->addWidget(new QLabel(QStringLiteral("2.并且保留基本资料和期初值；"), this));
    layout->addSpacing(12);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &Txtcj::okClicked);
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
}

void Txtcj::okClicked()
{
    // Answering No closes the whole window instead of returning to it.
    if (!ConfirmDefaultNo(QStringLiteral("请再次确认，是否继续？ "))) {
        reject();
        return;
    }
    try {
        // A false result closes the dialog as rejected, without the success message.
        if (!resetAccountSet(m_conn, dm1().rights())) {
            reject();
            return;
        }
    } catch (const db::DbError &) {
        // Nothing was changed; the window stays open.
        return;
    }
    // Reached only when the reset returned true without throwing.
    ShowInfo(QStringLiteral("重建成功！ "));
    accept();
}

} // namespace core::forms

JXC_REGISTER_WINDOW(Txtcj, [] {
    core::forms::Txtcj window(core::dm1().connection());
    window.exec();
})
