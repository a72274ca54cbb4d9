/*
 * Checks UnitsStore, whose saveAll replaces the whole unit list in jbdwbm and names reads it back,
 * so an edit means reading the names, changing the list and saving all of it.
 */
#include "masterdata/units_store.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

class Units : public testsupport::AccountTest
{};

TEST_F(Units, ReturnRenumbersInListOrder)
{
    masterdata::UnitsStore store(conn());
    store.saveAll({QStringLiteral("个"), QStringLiteral("箱"), QStringLiteral("千克")});

    // Delete the second, add one: numbered 1, 2, 3 with the new unit last.
    QStringList names = store.names();
    // Removing "箱" and adding a name with a quote and a percent sign; bm numbers are given again
    // from 1 in list order, not kept from the first save.
    names.removeAt(1);
    names << QStringLiteral("O'Neil%");
    store.saveAll(names);

    db::Rows q = conn().exec(QStringLiteral("select bm, mc from jbdwbm order by bm"));
    QList<QPair<int, QString>> rows;
    while (q.next())
        rows << qMakePair(q.value(0).toInt(), q.value(1).toString());
    const QList<QPair<int, QString>> expected{
        {1, QStringLiteral("个")}, {2, QStringLiteral("千克")}, {3, QStringLiteral("O'Neil%")}};
    EXPECT_EQ(rows, expected);
}

TEST_F(Units, EmptyAndRepeatedNamesAreKept)
{
    masterdata::UnitsStore store(conn());
    // No check for empty or repeated names: the list comes back as saved, and an empty list leaves
    // the table empty.
    store.saveAll({QStringLiteral("个"), QString(), QStringLiteral("个")});
    EXPECT_EQ(store.names(), (QStringList{QStringLiteral("个"), QString(), QStringLiteral("个")}));
    store.saveAll({});
    EXPECT_TRUE(store.names().isEmpty());
}

} // namespace
