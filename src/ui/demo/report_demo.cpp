// report_demo: shows what the report engine makes without a screen or a database.
//
//     QT_QPA_PLATFORM=offscreen report_demo [folder]
//
// writes into `folder` (default: the current folder) report_demo.pdf (a generated report
// of 150 goods lines over several pages, grouped by warehouse with sums), report_page1.png
// (its first page), report_designer.png and report_designer_texts.png (the designer on
// the same report, at its column and text pages), and prints the names of the files it
// wrote.

#include "ui/report_designer.h"
#include "ui/report_renderer.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

namespace {

ui::ReportData demoLines()
{
    const QString names[] = {QStringLiteral("苹果"), QStringLiteral("香蕉"),
                             QStringLiteral("橙子"), QStringLiteral("葡萄"),
                             QStringLiteral("西瓜")};
    QList<QVector<QVariant>> rows;
    for (int i = 1; i <= 150; ++i) {
        const double sl = (i % 7) + 1;
        const double dj = 2.5 + (i % 5);
        rows << QVector<QVariant>{i <= 80 ? QStringLiteral("一号仓库") : QStringLiteral("二号仓库"),
                                  QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0')),
                                  names[i % 5] + QString::number(i), QStringLiteral("箱"), sl, dj,
                                  sl * dj};
    }
    // The field names and the captions are given in the same order as the seven values of each
    // row.
    return ui::ReportData({QStringLiteral("ckmc"), QStringLiteral("spbm"), QStringLiteral("spmc"),
                           QStringLiteral("jbdw"), QStringLiteral("sl"), QStringLiteral("dj"),
                           QStringLiteral("je")},
                          {QStringLiteral("仓库"), QStringLiteral("商品编码"),
                           QStringLiteral("商品名称"), QStringLiteral("单位"),
                           QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")},
                          rows);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The output folder is the first argument or else the current folder; mkpath creates it with
    // any missing parents before anything is written.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(out.path());
    QTextStream cout(stdout);

    const ui::ReportData data = demoLines();
    // The same variables go to the template generation, the layout and the designer.
    ui::ReportVariables vars;
    vars.set(QStringLiteral("本单位名称"), QStringLiteral("红星商贸有限公司"));
    vars.set(QStringLiteral("本单位电话"), QStringLiteral("0571-88886666"));
    vars.set(QStringLiteral("标题"), QStringLiteral("商品出库清单"));
    vars.set(QStringLiteral("期间"), QStringLiteral("2024-03-01 至 2024-03-31"));
    vars.set(QStringLiteral("单位名称"), QStringLiteral("O'Hara's \"客户\""));

    ui::ReportTemplate tpl =
        ui::ReportTemplate::generated(data, QStringLiteral("系统提供模板"), vars);
    // The generated template is adjusted before layout, so the PDF, the page image and the
    // designer all show sums under sl and je and two-decimal amounts in je and dj.
    for (ui::ReportColumn &c : tpl.columns) {
        if (c.field == QLatin1String("je") || c.field == QLatin1String("sl"))
            c.sum = true;
        if (c.field == QLatin1String("je") || c.field == QLatin1String("dj"))
            c.format = QStringLiteral("#,##0.00");
    }
    // Rows are grouped by ckmc; since the rows hold each warehouse in one run, each warehouse gets
    // one group with its 小计 footer.
    tpl.groupField = QStringLiteral("ckmc");
    tpl.groupHeader = QStringLiteral("仓库：[ckmc]");
    tpl.groupFooter = QStringLiteral("小计");

    const ui::ReportDocument doc = ui::ReportRenderer::layout(tpl, data, vars);
    const QString pdf = out.filePath(QStringLiteral("report_demo.pdf"));
    // A PDF that cannot be written ends the run with exit code 1, before any image or window is
    // made.
    if (!ui::ReportRenderer::writePdf(doc, pdf)) {
        cout << "cannot write " << pdf << Qt::endl;
        return 1;
    }
    cout << pdf << " (" << doc.pageCount() << " pages)" << Qt::endl;
    const QString page = out.filePath(QStringLiteral("report_page1.png"));
    ui::ReportRenderer::pageImage(doc, 0, 110).save(page);
    cout << page << Qt::endl;

    // The designer is opened on the same template, data and variables as the PDF, at its tab 1,
    // before it is shown.
    ui::ReportDesigner designer(tpl, data, vars);
    designer.resize(1280, 820);
    designer.tabs()->setCurrentIndex(1);
    designer.show();
    // The grabs run 100 ms after show, once the event loop has had a turn with the shown window.
    // The first grab is taken after refreshPreview at tab 1, the second at tab 2; closing and
    // quitting then end app.exec, whose result main returns. The lambda captures by reference,
    // which holds because designer, out, cout and app all outlive exec.
    QTimer::singleShot(100, &designer, [&] {
        designer.refreshPreview();
        const QString shot = out.filePath(QStringLiteral("report_designer.png"));
        designer.grab().save(shot);
        cout << shot << Qt::endl;
        designer.tabs()->setCurrentIndex(2);
        const QString texts = out.filePath(QStringLiteral("report_designer_texts.png"));
        designer.grab().save(texts);
        cout << texts << Qt::endl;
        designer.close();
        app.quit();
    });
    return app.exec();
}
