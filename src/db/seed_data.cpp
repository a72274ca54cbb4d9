#include "db/seed_data.h"

#include "db/connection.h"

namespace db::seed {

const QVector<AgeingPeriod> &ageingPeriods()
{
    static const QVector<AgeingPeriod> periods{
        {1, QStringLiteral("1-30天"), 30},     {2, QStringLiteral("31-60天"), 60},
        {3, QStringLiteral("61-90天"), 90},    {4, QStringLiteral("91-120天"), 120},
        {5, QStringLiteral("121-180天"), 180}, {6, QStringLiteral("181-270天"), 270},
        {7, QStringLiteral("271-365天"), 365}, {8, QStringLiteral("365天以上"), 36500},
    };
    return periods;
}

void insertSeedRows(Connection &conn)
{
    // The one settings row. Switches start off; prices show 2 decimals.
    conn.execute(QStringLiteral(
                     "INSERT INTO xtpz (ID, DWJC, DWQC, CBHSFF, SLL, DJXS, SBM, SBMWS, TMWS, SJWS, ZLWS) "
                     "VALUES (1, ?, ?, ?, 0, 2, ?, 2, 5, 5, 5)"),
                 {QString(), QString(), QStringLiteral("加权平均法"), QStringLiteral("20")});

    // The administrator, without a password until one is set.
    conn.execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (1, ?, ?)"),
                 {QStringLiteral("管理员"), QString()});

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

    for (const AgeingPeriod &p : ageingPeriods()) {
        conn.execute(QStringLiteral("INSERT INTO fxqj (ID, MC, TS) VALUES (?, ?, ?)"),
                     {p.id, p.mc, p.ts});
    }
}

} // namespace db::seed
