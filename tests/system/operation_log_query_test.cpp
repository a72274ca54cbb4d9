/*
 * Tests filtering the sjlog operation log by operator and by whole days, newest first. It also
 * tests deleting what a filter covers and listing operator names in id order. SetUp adds five
 * entries with the same title, including one at 23:59 on a range's last day and one at midnight
 * the day after, so the range edges show. ids() runs the query and returns the id column in row
 * order.
 */
#include "admin_fixture.h"

#include "system/operation_log_query.h"

#include <gtest/gtest.h>

namespace {

using core::OperationLogFilter;

class OperationLogQuery : public testsupport::AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        if (IsSkipped())
            return;
        // Oldest to newest: 4 (2/1), 5 (3/4 23:59), 1 (3/5 9:07), 2 (3/5 23:59), 3 (3/6 0:00),
        // giving 3,2,1,5,4 newest first.
        add(1, QStringLiteral("张三"), {2024, 3, 5}, {9, 7});
        add(2, QStringLiteral("O'Brien"), {2024, 3, 5}, {23, 59});
        add(3, QStringLiteral("李四"), {2024, 3, 6}, {0, 0});
        add(4, QStringLiteral("张三"), {2024, 2, 1}, {10, 0});
        add(5, QStringLiteral("张三"), {2024, 3, 4}, {23, 59});
    }

    void add(int id, const QString &czy, QDate day, QTime time)
    {
        conn().execute(QStringLiteral("INSERT INTO sjlog (id, czy, title, rq) VALUES (?, ?, ?, ?)"),
                       {id, czy, QStringLiteral("进入销售单"), QDateTime(day, time)});
    }

    QList<int> ids(const OperationLogFilter &filter)
    {
        QList<int> out;
        db::Rows q = core::queryOperationLog(conn(), filter);
        while (q.next())
            out << q.value(QStringLiteral("id")).toInt();
        return out;
    }

    // The empty filter covers every row.
    QList<int> remaining() { return ids({}); }
};

TEST_F(OperationLogQuery, FiltersByOperatorAndWholeDays)
{
    // Each case names a filter (operator, first day, last day) and the ids it must return, newest
    // first.
    const struct
    {
        const char *name;
        OperationLogFilter filter;
        QList<int> expected;
    } cases[] = {
        {"everything, newest first", {}, {3, 2, 1, 5, 4}},
        {"every operator", {core::AllOperators, {}, {}}, {3, 2, 1, 5, 4}},
        {"one operator", {QStringLiteral("张三"), {}, {}}, {1, 5, 4}},
        {"a quote in the name", {QStringLiteral("O'Brien"), {}, {}}, {2}},
        {"a name that only looks like a condition", {QStringLiteral("x' or '1'='1"), {}, {}}, {}},
        {"one whole day", {{}, {2024, 3, 5}, {2024, 3, 5}}, {2, 1}},
        {"start only", {{}, {2024, 3, 5}, {}}, {3, 2, 1}},
        {"end only", {{}, {}, {2024, 3, 5}}, {2, 1, 5, 4}},
        {"operator and range", {QStringLiteral("张三"), {2024, 3, 1}, {2024, 3, 31}}, {1, 5}},
    };
    // The 3/5 to 3/5 case keeps 2 at 23:59 and drops 3 at midnight the next day: the end day
    // counts whole.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(c.filter), c.expected);
    }
}

TEST_F(OperationLogQuery, DeleteRemovesWhatTheFilterCovers)
{
    // Returns the number of rows deleted; the quoted name is matched as data.
    EXPECT_EQ(core::deleteOperationLog(conn(), {QStringLiteral("O'Brien"), {}, {}}), 1);
    EXPECT_EQ(remaining(), (QList<int>{3, 1, 5, 4}));

    // Entries 5 and 1 fall on 3/4 to 3/5; 2 was already gone, so two rows go.
    EXPECT_EQ(core::deleteOperationLog(conn(), {core::AllOperators, {2024, 3, 4}, {2024, 3, 5}}),
              2);
    EXPECT_EQ(remaining(), (QList<int>{3, 4}));

    EXPECT_EQ(core::deleteOperationLog(conn(), {core::AllOperators, {}, {}}), 2);
    EXPECT_TRUE(remaining().isEmpty());
}

TEST_F(OperationLogQuery, OperatorNamesInIdOrder)
{
    // Inserted as id 7 then 3, but listed by id, so 钱七 comes before 赵六.
    conn().execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (7, '赵六', '')"));
    conn().execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (3, '钱七', '')"));
    const QStringList names = core::operatorNames(conn());
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(names.size() - 2), (QStringList{"钱七", "赵六"}));
}

} // namespace
