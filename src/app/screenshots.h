#pragma once

#include <QString>

namespace app {

class MainWindow;

// Writes PNG pictures of the started program to `folder`: the splash window, the main
// window on each of the seven navigation pages (main-window.png shows the first), one
// launcher and the report centre. Returns 0, or 1 when a picture cannot be written.
int takeScreenshots(MainWindow &window, const QString &folder);

} // namespace app
