#pragma once

#include <QString>

namespace db {

// A text key as both databases compare it: ASCII letters in lower case, every other
// character as it is ("ÄÖ7" and "äö7" stay two keys): the key of a hash of codes read back
// from either.
inline QString foldedKey(const QString &text)
{
    // A key without a capital letter (most codes) is shared, not copied.
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    const QChar *first = begin;
    while (first != end && !(first->unicode() >= u'A' && first->unicode() <= u'Z'))
        ++first;
    if (first == end)
        return text;
    QString key = text;
    QChar *c = key.data() + (first - begin);
    for (QChar *const stop = key.data() + key.size(); c != stop; ++c) {
        const char16_t u = c->unicode();
        if (u >= u'A' && u <= u'Z')
            *c = QChar(char16_t(u + 32));
    }
    return key;
}

} // namespace db
