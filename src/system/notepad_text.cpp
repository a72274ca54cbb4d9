/*
 * Formats the notepad's date-time stamp and runs its forward, case-sensitive text search.
 */
#include "system/notepad_text.h"

namespace core {

QString notepadStamp(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QStringLiteral("★★★%1年%2月%3日  时间为：%4时%5分★★★")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute());
}

int notepadFind(const QString &text, const QString &needle, int from)
{
    // A from equal to the text's length is allowed and simply finds nothing.
    if (needle.isEmpty() || from < 0 || from > text.size())
        return -1;
    return text.indexOf(needle, from, Qt::CaseSensitive);
}

} // namespace core
