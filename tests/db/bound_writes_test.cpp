#include "db/db_error.h"
#include "support/account_fixture.h"

#include <QDate>

#include <vector>

using testsupport::AccountTest;

namespace {

class BoundWritesTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        const db::Dialect &d = conn().dialect();
        using K = db::ColumnKind;
        conn().execute(QStringLiteral("CREATE TABLE bound_rows (id INTEGER, a %1, b %1, c %2, "
                                      "n %3, dt %4)")
                           .arg(d.columnType(K::Text, 0), d.columnType(K::Text, 20),
                                d.columnType(K::Amount, 0), d.columnType(K::Date, 0)));
    }
    static QString insertSql()
    {
        return QStringLiteral("INSERT INTO bound_rows (id, a, b, c, n, dt) VALUES (?, ?, ?, ?, ?, ?)");
    }
    // Row `id` of `values` (a, b, c, n, dt) written by deferValues, texts bound from where
    // they are and the amount as a number of its own.
    void deferRow(int id, const QVariantList &values, double amount)
    {
        const QVariant idValue(id);
        std::vector<db::Connection::BoundValue> bound{{&idValue, 0}};
        for (int i = 0; i < 3; ++i)
            bound.push_back({&values.at(i), 0});
        bound.push_back({nullptr, amount});
        bound.push_back({&values.at(4), 0});
        conn().deferValues(insertSql(), bound.data(), qsizetype(bound.size()));
    }
};

// A write whose values are bound from where the caller holds them stores each as a write of
// the same values in a list does: texts of every kind, long and short, side by side in one
// row, row after row of one kept statement bound anew each time, null and an empty text told
// apart.
TEST_F(BoundWritesTest, EachValueIsStoredAsAListOfTheSameValuesStoresIt)
{
    const QString longText = QString(3000, QChar(u'货')) + QStringLiteral("end");
    const QVariantList rows[] = {
        {QStringLiteral("G1"), QStringLiteral("收银员"), QStringLiteral("门店零售"), 0, QDate(2026, 12, 1)},
        {longText, QStringLiteral(" a\tb "), QStringLiteral("x"), 0, QDate()},
        {QVariant(), QStringLiteral(""), QStringLiteral("甲乙"), 0, QDate(1999, 12, 31)},
        {QStringLiteral("z"), QVariant(), QString(200, QChar(u'q')).left(20), 0, QVariant()},
    };
    const double amounts[] = {31.5, -0.01, 1e15, 0};
    {
        db::Transaction tx(conn());
        for (int i = 0; i < int(std::size(rows)); ++i) {
            deferRow(i, rows[i], amounts[i]);
            QVariantList listed = rows[i];
            listed[3] = amounts[i];
            conn().execute(insertSql(), QVariantList{100 + i} + listed);
        }
        tx.commit();
    }
    const QString read = QStringLiteral("SELECT a, b, c, n, dt FROM bound_rows WHERE id = ?");
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(i);
        const QVariantList bound = conn().firstRow(read, {i});
        const QVariantList listed = conn().firstRow(read, {100 + i});
        ASSERT_EQ(bound.size(), 5);
        EXPECT_EQ(bound, listed);
    }
    EXPECT_EQ(conn().scalar("SELECT a FROM bound_rows WHERE id = 1").toString(), longText);
    // Null and empty as the list stores them, whatever the backend makes of them.
    for (const char *where : {"a IS NULL", "b IS NULL", "b = ''", "dt IS NULL"}) {
        SCOPED_TRACE(where);
        const QString count = QStringLiteral("SELECT count(*) FROM bound_rows WHERE %1 AND id %2 100")
                                  .arg(QLatin1String(where));
        EXPECT_EQ(conn().scalar(count.arg(QLatin1String("<"))).toInt(),
                  conn().scalar(count.arg(QLatin1String(">="))).toInt());
    }
}

// A text no column can hold refuses the write before anything of it is stored, wherever it
// stands in the row, as it refuses a write of a list.
TEST_F(BoundWritesTest, ATextNoColumnCanHoldRefusesTheRow)
{
    const QString refused[] = {QString("a") + QChar(0) + "b", QString(QChar(0xD83D)) + "a",
                               QString(QChar(0xDE00))};
    for (const QString &text : refused) {
        for (int at = 0; at < 3; ++at) {
            SCOPED_TRACE(at);
            QVariantList values{QStringLiteral("甲"), QStringLiteral("b"), QStringLiteral("c"), 0,
                                QDate(2026, 12, 1)};
            values[at] = text;
            db::Transaction tx(conn());
            EXPECT_THROW(deferRow(1, values, 1), db::DbError);
        }
    }
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM bound_rows").toInt(), 0);
}

} // namespace
