/*
 * Gives a 1340×700 window size, each side capped at the primary screen's available area.
 */
#include "ui/window_size.h"

#include <QGuiApplication>
#include <QScreen>

namespace ui {

QSize ledgerWindowSize()
{
    QSize size(1340, 700);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

} // namespace ui
