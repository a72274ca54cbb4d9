#include "db/seed_data.h"
#include "db/seed_reports.h"

#include "db/connection.h"

namespace db::seed {

const QVector<AgeingPeriod> &ageingPeriods()
{
    // TS is the width of each bucket in days, counted on from the end of the one before; the
    // names follow the form that the ageing set-up writes when a width is changed. The last
    // bucket takes whatever is older, so its width is not used.
    static const QVector<AgeingPeriod> periods{
        {1, QStringLiteral("1至30天"), 30},     {2, QStringLiteral("31至60天"), 30},
        {3, QStringLiteral("61至90天"), 30},    {4, QStringLiteral("91至120天"), 30},
        {5, QStringLiteral("121至180天"), 60},  {6, QStringLiteral("181至270天"), 90},
        {7, QStringLiteral("271至365天"), 95},  {8, QStringLiteral("366天以上"), 0},
    };
    return periods;
}

void insertSeedRows(Connection &conn)
{
    // The one settings row. Switches start off but KG10 (negative stock), which the settings
    // window always stores on; prices show 2 decimals. Weighed goods carry an 18-digit scale
    // barcode: prefix "20", 5 digits of goods code, 5 of price, 5 of weight and a check digit.
    conn.execute(QStringLiteral("INSERT INTO xtpz (ID, DWJC, DWQC, CBHSFF, SLL, DJXS, KG10, SBM, "
                                "SBMWS, TMWS, SJWS, ZLWS) "
                                "VALUES (1, ?, ?, ?, 0, 2, 1, ?, 2, 5, 5, 5)"),
                 {QString(), QString(), QStringLiteral("加权平均法"), QStringLiteral("20")});

    // The administrator, without a password until one is set.
    // An empty text, not NULL: a NULL password matches nothing and would lock him out.
    conn.execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (1, ?, '')"),
                 {QStringLiteral("管理员")});

    for (const RightItem &r : rightItems()) {
        conn.execute(QStringLiteral("INSERT INTO zltPromises (ID, ParentID, PromiseName, Description) "
                                    "VALUES (?, ?, ?, ?)"),
                     {r.id, r.parentId, r.name, r.description});
    }

    for (const LayoutRow &l : layoutRows()) {
        conn.execute(QStringLiteral("INSERT INTO lpz (djlx, hh, zdlm, ZDM, Width, xsbz, xtbz, zh) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {l.djlx, l.hh, l.zdlm, l.zdm, l.width, l.xsbz ? 1 : 0, l.xtbz ? 1 : 0, l.zh});
    }

    // Every document, ledger and statistics prints out of the box.
    insertDefaultReports(conn);
    insertDefaultListReports(conn);

    for (const AgeingPeriod &p : ageingPeriods()) {
        conn.execute(QStringLiteral("INSERT INTO fxqj (ID, MC, TS) VALUES (?, ?, ?)"),
                     {p.id, p.mc, p.ts});
    }
}

} // namespace db::seed
