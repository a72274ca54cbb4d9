/*
 * Window tests of a data grid whose leading columns can be frozen into a second view laid over the
 * left of the main one. Each test is skipped when no PostgreSQL test server is configured. The
 * first test widens five columns so a narrow grid must scroll, freezes two, and checks placement,
 * the footer strip, row scrolling in both directions, shared column widths, scrollTo and
 * unfreezing. The second checks that the two views share selection, sorting, the filter row and
 * the column layout, also across a reload. The goods table comes from the GoodsGrid base, whose
 * connection init opens before each test and cleanup closes after it.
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

// QObject comes first so moc sees the slots; GoodsGrid is inherited privately for its m_db and
// loadGoods only.
class FrozenColumnsTest : public QObject, private gridtest::GoodsGrid
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // init runs before every test function, and a QSKIP here skips that test instead of
        // failing it.
        if (!m_db.open())
            QSKIP("no PostgreSQL test server configured");
    }
    void cleanup() { m_db.close(); }

    void frozenColumnsStayAtTheLeftShowingTheSameRows()
    {
        ui::DataGrid grid;
        grid.setFooter(QStringLiteral("spbm"), ui::DataGrid::Footer::Text,
                       QStringLiteral("合计"));
        // Sixty extra rows on top of the four goods give 64, so a 260 pixel high grid has to
        // scroll down to reach row 20.
        loadGoods(grid, 60);
        // Until setFrozenColumns is called there is no frozen view at all.
        QVERIFY(!grid.frozenView());
        for (const char *f : {"spbm", "spmc", "sl", "je", "rq"})
            grid.setColumnWidth(QLatin1String(f), 150);
        // Five columns of 150 make 750 pixels against a 420 wide grid, so the main view must
        // scroll horizontally.
        grid.setFrozenColumns(2);
        grid.resize(420, 260);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        ui::GridView *main = grid.view();
        ui::GridView *frozen = grid.frozenView();
        QVERIFY(frozen && frozen->isVisible());
        // Only columns 0 and 1 show in the frozen view; columns 2 to 4 are hidden there.
        for (int c = 0; c < 5; ++c)
            QCOMPARE(frozen->isColumnHidden(c), c >= 2);
        const QRect placed = frozen->geometry();
        QCOMPARE(placed.left(), main->viewport()->x());
        // Two frozen columns of 150 each give a width of 300.
        QCOMPARE(placed.width(), 300);
        // Both viewports start at the same point, so each frozen row lies exactly over its row in
        // the main view.
        QCOMPARE(frozen->viewport()->mapTo(main, QPoint(0, 0)),
                 main->viewport()->mapTo(main, QPoint(0, 0)));
        QCOMPARE(frozen->rowHeight(0), main->rowHeight(0));

        // Scrolled right to the end, the frozen columns stay where they were.
        QScrollBar *across = main->horizontalScrollBar();
        QVERIFY(across->maximum() > 0);
        across->setValue(across->maximum());
        // A negative position means column 0 has scrolled off the main view to the left, while the
        // frozen view still draws it at 0 and column 1 at 150.
        QVERIFY(main->columnViewportPosition(0) < 0);
        QCOMPARE(frozen->geometry(), placed);
        QCOMPARE(frozen->columnViewportPosition(0), 0);
        QCOMPARE(frozen->columnViewportPosition(1), 150);
        // The footer text of a frozen column stays in view too.
        const auto footers = grid.findChildren<ui::GridFooter *>();
        QCOMPARE(footers.size(), 2);
        // There are two footers, the grid's own and the strip under the frozen view; whichever is
        // not grid.footer() is the strip.
        ui::GridFooter *strip = footers.at(footers.at(0) == grid.footer() ? 1 : 0);
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->text(0), QStringLiteral("合计"));
        // The strip begins where the frozen viewport begins, compared in the grid's coordinates.
        QCOMPARE(strip->x(), frozen->viewport()->mapTo(&grid, QPoint(0, 0)).x());

        // Either view scrolls the rows of both.
        main->verticalScrollBar()->setValue(20);
        QCOMPARE(frozen->verticalScrollBar()->value(), 20);
        // rowAt(0) above 0 shows the rows really moved, so the equal rowAt results are not
        // trivially both 0.
        QVERIFY(main->rowAt(0) > 0);
        QCOMPARE(frozen->rowAt(0), main->rowAt(0));
        QCOMPARE(frozen->rowViewportPosition(25), main->rowViewportPosition(25));
        // Moving the frozen view's bar back to 5 moves the main one too, so the rows are kept
        // together from either side.
        frozen->verticalScrollBar()->setValue(5);
        QCOMPARE(main->verticalScrollBar()->value(), 5);

        // A column resized on either title row resizes it in both, and the overlay with it.
        frozen->horizontalHeader()->resizeSection(1, 100);
        QCOMPARE(main->columnWidth(1), 100);
        main->setColumnWidth(0, 80);
        QCOMPARE(frozen->columnWidth(0), 80);
        // The widths set just now, 80 and 100, add up to 180, which is both the frozen view's
        // width and what main->frozenWidth reports.
        QCOMPARE(frozen->width(), 180);
        QCOMPARE(main->frozenWidth(), 180);

        // A scrolling column gone to comes out from under the frozen ones; a frozen one
        // scrolls the rows only.
        across->setValue(across->maximum());
        const QModelIndex scrolling = grid.shownModel()->index(10, 2);
        main->scrollTo(scrolling);
        // Column 2 is the first scrolling column; scrollTo leaves its left edge at 180, just right
        // of the frozen columns, not at 0 under them.
        QCOMPARE(main->visualRect(scrolling).left(), 180);
        const int at = across->value();
        // Column 0 is frozen, so going to row 50 of it must leave the horizontal bar at `at` and
        // only scroll the rows, past the 5 set before.
        main->scrollTo(grid.shownModel()->index(50, 0));
        QCOMPARE(across->value(), at);
        QCOMPARE(frozen->verticalScrollBar()->value(), main->verticalScrollBar()->value());
        QVERIFY(main->verticalScrollBar()->value() > 5);
        uitest::saveShot(&grid, QStringLiteral("data_grid_frozen"));

        // Unfreezing is checked through the pointers taken earlier: the view and the strip are
        // hidden and the main view keeps no frozen width.
        grid.setFrozenColumns(0);
        QVERIFY(!frozen->isVisible());
        QVERIFY(!strip->isVisible());
        QCOMPARE(main->frozenWidth(), 0);
    }

    void frozenColumnsShareSelectionSortingFiltersAndLayout()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        // spbm is column 0; hiding it before freezing one column leaves spmc, column 1, as the
        // frozen one.
        grid.setColumnVisible(QStringLiteral("spbm"), false);
        grid.setFrozenColumns(1);
        grid.setFilterRowVisible(true);
        grid.resize(500, 260);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        ui::GridView *main = grid.view();
        ui::GridView *frozen = grid.frozenView();
        // A hidden column is passed over: the first visible one is frozen.
        QVERIFY(frozen->isColumnHidden(0));
        QVERIFY(!frozen->isColumnHidden(1));
        QVERIFY(frozen->isColumnHidden(2));
        QCOMPARE(frozen->width(), main->columnWidth(1));

        // Selecting in one view selects in the other; a double click on the frozen
        // columns is a double click on the grid.
        QCOMPARE(frozen->selectionModel(), main->selectionModel());
        QSignalSpy doubleClicks(main, &QAbstractItemView::doubleClicked);
        // Centre of row 2 in column 1, in the frozen viewport's coordinates; the click makes that
        // row current, compared as a source row through the grid's mapping.
        const QPoint third = frozen->visualRect(grid.shownModel()->index(2, 1)).center();
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, third);
        QCOMPARE(grid.currentSourceRow(), grid.sourceRow(2));
        QVERIFY(main->selectionModel()->isRowSelected(2, {}));
        QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, third);
        // The click goes to the frozen viewport but the spy listens on the main view, and the
        // index it reports is row 2.
        QCOMPARE(doubleClicks.count(), 1);
        QCOMPARE(doubleClicks.at(0).at(0).toModelIndex().row(), 2);
        main->selectRow(0);
        QVERIFY(frozen->selectionModel()->isRowSelected(0, {}));
        QVERIFY(!frozen->selectionModel()->isRowSelected(2, {}));

        // A title clicked on the frozen columns sorts the grid, and the rows the frozen
        // view shows follow; sorting the grid moves the frozen view's indicator.
        QHeaderView *frozenTitles = frozen->horizontalHeader();
        // Middle of section 1 of the frozen header, 4 pixels from its top edge.
        const QPoint title(frozenTitles->sectionViewportPosition(1)
                               + frozenTitles->sectionSize(1) / 2,
                           4);
        QTest::mouseClick(frozenTitles->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(grid.header()->sortIndicatorSection(), 1);
        QCOMPARE(shownColumn(grid, 1), (QStringList{QStringLiteral("服务费"),
                                                    QStringLiteral("苹果"),
                                                    QStringLiteral("苹果汁"),
                                                    QStringLiteral("香蕉")}));
        // Reads the text the frozen view has at the place of row 0, column 1 through indexAt, so
        // it checks the frozen view itself and not only the model.
        const auto frozenFirstRow = [&] {
            return frozen->indexAt(frozen->visualRect(grid.shownModel()->index(0, 1))
                                       .center())
                .data()
                .toString();
        };
        QCOMPARE(frozenFirstRow(), QStringLiteral("服务费"));
        // Descending on sl, whose values are 2, 10, 1 and 0, puts 香蕉 with 10 first, and the frozen
        // view's indicator moves to section 2.
        main->sortByColumn(2, Qt::DescendingOrder);
        QCOMPARE(frozenTitles->sortIndicatorSection(), 2);
        QCOMPARE(frozenFirstRow(), QStringLiteral("香蕉"));

        // The filter box of a frozen column filters the grid, and both boxes agree.
        QLineEdit *box = grid.header()->filterEditor(1);
        auto *frozenHeader = qobject_cast<ui::GridHeader *>(frozenTitles);
        QVERIFY(frozenHeader);
        QLineEdit *frozenBox = frozenHeader->filterEditor(1);
        QVERIFY(frozenBox && frozenBox->isVisible());
        // 苹果 matches 苹果 and 苹果汁, which leaves two rows, and the grid header's own box shows the
        // same text.
        frozenBox->setText(QStringLiteral("苹果"));
        QCOMPARE(grid.shownRowCount(), 2);
        QCOMPARE(box->text(), QStringLiteral("苹果"));
        // Clearing the filter by the column's name, spmc, empties the frozen box as well and
        // brings back all four rows.
        grid.setColumnFilter(QStringLiteral("spmc"), QString());
        QCOMPARE(frozenBox->text(), QString());
        QCOMPARE(grid.shownRowCount(), 4);
        grid.setFilterRowVisible(false);
        // With the filter row hidden, the frozen header has no editor for column 1, and its height
        // matches the main header's again.
        QVERIFY(!frozenHeader->filterEditor(1));
        QCOMPARE(frozenTitles->height(), grid.header()->height());

        // The column layout hiding the frozen column freezes the next one, also after a
        // reload.
        grid.setColumnVisible(QStringLiteral("spmc"), false);
        QVERIFY(frozen->isColumnHidden(1));
        QVERIFY(!frozen->isColumnHidden(2));
        // The reload uses a different query with no order by, and the freeze stays on column 2
        // alone, at column 2's width.
        grid.load(m_db.conn(), QStringLiteral("select spbm, spmc, sl, je, rq from t_grid"));
        QVERIFY(frozen->isColumnHidden(1));
        QVERIFY(!frozen->isColumnHidden(2));
        QVERIFY(frozen->isColumnHidden(3));
        QCOMPARE(frozen->width(), main->columnWidth(2));
    }
};

} // namespace

JXC_QTEST(FrozenColumnsTest)
#include "frozen_columns_window_test.moc"
