#pragma once

#include "masterdata/save_refusal.h"

#include <QList>
#include <QString>

#include <optional>

namespace masterdata {

// A number as typed into an editor's box, read strictly: blanks around it are allowed and
// an empty text is 0; anything else must be a plain decimal ("12", "-3.5", ".5") whose
// value lies below `limit` in size. "12abc", "inf", "1e5" and a value at or beyond the
// limit give nullopt, never 0.
std::optional<double> parseTypedNumber(const QString &text, double limit);

// One text box of an editor: the column it is saved to, its label, what it holds, and the
// name the editor knows the box by when that is not the column.
struct TextField
{
    QString column;
    QString label;
    QString value;
    QString field = {};
};

// The first of `fields` that its column of `table` cannot hold: longer than the column, or
// holding a character that cannot be stored (a control character other than a tab, half
// of a surrogate pair). The refusal names the field by its label and focuses its box.
CheckResult checkTexts(const QString &table, const QList<TextField> &fields);

// A refusal naming `label` when `value` is no number that can be stored below `limit`
// (NaN, infinite, too large).
CheckResult checkNumber(double value, double limit, const QString &label,
                        const QString &field);

namespace texts {
// "<label>最多<n>个字符。", "<label>含有不能保存的字符。", "<label>不是有效的数值。"
QString textTooLong(const QString &label, int width);
QString textNotStorable(const QString &label);
// "<label>含有不能保存的字符：第<n>个字符是<name>。" naming the first character of `value`
// that cannot be stored (换行, 回车, 空字符, 不完整的字符, 控制字符U+XXXX) and where it
// stands, counted in characters from 1.
QString textNotStorable(const QString &label, const QString &value);
QString numberInvalid(const QString &label);
} // namespace texts

} // namespace masterdata
