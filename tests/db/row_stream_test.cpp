#include "db/row_stream.h"
#include "support/account_fixture.h"

#include <QDate>

namespace {

using RowStreamTest = testsupport::AccountTest;

// The stream reads what a query reads: bound dates, numbers and texts select the same rows,
// values come back by column number, NULL and empty text are told apart.
TEST_F(RowStreamTest, ReadsTheRowsAQueryReads)
{
    db::Connection &c = conn();
    c.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, je, zy) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {1, 4, QStringLiteral("XS-1"), QDate(2024, 1, 31), QStringLiteral("甲'?"), 12.5,
               QString()});
    c.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, je, zy) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {2, 4, QStringLiteral("XS-2"), QDate(2024, 2, 1), QStringLiteral("B"), -0.01,
               QStringLiteral("")});
    c.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, je) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {3, 5, QStringLiteral("XT-1"), QDate(2024, 2, 1), QStringLiteral("B"), 7});

    struct Case
    {
        const char *sql;
        QVariantList params;
        QStringList rows;  // id|djbh|dwbm|je|zy-is-null
    };
    const Case cases[] = {
        {"SELECT id, djbh, dwbm, je, zy FROM prindx WHERE rq >= ? AND rq < ? ORDER BY id",
         {QDate(2024, 2, 1), QDate(2024, 2, 2)},
         {QStringLiteral("2|XS-2|B|-0.01|0"), QStringLiteral("3|XT-1|B|7|1")}},
        {"SELECT id, djbh, dwbm, je, zy FROM prindx WHERE djlx = ? AND je > ? ORDER BY id",
         {4, 0.5},
         {QStringLiteral("1|XS-1|甲'?|12.5|1")}},
        // A '?' inside a literal is text, not a parameter.
        {"SELECT id, djbh, dwbm, je, zy FROM prindx WHERE dwbm = ? OR djbh = '?' ORDER BY id",
         {QStringLiteral("甲'?")},
         {QStringLiteral("1|XS-1|甲'?|12.5|1")}},
        {"SELECT id, djbh, dwbm, je, zy FROM prindx WHERE id > ? ORDER BY id", {3}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sql);
        db::RowStream s(c, QString::fromLatin1(k.sql), k.params);
        QStringList rows;
        while (s.next())
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(s.toInt64(0))
                        .arg(s.toString(1), s.toString(2))
                        .arg(s.toDouble(3))
                        .arg(s.isNull(4) ? 1 : 0);
        EXPECT_EQ(rows, k.rows);
    }
    // A stream left before its end frees the connection for the next statement.
    {
        db::RowStream s(c, QStringLiteral("SELECT id FROM prindx ORDER BY id"));
        ASSERT_TRUE(s.next());
        EXPECT_EQ(s.toInt64(0), 1);
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 3);
}

// A statement the database refuses throws (SQLite when it is made, PostgreSQL at the first
// read) and leaves the connection usable.
TEST_F(RowStreamTest, RefusedStatementThrows)
{
    EXPECT_THROW(
        {
            db::RowStream s(conn(), QStringLiteral("SELECT nothing FROM nowhere WHERE id = ?"), {1});
            while (s.next()) {
            }
        },
        db::DbError);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 0);
}

} // namespace
