/*
 * Shared helpers for the shell tests. RecordingWindows registers openers under given names and
 * records the shared state each one sees when called. allWindowNames gathers every window and
 * routine name the shell can open. logInWithEveryRight grants every right, and resetShell restores
 * default state and services between tests.
 */
#include "shell_fixture.h"

#include "app/command_set.h"
#include "app/command_table.h"
#include "app/report_table.h"
#include "app/shell_services.h"
#include "app/window_opening.h"
#include "core/shared_state.h"
#include "core/window_registry.h"

#include <QCoreApplication>
#include <QScreen>
#include <QSet>
#include <QWidget>

namespace shelltest {

RecordingWindows::RecordingWindows(const QStringList &names, bool showWidgets)
    : m_names(names)
{
    for (const QString &name : names) {
        // Each opener reads the shared state when it is called, not when it is registered. With
        // showWidgets it shows a 300 by 200 top-level widget and processes events so the showing
        // takes effect, then records whether the widget is maximised, its size, its frame and the
        // screen's work area before closing it.
        core::windows().add(name, [this, name, showWidgets] {
            const core::SharedState &s = core::shared();
            Opened o;
            o.name = name;
            o.openMode = s.OpenMode;
            o.reportKind = s.ReportKind;
            o.param1 = s.Param1;
            o.param2 = s.Param2;
            o.param3 = s.Param3;
            o.param4 = s.Param4;
            if (showWidgets) {
                QWidget w;
                w.setWindowTitle(name);
                w.resize(300, 200);
                w.show();
                QCoreApplication::processEvents();
                o.maximized = w.isMaximized();
                o.size = w.size();
                o.frame = w.frameGeometry();
                if (const QScreen *screen = w.screen())
                    o.workArea = screen->availableGeometry();
                w.close();
            }
            opened.push_back(o);
            // onOpen runs after the record is appended, so it already sees this opening in opened.
            if (onOpen)
                onOpen(name);
        });
    }
}

RecordingWindows::~RecordingWindows()
{
    // Each registered opener captures this, so every name is removed here to keep an opener from
    // outliving the object.
    for (const QString &name : m_names)
        core::windows().remove(name);
}

QStringList RecordingWindows::names() const
{
    QStringList out;
    for (const Opened &o : opened)
        out << o.name;
    return out;
}

namespace {

// Walks the report tree depth first, adding the windows each node's action needs; a node without
// an action contributes only through its children.
void collect(const app::ReportNode &node, QSet<QString> &names)
{
    if (node.action) {
        for (const QString &n : node.action->windowsNeeded())
            names.insert(n);
    }
    for (const app::ReportNode &child : node.children)
        collect(child, names);
}

} // namespace

QStringList allWindowNames()
{
    QSet<QString> names;
    for (const app::CommandSpec &spec : app::commandTable()) {
        for (const QString &n : spec.windowsNeeded())
            names.insert(n);
    }
    for (const app::ReportNode &node : app::reportTree())
        collect(node, names);
    // Adds names that neither table yields. The set drops duplicates, and sorting gives a stable
    // order, since QSet's iteration order is unspecified.
    names << QStringLiteral("Tjhdd") << QStringLiteral("Txsdd") << app::routine::ShowDBUpgrade
          << app::routine::ShowInquiryForm << app::routine::ShowNotepad;
    QStringList out(names.begin(), names.end());
    out.sort();
    return out;
}

void logInWithEveryRight(app::CommandSet &commands)
{
    commands.applyRights([](const QString &) { return true; });
}

void resetShell(QStringList *log)
{
    core::shared() = core::SharedState();
    app::resetServices();
    app::forgetMaximizedWindows();
    // logOperation is installed after resetServices, so it is the hook in place afterwards; with a
    // null log each title is simply dropped.
    app::services().logOperation = [log](const QString &title) {
        if (log)
            *log << title;
    };
}

} // namespace shelltest
