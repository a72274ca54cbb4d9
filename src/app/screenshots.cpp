#include "app/screenshots.h"

#include "app/launcher_table.h"
#include "app/launcher_window.h"
#include "app/main_window.h"
#include "app/navigation_panel.h"
#include "app/report_centre.h"
#include "app/splash_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTreeWidget>

#include <cstdio>

namespace app {

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

bool save(QWidget &w, const QString &path)
{
    settle();
    const bool ok = w.grab().save(path, "PNG");
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write",
                 qPrintable(QDir::toNativeSeparators(path)));
    return ok;
}

} // namespace

int takeScreenshots(MainWindow &window, const QString &folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    bool ok = true;

    // A size that shows the panel as designed, whatever the screen of the platform.
    window.showNormal();
    window.resize(1100, 720);
    NavigationPanel *panel = window.navigation();
    ok = save(window, dir.filePath(QStringLiteral("main-window.png"))) && ok;
    for (int i = 0; i < panel->pageCount(); ++i) {
        panel->setCurrentPage(i);
        ok = save(window, dir.filePath(QStringLiteral("page-%1.png").arg(i + 1))) && ok;
    }
    panel->setCurrentPage(0);

    SplashWindow splash;
    splash.show();
    ok = save(splash, dir.filePath(QStringLiteral("splash.png"))) && ok;
    splash.hide();

    if (const LauncherSpec *spec = findLauncher(QStringLiteral("销售统计"))) {
        LauncherWindow launcher(*spec, *panel);
        launcher.show();
        ok = save(launcher, dir.filePath(QStringLiteral("launcher.png"))) && ok;
    }

    ReportCentre centre;
    centre.setWindowState(Qt::WindowNoState);
    centre.resize(900, 640);
    centre.show();
    ok = save(centre, dir.filePath(QStringLiteral("report-centre.png"))) && ok;
    return ok ? 0 : 1;
}

} // namespace app
