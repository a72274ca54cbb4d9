/*
 * Turns a DocumentFilter into SQL conditions. Each filled code becomes an equality or a prefix
 * LIKE with bound values, and the Other text becomes a test for null or blank. An empty code adds
 * nothing, so render joins only the filters that were set.
 */
#include "ledgers/document_filter.h"

#include "core/like_pattern.h"

namespace ledgers {

namespace {

QString qualified(const QString &alias, const QString &column)
{
    return alias.isEmpty() ? column : alias + QLatin1Char('.') + column;
}

SqlCondition noneRecorded(const QString &column)
{
    SqlCondition c;
    // The column name fills both placeholders; null and all-blank values alike count as none
    // recorded.
    c.add(QStringLiteral("(%1 IS NULL OR trim(%1) = '')").arg(column));
    return c;
}

} // namespace

SqlCondition DocumentFilter::codeCondition(const QString &column, const QString &code)
{
    SqlCondition c;
    if (code.isEmpty())
        return c;
    if (code == Other)
        return noneRecorded(column);
    c.add(QStringLiteral("%1 = ?").arg(column), {code});
    return c;
}

SqlCondition DocumentFilter::prefixCondition(const QString &column, const QString &code)
{
    SqlCondition c;
    if (code.isEmpty())
        return c;
    if (code == Other)
        return noneRecorded(column);
    // Code 01 binds 01% and matches 01, 0101 and so on; a % or _ inside the code is escaped to
    // match literally.
    c.add(QStringLiteral("%1 LIKE ?").arg(column) + core::LikeEscape,
          {core::escapeLike(code) + QLatin1Char('%')});
    return c;
}

SqlCondition DocumentFilter::render(const QString &header, const QString &lines,
                                    const QString &warehouseColumn) const
{
    SqlCondition c;
    c.add(codeCondition(qualified(header, QStringLiteral("dwbm")), partner));
    // Without a lines alias the goods filter is dropped even when set.
    if (!lines.isEmpty())
        c.add(codeCondition(qualified(lines, QStringLiteral("spbm")), goods));
    c.add(codeCondition(qualified(header, warehouseColumn), warehouse));
    c.add(codeCondition(qualified(header, QStringLiteral("jsr")), handler));
    if (departmentWithSubs)
        c.add(prefixCondition(qualified(header, QStringLiteral("bmbm")), department));
    else
        c.add(codeCondition(qualified(header, QStringLiteral("bmbm")), department));
    return c;
}

} // namespace ledgers
