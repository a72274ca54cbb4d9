#pragma once

#include <QString>

namespace core {

// The rights items of the administration's windows that change or remove data. Their writes
// test the right themselves (RightsCache::CheckRight with its refusal shown), as the menu
// item that the right disables is not the only way to reach a window.
inline const QString OperatorsRight = QStringLiteral("操作员及授权");
inline const QString AccountResetRight = QStringLiteral("帐套清空");
inline const QString DataCleanupRight = QStringLiteral("数据清理");
inline const QString BackupRight = QStringLiteral("数据备份");
inline const QString RestoreRight = QStringLiteral("数据恢复");
inline const QString SystemConfigRight = QStringLiteral("系统配置");

} // namespace core
