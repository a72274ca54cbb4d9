#pragma once

#include "core/shared_state.h"

#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace core {

// Code and name of one master record.
struct CodeName
{
    QString code;
    QString name;
};

// Finds the one record of master `kind` whose code (`by` "bm") or name (`by` "mc") equals
// `value` (compared as the database compares codes and names, without regard to case; the
// value is taken literally, untrimmed). Kinds: "dqbm" regions, "wldw" partners, "flbm"
// goods categories, "ckbm" warehouses, "bmbm" departments, "ygbm" employees, "xjyhbm" cash
// and bank accounts, "sybm" income items, "fybm" expense items.
// Nothing when the value is blank (no query is run) or when no record or more than one
// matches. Throws db::DbError for an unknown kind or `by`.
std::optional<CodeName> lookupCodeName(db::Connection &conn, const QString &kind,
                                       const QString &value, const QString &by);

// lookupCodeName for windows: on a match leaves the code in `Result1` and the name in
// `Result2` of the shared state and returns true; otherwise changes nothing.
bool LookupCodeName(db::Connection &conn, const QString &kind, const QString &value,
                    const QString &by);

// Finds the one goods record whose code (`by` "bm"), barcode ("tm") or name ("mc") equals
// `value`. Nothing when the value is blank (no query is run) or when no goods or more
// than one match. Throws db::DbError for another `by`.
std::optional<GoodsRecord> lookupGoods(db::Connection &conn, const QString &value,
                                       const QString &by);

// lookupGoods for windows: on a match also replaces the goods record of the shared state;
// a failed lookup keeps the record of the last successful one.
std::optional<GoodsRecord> LookupGoods(db::Connection &conn, const QString &value,
                                       const QString &by);

} // namespace core
