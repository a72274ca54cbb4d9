#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace app {

// One sub-menu window of the navigation panel: its buttons fire command items.
struct LauncherSpec
{
    QString className;
    QString caption;
    // Caption and command id of each button, in reading order (left column top to bottom,
    // then the right column).
    std::vector<std::pair<QString, QString>> buttons;
};

const std::vector<LauncherSpec> &launcherTable();
// The launcher captioned `caption`; nullptr when none.
const LauncherSpec *findLauncher(const QString &caption);

} // namespace app
