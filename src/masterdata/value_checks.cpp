/*
 * Checks an editor's typed values before they are saved. Each check passes with nullopt or returns
 * a Refusal, which pairs a message built by the texts functions with the box to focus. checkTexts
 * walks the fields in order and stops at the first text that cannot be stored or is wider than its
 * column; parseTypedNumber and checkNumber turn away numbers that are not finite or are too large.
 */
#include "masterdata/value_checks.h"

#include "core/formats.h"
#include "db/dialect.h"
#include "masterdata/master_defs.h"


#include <cmath>

namespace masterdata {

namespace texts {

QString textTooLong(const QString &label, int width)
{
    return QStringLiteral("%1最多%2个字符。   ").arg(label).arg(width);
}

QString textNotStorable(const QString &label)
{
    return QStringLiteral("%1含有不能保存的字符。   ").arg(label);
}

// Looks for the first character that cannot be stored and names it with its position. A complete
// surrogate pair counts as one character and passes, and so does a tab; when no such character is
// found, the message without a position is returned.
QString textNotStorable(const QString &label, const QString &value)
{
    // Counted in characters as the operator sees them, from 1.
    int position = 0;
    const int n = int(value.size());
    for (int i = 0; i < n; ++i) {
        ++position;
        const QChar c = value.at(i);
        QString name;
        // The pair was counted once at i, and skipping i+1 keeps later positions right: with "a",
        // one character beyond the basic plane, then LF, the LF is reported at position 3.
        if (c.isHighSurrogate() && i + 1 < n && value.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            name = QStringLiteral("不完整的字符");
        else if (c == QLatin1Char('\n'))
            name = QStringLiteral("换行");
        else if (c == QLatin1Char('\r'))
            name = QStringLiteral("回车");
        else if (c == QLatin1Char('\t'))
            continue;
        else if (c.unicode() == 0)
            name = QStringLiteral("空字符");
        else if (c.category() == QChar::Other_Control)
            name = QStringLiteral("控制字符U+%1")
                       .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, '0'));
        if (!name.isEmpty()) {
            return QStringLiteral("%1含有不能保存的字符：第%2个字符是%3。   ")
                .arg(label)
                .arg(position)
                .arg(name);
        }
    }
    return textNotStorable(label);
}

QString numberInvalid(const QString &label)
{
    return QStringLiteral("%1不是有效的数值。   ").arg(label);
}

} // namespace texts

std::optional<double> parseTypedNumber(const QString &text, double limit)
{
    const std::optional<double> v = core::parseTypedNumber(text);
    // A value equal to the limit counts as too large: with limit 1000000, 999999.99 passes and
    // 1000000 gives nullopt.
    if (!v || std::fabs(*v) >= limit)
        return std::nullopt;
    return v;
}

CheckResult checkTexts(const QString &table, const QList<TextField> &fields)
{
    for (const TextField &f : fields) {
        const QString box = f.field.isEmpty() ? f.column : f.field;
        bool storable = db::isStorableText(f.value);
        // Any control character other than a tab refuses the text, on top of whatever
        // db::isStorableText rejects; the loop can only clear storable, never set it.
        for (const QChar c : f.value) {
            if (c.category() == QChar::Other_Control && c != QLatin1Char('\t'))
                storable = false;
        }
        if (!storable)
            return Refusal{texts::textNotStorable(f.label, f.value), box};
        // A width not above 0 skips the length check; otherwise, with width 4, three basic-plane
        // characters plus one beyond it (5 UTF-16 units, 4 characters) pass.
        const int width = columnWidth(table, f.column);
        // Characters, not UTF-16 units: a character beyond the basic plane counts once.
        if (width > 0 && f.value.toUcs4().size() > width)
            return Refusal{texts::textTooLong(f.label, width), box};
    }
    return std::nullopt;
}

CheckResult checkNumber(double value, double limit, const QString &label, const QString &field)
{
    // NaN fails isfinite before fabs is compared, so it is refused like infinity.
    if (!std::isfinite(value) || std::fabs(value) >= limit)
        return Refusal{texts::numberInvalid(label), field};
    return std::nullopt;
}

} // namespace masterdata
