/*
 * Shows a small frameless window while a database round trip waits for its answer. The database
 * layer calls answerWaitNotice with the time waited so far, and a negative value takes the window
 * away. The single window lives in the static QPointer of shown(), which clears itself once the
 * label is deleted. Every function therefore tests that pointer instead of tracking the window's
 * lifetime.
 */
#include "ui/answer_wait_notice.h"

#include "core/message_boxes.h"
#include "db/answer_wait.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace ui {

namespace {

QPointer<QLabel> &shown()
{
    static QPointer<QLabel> label;
    return label;
}

} // namespace

QString answerWaitText(const QString &operation)
{
    return QStringLiteral("正在%1，正在等候数据库服务器的回答，请稍候……")
        .arg(operation.isEmpty() ? QStringLiteral("处理") : operation);
}

void answerWaitNotice(const QString &operation, int waitedMs)
{
    // Only the program's own thread shows windows; a wait elsewhere goes unseen.
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    if (waitedMs < 0) {
        delete shown().data();
        return;
    }
    if (waitedMs < AnswerWaitShownAfterMs)
        return;
    // The window is made once and kept until deleted; later calls only repaint it.
    if (!shown()) {
        auto *label = new QLabel(answerWaitText(operation));
        label->setObjectName(QStringLiteral("answerWait"));
        label->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        label->setFrameStyle(QFrame::Panel | QFrame::Raised);
        label->setMargin(24);
        label->setAttribute(Qt::WA_DeleteOnClose);
        shown() = label;
        label->show();
        label->raise();
    }
    shown()->repaint();
    // Painted while the program's thread waits; what a person types waits for the answer.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QLabel *answerWaitWindow()
{
    QLabel *label = shown().data();
    return label && label->isVisible() ? label : nullptr;
}

void tellOutsideAnswerWaits(const QString &text)
{
    if (db::answerWaitTelling()) {
        // While a wait is being told, the text is retried every 200 ms, so the box opens only once
        // that wait is over.
        QTimer::singleShot(200, qApp, [text] { tellOutsideAnswerWaits(text); });
        return;
    }
    core::ShowInfo(text);
}

void installAnswerWaitNotice()
{
    db::setAnswerWaitNotice(answerWaitNotice);
}

void uninstallAnswerWaitNotice()
{
    db::setAnswerWaitNotice(nullptr);
    delete shown().data();
}

} // namespace ui
