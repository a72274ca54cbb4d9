#pragma once

#include "masterdata/sql_text.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace masterdata {

// A set of goods described by the goods filter dialog: each non-empty input (trimmed)
// adds one condition, all joined by "and". Code, name, 规格, model and origin
// match when the column contains the text; the barcode when it equals it; the category
// when the goods' category code begins with it (the category and all below it).
struct GoodsFilter
{
    QString code;      // spbm
    QString barcode;   // sptm
    QString name;      // spmc
    QString spec;      // spgg
    QString model;     // spxh
    QString origin;    // spcd
    QString category;  // fl: a goods-category code

    // How the rows the filter is applied to name the goods code and name: as the goods
    // table does (`spbm`, `spmc`), or under the aliases `bm` and `mc` of the statistics.
    enum class Naming { Goods, Aliased };

    struct Condition
    {
        enum class Op { Contains, Equals, Prefix };
        QString column;
        Op op;
        QString value;  // trimmed, never empty
    };

    // The conditions in their fixed order: code, barcode, name, 规格, model,
    // origin, category.
    QVector<Condition> conditions(Naming naming = Naming::Goods) const;
    bool isEmpty() const { return conditions().isEmpty(); }

    // The condition with bound values, for "... where " + sql; '' when empty.
    BoundStatement where(Naming naming = Naming::Goods) const;
    // The condition as text (the dialog's Result1 and Result2): every value quoted as an
    // SQL literal, and a pattern whose value holds '%', '_' or '\' written with an escape
    // clause, so that typed quotes and wildcards stay plain characters; '' when empty.
    QString text(Naming naming = Naming::Goods) const;
    // Whether a row passes, given its column values by name (compared without regard to
    // case, as the database compares codes and names).
    bool matches(const std::function<QVariant(const QString &column)> &value,
                 Naming naming = Naming::Goods) const;
};

} // namespace masterdata
