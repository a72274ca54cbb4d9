/*
 * Lists the right items of the report centre: a top-level group and one entry beneath it.
 */
#include "db/seed_data.h"

namespace db::seed {

const QVector<RightItem> &rightItems()
{
    static const QVector<RightItem> items{
        {ReportCentreGroupId, 0, QStringLiteral("报表"), QString()},
        {ReportCentreGroupId + 1, ReportCentreGroupId, QStringLiteral("报表中心"), QString()},
    };
    return items;
}

} // namespace db::seed
