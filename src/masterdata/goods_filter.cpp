/*
 * Turns the filled fields of a GoodsFilter into one ordered list of conditions and renders it
 * three ways: a where clause with bound values, literal SQL text, and a test on one row's values.
 * All three call conditions(), so they agree on which fields count and which column names the
 * naming picks.
 */
#include "masterdata/goods_filter.h"

#include "core/like_pattern.h"

#include <QStringList>

namespace masterdata {

namespace {

using Op = GoodsFilter::Condition::Op;

QString patternOf(const GoodsFilter::Condition &c)
{
    switch (c.op) {
    case Op::Contains:
        return containsPattern(c.value);
    case Op::Prefix:
        return prefixPattern(c.value);
    case Op::Equals:
        break;
    }
    // Equals uses the typed value as it stands, with no pattern.
    return c.value;
}

} // namespace

QVector<GoodsFilter::Condition> GoodsFilter::conditions(Naming naming) const
{
    const bool aliased = naming == Naming::Aliased;
    // Each entry refers to the member itself, and the references live only for this call. Aliased
    // changes only the code and name columns, to bm and mc.
    const struct
    {
        QString column;
        Op op;
        const QString &value;
    } inputs[] = {
        {aliased ? QStringLiteral("bm") : QStringLiteral("spbm"), Op::Contains, code},
        {QStringLiteral("sptm"), Op::Equals, barcode},
        {aliased ? QStringLiteral("mc") : QStringLiteral("spmc"), Op::Contains, name},
        {QStringLiteral("spgg"), Op::Contains, spec},
        {QStringLiteral("spxh"), Op::Contains, model},
        {QStringLiteral("spcd"), Op::Contains, origin},
        {QStringLiteral("fl"), Op::Prefix, category},
    };
    QVector<Condition> out;
    for (const auto &in : inputs) {
        // A field of blanks adds nothing: name "  ab " adds spmc Contains "ab", while name "   "
        // adds no condition.
        const QString v = in.value.trimmed();
        if (!v.isEmpty())
            out.push_back({in.column, in.op, v});
    }
    return out;
}

BoundStatement GoodsFilter::where(Naming naming) const
{
    BoundStatement s;
    QStringList parts;
    for (const Condition &c : conditions(naming)) {
        // Each condition adds one ? and one bound value, in the same order. Code A1 and barcode 69
        // give spbm like ? with its escape clause and sptm = ?, bound to the pattern of A1 and to
        // 69.
        if (c.op == Op::Equals)
            parts << c.column + QStringLiteral(" = ?");
        else
            parts << c.column + QStringLiteral(" like ?") + core::LikeEscape;
        s.params << patternOf(c);
    }
    s.sql = parts.join(QStringLiteral(" and "));
    return s;
}

QString GoodsFilter::text(Naming naming) const
{
    QStringList parts;
    for (const Condition &c : conditions(naming)) {
        if (c.op == Op::Equals) {
            parts << c.column + QLatin1Char('=') + quoted(c.value);
        } else {
            QString part = c.column + QStringLiteral(" like ") + quoted(patternOf(c));
            // Unlike where, the escape clause is added only when the typed value holds a character
            // that needs it.
            if (needsLikeEscape(c.value))
                part += core::LikeEscape;
            parts << part;
        }
    }
    return parts.join(QStringLiteral(" and "));
}

bool GoodsFilter::matches(const std::function<QVariant(const QString &column)> &value,
                          Naming naming) const
{
    for (const Condition &c : conditions(naming)) {
        // Contains and Prefix test the typed value, not the like pattern. A column whose value
        // converts to an empty string fails every condition.
        const QString v = value(c.column).toString();
        bool ok = false;
        switch (c.op) {
        case Op::Contains:
            ok = v.contains(c.value, Qt::CaseInsensitive);
            break;
        case Op::Equals:
            ok = v.compare(c.value, Qt::CaseInsensitive) == 0;
            break;
        case Op::Prefix:
            ok = v.startsWith(c.value, Qt::CaseInsensitive);
            break;
        }
        if (!ok)
            return false;
    }
    // With no conditions, every row passes.
    return true;
}

} // namespace masterdata
