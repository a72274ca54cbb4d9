#include "system/forms/connection_settings_window.h"

#include "core/message_boxes.h"
#include "core/window_registry.h"

#include <QPushButton>

namespace core::forms {

Tloginpz::Tloginpz(QWidget *parent)
    : ServerFieldsDialog(QStringLiteral("保存"), parent)
{
    setObjectName(QStringLiteral("Tloginpz"));
    setWindowTitle(QStringLiteral("数据库链接设置"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    connect(acceptButton(), &QPushButton::clicked, this, &Tloginpz::saveClicked);
    connect(cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
}

void Tloginpz::showEvent(QShowEvent *event)
{
    if (!m_filled) {
        fillFromIni();
        m_filled = true;
    }
    ServerFieldsDialog::showEvent(event);
}

void Tloginpz::saveClicked()
{
    const ServerSettings s = fields();
    m_ini.write(s.name, s.user, s.password);
    // The connection in use stays until the program starts again: say so, or a changed
    // server looks as if it had been ignored.
    ShowInfo(SavedForNextStartMessage);
    accept();
}

} // namespace core::forms

JXC_REGISTER_WINDOW(Tloginpz, [] {
    core::forms::Tloginpz window;
    window.exec();
})
