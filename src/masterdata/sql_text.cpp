/*
 * Builds SQL text: LIKE patterns over escaped input, a query of contains-conditions with bound
 * parameters, a quoted literal, and the code form the database compares.
 */
#include "masterdata/sql_text.h"

namespace masterdata {

QString containsPattern(const QString &value)
{
    return QLatin1Char('%') + core::escapeLike(value) + QLatin1Char('%');
}

QString prefixPattern(const QString &value)
{
    return core::escapeLike(value) + QLatin1Char('%');
}

bool needsLikeEscape(const QString &value)
{
    return value.contains(QLatin1Char('\\')) || value.contains(QLatin1Char('%'))
        || value.contains(QLatin1Char('_'));
}

BoundStatement containsQuery(const QString &head,
                             const QList<QPair<QString, QString>> &columnTexts,
                             const QString &tail)
{
    BoundStatement s{head, {}};
    for (const auto &ct : columnTexts) {
        const QString t = ct.second.trimmed();
        if (t.isEmpty())
            continue;
        // Example: ("spmc", " tea ") adds " and spmc like ? ", with core::LikeEscape after the
        // placeholder, and binds "%tea%".
        s.sql += QStringLiteral(" and %1 like ?").arg(ct.first) + core::LikeEscape
            + QLatin1Char(' ');
        s.params << containsPattern(t);
    }
    s.sql += tail;
    return s;
}

QString quoted(const QString &value)
{
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Example: it's becomes 'it''s'.
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString codeAsStored(const QString &typed)
{
    int end = typed.size();
    // Only trailing characters that QChar::isSpace accepts are cut.
    while (end > 0 && typed.at(end - 1).isSpace())
        --end;
    return typed.left(end);
}

} // namespace masterdata
