#include "masterdata/value_checks.h"

#include "db/dialect.h"
#include "masterdata/master_defs.h"

#include <QRegularExpression>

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

QString numberInvalid(const QString &label)
{
    return QStringLiteral("%1不是有效的数值。   ").arg(label);
}

} // namespace texts

std::optional<double> parseTypedNumber(const QString &text, double limit)
{
    static const QRegularExpression plain(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) >= limit)
        return std::nullopt;
    return v;
}

CheckResult checkTexts(const QString &table, const QList<TextField> &fields)
{
    for (const TextField &f : fields) {
        const QString box = f.field.isEmpty() ? f.column : f.field;
        bool storable = db::isStorableText(f.value);
        for (const QChar c : f.value) {
            if (c.category() == QChar::Other_Control && c != QLatin1Char('\t'))
                storable = false;
        }
        if (!storable)
            return Refusal{texts::textNotStorable(f.label), box};
        const int width = columnWidth(table, f.column);
        // Characters, not UTF-16 units: a character beyond the basic plane counts once.
        if (width > 0 && f.value.toUcs4().size() > width)
            return Refusal{texts::textTooLong(f.label, width), box};
    }
    return std::nullopt;
}

CheckResult checkNumber(double value, double limit, const QString &label, const QString &field)
{
    if (!std::isfinite(value) || std::fabs(value) >= limit)
        return Refusal{texts::numberInvalid(label), field};
    return std::nullopt;
}

} // namespace masterdata
