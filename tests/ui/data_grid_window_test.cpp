/*
 * Drives the data grid through loads, sorts, filters, footers, column widths, column layouts, row
 * colours and large ledgers, checking what the screen shows after each step. Most cases load the
 * goods rows through the GoodsGrid base's PostgreSQL connection, which init opens and which skips
 * every case when it cannot; the hundred-thousand-row case builds its own SQLite file. The ledger
 * cases make rows with ledgerLines and hand them to the grid's model either as copied values or as
 * a GridRowsOf that reads each field from the kept lines through one accessor per column, and both
 * ways must give the same counts, sums and texts.
 */
#include "support/export_dialog.h"
#include "support/qt_test_registry.h"
#include "window_test_support.h"
#include "grid_window_support.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "core/grid_export.h"
#include "core/formats.h"
#include "ui/data_grid.h"
#include "ui/grid_footer.h"
#include "ui/grid_header.h"
#include "ui/grid_proxy.h"

#include <QScrollBar>
#include <QSignalSpy>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QBrush>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using gridtest::exportedLines;
using gridtest::shownColumn;

namespace {

// A line of a long ledger as a window keeps it.
struct LedgerLine
{
    QDate rq;
    QString djbh;
    int djlx = 0;
    double je = 0;
};

// The order must match the accessors and the Row initialisers built from LedgerLine, since values
// are matched to fields by position.
const QStringList LedgerFields{QStringLiteral("rq"), QStringLiteral("djbh"),
                               QStringLiteral("djlx"), QStringLiteral("je")};

// `count` lines over a year's days; every other amount is 0.125, shown to the cent as 0.13;
// one document number far down the list is longer than the others.
std::vector<LedgerLine> ledgerLines(int count, int longNumberAt)
{
    std::vector<LedgerLine> lines;
    for (int i = 0; i < count; ++i) {
        LedgerLine l;
        l.rq = QDate(2024, 1, 1).addDays(i % 366);
        l.djbh = i == longNumberAt ? QStringLiteral("XS-2024-12-31-00000001")
                                   : QStringLiteral("XS-%1").arg(i, 6, 10, QLatin1Char('0'));
        l.djlx = 1 + i % 8;
        // With a 0.00 pattern 20000 lines show 10000 × 0.13 + 10000 × 1.00 = 11300.00, not the raw
        // 11250.
        l.je = i % 2 == 0 ? 0.125 : 1.0;
        lines.push_back(l);
    }
    return lines;
}

// Hands `lines` to `model` as rows the window keeps, or as values copied into the model.
void setLedgerRows(ui::GridModel &model, const std::vector<LedgerLine> &lines, bool kept)
{
    // kept wraps the lines in a GridRowsOf with one accessor per field; otherwise each line is
    // copied into a GridModel::Row.
    if (kept) {
        using Rows = ui::GridRowsOf<LedgerLine>;
        model.setRows(LedgerFields,
                      std::make_unique<Rows>(
                          lines, std::vector<Rows::Column>{
                                     [](const LedgerLine &l) { return QVariant(l.rq); },
                                     [](const LedgerLine &l) { return QVariant(l.djbh); },
                                     [](const LedgerLine &l) { return QVariant(l.djlx); },
                                     [](const LedgerLine &l) { return QVariant(l.je); }}));
        return;
    }
    std::vector<ui::GridModel::Row> rows;
    for (const LedgerLine &l : lines)
        rows.push_back({l.rq, l.djbh, l.djlx, l.je});
    model.setData(LedgerFields, std::move(rows));
}

class DataGridWindowTest : public QObject, private gridtest::GoodsGrid
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Runs before every case, the SQLite one included, so all are skipped together when no
        // test server is configured.
        if (!m_db.open())
            QSKIP("no PostgreSQL test server configured");
    }
    void cleanup() { m_db.close(); }

    // Builds a 100000-row SQLite table with a recursive CTE and checks that a text sort and a
    // number sort both lead with the expected rows.
    void loadsAndSortsOneHundredThousandRows()
    {
        QTemporaryDir dir;
        auto conn = db::Connection::openSqlite(dir.filePath(QStringLiteral("big.db")));
        ui::DataGrid grid;
        grid.resize(900, 600);
        grid.show();
        // je is (i × 7919) mod 100003 / 100, so no amount can exceed 100002 / 100 = 1000.02, the
        // value expected first after the descending sort.
        conn->execute(QStringLiteral(
            "create table big as "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
            "select i as id, 'SP' || substr('00000' || i, -6) as spbm, "
            "case i % 4 when 0 then '苹果' when 1 then '香蕉' when 2 then '橙子' else '梨' end "
            "|| (i % 977) as spmc, (i * 7919) % 100003 / 100.0 as je, "
            "'2024-01-' || substr('0' || (i % 28 + 1), -2) as rq from n"));
        db::Rows q = conn->exec(QStringLiteral("select id, spbm, spmc, je, rq from big"));
        grid.load(q);
        QCOMPARE(grid.shownRowCount(), 100000);
        // Column 2 is spmc; in Chinese order 橙子 comes before 梨, 苹果 and 香蕉, so the first two names
        // start with it.
        grid.view()->sortByColumn(2, Qt::AscendingOrder);   // Chinese names
        QCoreApplication::processEvents();
        const QString firstName = grid.shownModel()->index(0, 2).data().toString();
        const QString secondName = grid.shownModel()->index(1, 2).data().toString();
        QVERIFY(firstName.startsWith(QStringLiteral("橙子")));
        QVERIFY(secondName.startsWith(QStringLiteral("橙子")));
        grid.view()->sortByColumn(3, Qt::DescendingOrder);  // amounts
        QCoreApplication::processEvents();
        // Sorted by amount, largest first.
        const double first = grid.shownModel()->index(0, 3).data(ui::RawValueRole).toDouble();
        const double second = grid.shownModel()->index(1, 3).data(ui::RawValueRole).toDouble();
        QVERIFY(first >= second);
        QCOMPARE(first, 1000.02);
    }

    void sortsNumbersAsNumbersAndNamesInChineseOrder()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        // Quantities are sorted as numbers, so 10 comes after 2 rather than after 1.
        grid.view()->sortByColumn(2, Qt::AscendingOrder);
        QCOMPARE(shownColumn(grid, 2), (QStringList{"0", "1", "2", "10"}));
        // Names sort in Chinese order, 服 before 苹 before 香; the header shows the caption, not the
        // field name.
        grid.view()->sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(shownColumn(grid, 1), (QStringList{QStringLiteral("服务费"),
                                                    QStringLiteral("苹果"),
                                                    QStringLiteral("苹果汁"),
                                                    QStringLiteral("香蕉")}));
        QCOMPARE(grid.shownModel()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("商品名称"));
        // 服务费 leads after the name sort, and its amount is shown to two places.
        QCOMPARE(shownColumn(grid, 3).at(0), QStringLiteral("100.00"));
    }

    void titleFilterRowAndFooterFollowTheShownRows()
    {
        ui::DataGrid grid;
        grid.setFooter(QStringLiteral("spbm"), ui::DataGrid::Footer::Text, QStringLiteral("合计"));
        grid.setFooter(QStringLiteral("spmc"), ui::DataGrid::Footer::Count);
        grid.setFooter(QStringLiteral("je"), ui::DataGrid::Footer::Sum);
        loadGoods(grid);
        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The four goods rows sum to 121.75; FW001 alone holds 100.00, as the sp00 filter below
        // shows.
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("121.75"));
        QCOMPARE(grid.footerText(QStringLiteral("spmc")), QStringLiteral("4"));
        QCOMPARE(grid.footerText(QStringLiteral("spbm")), QStringLiteral("合计"));

        // The filter row is there only once the list menu opens it.
        QVERIFY(!grid.isFilterRowVisible() && !grid.header()->filterEditor(0));
        QCOMPARE(grid.contextMenuPolicy(), Qt::DefaultContextMenu);
        // addListMenu switches the grid to an actions menu with three entries; the first opens the
        // filter row.
        grid.addListMenu();
        QCOMPARE(grid.contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList items;
        for (QAction *a : grid.actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"打开过虑栏", "关闭过虑栏", "导出数据"}));
        grid.actions().at(0)->trigger();

        // Typing into the box under a title filters on that column only.
        QLineEdit *box = grid.header()->filterEditor(0);
        QVERIFY(box && box->isVisible());
        // Matching ignores case: sp00 keeps SP001 to SP003 and drops FW001, so the sum falls by
        // 100.00 to 21.75.
        QTest::keyClicks(box, QStringLiteral("sp00"));
        QCOMPARE(grid.shownRowCount(), 3);
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("21.75"));
        QCOMPARE(grid.footerText(QStringLiteral("spmc")), QStringLiteral("3"));
        // A column filter set in code also shows in its box; 苹果 matches both 苹果 and 苹果汁, leaving
        // 18.50.
        grid.setColumnFilter(QStringLiteral("spmc"), QStringLiteral("苹果"));
        QCOMPARE(shownColumn(grid, 0), (QStringList{"SP001", "SP003"}));
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("18.50"));
        QCOMPARE(grid.header()->filterEditor(1)->text(), QStringLiteral("苹果"));

        // Reloading keeps the filters; clearing the boxes shows every row again.
        grid.load(m_db.conn(), QStringLiteral("select spbm, spmc, sl, je, rq from t_grid"));
        // The reloaded rows are filtered at once by both boxes.
        QCOMPARE(grid.shownRowCount(), 2);
        box = grid.header()->filterEditor(0);
        box->clear();
        grid.header()->filterEditor(1)->clear();
        QCOMPARE(grid.shownRowCount(), 4);
        uitest::saveShot(&grid, QStringLiteral("data_grid"));

        // A value changed in place (an edit taken, a figure corrected) changes the sum.
        ui::GridModel *model = grid.gridModel();
        const int je = model->columnOf(QStringLiteral("je"));
        // Raising row 0 by 100 lifts the sum from 121.75 to 221.75 without a reload.
        model->setValue(0, je, model->value(0, je).toDouble() + 100);
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("221.75"));
        // Replacing the whole column gives 1 + 2 + 3 + 4 = 10.00.
        model->setColumnValues(je, {1.0, 2.0, 3.0, 4.0});
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("10.00"));
    }

    // A load whose read fails, at once or midway, leaves neither the rows loaded before nor
    // a part of its own, and no sums or counts in the footer that would read as current
    // figures; the columns stay as they were. The next load shows rows and sums again.
    void aFailedLoadLeavesNoRowsAndNoSums()
    {
        ui::DataGrid grid;
        grid.setFooter(QStringLiteral("spbm"), ui::DataGrid::Footer::Text, QStringLiteral("合计"));
        grid.setFooter(QStringLiteral("spmc"), ui::DataGrid::Footer::Count);
        grid.setFooter(QStringLiteral("je"), ui::DataGrid::Footer::Sum);
        loadGoods(grid);
        grid.setColumnVisible(QStringLiteral("rq"), false);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("121.75"));
        const QString whole = QStringLiteral("select spbm, spmc, sl, je, rq from t_grid");
        const struct
        {
            const char *name;
            QString sql;
        } cases[] = {
            {"at once", QStringLiteral("select spbm, spmc, sl, je, rq from no_such_table")},
            // The third row's last value cannot be computed.
            {"midway", QStringLiteral("select spbm, spmc, sl, je, rq, CASE WHEN spbm = 'SP003' "
                                      "THEN abs(length(spbm) * 0 - 9223372036854775807 - 1) "
                                      "ELSE 0 END AS x from t_grid")},
        };
        // Each case must throw db::DbError and leave an empty grid whose count and sum footers are
        // blank, while the text footer, the captions and the hidden rq stay; the whole query then
        // brings back four rows and 121.75.
        for (const auto &c : cases) {
            bool failed = false;
            try {
                grid.load(m_db.conn(), c.sql);
            } catch (const db::DbError &) {
                failed = true;
            }
            QVERIFY2(failed, c.name);
            QVERIFY2(grid.shownRowCount() == 0, c.name);
            QVERIFY2(grid.footerText(QStringLiteral("je")).isEmpty(), c.name);
            QVERIFY2(grid.footerText(QStringLiteral("spmc")).isEmpty(), c.name);
            // A text footer is not a figure, so it is kept.
            QCOMPARE(grid.footerText(QStringLiteral("spbm")), QStringLiteral("合计"));
            QCOMPARE(grid.gridModel()->caption(1), QStringLiteral("商品名称"));
            QVERIFY2(!grid.isColumnVisible(QStringLiteral("rq")), c.name);
            grid.load(m_db.conn(), whole);
            QCOMPARE(grid.shownRowCount(), 4);
            QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("121.75"));
            QCOMPARE(grid.footerText(QStringLiteral("spmc")), QStringLiteral("4"));
        }
    }

    void closingTheFilterRowEndsItsFiltering()
    {
        ui::DataGrid grid;
        grid.setFooter(QStringLiteral("spmc"), ui::DataGrid::Footer::Count);
        loadGoods(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Both filters are set, one typed and one in code, leaving two rows.
        grid.setFilterRowVisible(true);
        QTest::keyClicks(grid.header()->filterEditor(0), QStringLiteral("sp00"));
        grid.setColumnFilter(QStringLiteral("spmc"), QStringLiteral("苹果"));
        QCOMPARE(grid.shownRowCount(), 2);

        // Closing the row removes its boxes and drops both filters, so all four rows and the count
        // come back.
        grid.setFilterRowVisible(false);
        QVERIFY(!grid.header()->filterEditor(0));
        QCOMPARE(grid.shownRowCount(), 4);
        QCOMPARE(grid.footerText(QStringLiteral("spmc")), QStringLiteral("4"));
        // Neither a reload nor opening the row again brings the old filters back.
        grid.load(m_db.conn(), QStringLiteral("select spbm, spmc, sl, je, rq from t_grid"));
        QCOMPARE(grid.shownRowCount(), 4);
        grid.setFilterRowVisible(true);
        QVERIFY(grid.header()->filterEditor(0));
        // The reopened boxes start empty.
        QCOMPARE(grid.header()->filterEditor(0)->text(), QString());
        QCOMPARE(grid.header()->filterEditor(1)->text(), QString());
        QCOMPARE(grid.shownRowCount(), 4);
    }

    // Amounts and quantities are never shown cut: a number column is as wide as its widest
    // value, also one far down the list, and as its footer, whichever way the rows came.
    void numberColumnsShowTheirValuesAndFootersWhole()
    {
        // True when the column is at least as wide as every row's display text in the view's font
        // and as its footer text in the footer's font.
        const auto fits = [](const ui::DataGrid &grid, const QString &field) {
            const int c = grid.gridModel()->columnOf(field);
            const int width = grid.view()->columnWidth(c);
            const QFontMetrics cells(grid.view()->font());
            for (int r = 0; r < grid.gridModel()->rowCount(); ++r) {
                if (width < cells.horizontalAdvance(grid.gridModel()->displayText(r, c)))
                    return false;
            }
            return width >= QFontMetrics(grid.footer()->font())
                                .horizontalAdvance(grid.footerText(field));
        };

        // Loaded by a query: the widest amount lies beyond the rows sized by their content.
        ui::DataGrid loaded;
        loaded.setFooter(QStringLiteral("je"), ui::DataGrid::Footer::Sum);
        loadGoods(loaded, 300);
        // The update lands on TS250 before the ordered reload, so the longest amount and quantity
        // sit on that one row.
        m_db.conn().execute(QStringLiteral("update t_grid set je = 1234567.89, sl = 0.000001 "
                                           "where spbm = 'TS250'"));
        loaded.load(m_db.conn(), QStringLiteral("select spbm, spmc, sl, je from t_grid "
                                                "order by spbm"));
        loaded.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loaded));
        QVERIFY(fits(loaded, QStringLiteral("je")));
        QVERIFY(fits(loaded, QStringLiteral("sl")));

        // Set row by row: the footer's sum is wider than any value.
        ui::DataGrid given;
        given.setFooter(QStringLiteral("spbm"), ui::DataGrid::Footer::Text,
                        QStringLiteral("    合计"));
        given.setFooter(QStringLiteral("je"), ui::DataGrid::Footer::Sum);
        given.setDisplayFormat(QStringLiteral("je"), QStringLiteral("0.00"));
        given.setFooterVisible(true);
        given.show();
        // Each 617283.945 shows as 617283.95 under 0.00, so the footer reads 617283.95 × 2 =
        // 1234567.90 rather than the raw 1234567.89.
        std::vector<ui::GridModel::Row> rows{{QStringLiteral("SP1"), 617283.945},
                                             {QStringLiteral("SP2"), 617283.945}};
        given.gridModel()->setData({QStringLiteral("spbm"), QStringLiteral("je")},
                                   std::move(rows));
        // The footer adds up the amounts as the rows show them, to the cent.
        QCOMPARE(given.footerText(QStringLiteral("je")), QStringLiteral("1234567.90"));
        QVERIFY(fits(given, QStringLiteral("je")));

        // A width a window sets is a least width for a number column.
        given.setColumnWidth(QStringLiteral("je"), 20);
        // A width of 20 is too narrow for these amounts, yet the column still fits them.
        QVERIFY(fits(given, QStringLiteral("je")));
        uitest::saveShot(&given, QStringLiteral("data_grid_numbers"));
    }

    void fullTextSearchLooksAtTextColumnsOnly()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        // Leading and trailing spaces are trimmed before matching, so this acts as sp00.
        grid.filterAllText(QStringLiteral("  sp00 "));
        QCOMPARE(grid.shownRowCount(), 3);
        grid.filterAllText(QStringLiteral("果"));
        QCOMPARE(shownColumn(grid, 0), (QStringList{"SP001", "SP003"}));
        // Numbers and dates are not searched; '%' is a character like any other.
        grid.filterAllText(QStringLiteral("2024-01"));
        QCOMPARE(grid.shownRowCount(), 0);
        // 10 appears only as a quantity, which is not searched.
        grid.filterAllText(QStringLiteral("10"));
        QCOMPARE(grid.shownRowCount(), 0);
        grid.filterAllText(QStringLiteral("%"));
        QCOMPARE(grid.shownRowCount(), 0);
        // Spaces alone trim to nothing and clear the search.
        grid.filterAllText(QStringLiteral("   "));
        QCOMPARE(grid.shownRowCount(), 4);
    }

    void columnLayoutShowsAndHidesNamedColumnsOnly()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        grid.setColumnVisible(QStringLiteral("spmc"), false);
        grid.setColumnVisible(QStringLiteral("je"), false);
        // Layout 9990 hides spbm (fifth value 0), shows SPMC under another letter case (fifth
        // value 1), marks sl with the sixth value 1 and names a field the grid lacks; layout 9991
        // is never applied.
        const QVariantList rows[] = {
            {9990, 1, QStringLiteral("spbm"), QStringLiteral("商品编码"), 0, 0, 1},
            {9990, 2, QStringLiteral("SPMC"), QStringLiteral("商品名称"), 1, 0, 2},
            {9990, 3, QStringLiteral("sl"), QStringLiteral("数量"), 0, 1, 3},
            {9990, 4, QStringLiteral("nosuch"), QStringLiteral("无此列"), 1, 0, 4},
            {9991, 1, QStringLiteral("rq"), QStringLiteral("日期"), 0, 0, 1},
        };
        for (const QVariantList &r : rows) {
            m_db.conn().execute(QStringLiteral("insert into lpz (djlx, hh, zdlm, ZDM, xsbz, xtbz, "
                                               "zh) values (?, ?, ?, ?, ?, ?, ?)"),
                                r);
        }
        // Only rows of layout 9990 are read; a field the grid lacks is passed over.
        grid.applyColumnLayout(m_db.conn(), 9990);
        QVERIFY(!grid.isColumnVisible(QStringLiteral("spbm")));
        QVERIFY(grid.isColumnVisible(QStringLiteral("spmc")));
        QVERIFY(grid.isColumnVisible(QStringLiteral("sl")));   // system row: left alone
        QVERIFY(!grid.isColumnVisible(QStringLiteral("je")));  // not named: keeps its state
        QVERIFY(grid.isColumnVisible(QStringLiteral("rq")));   // another layout
        // A reload keeps the layout.
        grid.load(m_db.conn(), QStringLiteral("select spbm, spmc, sl, je, rq from t_grid"));
        QVERIFY(!grid.isColumnVisible(QStringLiteral("spbm")));
        QVERIFY(grid.isColumnVisible(QStringLiteral("spmc")));
    }

    void redRowsFollowTheWindowsRule()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        // The rule gets the model and a row; of the goods only FW001, at 100, is above 50.
        grid.setRedRows([](const ui::GridModel &m, int row) {
            return m.value(row, QStringLiteral("je")).toDouble() > 50;
        });
        // Colour is read from column 1 of the shown model and compared with the code in column 0
        // of the same row.
        for (int r = 0; r < grid.shownRowCount(); ++r) {
            const QModelIndex i = grid.shownModel()->index(r, 1);
            const bool red = i.data(Qt::ForegroundRole).value<QBrush>().color() == Qt::red;
            QCOMPARE(red, grid.shownModel()->index(r, 0).data().toString() == "FW001");
        }
    }

    void longLedgerIsFormattedOnlyWhereShown_data()
    {
        // Each data row runs the case with one of the two ways of handing rows to the model.
        QTest::addColumn<bool>("kept");
        QTest::newRow("rows handed as values") << false;
        QTest::newRow("rows the window keeps") << true;
    }

    // A ledger of thousands of lines makes the display texts of the cells on screen only,
    // while the footers still add up every line as shown, the widest document number far
    // down is shown whole, and sorting, the title filter and the export see every line.
    void longLedgerIsFormattedOnlyWhereShown()
    {
        QFETCH(bool, kept);
        // 17001 is odd, so the long number's amount is 1.00; its date is 2024-06-14 and its type
        // 2.
        const int count = 20000;
        const int longAt = 17001;
        const std::vector<LedgerLine> lines = ledgerLines(count, longAt);
        ui::DataGrid grid;
        grid.setDisplayFormat(QStringLiteral("je"), QStringLiteral("0.00"));
        grid.setFooter(QStringLiteral("rq"), ui::DataGrid::Footer::Text, QStringLiteral("合计"));
        grid.setFooter(QStringLiteral("djbh"), ui::DataGrid::Footer::Count);
        grid.setFooter(QStringLiteral("je"), ui::DataGrid::Footer::Sum);
        grid.resize(700, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        ui::GridModel *model = grid.gridModel();
        // Counts display texts made from here on, so only those made for this load are judged.
        const qint64 before = model->displayTextsMade();
        if (kept) {
            using Rows = ui::GridRowsOf<LedgerLine>;
            model->setRows(LedgerFields,
                           std::make_unique<Rows>(
                               lines, std::vector<Rows::Column>{
                                          [](const LedgerLine &l) { return QVariant(l.rq); },
                                          [](const LedgerLine &l) { return QVariant(l.djbh); },
                                          [](const LedgerLine &l) { return QVariant(l.djlx); },
                                          [](const LedgerLine &l) { return QVariant(l.je); }}));
        } else {
            std::vector<ui::GridModel::Row> rows;
            for (const LedgerLine &l : lines)
                rows.push_back({l.rq, l.djbh, l.djlx, l.je});
            model->setData(LedgerFields, std::move(rows));
        }
        QCoreApplication::processEvents();
        QCOMPARE(grid.shownRowCount(), count);
        // Fewer than 5000 of the 20000 rows may have had texts made; the message shows how many
        // were.
        QVERIFY2(model->displayTextsMade() - before < count / 4,
                 qPrintable(QString::number(model->displayTextsMade() - before)));

        // 10000 × 0.13 + 10000 × 1.00, summed as shown.
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("11300.00"));
        QCOMPARE(grid.footerText(QStringLiteral("djbh")), QString::number(count));
        const int number = model->columnOf(QStringLiteral("djbh"));
        QVERIFY(grid.view()->columnWidth(number)
                >= QFontMetrics(grid.view()->font())
                       .horizontalAdvance(QStringLiteral("XS-2024-12-31-00000001")));

        // With 20000 lines every day of 2024 is present, so the latest, 2024-12-31, leads a
        // descending sort.
        grid.view()->sortByColumn(model->columnOf(QStringLiteral("rq")), Qt::DescendingOrder);
        QCOMPARE(grid.shownModel()->index(0, 0).data().toString(), QStringLiteral("2024-12-31"));
        grid.view()->sortByColumn(model->columnOf(QStringLiteral("je")), Qt::AscendingOrder);
        // 0.125 shows as 0.13, and ascending order puts all 10000 of them before the 1.00 lines.
        QCOMPARE(grid.shownModel()->index(0, 3).data().toString(), QStringLiteral("0.13"));
        QCOMPARE(grid.shownModel()->index(count - 1, 3).data().toString(), QStringLiteral("1.00"));

        // Matching ignores case and finds XS-019990 to XS-019999: ten lines, five at 0.13 and five
        // at 1.00, summing 5.65.
        grid.setColumnFilter(QStringLiteral("djbh"), QStringLiteral("xs-01999"));
        QCOMPARE(grid.shownRowCount(), 10);
        QCOMPARE(grid.footerText(QStringLiteral("djbh")), QStringLiteral("10"));
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("5.65"));
        // An empty filter shows every line again before the export.
        grid.setColumnFilter(QStringLiteral("djbh"), QString());

        QTemporaryDir dir;
        const QStringList exported = exportedLines(grid, dir.filePath(QStringLiteral("all")));
        // The header, 20000 lines and the footer's line.
        QCOMPARE(exported.size(), count + 2);
        QVERIFY(exported.contains(QStringLiteral("2024-06-14\tXS-2024-12-31-00000001\t2\t1.00")));
        // The footer's line last, as the screen shows it.
        QCOMPARE(exported.last(), QStringLiteral("合计\t%1\t\t%2")
                                      .arg(grid.footerText(QStringLiteral("djbh")),
                                           grid.footerText(QStringLiteral("je"))));
    }

    void presentationSetAfterTheRowsRepaintsThem_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("rows handed as values") << false;
        QTest::newRow("rows the window keeps") << true;
    }

    // A number pattern, a pick list or a red-row rule a window sets after its rows (the
    // columns it made for this run) tells the view to draw those rows again.
    void presentationSetAfterTheRowsRepaintsThem()
    {
        QFETCH(bool, kept);
        const std::vector<LedgerLine> lines = ledgerLines(3, 1);
        // A bare model with no view, so the signal itself is what is checked.
        ui::GridModel model;
        setLedgerRows(model, lines, kept);
        const int je = model.columnOf(QStringLiteral("je"));
        // dataChanged's second argument is the bottom-right index of the changed range.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const std::pair<const char *, std::function<void()>> steps[] = {
            {"pattern", [&] { model.setDisplayFormat(QStringLiteral("je"), QStringLiteral("0.000")); }},
            {"pick list", [&] {
                 model.setValueText(QStringLiteral("djlx"), [](const QVariant &) {
                     return QStringLiteral("销售单");
                 });
             }},
            {"red rows", [&] { model.setRedRows([](const ui::GridModel &, int) { return true; }); }},
        };
        // Each setting must send exactly one dataChanged whose range reaches row 2, the last of
        // the three lines.
        for (const auto &[what, step] : steps) {
            const int before = int(changed.size());
            step();
            QVERIFY2(changed.size() == before + 1, what);
            const QModelIndex last = changed.last().at(1).toModelIndex();
            QCOMPARE(last.row(), 2);
        }
        // 0.125 under 0.000 keeps all three places.
        QCOMPARE(model.displayText(0, je), QStringLiteral("0.125"));
        QCOMPARE(model.displayText(0, model.columnOf(QStringLiteral("djlx"))),
                 QStringLiteral("销售单"));
        // The always-true rule marks the last row red.
        QVERIFY(model.isRedRow(2));
    }
};

} // namespace

JXC_QTEST(DataGridWindowTest)
#include "data_grid_window_test.moc"
