#pragma once

#include <QString>

namespace ledgers {

// Sales and returns stored by a till's data-file import or the sync library's upload are
// copies of what the till posted there: they moved no stock, partner or cash balance here.
// Their origin row in djly marks them (the row with yid 0 only bounds the ids of earlier
// imports and marks no document). Every figure worked back from a balance, every balance
// proof and every command that would post against them reads them through these two
// conditions; what was sold keeps them.

// True for a document stored by an import or upload; `idColumn` is the header's id column
// as the statement names it (program text, never outside input).
inline QString importedDocument(const QString &idColumn)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM djly o WHERE o.id = %1 AND o.yid > 0)")
        .arg(idColumn);
}

// True for a document this set posted itself.
inline QString postedHere(const QString &idColumn)
{
    return QStringLiteral("NOT ") + importedDocument(idColumn);
}

} // namespace ledgers
