#pragma once

#include <QString>

namespace core {

// Typed text inside a LIKE pattern: `\`, `%` and `_` lose their pattern meaning. Use
// with LikeEscape after the pattern's placeholder:
//   "... WHERE spbm LIKE ?" + LikeEscape, bound escapeLike(prefix) + "%"
inline const QString LikeEscape = QStringLiteral(" ESCAPE '\\'");

inline QString escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace core
