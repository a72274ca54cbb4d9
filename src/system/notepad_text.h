#pragma once

#include <QDateTime>
#include <QString>

namespace core {

// The stamp the notepad inserts, e.g. "★★★2024年3月5日  时间为：9时7分★★★" for
// 5 March 2024 at 09:07 (numbers without leading zeros).
QString notepadStamp(const QDateTime &when);

// Where the notepad's search finds `needle` in `text` at or after position `from`
// (exact and case-sensitive), or -1. An empty needle finds nothing.
int notepadFind(const QString &text, const QString &needle, int from);

} // namespace core
