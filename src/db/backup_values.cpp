#include "db/backup_values.h"

#include "db/server_copy.h"

#include <QByteArray>
#include <QDate>

#include <sqlite3.h>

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

// The characters of a text as the server holds it: up to a NUL, malformed sequences made
// into one replacement character each (as the copy sends it).
qint64 serverCharacters(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    qint64 n = text.size();
    for (const QChar c : text)
        n -= c.isHighSurrogate() ? 1 : 0;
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

// A date as the program stores it ("yyyy-MM-dd"), or the server's dates after and before
// every other.
bool isDayText(const QByteArray &s)
{
    const QByteArray lower = s.toLower();
    if (lower == "infinity" || lower == "-infinity")
        return true;
    if (s.size() < 10 || !digits(s, 0, 4) || byteAt(s, 4) != '-' || !digits(s, 5, 2)
        || byteAt(s, 7) != '-' || !digits(s, 8, 2))
        return false;
    return QDate(number(s, 0, 4), number(s, 5, 2), number(s, 8, 2)).isValid();
}

// A date with a time of day or not ("HH:mm", "HH:mm:ss", fractions of a second, after a blank
// or a T).
bool isDateText(const QByteArray &s)
{
    if (!isDayText(s))
        return false;
    if (s.size() == 10 || !digits(s, 0, 4))
        return true;
    if ((s[10] != ' ' && s[10] != 'T') || !digits(s, 11, 2) || byteAt(s, 13) != ':'
        || !digits(s, 14, 2) || number(s, 11, 2) > 23 || number(s, 14, 2) > 59)
        return false;
    if (s.size() == 16)
        return true;
    if (byteAt(s, 16) != ':' || !digits(s, 17, 2) || number(s, 17, 2) > 59)
        return false;
    if (s.size() == 19)
        return true;
    return byteAt(s, 19) == '.' && s.size() > 20 && digits(s, 20, int(s.size()) - 20);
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
        // A text fewer bytes long than the width has fewer characters too.
        if (!def.checksWidth() || bytes <= def.width)
            return {};
        const qint64 n = serverCharacters(textOf(value));
        if (n <= def.width)
            return {};
        return QStringLiteral("有 %1 个字，超过 %2 个字").arg(n).arg(def.width);
    }
    case ColumnKind::Date: {
        const QByteArray text = textOf(value);
        if (type != SQLITE_TEXT || !isDateText(text))
            return QStringLiteral("“%1”不是日期").arg(shown(text));
        // A day and nothing else: with a time of day, the day's own reads would miss it.
        if (text.size() > 10 && digits(text, 0, 4))
            return QStringLiteral("“%1”带有时刻，日期列只能存日期").arg(shown(text));
        return {};
    }
    case ColumnKind::DateTime: {
        const QByteArray text = textOf(value);
        if (type == SQLITE_TEXT && isDateText(text))
            return {};
        return QStringLiteral("“%1”不是日期").arg(shown(text));
    }
    case ColumnKind::Blob:
        return {};
    default:
        return refusedNumber(value, def.kind);
    }
}

} // namespace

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
