/*
 * Checks that the dialect's SQL rounding gives the same doubles as core::roundTo, on bound values,
 * sums and products, on stored columns, and on NULL, and that monthOf groups dates by month. The
 * fixture's sqlRound rewrites an expression, wraps it in the dialect's round and reads the single
 * value back through scalar.
 */
#include "core/numeric.h"
#include "db/dialect_sql.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

namespace {

using testsupport::AccountTest;

class DialectRounding : public AccountTest
{
protected:
    // Each ? of `expr` is a bound double.
    double sqlRound(QString expr, const QVariantList &values, int decimals)
    {
        // Each placeholder is cast so the database works on the same doubles the program does;
        // 0.155 x 3 is then 0.46499999999999997, which must round to 0.46.
        expr.replace(QLatin1Char('?'), QStringLiteral("CAST(? AS DOUBLE PRECISION)"));
        return conn().scalar(QStringLiteral("SELECT ") + conn().dialect().round(expr, decimals),
                             values).toDouble();
    }
};

// The database rounds as the program does, on bound values, products and stored columns;
// its built-in rounding of 15 digits would round 0.155 x 3 (0.46499999999999997) up.
TEST_F(DialectRounding, AgreesWithTheSharedHelper)
{
    struct Case
    {
        const char *expr;
        QVariantList values;
        int decimals;
        double want;
    };
    const Case cases[] = {
        {"?", {2.675}, 2, 2.68},
        {"?", {1.005}, 2, 1.01},
        {"?", {-2.675}, 2, -2.68},
        {"? * ?", {2, 30.555}, 2, 61.11},
        {"? + ?", {30.555, 30.555}, 2, 61.11},
        {"? * ?", {0.155, 3}, 2, 0.46},
        {"? * ?", {1.0000005, 1}, 6, 1.000001},
        {"?", {-0.004}, 2, 0},
        {"?", {123456789.125}, 2, 123456789.13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        // The expected value is rebuilt in C++: every value after the first is multiplied in if
        // the expression has a '*', else added, e.g. {2, 30.555} gives 61.11.
        double product = c.values.at(0).toDouble();
        for (int i = 1; i < c.values.size(); ++i)
            product = QString::fromLatin1(c.expr).contains(QLatin1Char('*'))
                ? product * c.values.at(i).toDouble()
                : product + c.values.at(i).toDouble();
        EXPECT_EQ(core::roundTo(product, c.decimals), c.want);
        EXPECT_EQ(sqlRound(QString::fromLatin1(c.expr), c.values, c.decimals), c.want);
    }
    // Rounding NULL must stay NULL rather than become zero.
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT ")
                              + conn().dialect().round(QStringLiteral("NULL"), 2))
                    .isNull());
}

// Products of stored quantities and costs, line by line, as the statistics round them.
TEST_F(DialectRounding, StoredProductsSweep)
{
    db::Connection &c = conn();
    int n = 0;
    // cents runs 1, 8, 15 … 2996, 429 rows; e.g. cents 8 stores sl 0.008 and qcsl 1 + 8 % 13 = 9,
    // and the G-prefixed code keeps each row's key distinct.
    for (int cents = 1; cents < 3000; cents += 7) {
        c.execute(QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl, qcsl) VALUES ('CK', ?, ?, ?)"),
                  {QStringLiteral("G%1").arg(cents), cents / 1000.0, double(1 + cents % 13)});
        ++n;
    }
    db::Rows q = c.exec(QStringLiteral("SELECT sl, qcsl, %1, %2 FROM sptz")
                             .arg(c.dialect().round(QStringLiteral("sl * qcsl"), 2),
                                  c.dialect().round(QStringLiteral("sl * qcsl"), 1)));
    int seen = 0;
    while (q.next()) {
        ++seen;
        const double product = q.value(0).toDouble() * q.value(1).toDouble();
        // ASSERT stops at the first row that disagrees and prints its product.
        ASSERT_EQ(q.value(2).toDouble(), core::roundTo(product, 2)) << product;
        ASSERT_EQ(q.value(3).toDouble(), core::roundTo(product, 1)) << product;
    }
    EXPECT_EQ(seen, n);
}

TEST_F(DialectRounding, MonthOfADate)
{
    db::Connection &c = conn();
    c.execute(QStringLiteral("INSERT INTO prindx (id, djlx, rq) VALUES (1, 4, ?), (2, 4, ?), "
                             "(3, 4, ?)"),
              {QDate(2024, 1, 31), QDate(2024, 12, 1), QDate(2024, 12, 31)});
    // arg fills both %1 with the same month expression, so the query selects and groups by it
    // alike; three dates give months 1 and 12.
    db::Rows q = c.exec(QStringLiteral("SELECT %1, count(*) FROM prindx GROUP BY %1 ORDER BY 1")
                             .arg(db::monthOf(c.dialect(), QStringLiteral("rq"))));
    QStringList got;
    while (q.next())
        got << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
    EXPECT_EQ(got.join(QLatin1Char(' ')), QStringLiteral("1:1 12:2"));
}

} // namespace
