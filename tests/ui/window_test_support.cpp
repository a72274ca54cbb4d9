/*
 * Helpers for the window tests: AccountHolder builds a fresh AccountSet only when the test backend
 * is reachable, and saveShot stores a widget picture as PNG.
 */
#include "window_test_support.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace uitest {

bool AccountHolder::open()
{
    if (!testsupport::testBackendAvailable())
        return false;
    m_set = std::make_unique<testsupport::AccountSet>();
    return true;
}

void saveShot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("JXC_UI_SHOTS");
    // Without JXC_UI_SHOTS no picture is saved; otherwise the directory is created as needed.
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace uitest
