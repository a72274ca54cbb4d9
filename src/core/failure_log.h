#pragma once

#include <QString>

namespace core {

// Keeps the database's own words of a failure a person was shown (`details`) in the
// operation log of the set in use, as "数据库出错：" and the words, cut to the log's column:
// for the administrator, who reads what the box said only in Chinese. Nothing when no set is
// open, its connection is lost or inside a transaction, or the log cannot be written: the
// box has shown them.
void LogFailureDetails(const QString &details);

// The width of the log's title (`sjlog.title`).
constexpr int OperationLogTitleLength = 100;

} // namespace core
