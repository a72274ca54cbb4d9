/*
 * Writes PNG pictures of the running program into a folder, one file per view. It covers the main
 * window at a fixed size on each navigation page, the splash, one launcher and the report centre,
 * then windows that need data, on a temporary copy of the account-set template. Every picture goes
 * through save or saveWithPopup, which first let pending events run and then print a wrote or
 * cannot-write line. Each result is combined as save(...) && ok, so a failed picture does not stop
 * the later ones, and the return is 0 only if all of them succeeded.
 */
#include "app/screenshots.h"

#include "app/launcher_table.h"
#include "app/launcher_window.h"
#include "app/main_window.h"
#include "app/navigation_panel.h"
#include "app/report_centre.h"
#include "app/splash_window.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "db/account_template.h"
#include "db/connection.h"
#include "masterdata/forms/flat_master_windows.h"
#include "masterdata/forms/opening_balance_windows.h"
#include "ui/date_box.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace app {

namespace {

void settle()
{
    // Three rounds let events posted by show, resize or a page change, and those they post in
    // turn, be handled before the widget is grabbed.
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

// A picture of `window` with its open pop-up (a calendar) drawn where it shows.
bool saveWithPopup(QWidget &window, QWidget &popup, const QString &path)
{
    settle();
    // Popup position in the window's coordinates. E.g. a 400 by 300 window with a 200 by 180
    // calendar at offset (50, 280) gives the area (0, 0, 400, 460). A negative offset moves both
    // pictures right or down by the same amount.
    const QPoint offset = popup.mapToGlobal(QPoint()) - window.mapToGlobal(QPoint());
    const QRect area = QRect(QPoint(), window.size()) | QRect(offset, popup.size());
    QPixmap shot(area.size());
    // Corners covered by neither picture stay white.
    shot.fill(Qt::white);
    QPainter p(&shot);
    p.drawPixmap(-area.topLeft(), window.grab());
    p.drawPixmap(offset - area.topLeft(), popup.grab());
    p.end();
    const bool ok = shot.save(path, "PNG");
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write",
                 qPrintable(QDir::toNativeSeparators(path)));
    return ok;
}

// Windows that need an account set, on a throw-away one made from the template: the
// employee editor with the calendar of its birth date, a question box, and the opening
// cash list with large balances.
bool accountSetShots(const QDir &dir)
{
    QTemporaryDir data;
    const QString set = QDir(data.path()).filePath(QStringLiteral("SHOTS.db"));
    if (!data.isValid() || !QFile::copy(db::ensureTemplate(data.path()), set))
        return false;
    // Makes the copy writable for the owner, whatever permissions the template file had.
    QFile::setPermissions(set, QFile::ReadOwner | QFile::WriteOwner);
    const auto conn = db::Connection::openSqlite(set);
    conn->execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) VALUES "
                                 "('YH001', '现金', 1234567.89, 1234567.89), "
                                 "('YH002', '工商银行', 98765432.1, 98765432.1)"));
    bool ok = true;

    core::shared().BusinessDate = QDate::currentDate();
    core::shared().OpenMode = 1;  // a new employee
    {
        masterdata::forms::Tygbm1 editor(*conn, QString());
        editor.show();
        if (auto *name = qobject_cast<QLineEdit *>(editor.box(QStringLiteral("ygmc"))))
            name->setText(QStringLiteral("张三"));
        auto *birth = qobject_cast<ui::DateBox *>(editor.box(QStringLiteral("csrq")));
        if (birth) {
            birth->openCalendar();
            QWidget *popup = birth->calendar() ? birth->calendar()->window() : nullptr;
            ok = popup && saveWithPopup(editor, *popup,
                                        dir.filePath(QStringLiteral("employee-editor.png")))
                 && ok;
        } else {
            ok = false;
        }
    }

    // The exit question as the running program asks it.
    bool boxSaved = false;
    // The zero timer fires only once an event loop runs, which happens inside ask if ask shows a
    // modal box. The lambda grabs that box and closes it so ask can return. With no modal widget
    // nothing is saved, and the run counts as failed.
    QTimer::singleShot(0, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            boxSaved = save(*box, dir.filePath(QStringLiteral("message-box.png")));
            box->close();
        }
    });
    core::prompts().ask(QStringLiteral("提示"), QStringLiteral("   确认要退出吗?    "),
                        core::PromptPort::Default::Yes);
    ok = boxSaved && ok;

    {
        masterdata::forms::Tqcxjyh cash(*conn);
        cash.show();
        ok = save(cash, dir.filePath(QStringLiteral("opening-cash.png"))) && ok;
    }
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
    // Files are numbered from 1: page i is saved as page-(i+1).png. The first page is selected
    // again afterwards.
    for (int i = 0; i < panel->pageCount(); ++i) {
        panel->setCurrentPage(i);
        ok = save(window, dir.filePath(QStringLiteral("page-%1.png").arg(i + 1))) && ok;
    }
    panel->setCurrentPage(0);

    SplashWindow splash;
    splash.show();
    ok = save(splash, dir.filePath(QStringLiteral("splash.png"))) && ok;
    splash.hide();

    // No failure when no launcher has this caption; the picture is simply not taken.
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
    centre.hide();

    ok = accountSetShots(dir) && ok;
    return ok ? 0 : 1;
}

} // namespace app
