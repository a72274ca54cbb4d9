#include "support/qt_test_registry.h"
#include "window_test_support.h"

#include "db/connection.h"
#include "ui/data_grid.h"
#include "ui/grid_footer.h"
#include "ui/grid_header.h"
#include "ui/grid_proxy.h"

#include <QBrush>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

class DataGridWindowTest : public QObject
{
    Q_OBJECT

private:
    uitest::AccountHolder m_db;

    // Four goods lines in a table of the test's own.
    void loadGoods(ui::DataGrid &grid)
    {
        db::Connection &c = m_db.conn();
        c.execute(QStringLiteral("create table t_grid (spbm varchar(20), spmc varchar(40), "
                                 "sl double precision, je numeric(18,2), rq date)"));
        const QVariantList rows[] = {
            {QStringLiteral("SP001"), QStringLiteral("苹果"), 2.0, 10.5, QDate(2024, 1, 2)},
            {QStringLiteral("SP002"), QStringLiteral("香蕉"), 10.0, 3.25, QDate(2024, 1, 3)},
            {QStringLiteral("SP003"), QStringLiteral("苹果汁"), 1.0, 8.0, QDate(2024, 2, 1)},
            {QStringLiteral("FW001"), QStringLiteral("服务费"), 0.0, 100.0, QDate(2024, 2, 5)},
        };
        for (const QVariantList &r : rows)
            c.execute(QStringLiteral("insert into t_grid values (?, ?, ?, ?, ?)"), r);
        grid.setCaptions({{QStringLiteral("spbm"), QStringLiteral("商品编码")},
                          {QStringLiteral("spmc"), QStringLiteral("商品名称")},
                          {QStringLiteral("sl"), QStringLiteral("数量")},
                          {QStringLiteral("je"), QStringLiteral("金额")},
                          {QStringLiteral("rq"), QStringLiteral("日期")}});
        grid.setDisplayFormat(QStringLiteral("je"), QStringLiteral("#,##0.00"));
        grid.load(c, QStringLiteral("select spbm, spmc, sl, je, rq from t_grid order by spbm"));
    }

    static QStringList shownColumn(const ui::DataGrid &grid, int column)
    {
        QStringList out;
        for (int r = 0; r < grid.shownRowCount(); ++r)
            out << grid.shownModel()->index(r, column).data().toString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        if (!m_db.open())
            QSKIP("no PostgreSQL test server configured");
    }
    void cleanup() { m_db.close(); }

    void loadsAndSortsOneHundredThousandRowsWithoutAPause()
    {
        QTemporaryDir dir;
        auto conn = db::Connection::openSqlite(dir.filePath(QStringLiteral("big.db")));
        ui::DataGrid grid;
        grid.resize(900, 600);
        grid.show();
        conn->execute(QStringLiteral(
            "create table big as "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
            "select i as id, 'SP' || substr('00000' || i, -6) as spbm, "
            "case i % 4 when 0 then '苹果' when 1 then '香蕉' when 2 then '橙子' else '梨' end "
            "|| (i % 977) as spmc, (i * 7919) % 100003 / 100.0 as je, "
            "'2024-01-' || substr('0' || (i % 28 + 1), -2) as rq from n"));
        QElapsedTimer t;
        t.start();
        QSqlQuery q = conn->exec(QStringLiteral("select id, spbm, spmc, je, rq from big"));
        grid.load(q);
        const qint64 loaded = t.elapsed();
        QCOMPARE(grid.shownRowCount(), 100000);
        grid.view()->sortByColumn(2, Qt::AscendingOrder);   // Chinese names
        QCoreApplication::processEvents();
        const qint64 byName = t.elapsed() - loaded;
        grid.view()->sortByColumn(3, Qt::DescendingOrder);  // amounts
        QCoreApplication::processEvents();
        const qint64 total = t.elapsed();
        qInfo("100000 rows: loaded in %lld ms, sorted by name in %lld ms, by amount in %lld ms",
              loaded, byName, total - loaded - byName);
        QVERIFY2(total < 1000, qPrintable(QStringLiteral("took %1 ms").arg(total)));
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
        grid.view()->sortByColumn(2, Qt::AscendingOrder);
        QCOMPARE(shownColumn(grid, 2), (QStringList{"0", "1", "2", "10"}));
        grid.view()->sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(shownColumn(grid, 1), (QStringList{QStringLiteral("服务费"),
                                                    QStringLiteral("苹果"),
                                                    QStringLiteral("苹果汁"),
                                                    QStringLiteral("香蕉")}));
        QCOMPARE(grid.shownModel()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("商品名称"));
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
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("121.75"));
        QCOMPARE(grid.footerText(QStringLiteral("spmc")), QStringLiteral("4"));
        QCOMPARE(grid.footerText(QStringLiteral("spbm")), QStringLiteral("合计"));

        // Typing into the box under a title filters on that column only.
        QLineEdit *box = grid.header()->filterEditor(0);
        QVERIFY(box && box->isVisible());
        QTest::keyClicks(box, QStringLiteral("sp00"));
        QCOMPARE(grid.shownRowCount(), 3);
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("21.75"));
        QCOMPARE(grid.footerText(QStringLiteral("spmc")), QStringLiteral("3"));
        grid.setColumnFilter(QStringLiteral("spmc"), QStringLiteral("苹果"));
        QCOMPARE(shownColumn(grid, 0), (QStringList{"SP001", "SP003"}));
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("18.50"));
        QCOMPARE(grid.header()->filterEditor(1)->text(), QStringLiteral("苹果"));

        // Reloading keeps the filters; clearing the boxes shows every row again.
        grid.load(m_db.conn(), QStringLiteral("select spbm, spmc, sl, je, rq from t_grid"));
        QCOMPARE(grid.shownRowCount(), 2);
        box = grid.header()->filterEditor(0);
        box->clear();
        grid.header()->filterEditor(1)->clear();
        QCOMPARE(grid.shownRowCount(), 4);
        uitest::saveShot(&grid, QStringLiteral("data_grid"));
    }

    void closingTheFilterRowEndsItsFiltering()
    {
        ui::DataGrid grid;
        grid.setFooter(QStringLiteral("spmc"), ui::DataGrid::Footer::Count);
        loadGoods(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTest::keyClicks(grid.header()->filterEditor(0), QStringLiteral("sp00"));
        grid.setColumnFilter(QStringLiteral("spmc"), QStringLiteral("苹果"));
        QCOMPARE(grid.shownRowCount(), 2);

        grid.setFilterRowVisible(false);
        QVERIFY(!grid.header()->filterEditor(0));
        QCOMPARE(grid.shownRowCount(), 4);
        QCOMPARE(grid.footerText(QStringLiteral("spmc")), QStringLiteral("4"));
        // Neither a reload nor opening the row again brings the old filters back.
        grid.load(m_db.conn(), QStringLiteral("select spbm, spmc, sl, je, rq from t_grid"));
        QCOMPARE(grid.shownRowCount(), 4);
        grid.setFilterRowVisible(true);
        QVERIFY(grid.header()->filterEditor(0));
        QCOMPARE(grid.header()->filterEditor(0)->text(), QString());
        QCOMPARE(grid.header()->filterEditor(1)->text(), QString());
        QCOMPARE(grid.shownRowCount(), 4);
    }

    void fullTextSearchLooksAtTextColumnsOnly()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        grid.filterAllText(QStringLiteral("  sp00 "));
        QCOMPARE(grid.shownRowCount(), 3);
        grid.filterAllText(QStringLiteral("果"));
        QCOMPARE(shownColumn(grid, 0), (QStringList{"SP001", "SP003"}));
        // Numbers and dates are not searched; '%' is a character like any other.
        grid.filterAllText(QStringLiteral("2024-01"));
        QCOMPARE(grid.shownRowCount(), 0);
        grid.filterAllText(QStringLiteral("10"));
        QCOMPARE(grid.shownRowCount(), 0);
        grid.filterAllText(QStringLiteral("%"));
        QCOMPARE(grid.shownRowCount(), 0);
        grid.filterAllText(QStringLiteral("   "));
        QCOMPARE(grid.shownRowCount(), 4);
    }

    void columnLayoutShowsAndHidesNamedColumnsOnly()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        grid.setColumnVisible(QStringLiteral("spmc"), false);
        grid.setColumnVisible(QStringLiteral("je"), false);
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
        grid.setRedRows([](const ui::GridModel &m, int row) {
            return m.value(row, QStringLiteral("je")).toDouble() > 50;
        });
        for (int r = 0; r < grid.shownRowCount(); ++r) {
            const QModelIndex i = grid.shownModel()->index(r, 1);
            const bool red = i.data(Qt::ForegroundRole).value<QBrush>().color() == Qt::red;
            QCOMPARE(red, grid.shownModel()->index(r, 0).data().toString() == "FW001");
        }
    }

    void exportWritesShownColumnsOfSelectedOrAllShownRows()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        grid.setColumnVisible(QStringLiteral("rq"), false);
        grid.filterAllText(QStringLiteral("sp"));
        QTemporaryDir dir;
        QString written;
        QString error;
        QVERIFY2(grid.exportTo(dir.filePath(QStringLiteral("list")), core::ExportFormat::Text,
                               &written, &error),
                 qPrintable(error));
        QCOMPARE(written, dir.filePath(QStringLiteral("list.txt")));
        QFile f(written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"),
                                                                 Qt::SkipEmptyParts);
        f.close();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("商品编码\t商品名称\t数量\t金额"));
        QCOMPARE(lines.at(2), QStringLiteral("SP002\t香蕉\t10\t3.25"));

        grid.view()->selectionModel()->select(
            grid.shownModel()->index(2, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(grid.exportTo(written, core::ExportFormat::Text, &written, &error));
        QVERIFY(f.open(QIODevice::ReadOnly));
        lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1), QStringLiteral("SP003\t苹果汁\t1\t8.00"));
    }
};

} // namespace

JXC_QTEST(DataGridWindowTest)
#include "data_grid_window_test.moc"
