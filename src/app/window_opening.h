#pragma once

#include <QString>

namespace app {

// Opens a registered window through the window registry; false when it is not
// registered. A window that the report centre once showed maximised is shown maximised
// again, wherever it is opened from.
bool openWindow(const QString &name);

// ShowMaximized: opens the window filling the screen's work area, maximised, and
// remembers that for later openings. With `waitCursor` the hourglass is shown until the
// window is on screen (never while the operator works in it).
bool openWindowMaximized(const QString &name, bool waitCursor = false);

// Whether `name` is shown maximised from now on.
bool opensMaximized(const QString &name);
// Forgets every remembered maximised window (tests).
void forgetMaximizedWindows();

} // namespace app
