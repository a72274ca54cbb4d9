#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace db {
class Connection;
}

// Helpers shared by the stock and ledger postings; not for use elsewhere.
namespace core::posting {

// Whether a goods code is passed over by the stock, loan and consignment postings: an
// empty line ("0" or no code) or goods kept out of stock.
bool isSkippedGoods(const QString &spbm);

// Throws db::DbError unless `conn` is inside a write transaction: a posting outside one
// would leave half a document behind on the first refusal or error.
void requireTransaction(const db::Connection &conn, const char *routine);

// A code as bound to a NOT NULL text column: a null string becomes the empty text.
inline QString code(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// `value` as moved inward (itself) or outward (negated); never a negative zero.
inline double directed(double value, bool inward)
{
    return value == 0 ? 0.0 : (inward ? value : -value);
}

// SQL text of `column` plus one bound increment, rounded to `decimals` by the database.
QString plusRounded(const db::Connection &conn, const QString &column, int decimals);

// Runs `insertSql` (an INSERT ... VALUES statement) unless a row with the same unique key
// exists already; true when the row was inserted. Another workstation inserting the same
// key at the same moment makes this return false instead of failing.
bool insertIfAbsent(db::Connection &conn, const QString &insertSql, const QVariantList &params);

// The first row of a query, or an empty list when there is none. The query is finished
// before returning.
QVariantList firstRow(db::Connection &conn, const QString &sql, const QVariantList &params);

} // namespace core::posting
