#pragma once

#include <QString>

#include <algorithm>

namespace core {

// Whether every character of `text` is ASCII. Both databases fold the case of ASCII
// letters alone, so such a text compares as its toLower() does, and may be keyed by it.
inline bool isAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace core
