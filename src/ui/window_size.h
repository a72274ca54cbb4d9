#pragma once

#include <QSize>

namespace ui {

// The size a ledger, statistics or stock list window opens at (unless it is opened to
// fill the work area): wide and tall enough for the key columns of the widest of them on a
// 1366×768 screen, never larger than the work area of the screen.
QSize ledgerWindowSize();

} // namespace ui
