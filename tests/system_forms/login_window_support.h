#pragma once

#include "system/system_config.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace testsupport {

// Runs `action` on the next modal window of class T once it is on screen (its exec() is
// then running); gives up after a few seconds. Use before the call that opens it.
template<typename T> void whenModal(std::function<void(T *)> action, int timeoutMs = 5000)
{
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, action] {
        T *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (window && window->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(window);
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Types `text` (Chinese too) into `edit` as an input method would.
inline void typeText(QLineEdit *edit, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

// Records what RefreshStatusBar writes.
struct RecordingStatusBar : core::StatusBarTarget
{
    core::StatusBarTexts last;
    int calls = 0;
    RecordingStatusBar() { core::setStatusBarTarget(this); }
    ~RecordingStatusBar() override { core::setStatusBarTarget(nullptr); }
    void showStatus(const core::StatusBarTexts &texts) override
    {
        last = texts;
        ++calls;
    }
};

} // namespace testsupport
