#include "system/forms/wait_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace core::forms {

Tjdt::Tjdt(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_text(new QLabel(QStringLiteral("正在处理，请稍候 ……"), this))
{
    setObjectName(QStringLiteral("Tjdt"));
    setFixedSize(421, 65);
    m_text->setAlignment(Qt::AlignCenter);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_text);
}

void Tjdt::showNow()
{
    show();
    raise();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WaitWindowScope::WaitWindowScope()
    : m_window(new Tjdt(QApplication::activeWindow()))
{
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->showNow();
}

WaitWindowScope::~WaitWindowScope()
{
    close();
}

void WaitWindowScope::close()
{
    if (!m_window)
        return;
    m_window->close();
    m_window = nullptr;
}

} // namespace core::forms
