/*
 * Opens registered windows through the window registry. It can also maximise the first ordinary
 * top-level window that is shown while the opener runs, and show a wait cursor until then. A set
 * of names that lives for the whole run remembers which windows were opened maximised, so
 * openWindow maximises them again later. openWith checks the registration and sets up a
 * MaximizeOnShow watcher for the call only when one is needed. It runs the opener through
 * openGuarded, which turns database and standard exceptions into an error message.
 */
#include "app/window_opening.h"

#include "app/resource_library.h"
#include "core/prompt_port.h"
#include "core/window_registry.h"
#include "db/db_error.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QSet>
#include <QWidget>

namespace app {

namespace {

QSet<QString> &maximizedWindows()
{
    // A function-local static, built on first use and kept to the end of the run;
    // openWindowMaximized, opensMaximized and forgetMaximizedWindows all share it.
    static QSet<QString> names;
    return names;
}

// Watches for the first ordinary top-level window that appears while an opener runs (the
// window it shows) and maximises it to the work area. Message boxes and pop-ups are left
// alone.
class MaximizeOnShow : public QObject
{
public:
    MaximizeOnShow(bool maximize, bool waitCursor) : m_maximize(maximize), m_cursor(waitCursor)
    {
        // A filter on the application object sees the Show event of every widget, so the opener's
        // window is caught whatever its parent; the destructor removes the filter again.
        qApp->installEventFilter(this);
        if (m_cursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~MaximizeOnShow() override
    {
        qApp->removeEventFilter(this);
        restoreCursor();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once a window has been taken, m_done lets later windows, such as dialogs the new window
        // opens, show untouched; returning false never blocks the show.
        if (m_done || event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!w->isWindow())
            return false;
        const Qt::WindowType type = w->windowType();
        // Skipped windows do not set m_done, so an error box shown before the real window does not
        // use up the watch.
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
            || w->inherits("QMessageBox")) {
            return false;
        }
        m_done = true;
        if (m_maximize) {
            QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                const QRect area = screen->availableGeometry();
                w->resize(area.size());
            }
            w->setWindowState(w->windowState() | Qt::WindowMaximized);
        }
        // The hourglass ends as soon as the window appears; the destructor restores it only when
        // no qualifying window was shown.
        restoreCursor();
        return false;
    }

private:
    void restoreCursor()
    {
        if (m_cursor) {
            QApplication::restoreOverrideCursor();
            // Clearing the flag keeps the override cursor from being restored twice, once on show
            // and again in the destructor.
            m_cursor = false;
        }
    }

    bool m_maximize;
    bool m_cursor;
    bool m_done = false;
};

// Runs the opener; an error that escapes the window (no account set open, a failed query)
// reaches the application's error box instead of ending the program.
bool openGuarded(const QString &name)
{
    try {
        return core::windows().open(name);
    } catch (const db::DbError &e) {
        core::prompts().message(resources().title(), e.message(), core::PromptPort::Icon::Error);
    } catch (const std::exception &e) {
        core::prompts().message(resources().title(), QString::fromLocal8Bit(e.what()),
                                core::PromptPort::Icon::Error);
    }
    // After an error box, true is still returned: the name was registered and its opener ran, so
    // callers do not take it for an unknown window.
    return true;
}

bool openWith(const QString &name, bool maximize, bool waitCursor)
{
    core::WindowRegistry &registry = core::windows();
    if (!registry.isRegistered(name))
        return false;
    // Plain openings install no application-wide filter at all.
    if (!maximize && !waitCursor)
        return openGuarded(name);
    // The filter and cursor are undone when `watch` leaves scope, also when an exception unwinds
    // through it.
    MaximizeOnShow watch(maximize, waitCursor);
    return openGuarded(name);
}

} // namespace

bool openWindow(const QString &name)
{
    // Only names once passed to openWindowMaximized are maximised here, and never with a wait
    // cursor.
    return openWith(name, opensMaximized(name), false);
}

bool openWindowMaximized(const QString &name, bool waitCursor)
{
    if (!core::windows().isRegistered(name))
        return false;
    // Only registered names enter the set.
    maximizedWindows().insert(name);
    return openWith(name, true, waitCursor);
}

bool opensMaximized(const QString &name)
{
    return maximizedWindows().contains(name);
}

void forgetMaximizedWindows()
{
    maximizedWindows().clear();
}

} // namespace app
