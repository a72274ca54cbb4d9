#pragma once

#include <QString>

namespace pos::detail {

// The elements of a data file that the export writes and the readings look for.
inline const QString Root = QStringLiteral("POSDATA");
inline const QString Info = QStringLiteral("Info");
inline const QString Contents = QStringLiteral("Contents");
inline const QString Hase = QStringLiteral("Hase");
inline const QString Completed = QStringLiteral("Completed");

} // namespace pos::detail
