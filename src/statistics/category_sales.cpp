/*
 * Computes sales per goods category, partner region or department in two passes.
 * SalesRanking::read first gives the sales measures per entity. Each entity's measures are then
 * added into a group table built from the matching master list, followed by an other row and a
 * total row. categorySalesEntity picks the entity dimension for a kind, and listsEntity decides
 * which entities a group's detail shows.
 */
#include "statistics/category_sales.h"

#include "db/connection.h"
#include "ledgers/read_snapshot.h"

#include <QSqlQuery>

namespace statistics {

using ledgers::StatisticsTable;

CategorySalesKind categorySalesKindFromMode(int mode)
{
    // Modes 1..3 cast straight to the matching enum values; anything else, including 0 and
    // negative modes, becomes None.
    return mode >= 1 && mode <= 3 ? CategorySalesKind(mode) : CategorySalesKind::None;
}

Dimension categorySalesEntity(CategorySalesKind kind)
{
    switch (kind) {
    case CategorySalesKind::Category:
        return Dimension::Goods;
    case CategorySalesKind::Region:
        return Dimension::Partner;
    case CategorySalesKind::Department:
        return Dimension::Department;
    case CategorySalesKind::None:
        break;
    }
    // None gives Dimension::None, which makes read return an empty result.
    return Dimension::None;
}

namespace {

// Each list is ordered by code, which gives the group rows their order; None gives an empty
// string.
QString groupRowsSql(CategorySalesKind kind)
{
    switch (kind) {
    case CategorySalesKind::Category:
        return QStringLiteral("SELECT flbm, flmc FROM flbm ORDER BY flbm");
    case CategorySalesKind::Region:
        return QStringLiteral("SELECT dqbm, dqmc FROM dqbm ORDER BY dqbm");
    case CategorySalesKind::Department:
        return QStringLiteral("SELECT bmbm, bmmc FROM bmbm ORDER BY bmbm");
    case CategorySalesKind::None:
        break;
    }
    return {};
}

// The group code column of the entity rows (dimensionTextFields: bm, mc, bm1, ...).
const int GroupCodeColumn = 2;

} // namespace

CategorySales CategorySales::read(db::Connection &conn, CategorySalesKind kind,
                                  const ledgers::Period &period,
                                  const ledgers::DocumentFilter &filter)
{
    const ledgers::ReadSnapshot snapshot(conn);
    CategorySales s;
    const Dimension entity = categorySalesEntity(kind);
    // An unknown kind or an invalid period returns the default-constructed result with empty
    // tables, and no query runs.
    if (entity == Dimension::None || !period.isValid())
        return s;

    // The department dimension has its entity "其它" for the documents without a
    // department, which belongs to no department.
    s.entities = SalesRanking::read(conn, entity, period, filter);
    const StatisticsTable &e = s.entities.table;

    StatisticsTable &g = s.groups.table;
    {
        // Each group row takes the code and the name from the master list.
        db::Rows q = conn.exec(groupRowsSql(kind));
        while (q.next())
            g.addRow({q.value(0).toString(), q.value(1).toString()});
    }
    // The other and total rows are added after every group row, so they always come last.
    g.addOtherRow();
    g.addTotalRow();
    // measures and into must list the same measures in the same order: the i-th entity column is
    // added into the i-th group column.
    const std::vector<int> measures{s.entities.quantity, s.entities.amount, s.entities.tax,
                                    s.entities.inclusive, s.entities.cost, s.entities.profit};
    const std::vector<int> into{s.groups.quantity, s.groups.amount, s.groups.tax,
                                s.groups.inclusive, s.groups.cost, s.groups.profit};
    // Reused for each entity; each pair is (group column, entity value).
    std::vector<std::pair<int, double>> amounts(measures.size());
    for (int r = 0; r < e.rowCount(); ++r) {
        for (size_t i = 0; i < measures.size(); ++i)
            amounts[i] = {into[i], e.value(r, measures[i])};
        // The group code is trimmed so that padded codes still match the group rows.
        g.addWithAncestors(e.text(r, GroupCodeColumn).trimmed(), amounts);
    }
    g.finish();
    return s;
}

bool CategorySales::listsEntity(const QString &groupCode, const QString &bm1)
{
    // The total row lists no entities.
    if (groupCode == StatisticsTable::Total)
        return false;
    // The other row lists the entities whose group code is empty or only blanks.
    if (groupCode == StatisticsTable::Other)
        return bm1.trimmed().isEmpty();
    // Matching is by case-insensitive prefix: group "01" lists entities coded "01", "0101" and so
    // on.
    return bm1.startsWith(groupCode, Qt::CaseInsensitive);
}

} // namespace statistics
