/*
 * Lays out report data with company variables, writes the result to a PDF and reads it back with
 * the pdftotext tool, and drives the report designer's column and band editors to check that the
 * preview and the laid-out text follow the edits. The test class runs through the registration
 * macro at the end, and its moc output is included last.
 */
#include "support/qt_test_registry.h"
#include "window_test_support.h"

#include "ui/report_band_editor.h"
#include "ui/report_column_editor.h"
#include "ui/report_designer.h"
#include "ui/report_renderer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Code, name, quantity and amount for n goods. For example, i = 7 gives "SP00007", "货品7号", 7 and
// 17.5.
ui::ReportData goodsLines(int n)
{
    QList<QVector<QVariant>> rows;
    for (int i = 1; i <= n; ++i) {
        rows << QVector<QVariant>{QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0')),
                                  QStringLiteral("货品%1号").arg(i), double(i), i * 2.5};
    }
    return ui::ReportData({QStringLiteral("spbm"), QStringLiteral("spmc"), QStringLiteral("sl"),
                           QStringLiteral("je")},
                          {QStringLiteral("商品编码"), QStringLiteral("商品名称"),
                           QStringLiteral("数量"), QStringLiteral("金额")},
                          rows);
}

ui::ReportVariables companyVariables()
{
    ui::ReportVariables v;
    v.set(QStringLiteral("本单位名称"), QStringLiteral("红星商贸有限公司"));
    v.set(QStringLiteral("本单位电话"), QStringLiteral("0571-12345678"));
    v.set(QStringLiteral("标题"), QStringLiteral("商品销售清单"));
    // Quotes and an apostrophe in a value check that variables print exactly as they stand.
    v.set(QStringLiteral("单位名称"), QStringLiteral("O'Hara's \"客户\""));
    return v;
}

// Whether an image holds anything but white paper.
bool hasInk(const QImage &image)
{
    // Checks only every third pixel in both directions, so it samples one pixel in nine.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
        }
    }
    return false;
}

class ReportOutputWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pdfHoldsTheVariablesAndEveryRow()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // Without pdftotext on the PATH there is no way to read the PDF back, so the test is
        // skipped instead of failing.
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const ui::ReportData data = goodsLines(90);
        const ui::ReportVariables vars = companyVariables();
        const ui::ReportTemplate tpl =
            ui::ReportTemplate::generated(data, QStringLiteral("系统提供模板"), vars);
        const ui::ReportDocument doc = ui::ReportRenderer::layout(tpl, data, vars);
        // More than one page is needed so that the per-page column-title count below means
        // something.
        QVERIFY(doc.pageCount() > 1);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(ui::ReportRenderer::writePdf(doc, pdf));
        QProcess p;
        // "-layout" keeps the text positions, and "-" sends the text to standard output, which is
        // read below.
        p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("红星商贸有限公司")), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("商品销售清单")));
        QVERIFY(text.contains(QStringLiteral("O'Hara's \"客户\"")));
        for (int i = 1; i <= 90; ++i) {
            QVERIFY2(text.contains(QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0'))),
                     qPrintable(QString::number(i)));
            QVERIFY(text.contains(QStringLiteral("货品%1号").arg(i)));
        }
        // The name column's title prints once per page, so its count must equal the page count.
        QCOMPARE(text.count(QStringLiteral("商品名称")), doc.pageCount());
        // The text tool drops the blanks between the page number's words.
        QVERIFY(QString(text).remove(QLatin1Char(' '))
                    .contains(QStringLiteral("共%1页").arg(doc.pageCount())));
    }

    void designerEditsShowInTheLivePreview()
    {
        const ui::ReportData data = goodsLines(30);
        const ui::ReportVariables vars = companyVariables();
        ui::ReportDesigner designer(
            ui::ReportTemplate::generated(data, QStringLiteral("系统提供模板"), vars), data, vars);
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        QVERIFY(hasInk(designer.previewImage()));
        const QImage before = designer.previewImage();

        // A slip: custom paper, one column less, the amount summed, a footer text.
        designer.columnEditor()->removeColumn(2);
        // After removing column 2 (sl), row 2 of the editor table is je. The assertions below show
        // that checking cell 5 turns on that column's sum.
        designer.columnEditor()->table()->item(2, 5)->setCheckState(Qt::Checked);
        designer.bandEditor()->selectBand(ui::ReportBandEditor::PageFooter);
        designer.bandEditor()->addItem(QStringLiteral("制单：[制单人]"));
        // The preview is refreshed explicitly so that the image comparison sees the edits.
        designer.refreshPreview();

        const ui::ReportTemplate &t = designer.reportTemplate();
        QCOMPARE(t.columns.size(), 3);
        QCOMPARE(t.columns.at(2).field, QStringLiteral("je"));
        QVERIFY(t.columns.at(2).sum);
        QCOMPARE(t.pageFooter.items.last().text, QStringLiteral("制单：[制单人]"));
        QVERIFY(designer.previewImage() != before);
        uitest::saveShot(&designer, QStringLiteral("report_designer"));

        // What the designer left prints so.
        const QString text = ui::ReportRenderer::layout(t, data, vars).text();
        // The amount total is 2.5 × (1 + … + 30) = 2.5 × 465 = 1162.5.
        QVERIFY(text.contains(QStringLiteral("合计\n1162.5")));
        // The quantity caption left with the removed column.
        QVERIFY(!text.contains(QStringLiteral("数量")));
    }
};

} // namespace

JXC_QTEST(ReportOutputWindowTest)
#include "report_output_window_test.moc"
