#include "ui/upgrade_wait_notice.h"

#include "db/account_template.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QThread>

namespace ui {

namespace {

QPointer<QLabel> &shown()
{
    static QPointer<QLabel> label;
    return label;
}

void notice(bool waiting)
{
    // Only the program's own thread shows windows; an opening elsewhere waits unseen.
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    if (!waiting) {
        delete shown().data();
        return;
    }
    if (shown())
        return;
    auto *label = new QLabel(UpgradeWaitText);
    label->setObjectName(QStringLiteral("upgradeWait"));
    label->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    label->setWindowTitle(QStringLiteral("提示信息"));
    label->setMargin(24);
    label->setAttribute(Qt::WA_DeleteOnClose);
    shown() = label;
    label->show();
    label->repaint();
    // Painted before the wait blocks the program's thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void installUpgradeWaitNotice()
{
    db::setUpgradeWaitNotice(notice);
}

void uninstallUpgradeWaitNotice()
{
    db::setUpgradeWaitNotice(nullptr);
    delete shown().data();
}

} // namespace ui
