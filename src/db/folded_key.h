#pragma once

#include <QString>

namespace db {

// A text key as both databases compare it: ASCII letters in lower case, every other
// character as it is ("ÄÖ7" and "äö7" stay two keys): the key of a hash of codes read back
// from either.
inline QString foldedKey(const QString &text)
{
    QString key = text;
    for (QChar &c : key) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
    }
    return key;
}

} // namespace db
