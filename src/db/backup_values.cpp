#include "db/backup_values.h"

#include "db/db_error.h"
#include "db/server_copy.h"

#include <QByteArray>
#include <QDate>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace db {

namespace {

// A value as shown in a message: the start of a long one.
QString shown(const QByteArray &text)
{
    constexpr int Most = 30;
    const QString s = QString::fromUtf8(text);
    return s.size() > Most ? s.left(Most) + QStringLiteral("…") : s;
}

QByteArray textOf(sqlite3_value *value)
{
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QByteArray(text ? text : "", sqlite3_value_bytes(value));
}

// The characters of a text of well-formed UTF-8, as the server counts them: every byte but
// those that continue a character.
qint64 utf8Characters(const char *text, std::size_t bytes)
{
    qint64 n = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        n += (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80 ? 1 : 0;
    return n;
}

// Where the first byte of `p` that is no part of well-formed UTF-8 is; `n` when all are.
std::size_t firstBadUtf8(const unsigned char *p, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
        } else if (c == 0xe0) {
            len = 3;
            lo = 0xa0;
        } else if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) {
            len = 3;
        } else if (c == 0xed) {
            len = 3;
            hi = 0x9f;
        } else if (c == 0xf0) {
            len = 4;
            lo = 0x90;
        } else if (c >= 0xf1 && c <= 0xf3) {
            len = 4;
        } else if (c == 0xf4) {
            len = 4;
            hi = 0x8f;
        } else {
            return i;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return i;
        for (std::size_t k = 2; k < len; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return i;
        }
        i += len;
    }
    return n;
}

bool digits(const QByteArray &s, int at, int count)
{
    for (int i = at; i < at + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
    }
    return true;
}

// The byte at `i`, or NUL beyond the end.
char byteAt(const QByteArray &s, qsizetype i)
{
    return i < s.size() ? s.at(i) : '\0';
}

int number(const QByteArray &s, int at, int count)
{
    return s.mid(at, count).toInt();
}

// A date as the program stores it ("yyyy-MM-dd"), and nothing after it but what `rest`
// takes.
bool isDayText(const QByteArray &s)
{
    if (s.size() < 10 || !digits(s, 0, 4) || byteAt(s, 4) != '-' || !digits(s, 5, 2)
        || byteAt(s, 7) != '-' || !digits(s, 8, 2))
        return false;
    return QDate(number(s, 0, 4), number(s, 5, 2), number(s, 8, 2)).isValid();
}

// Why the bytes `text` are no text of well-formed UTF-8, naming the first bytes that are
// none; empty when they are.
QString notUtf8(const char *text, std::size_t bytes)
{
    if (!text)
        return {};
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const std::size_t bad = firstBadUtf8(p, bytes);
    if (bad == bytes)
        return {};
    constexpr std::size_t Shown = 8;
    const QByteArray from(text + bad, qsizetype(std::min(Shown, bytes - bad)));
    return QStringLiteral("不是 UTF-8 文字（第 %1 个字节起为 %2%3）")
        .arg(bad + 1)
        .arg(QString::fromLatin1(from.toHex().toUpper()))
        .arg(bytes - bad > Shown ? QStringLiteral("…") : QString());
}

bool isWhole(ColumnKind kind)
{
    return kind == ColumnKind::SmallInt || kind == ColumnKind::Flag || kind == ColumnKind::Int
        || kind == ColumnKind::BigInt;
}

// The whole numbers a column of `kind` holds, as the server's type holds them: from `low`
// to `high`, both included.
struct WholeRange
{
    qint64 low, high;
};

WholeRange wholeRange(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::SmallInt:
    case ColumnKind::Flag:
        return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    case ColumnKind::Int:
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    default:
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    }
}

// The magnitude a decimal column stays below, after the rounding to its decimals (no
// double below it rounds up to it): numeric(18,2) and numeric(18,4). Zero for none.
double decimalBound(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Amount:
        return 1e16;
    case ColumnKind::Decimal4:
        return 1e14;
    default:
        return 0;
    }
}

QString refusedNumber(sqlite3_value *v, ColumnKind kind)
{
    const QString notANumber = QStringLiteral("“%1”不是数字");
    const QString beyond = QStringLiteral("%1 超出范围");
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 whole = sqlite3_value_int64(v);
        if (isWhole(kind)) {
            const WholeRange range = wholeRange(kind);
            return whole < range.low || whole > range.high ? beyond.arg(whole) : QString();
        }
        const double bound = decimalBound(kind);
        if (bound > 0) {
            // Exactly, where a double would round 9999999999999999 up to the bound.
            const qint64 limit = qint64(bound);
            return whole <= -limit || whole >= limit ? beyond.arg(whole) : QString();
        }
        return {};
    }
    case SQLITE_FLOAT: {
        const double value = sqlite3_value_double(v);
        if (!std::isfinite(value))
            return notANumber.arg(QString::number(value));
        const QString shownValue = QString::number(value, 'g', 17);
        if (isWhole(kind)) {
            // Taken only as the whole number it is, which both backends then store as such.
            if (value != std::floor(value))
                return QStringLiteral("%1 不是整数").arg(shownValue);
            const WholeRange range = wholeRange(kind);
            // 2^63 itself is the first double beyond a bigint.
            if (value < double(range.low) || value >= -double(std::numeric_limits<qint64>::min())
                || qint64(value) < range.low || qint64(value) > range.high)
                return beyond.arg(shownValue);
            return {};
        }
        const double bound = decimalBound(kind);
        if (bound > 0 && std::fabs(value) >= bound)
            return beyond.arg(shownValue);
        return {};
    }
    default: {
        // Text the file's own column kept as text: it held no number.
        const QByteArray text = textOf(v);
        return notANumber.arg(shown(text));
    }
    }
}

// Why a set would refuse `value` for a column defined as `def` (the server refuses it, or it
// breaks the rules the program keeps on SQLite), in the house's words ("是空的"); empty when
// it holds it.
QString refusedBackupValue(sqlite3_value *value, const ColumnDef &def)
{
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL)
        return def.notNull ? QStringLiteral("是空的") : QString();
    switch (def.kind) {
    case ColumnKind::Text:
    case ColumnKind::Char: {
        const int bytes = sqlite3_value_bytes(value);
        // SQLite keeps a text past a NUL, the server ends it there: neither holds it whole.
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        if (text && std::memchr(text, '\0', size_t(bytes)))
            return QStringLiteral("含有空字符（\\0）");
        // Bytes of another encoding (GBK, say) are no text of the set's: kept as bytes by
        // one backend and turned into replacement characters by the other, the text is lost.
        if (const QString bad = notUtf8(text, std::size_t(bytes)); !bad.isEmpty())
            return bad;
        // A text fewer bytes long than the width has fewer characters too.
        if (!def.checksWidth() || bytes <= def.width)
            return {};
        const qint64 n = utf8Characters(text, std::size_t(bytes));
        if (n <= def.width)
            return {};
        return QStringLiteral("有 %1 个字，超过 %2 个字").arg(n).arg(def.width);
    }
    case ColumnKind::Date: {
        const QByteArray text = textOf(value);
        if (type != SQLITE_TEXT || !isDayText(text))
            return QStringLiteral("“%1”不是日期").arg(shown(text));
        // A day and nothing else: with a time of day, the day's own reads would miss it.
        if (text.size() > 10) {
            if (!canonicalDateTime(text).isEmpty())
                return QStringLiteral("“%1”带有时刻，日期列只能存日期").arg(shown(text));
            return QStringLiteral("“%1”不是日期").arg(shown(text));
        }
        return {};
    }
    case ColumnKind::DateTime: {
        const QByteArray text = textOf(value);
        if (type != SQLITE_TEXT || !isDayText(text))
            return QStringLiteral("“%1”不是日期").arg(shown(text));
        if (!canonicalDateTime(text).isEmpty())
            return {};
        if (text.size() > 20 && byteAt(text, 19) == '.' && digits(text, 20, int(text.size()) - 20)
            && !canonicalDateTime(text.left(19)).isEmpty())
            return QStringLiteral("“%1”有不足一秒的部分，日期时刻列只存到秒").arg(shown(text));
        return QStringLiteral("“%1”不是日期和时刻").arg(shown(text));
    }
    case ColumnKind::Blob:
        return {};
    default:
        return refusedNumber(value, def.kind);
    }
}

} // namespace

bool isUtf8(const char *text, std::size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    return firstBadUtf8(p, size) == size;
}

QByteArray canonicalDateTime(const QByteArray &s)
{
    if (!isDayText(s))
        return {};
    QByteArray out = s.left(10);
    if (s.size() == 10)
        return out + " 00:00:00";
    if ((s[10] != ' ' && s[10] != 'T') || !digits(s, 11, 2) || byteAt(s, 13) != ':'
        || !digits(s, 14, 2) || number(s, 11, 2) > 23 || number(s, 14, 2) > 59)
        return {};
    out += ' ';
    out += s.mid(11, 5);
    if (s.size() == 16)
        return out + ":00";
    if (byteAt(s, 16) != ':' || !digits(s, 17, 2) || number(s, 17, 2) > 59)
        return {};
    out += s.mid(16, 3);
    if (s.size() == 19)
        return out;
    // Whole seconds, as both backends keep them: a fraction only of zeros.
    const qsizetype places = s.size() - 20;
    if (byteAt(s, 19) != '.' || places < 1 || !digits(s, 20, int(places)))
        return {};
    for (qsizetype i = 20; i < s.size(); ++i) {
        if (s[i] != '0')
            return {};
    }
    return out;
}

QString refusedBackupMessage(const QString &table, qint64 row, const QString &key,
                             const QString &column, const QString &why)
{
    return QStringLiteral("备份文件中表 %1 的第 %2 行%3的 %4 %5，不能恢复。帐套没有改变。")
        .arg(table)
        .arg(row)
        .arg(key.isEmpty() ? QString() : QStringLiteral("（%1）").arg(key))
        .arg(column, why);
}

namespace {

// The key of the row `values` (`columns` of `table`), as a message names it.
QString rowKey(sqlite3_value **values, const TableDef &table, const QStringList &columns)
{
    QStringList parts;
    for (const QString &k : table.primaryKey) {
        const int c = int(columns.indexOf(k));
        if (c < 0)
            return {};
        QString value = QString::fromUtf8(textOf(values[c]));
        if (value.size() > 30)
            value = value.left(30) + QStringLiteral("…");
        parts << QStringLiteral("%1 为 %2").arg(k, value);
    }
    return parts.join(QStringLiteral("，"));
}

} // namespace

QString refusedBackupRow(sqlite3_value **values, const TableDef &table,
                         const QStringList &columns, const QVector<const ColumnDef *> &defs,
                         qint64 row)
{
    for (int c = 0; c < defs.size(); ++c) {
        if (!defs[c])
            continue;
        const QString why = refusedBackupValue(values[c], *defs[c]);
        if (!why.isEmpty())
            return refusedBackupMessage(table.name, row, rowKey(values, table, columns),
                                        columns[c], why);
    }
    return {};
}

namespace {

// The most bytes a value of a column defined as `def` has in a backup a restore takes.
qint64 mostValueBytes(const ColumnDef &def)
{
    switch (def.kind) {
    case ColumnKind::Text:
    case ColumnKind::Char:
        // Four bytes are the most a character takes in UTF-8.
        return def.checksWidth() ? qint64(def.width) * 4 : MostValueBytes;
    case ColumnKind::Blob:
        return MostValueBytes;
    default:
        // A number, a date, a date with its time: far fewer.
        return 64;
    }
}

// Why a value of `bytes` bytes is more than a column defined as `def` holds.
QString tooLong(const ColumnDef &def, qint64 bytes)
{
    switch (def.kind) {
    case ColumnKind::Text:
    case ColumnKind::Char:
        if (def.checksWidth())
            return QStringLiteral("有 %1 个字节，超过 %2 个字").arg(bytes).arg(def.width);
        break;
    case ColumnKind::Blob:
        break;
    case ColumnKind::Date:
        return QStringLiteral("有 %1 个字节，不是日期").arg(bytes);
    case ColumnKind::DateTime:
        return QStringLiteral("有 %1 个字节，不是日期和时刻").arg(bytes);
    default:
        return QStringLiteral("有 %1 个字节，不是数字").arg(bytes);
    }
    return QStringLiteral("有 %1 个字节，超过每个值 %2 MB 的上限")
        .arg(bytes)
        .arg(MostValueBytes / (1024 * 1024));
}

} // namespace

qint64 mostRowBytes(const TableDef &table, const QStringList &columns)
{
    // The bounded values each as long as they may be, the others together no longer than
    // one value may be; a few bytes a value for SQLite's own record.
    qint64 bounded = 0;
    qint64 unbounded = 0;
    for (const QString &c : columns) {
        const ColumnDef *def = table.column(c);
        const qint64 most = def ? mostValueBytes(*def) : MostValueBytes;
        (most >= MostValueBytes ? unbounded : bounded) += most;
        bounded += 16;
    }
    return bounded + std::min(unbounded, MostValueBytes) + 64;
}

RowBytesLimit::RowBytesLimit(sqlite3 *db, const TableDef &table, const QStringList &columns)
    : m_db(db)
    , m_before(sqlite3_limit(db, SQLITE_LIMIT_LENGTH,
                             int(std::min<qint64>(mostRowBytes(table, columns),
                                                  std::numeric_limits<int>::max()))))
{
}

RowBytesLimit::~RowBytesLimit()
{
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, m_before);
}

QString oversizedBackupRow(sqlite3 *db, const QString &schema, const TableDef &table,
                           const QStringList &columns, qint64 row)
{
    const QString most = QStringLiteral("%1 MB").arg(MostValueBytes / (1024 * 1024));
    const QString whole = refusedBackupMessage(
        table.name, row, {}, QStringLiteral("各列"),
        QStringLiteral("合计超过每行 %1 的上限").arg(most));
    // The row by its place in the file's order (that of the copy's reads), then each value's
    // length as the file keeps it, none of them read. Names come from the program's schema.
    sqlite3_stmt *raw = nullptr;
    const QByteArray find = QStringLiteral("SELECT rowid FROM %1.%2 NOT INDEXED LIMIT 1 OFFSET ?")
                                .arg(schema, table.name)
                                .toUtf8();
    if (sqlite3_prepare_v2(db, find.constData(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return whole;
    }
    sqlite3_bind_int64(raw, 1, row - 1);
    bool found = false;
    try {
        found = nextRow(raw);
    } catch (const DbError &) {
        // Said without the row's place then.
    }
    const sqlite3_int64 rowid = found ? sqlite3_column_int64(raw, 0) : 0;
    sqlite3_finalize(raw);
    if (!found)
        return whole;
    // The key, where its own values are short enough to be read.
    QString key;
    {
        QStringList keyColumns;
        for (const QString &k : table.primaryKey)
            keyColumns << k;
        const QByteArray sql = QStringLiteral("SELECT %1 FROM %2.%3 WHERE rowid = ?")
                                   .arg(keyColumns.join(QLatin1Char(',')), schema, table.name)
                                   .toUtf8();
        if (!keyColumns.isEmpty()
            && sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(raw, 1, rowid);
            try {
                if (nextRow(raw)) {
                    QVector<sqlite3_value *> values;
                    for (int c = 0; c < keyColumns.size(); ++c)
                        values << sqlite3_column_value(raw, c);
                    key = rowKey(values.data(), table, keyColumns);
                }
            } catch (const DbError &) {
                // A key too long to be read itself: the row by its place alone.
            }
        }
        sqlite3_finalize(raw);
    }
    const QByteArray schemaName = schema.toUtf8();
    const QByteArray tableName = table.name.toUtf8();
    for (const QString &c : columns) {
        sqlite3_blob *blob = nullptr;
        // Only a text or bytes can be long; opening any other fails, and it is passed over.
        if (sqlite3_blob_open(db, schemaName.constData(), tableName.constData(),
                              c.toUtf8().constData(), rowid, 0, &blob)
            != SQLITE_OK) {
            sqlite3_blob_close(blob);
            continue;
        }
        const qint64 bytes = sqlite3_blob_bytes(blob);
        sqlite3_blob_close(blob);
        const ColumnDef *def = table.column(c);
        if (!def || bytes <= mostValueBytes(*def))
            continue;
        return refusedBackupMessage(table.name, row, key, c, tooLong(*def, bytes));
    }
    return refusedBackupMessage(table.name, row, key, QStringLiteral("各列"),
                                QStringLiteral("合计超过每行 %1 的上限").arg(most));
}

QVector<BackupTable> backupTables(const SqliteReader &backup, bool count)
{
    QVector<BackupTable> tables;
    for (const TableDef &t : accountTables()) {
        if (isDerivedTable(t.name) || !backup.hasTable(t.name))
            continue;
        const QStringList present = backup.columns(t.name);
        BackupTable part{&t, {}, 0};
        for (const ColumnDef &c : t.columns) {
            if (present.contains(c.name.toLower()))
                part.columns << c.name;
        }
        if (part.columns.isEmpty())
            continue;
        if (count)
            part.rows = backup.rowCount(t.name);
        tables << part;
    }
    return tables;
}

} // namespace db
