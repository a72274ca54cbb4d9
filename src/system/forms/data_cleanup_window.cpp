/*
 * Cleanup dialog: two radio buttons choose between business data only and all data, and 确认 asks a
 * second question, with No as the default, before calling cleanupData with dm1()'s rights. A
 * declined question or a false result from cleanupData rejects the dialog. A db::DbError keeps it
 * open with a retry message, and success accepts it. The registered routine keeps the chosen mode
 * across runs in a function-local static.
 */
#include "system/forms/data_cleanup_window.h"

#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/window_registry.h"
#include "db/db_error.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace core::forms {

Tsjql::Tsjql(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_business(new QRadioButton(QStringLiteral("清空业务数据")))
    , m_all(new QRadioButton(QStringLiteral("清空所有数据")))
    , m_ok(new QPushButton(QStringLiteral("确认"), this))
    , m_return(new QPushButton(QStringLiteral("返回"), this))
{
    setObjectName(QStringLiteral("Tsjql"));
    setWindowTitle(QStringLiteral("数据清理"));

    auto *heading = new QLabel(QStringLiteral("特别提示"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *warning = new QLabel(QStringLiteral("数据删除后,数据不能进行恢复"), this);
    warning->setStyleSheet(QStringLiteral("color: red;"));

    auto *group = new QGroupBox(QStringLiteral("数据清空方式"), this);
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(m_business);
    groupLayout->addWidget(m_all);
    m_business->setChecked(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_return);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    const QString warning1 = QStringLiteral("数据清理是将符合条件的单据从系统中删除，删除后不可恢复，");
    layout->addWidget(new QLabel(warning1, this));
    layout->addWidget(new QLabel(QStringLiteral("所以，数据清理之前一定要做好数据备份。"), this));
    layout->addWidget(warning);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &Tsjql::okClicked);
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
}

CleanupMode Tsjql::mode() const
{
    // Any state other than m_all being checked, including neither button checked, reads as
    // BusinessData.
    return m_all->isChecked() ? CleanupMode::AllData : CleanupMode::BusinessData;
}

void Tsjql::setMode(CleanupMode mode)
{
    (mode == CleanupMode::AllData ? m_all : m_business)->setChecked(true);
}

void Tsjql::okClicked()
{
    if (!ConfirmDefaultNo(QStringLiteral("请再次确认,是否继续"))) {
        reject();
        return;
    }
    try {
        // A false result is handled like a declined second question: the dialog is rejected, and
        // no message is shown here.
        if (!cleanupData(m_conn, mode(), dm1().rights())) {
            reject();
            return;
        }
    } catch (const db::DbError &) {
        // Nothing was emptied; the window stays open.
        ShowInfo(QStringLiteral("数据清理失败,请重试. "));
        return;
    }
    ShowInfo(QStringLiteral("恭喜！数据清理成功。 "));
    accept();
}

} // namespace core::forms

// The choice of mode stays as last set for the whole run.
JXC_REGISTER_WINDOW(Tsjql, [] {
    static core::CleanupMode lastMode = core::CleanupMode::BusinessData;
    core::forms::Tsjql window(core::dm1().connection());
    window.setMode(lastMode);
    window.exec();
    // The mode is read after exec() returns, so it is kept whether the dialog was accepted or
    // rejected.
    lastMode = window.mode();
})
