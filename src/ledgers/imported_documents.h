#pragma once

#include <QString>

namespace ledgers {

// Sales and returns stored by a till's data-file import or the sync library's upload are
// copies of what the till posted there: they moved no stock, partner or cash balance here.
// Their origin row in djly marks them (the row with yid 0 only bounds the ids of earlier
// imports and marks no document). Every figure worked back from a balance, every balance
// proof and every command that would post against them reads them through these two
// conditions; what was sold keeps them.

// The origin rows that mark a document, as `alias` (djly) joined to header id column
// `idColumn` (program text, never outside input).
inline QString originOf(const QString &alias, const QString &idColumn)
{
    return QStringLiteral("%1.id = %2 AND %1.yid > 0").arg(alias, idColumn);
}

// True for a document stored by an import or upload.
inline QString importedDocument(const QString &idColumn)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM djly o WHERE %1)")
        .arg(originOf(QStringLiteral("o"), idColumn));
}

// Its origin beside each header: "LEFT JOIN djly <alias> ON ...", null for the set's own.
inline QString originJoin(const QString &alias, const QString &idColumn)
{
    return QStringLiteral(" LEFT JOIN djly %1 ON %2").arg(alias, originOf(alias, idColumn));
}

// The ids of the documents stored by an import or upload, as a subquery: a set the database
// builds once per read ("id IN (...)"), where importedDocument() probes djly per row.
inline QString importedIds()
{
    return QStringLiteral("SELECT o.id FROM djly o WHERE o.yid > 0");
}

// True for a document this set posted itself.
inline QString postedHere(const QString &idColumn)
{
    return QStringLiteral("NOT ") + importedDocument(idColumn);
}

} // namespace ledgers
