#pragma once

#include <QString>
#include <QVector>

namespace db {
class Connection;
}

namespace db::seed {

// One item of the rights tree: a group (parentId 0) or a right under a group.
struct RightItem
{
    int id;
    int parentId;
    QString name;
    QString description;
};

// One grid column of a column layout (table lpz).
struct LayoutRow
{
    int djlx;
    int hh;
    QString zdlm;  // field name
    QString zdm;   // caption
    int width;
    bool xsbz;     // shown
    bool xtbz;     // system row
    int zh;        // group
};

struct AgeingPeriod
{
    int id;
    QString mc;
    int ts;
};

const QVector<RightItem> &rightItems();
const QVector<LayoutRow> &layoutRows();
const QVector<AgeingPeriod> &ageingPeriods();

// The id of the rights group that holds the report-centre right.
constexpr int ReportCentreGroupId = 119;

// Writes every seed row of a new account set.
void insertSeedRows(Connection &conn);

} // namespace db::seed
