#include "db/value_list.h"
#include "support/account_fixture.h"

#include <QSet>

using testsupport::AccountTest;

namespace {

class ValueListTest : public AccountTest {};

// "One of" a list bound as one value finds exactly the rows of the values listed, whatever
// the values hold: whole numbers of any size, texts with quotes, backslashes, control
// characters or other than ASCII, an empty text, and texts and numbers side by side in
// lists of one kind or mixed with the others.
TEST_F(ValueListTest, FindsExactlyTheRowsOfTheValuesListed)
{
    const db::Dialect &d = conn().dialect();
    conn().execute(QStringLiteral("CREATE TABLE listed (n %1, t %2)")
                       .arg(d.columnType(db::ColumnKind::BigInt, 0),
                            d.columnType(db::ColumnKind::Text, 0)));
    const QStringList texts{QStringLiteral("XS-2026-12-01-0001"), QStringLiteral("a\"b"),
                            QStringLiteral("a\\b"), QStringLiteral("tab\there"),
                            QStringLiteral("销售单"), QStringLiteral(""), QStringLiteral("~")};
    const qlonglong numbers[] = {1, -7, 2147483648LL, 9007199254740993LL, 0, 42, 99};
    for (int i = 0; i < texts.size(); ++i)
        conn().execute("INSERT INTO listed (n, t) VALUES (?, ?)", {numbers[i], texts.at(i)});
    const auto found = [&](const QString &column, const QVariantList &values, const QString &type) {
        const auto [among, list] = db::oneOf(conn(), column, values, type);
        QSet<QString> rows;
        db::Rows q = conn().exec(QStringLiteral("SELECT t FROM listed WHERE %1").arg(among), {list});
        while (q.next())
            rows.insert(q.value(0).toString());
        return rows;
    };
    const QString textType = conn().backend() == db::Backend::Postgres ? QStringLiteral("citext")
                                                                       : QStringLiteral("text");
    const QList<QList<int>> picks{{0}, {0, 3, 4}, {1, 2}, {5, 6}, {0, 1, 2, 3, 4, 5, 6}};
    for (const QList<int> &pick : picks) {
        SCOPED_TRACE(pick.size());
        QVariantList byText, byNumber, byInt;
        QSet<QString> expected;
        for (const int i : pick) {
            byText << texts.at(i);
            byNumber << numbers[i];
            if (numbers[i] == qlonglong(int(numbers[i])))
                byInt << int(numbers[i]);
            expected.insert(texts.at(i));
        }
        EXPECT_EQ(found(QStringLiteral("t"), byText, textType), expected);
        EXPECT_EQ(found(QStringLiteral("n"), byNumber, QStringLiteral("bigint")), expected);
        if (byInt.size() == pick.size()) {
            EXPECT_EQ(found(QStringLiteral("n"), byInt, QStringLiteral("bigint")), expected);
        }
    }
    EXPECT_TRUE(found(QStringLiteral("t"), {QStringLiteral("nothing")}, textType).isEmpty());
}

} // namespace
