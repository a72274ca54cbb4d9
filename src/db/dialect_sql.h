#pragma once

#include "db/dialect.h"

#include <QString>

namespace db {

// SQL expressions the statistics need beyond Dialect's own, in each backend's form.

// The month (1 to 12) of a date expression, as a whole number.
QString monthOf(const Dialect &dialect, const QString &dateExpr);

// The expression a query groups text keys by: the key itself, or on PostgreSQL its plain
// text, since grouping on the case-insensitive text type compares through lower() for every
// row (2 to 3 times slower). Keys that differ only in case then come back apart; the reader
// folds them.
QString groupKey(const Dialect &dialect, const QString &expr);

// The expression a query orders a case-insensitive text column by, in the column's own
// order: the column itself, or on PostgreSQL its lowered text, which lowers each row's key
// once where a sort on the case-insensitive type lowers both sides of every comparison
// (2 to 3 times slower over the goods list). The same order, since the case-insensitive
// type compares the lowered texts in the same collation.
QString orderKey(const Dialect &dialect, const QString &expr);

} // namespace db
