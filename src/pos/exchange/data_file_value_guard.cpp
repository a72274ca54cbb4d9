#include "pos/exchange/data_file_value_guard.h"

#include "db/schema.h"
#include "pos/exchange/transfer_documents.h"

namespace pos::detail {

namespace {

// The longest value any column of the file can take, in characters: the widest text, with
// room for any number, date or integrity code the export writes.
int longestValue()
{
    int longest = 64;
    for (const db::TableDef *t : {&headerTableDef(), &lineTableDef(),
                                  db::findAccountTable(QStringLiteral("djly"))}) {
        for (const db::ColumnDef &c : t->columns) {
            if (c.kind == db::ColumnKind::Text || c.kind == db::ColumnKind::Char)
                longest = qMax(longest, c.width);
        }
    }
    return longest;
}

} // namespace

ValueLengths::ValueLengths() : m_longest(longestValue()) {}

qint64 LimitedDevice::readData(char *data, qint64 maxSize)
{
    if (m_exceeded || m_tooLong)
        return 0;
    const qint64 n = m_in->read(data, qMin(maxSize, m_left + 1));
    if (n > m_left) {
        m_exceeded = true;
        return 0;
    }
    if (n > 0)
        m_left -= n;
    for (qint64 i = 0; m_lengths && i < n; ++i) {
        if (!m_lengths->take(uchar(data[i]))) {
            m_tooLong = true;
            return i;
        }
    }
    return n;
}

} // namespace pos::detail
