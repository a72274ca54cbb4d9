#include "ledgers/forms/statistics_rows.h"
#include "ledgers/statistics_table.h"
#include "support/qt_test_registry.h"

#include <QTest>

#include <memory>
#include <tuple>

using ledgers::StatisticsTable;
using ledgers::forms::StatisticsRows;

namespace {

// Three goods (one without movements), the "其它" row and the "合计" row, a quantity and an
// amount.
std::unique_ptr<StatisticsTable> smallTable()
{
    auto t = std::make_unique<StatisticsTable>(QStringList{"bm", "mc"});
    const int sl = t->addMeasure(QStringLiteral("sl"), 6);
    const int je = t->addMeasure(QStringLiteral("je"), 2);
    t->addRow({"SP01", "铅笔"});
    t->addRow({"SP02", "钢笔"});
    t->addRow({"SP03", "橡皮"});
    t->addOtherRow();
    t->addTotalRow();
    for (const auto &[key, q, a] : {std::tuple{"SP01", 2.0, 3.5}, std::tuple{"SP03", -1.0, 0.25},
                                    std::tuple{"", 4.0, 8.0}}) {
        const int row = t->rowForKey(QString::fromLatin1(key));
        t->addToRow(row, sl, q);
        t->addToRow(row, je, a);
        t->addToRow(t->totalRow(), sl, q);
        t->addToRow(t->totalRow(), je, a);
    }
    t->finish();
    return t;
}

} // namespace

class StatisticsRowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAsTheCopiedRows_data()
    {
        QTest::addColumn<bool>("nonZeroOnly");
        QTest::addColumn<QString>("blank");
        QTest::addColumn<bool>("blankOther");
        QTest::newRow("every row") << false << QString() << false;
        QTest::newRow("rows kept") << true << QString() << false;
        QTest::newRow("a measure blank") << false << QStringLiteral("je") << false;
        QTest::newRow("a text blank, rows kept") << true << QStringLiteral("mc") << false;
        QTest::newRow("the other key blank") << true << QString() << true;
    }

    // The rows read one value at a time give the grid what a copy of every cell gave it:
    // the texts and the measures in the table's order, of the rows kept, with the cells
    // the window blanks empty; the rows hold the table once the window dropped its own.
    void readsAsTheCopiedRows()
    {
        QFETCH(bool, nonZeroOnly);
        QFETCH(QString, blank);
        QFETCH(bool, blankOther);
        std::unique_ptr<StatisticsTable> table = smallTable();
        const StatisticsTable::Predicate keep = [&](int row) { return table->anyNonZero(row); };
        std::vector<QVector<QVariant>> expected = table->gridRows(nonZeroOnly ? keep : nullptr);
        const QStringList fields = table->fields();
        for (QVector<QVariant> &r : expected) {
            if (!blank.isEmpty())
                r[fields.indexOf(blank)] = QVariant();
            if (blankOther && r[0].toString() == StatisticsTable::Other)
                r[0] = QString();
        }

        StatisticsRows::Keep kept;
        if (nonZeroOnly)
            kept = [](const StatisticsTable &t, int row) { return t.anyNonZero(row); };
        StatisticsRows rows(*table, kept);
        table.reset();
        if (!blank.isEmpty())
            rows.blankField(blank);
        if (blankOther)
            rows.blankOtherKey();

        QCOMPARE(rows.fields(), fields);
        QCOMPARE(rows.count(), int(expected.size()));
        for (int r = 0; r < rows.count(); ++r) {
            for (int c = 0; c < fields.size(); ++c) {
                const QVariant v = rows.value(r, c);
                const QVariant want = expected[size_t(r)][c];
                QVERIFY2(v == want && v.typeId() == want.typeId(),
                         qPrintable(QStringLiteral("row %1 %2").arg(r).arg(fields.at(c))));
            }
        }
    }
};

JXC_QTEST(StatisticsRowsTest)

#include "statistics_rows_test.moc"
