#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace app {
class CommandSet;
}

namespace shelltest {

// What a window saw of the shared state when it was opened.
struct Opened
{
    QString name;
    int openMode = 0;
    int reportKind = 0;
    QString param1;
    QString param2;
    QString param3;
    QString param4;
    bool maximized = false;
    // The size the shown widget had, the rectangle its frame took on the screen and the
    // work area of that screen (with `showWidgets` only).
    QSize size;
    QRect frame;
    QRect workArea;
};

// Registers stand-in windows that record their opening (and, with `showWidgets`, show a
// real top-level widget for a moment, to see how it is shown). Removes them again.
class RecordingWindows
{
public:
    explicit RecordingWindows(const QStringList &names, bool showWidgets = false);
    ~RecordingWindows();

    std::vector<Opened> opened;
    // Runs inside the opener of a window, after recording (e.g. to set DialogResult).
    std::function<void(const QString &name)> onOpen;

    QStringList names() const;
    void clear() { opened.clear(); }

private:
    QStringList m_names;
};

// Every window and routine the command table, the navigation panel and the report centre
// can open.
QStringList allWindowNames();

// The commands as an operator holding every right finds them after his login (every item
// starts refused).
void logInWithEveryRight(app::CommandSet &commands);

// Fresh shared state and shell services, no remembered maximised windows, and a log that
// records into `log` (nullptr: no log).
void resetShell(QStringList *log = nullptr);

} // namespace shelltest
