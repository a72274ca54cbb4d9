#pragma once

#include <QString>

namespace ui {

// What a workstation shows while it waits for another's upgrade of the set it opens.
inline const QString UpgradeWaitText
    = QStringLiteral("正在升级帐套……另一台工作站正在升级这个帐套，升级完成后自动打开，请稍候。");

// Shows UpgradeWaitText in a small window of its own for as long as an opening waits for
// another's upgrade of the set (db::setUpgradeWaitNotice), from the program's start to its
// end; uninstall() takes it away.
void installUpgradeWaitNotice();
void uninstallUpgradeWaitNotice();

} // namespace ui
