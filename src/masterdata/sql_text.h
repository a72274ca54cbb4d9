#pragma once

#include "core/like_pattern.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

namespace masterdata {

// A statement with its outside values kept apart as bound parameters.
struct BoundStatement
{
    QString sql;
    QVariantList params;
};

// Patterns of "contains `value`" and "begins with `value`" in which the typed text has
// no wildcards (use with core::LikeEscape after the placeholder).
QString containsPattern(const QString &value);
QString prefixPattern(const QString &value);
// Whether `value` holds a character that core::escapeLike escapes.
bool needsLikeEscape(const QString &value);

// A list window's query: `head` (ending in a where clause), then for each text that is
// not empty after trimming " and <column> like <contains the trimmed text>", then `tail`.
BoundStatement containsQuery(const QString &head,
                             const QList<QPair<QString, QString>> &columnTexts,
                             const QString &tail);

// `value` as an SQL string literal: enclosed in single quotes, inner quotes doubled.
QString quoted(const QString &value);

// A typed code as the database compares it: trailing blanks carry no meaning, so
// "CK001 " and "CK001" are one code. Leading blanks stay.
QString codeAsStored(const QString &typed);

} // namespace masterdata
