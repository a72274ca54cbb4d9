/*
 * A modal dialog that, on 确定, calls createBomTables on the connection it was given, reports the
 * result in an information box and closes only on success. The registered routine builds it on
 * dm1()'s connection and runs it with exec(), so each use gets a fresh dialog on the stack.
 */
#include "system/forms/bom_upgrade_window.h"

#include "core/data_module.h"
#include "system/db_upgrade.h"
#include "core/message_boxes.h"
#include "core/window_registry.h"
#include "db/db_error.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core::forms {

Tsjksj::Tsjksj(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_note(new QPlainTextEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("Tsjksj"));
    setWindowTitle(QStringLiteral("数据库升级"));
    resize(400, 200);

    m_note->setReadOnly(true);
    m_note->setPlainText(QStringLiteral("    将账套数据库升级，如果您使用的是老版本的软件，\n"
                                        "    使用本功能进行数据库升级，仅需做一次。"));
    m_ok->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_note);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &Tsjksj::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tsjksj::okClicked()
{
    try {
        // A db::DbError from createBomTables ends the click with the failure message and leaves
        // the dialog open, so the operator can try again or cancel.
        createBomTables(m_conn);
    } catch (const db::DbError &) {
        ShowInfo(QStringLiteral("升级失败！ "));
        return;
    }
    ShowInfo(QStringLiteral("升级成功！ "));
    accept();
}

} // namespace core::forms

JXC_REGISTER_WINDOW(Tsjksj, [] {
    core::forms::Tsjksj window(core::dm1().connection());
    window.exec();
})
