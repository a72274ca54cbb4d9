/*
 * Checks how a data grid writes its rows to a file: which columns and rows go out, how values and
 * the footer line read in each format, and how a name typed into the export dialog picks the
 * format. Each case opens the GoodsGrid base's PostgreSQL connection in init and is skipped when
 * none is configured; loadGoods from that base fills the grid with the goods rows the counts rely
 * on. Row choice is made with real mouse clicks and keys on a shown, exposed grid, and
 * exportedLines reads back the file the grid wrote.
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

class DataGridExportTest : public QObject, private gridtest::GoodsGrid
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // m_db comes from the GoodsGrid base; a case that cannot open it is skipped rather than
        // failed.
        if (!m_db.open())
            QSKIP("no PostgreSQL test server configured");
    }
    void cleanup() { m_db.close(); }

    // Hides rq and filters on "sp", so only the shown columns of the three matching rows go out; a
    // Ctrl click, a Shift range from it, and a plain click followed by a Shift click each narrow
    // the export to the rows chosen.
    void exportWritesShownColumnsOfSelectedOrAllShownRows()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        grid.setColumnVisible(QStringLiteral("rq"), false);
        grid.filterAllText(QStringLiteral("sp"));
        QTemporaryDir dir;
        QString written;
        // exportTo adds the format's extension to a name given without one: "list" becomes
        // "list.txt", reported back through written.
        QVERIFY(grid.exportTo(dir.filePath(QStringLiteral("list")), core::ExportFormat::Text,
                              &written));
        QCOMPARE(written, dir.filePath(QStringLiteral("list.txt")));
        QStringList lines = exportedLines(grid, written);
        // The header line plus the three rows that match "sp"; rq, hidden, gets no column.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("商品编码\t商品名称\t数量\t金额"));
        QCOMPARE(lines.at(2), QStringLiteral("SP002\t香蕉\t10\t3.25"));

        // Rows the operator chose with Ctrl limit the export, one row as well as several.
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QWidget *cells = grid.view()->viewport();
        auto rowPoint = [&](int row) {
            return grid.view()->visualRect(grid.shownModel()->index(row, 1)).center();
        };
        // Ctrl on shown row 2 chooses it alone: the header plus SP003.
        QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
        lines = exportedLines(grid, written);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1), QStringLiteral("SP003\t苹果汁\t1\t8.00"));
        // Shift from the Ctrl-chosen row back to row 0 chooses rows 0 to 2, so all three go out
        // again.
        QTest::mouseClick(cells, Qt::LeftButton, Qt::ShiftModifier, rowPoint(0));
        QCOMPARE(exportedLines(grid, written).size(), 4);
        QTest::mouseClick(cells, Qt::LeftButton, Qt::NoModifier, rowPoint(1));
        // The plain click on row 1 only makes it current; the Shift click then chooses rows 1 and
        // 2, giving the header and two rows with SP002 first.
        QTest::mouseClick(cells, Qt::LeftButton, Qt::ShiftModifier, rowPoint(2));
        lines = exportedLines(grid, written);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1), QStringLiteral("SP002\t香蕉\t10\t3.25"));
    }

    // Every format of an export says what the screen says: a pick list's text for its code,
    // a zero shown as nothing as nothing, and the footer's 合计 last, over the rows written.
    void exportSaysWhatTheScreenSays()
    {
        ui::DataGrid grid;
        grid.setCaptions({{QStringLiteral("djlx"), QStringLiteral("类型")},
                          {QStringLiteral("djbh"), QStringLiteral("编号")},
                          {QStringLiteral("je"), QStringLiteral("金额")}});
        grid.setDisplayFormat(QStringLiteral("je"), core::FormatAmount);
        // Code 4 reads 销售单 and any other code 委托结算单, both on screen and in the file.
        grid.gridModel()->setValueText(QStringLiteral("djlx"), [](const QVariant &v) {
            return v.toInt() == 4 ? QStringLiteral("销售单") : QStringLiteral("委托结算单");
        });
        grid.setFooter(QStringLiteral("djlx"), ui::DataGrid::Footer::Text, QStringLiteral("合计"));
        grid.setFooter(QStringLiteral("djbh"), ui::DataGrid::Footer::Count);
        grid.setFooter(QStringLiteral("je"), ui::DataGrid::Footer::Sum);
        grid.gridModel()->setData({QStringLiteral("djlx"), QStringLiteral("djbh"),
                                   QStringLiteral("je")},
                                  {{4, QStringLiteral("XS-1"), 0.0},
                                   {29, QStringLiteral("WJ-1"), 12.345},
                                   {4, QStringLiteral("XS-2"), 7.5}});
        QTemporaryDir dir;
        // Exports under the same name each time and reads the file back, skipping its first three
        // bytes and splitting on CRLF; an export or open that fails yields an empty list, so the
        // comparison fails.
        const auto exported = [&](core::ExportFormat format) {
            QString written;
            if (!grid.exportTo(dir.filePath(QStringLiteral("list")), format, &written))
                return QStringList();
            QFile f(written);
            if (!f.open(QIODevice::ReadOnly))
                return QStringList();
            return QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"),
                                                                Qt::SkipEmptyParts);
        };
        // 12.345 is written as 12.35 and 7.5 as 7.5, as FormatAmount shows them; the count 3 and
        // the sum 0 + 12.35 + 7.5 = 19.85 end the file.
        QCOMPARE(exported(core::ExportFormat::Text),
                 (QStringList{"类型\t编号\t金额", "销售单\tXS-1\t", "委托结算单\tWJ-1\t12.35",
                              "销售单\tXS-2\t7.5", "合计\t3\t19.85"}));
        QCOMPARE(exported(core::ExportFormat::Csv),
                 (QStringList{"类型,编号,金额", "销售单,XS-1,", "委托结算单,WJ-1,12.35",
                              "销售单,XS-2,7.5", "合计,3,19.85"}));
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("19.85"));

        // The rows chosen with Ctrl: the footer's line adds up those.
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const auto rowPoint = [&](int row) {
            return grid.view()->visualRect(grid.shownModel()->index(row, 1)).center();
        };
        // Two Ctrl clicks choose rows 0 and 1 together; the footer line then counts 2 and sums 0 +
        // 12.35 = 12.35.
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          rowPoint(0));
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          rowPoint(1));
        // mid(1) drops the header line.
        QCOMPARE(exported(core::ExportFormat::Csv).mid(1),
                 (QStringList{"销售单,XS-1,", "委托结算单,WJ-1,12.35", "合计,2,12.35"}));
    }

    // A plain click, the arrow keys and the program placing the cursor after a load make a
    // row current without choosing it: the export keeps every shown row.
    void exportIgnoresTheCurrentRowAlone()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("all"));
        // The header line plus the four loaded rows; no footer is set here.
        const int everyRow = 5;

        // Placing the cursor by program highlights the row as selected, yet the export still takes
        // every row.
        grid.setCurrentSourceRow(1);
        QVERIFY(grid.view()->selectionModel()->isRowSelected(grid.view()->currentIndex().row()));
        QCOMPARE(exportedLines(grid, path).size(), everyRow);

        auto rowPoint = [&](int row) {
            return grid.view()->visualRect(grid.shownModel()->index(row, 1)).center();
        };
        QWidget *cells = grid.view()->viewport();
        QTest::mouseClick(cells, Qt::LeftButton, Qt::NoModifier, rowPoint(1));
        QCOMPARE(exportedLines(grid, path).size(), everyRow);
        // After the plain click on row 1, Ctrl on row 3 chooses both: the header plus two rows.
        QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, rowPoint(3));
        QCOMPARE(exportedLines(grid, path).size(), 3);
        // A plain click drops the Ctrl choice.
        QTest::mouseClick(cells, Qt::LeftButton, Qt::NoModifier, rowPoint(3));
        QCOMPARE(exportedLines(grid, path).size(), everyRow);
        QTest::keyClick(grid.view(), Qt::Key_Up);
        QCOMPARE(exportedLines(grid, path).size(), everyRow);

        // A new load forgets a choice made before it.
        QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, rowPoint(0));
        // Key_Up left row 2 current, so Ctrl on row 0 chooses rows 2 and 0.
        QCOMPARE(exportedLines(grid, path).size(), 3);
        // Reloading and placing the cursor again clear that choice, so every row goes out.
        grid.load(m_db.conn(), QStringLiteral("select spbm, spmc from t_grid order by spbm"));
        grid.setCurrentSourceRow(0);
        QCOMPARE(exportedLines(grid, path).size(), everyRow);
    }

    // The export dialog as an operator uses it: the Word entry left chosen and
    // "sales.csv" typed writes a comma-separated sales.csv, not sales.csv.rtf; a name
    // with an extension nobody offers gets the chosen entry's.
    void exportDialogTakesTheFormatOfATypedExtension()
    {
        ui::DataGrid grid;
        loadGoods(grid);
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTemporaryDir dir;
        // Primes the next export dialog to answer with dir and the typed name, and reports whether
        // the dialog offered exactly core::exportFilters().
        auto exportAs = [&](const QString &typed) {
            QStringList offered;
            testsupport::answerNextExportDialog(dir.path(), typed, &offered);
            grid.exportGrid();
            return offered == core::exportFilters();
        };
        // The typed .csv wins over the Word entry left chosen: the file keeps its name and holds
        // commas, not an RTF header.
        QVERIFY(exportAs(QStringLiteral("sales.csv")));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sales.csv"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("sales.csv.rtf"))));
        QFile csv(dir.filePath(QStringLiteral("sales.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(!bytes.startsWith("{\\rtf"));
        QVERIFY(bytes.contains("SP002,"));

        // .doc is not an offered extension, so the chosen Word entry adds .rtf and writes RTF.
        QVERIFY(exportAs(QStringLiteral("sales.doc")));
        QFile rtf(dir.filePath(QStringLiteral("sales.doc.rtf")));
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        QVERIFY(rtf.readAll().startsWith("{\\rtf"));
    }
};

} // namespace

JXC_QTEST(DataGridExportTest)
#include "data_grid_export_window_test.moc"
