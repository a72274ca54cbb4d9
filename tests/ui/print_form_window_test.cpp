/*
 * Drives the print dialog `ui::Tprintform` against a test database. The dialog's printer, preview,
 * designer and file pickers are replaced by a subclass that records what they were handed. `init`
 * clears the stored templates of the tested keys and fills shared company fields plus a three-row
 * grid model. `addTemplate` and `stored` write and read the report table, whose rows are keyed by
 * form and id. Each test clicks the dialog's buttons while `ScriptedPrompts` answers confirmations
 * and records every message. Many checks read the table only after the dialog closes, because
 * edits, deletions and renumbering are written then, not when the button is clicked.
 */
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "window_test_support.h"

#include "core/program_folder.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "ui/data_grid.h"
#include "ui/grid_model.h"
#include "ui/print_form.h"
#include "ui/report_renderer.h"

#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// The print dialog with the engine's own windows replaced by recorders.
class RecordingPrintForm : public ui::Tprintform
{
public:
    using Tprintform::Tprintform;

    // Each list gets one entry per call of the matching hook, in call order. The tests read these
    // instead of any window.
    QList<ui::ReportDocument> printed;
    QList<ui::ReportDocument> previewed;
    QList<ui::ReportTemplate> designed;
    std::function<void(ui::ReportTemplate &)> designEdit;
    // `importFile` and `exportFile` are what the pickers return. An empty string plays a cancelled
    // picker.
    QString importFile;
    QString exportFile;
    // These record the folder and the suggested file name the dialog passed, so the tests can
    // check them.
    QString folderAsked;
    QString exportNameOffered;

protected:
    // Returning true reports a successful print. After that the dialog closes as accepted, as
    // `printAndPreviewHandTheEngineRowsAndVariables` checks.
    bool runPrint(const ui::ReportDocument &doc) override
    {
        printed << doc;
        return true;
    }
    void runPreview(const ui::ReportDocument &doc) override { previewed << doc; }
    // The template is recorded before `designEdit` runs, so `designed` holds what the dialog
    // handed in. The edit goes through the reference, so the dialog sees the change as if the
    // operator made it in the designer. With no edit set, the template comes back unchanged.
    void runDesigner(ui::ReportTemplate &tpl, const ui::ReportData &,
                     const ui::ReportVariables &) override
    {
        designed << tpl;
        if (designEdit)
            designEdit(tpl);
    }
    QString chooseImportFile(const QString &folder) override
    {
        folderAsked = folder;
        return importFile;
    }
    QString chooseExportFile(const QString &folder, const QString &name) override
    {
        folderAsked = folder;
        exportNameOffered = name;
        return exportFile;
    }
};

// A list's key: the documents' keys come with a template of the set.
const QString Key = QStringLiteral("spbm");

class PrintFormWindowTest : public QObject
{
    Q_OBJECT

private:
    uitest::AccountHolder m_db;
    // Three rows with captions only on spbm and spmc, and a 0.00 format on sl. Templates generated
    // from it carry those captions and that format.
    ui::GridModel m_lines;

    // The caller picks the id, so tests can start with gaps (2, 5, 9) and check that closing the
    // dialog renumbers them.
    void addTemplate(int id, const QString &name, const QString &key = Key)
    {
        ui::ReportTemplate t = ui::ReportTemplate::generated(
            ui::ReportData::fromModel(&m_lines), name, {});
        m_db.conn().execute(QStringLiteral("insert into report (id, form, reportname, report) "
                                           "values (?, ?, ?, ?)"),
                            {id, key, name, t.toJson()});
    }

    // "id:name" of the key's rows in id order.
    QStringList stored(const QString &key = Key)
    {
        QStringList out;
        db::Rows q = m_db.conn().exec(
            QStringLiteral("select id, reportname from report where form=? order by id"), {key});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }

    // Always reads under `Key`, so it cannot see the hyk row.
    QByteArray storedReport(int id)
    {
        return m_db.conn()
            .scalar(QStringLiteral("select report from report where form=? and id=?"), {Key, id})
            .toByteArray();
    }

    // The data set is handed over before the dialog is shown, as every test opens it.
    std::unique_ptr<RecordingPrintForm> openForm()
    {
        auto form = std::make_unique<RecordingPrintForm>(m_db.conn());
        form->setDataSet(&m_lines);
        form->show();
        return form;
    }

private Q_SLOTS:
    void init()
    {
        // Without a configured server every test is skipped rather than failed.
        if (!m_db.open())
            QSKIP("no PostgreSQL test server configured");
        // The keys the tests lay their own templates out in start without the set's defaults.
        m_db.conn().execute(QStringLiteral("DELETE FROM report WHERE form IN (?, 'hyk')"), {Key});
        core::SharedState &s = core::shared();
        s.PrintFormKey = Key;
        // Tests that set caller variables set the count back at their end. Resetting it here also
        // covers a test that stopped early on a failed comparison, since shared state outlives
        // each test.
        s.PrintVarCount = 0;
        s.CompanyName = QStringLiteral("测试商贸公司");
        s.CompanyPhone = QStringLiteral("010-88886666");
        s.CompanyAddress = QStringLiteral("北京市");
        s.CompanyBank = QStringLiteral("工行 6222");
        s.CompanyTaxNo = QStringLiteral("91110000");
        s.CompanyPostcode = QStringLiteral("100000");
        // Quantities 1, 2 and 3 print as 1.00, 2.00 and 3.00 under the 0.00 format, as the print
        // test checks.
        std::vector<ui::GridModel::Row> rows;
        for (int i = 1; i <= 3; ++i) {
            rows.push_back({QStringLiteral("SP%1").arg(i), QStringLiteral("商品%1").arg(i),
                            double(i)});
        }
        m_lines.setData({QStringLiteral("spbm"), QStringLiteral("spmc"), QStringLiteral("sl")},
                        rows);
        m_lines.setCaptions({{QStringLiteral("spbm"), QStringLiteral("商品编码")},
                             {QStringLiteral("spmc"), QStringLiteral("商品名称")}});
        m_lines.setDisplayFormat(QStringLiteral("sl"), QStringLiteral("0.00"));
    }
    void cleanup() { m_db.close(); }

    void layout()
    {
        addTemplate(1, QStringLiteral("系统提供模板"));
        addTemplate(2, QStringLiteral("销售单（针式）"));
        auto form = openForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("打印预览"));
        QCOMPARE(form->printButton()->text(), QStringLiteral("  打印"));
        QCOMPARE(form->previewButton()->text(), QStringLiteral("  预览"));
        QVERIFY(form->printButton()->isDefault());
        QCOMPARE(form->list()->horizontalHeaderItem(0)->text(), QStringLiteral("报表名称"));
        // Template files are imported from and exported to a temp folder beside the program.
        QCOMPARE(form->templateFolder(), core::besideProgram(QStringLiteral("temp")));
        uitest::saveShot(form.get(), QStringLiteral("print_form"));
    }

    void firstDesignOffersTheSystemTemplate_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("dropped") << false;
    }
    void firstDesignOffersTheSystemTemplate()
    {
        QFETCH(bool, keep);
        testsupport::ScriptedPrompts prompts;
        prompts.answer(keep);
        auto form = openForm();
        // With no stored template the list starts empty. Designing then offers a template
        // generated from the data set under the name 系统提供模板.
        QCOMPARE(form->list()->rowCount(), 0);
        form->designEdit = [](ui::ReportTemplate &t) { t.rowHeight = 8; };
        form->designButton()->click();

        QCOMPARE(form->designed.size(), 1);
        QCOMPARE(form->designed.at(0).name, QStringLiteral("系统提供模板"));
        // The generated template has one column per model field, including sl, which has no
        // caption. It keeps the sl format 0.00 as column 2's format.
        QCOMPARE(form->designed.at(0).columns.size(), 3);
        QCOMPARE(form->designed.at(0).columns.at(1).caption, QStringLiteral("商品名称"));
        QCOMPARE(form->designed.at(0).columns.at(2).format, QStringLiteral("0.00"));
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(prompts.entries().at(0).caption, QStringLiteral("操作确认"));
        QCOMPARE(prompts.lastText(), QStringLiteral("再次确认，是否保存修改?"));
        // The confirmation only decides whether the edited template joins the list. The table is
        // written later, when the dialog closes.
        QCOMPARE(form->list()->rowCount(), keep ? 1 : 0);
        QVERIFY(stored().isEmpty());  // nothing is written before the dialog closes

        form->returnButton()->click();
        QVERIFY(!form->isVisible());
        if (!keep) {
            QVERIFY(stored().isEmpty());
            return;
        }
        // The kept template is stored as id 1, and the designer's row height of 8 survives the
        // JSON round trip.
        QCOMPARE(stored(), QStringList{QStringLiteral("1:系统提供模板")});
        const auto t = ui::ReportTemplate::fromJson(storedReport(1));
        QVERIFY(t.has_value());
        QCOMPARE(t->rowHeight, 8.0);
    }

    void designingAStoredTemplateAsksWithYesAsDefault()
    {
        addTemplate(1, QStringLiteral("甲"));
        addTemplate(2, QStringLiteral("乙"));
        testsupport::ScriptedPrompts prompts;
        prompts.answer(true);
        auto form = openForm();
        form->setCurrentRow(1);
        form->designEdit = [](ui::ReportTemplate &t) { t.totalText = QStringLiteral("总计"); };
        form->designButton()->click();
        QCOMPARE(form->designed.at(0).name, QStringLiteral("乙"));
        // Redesigning a stored template asks with trailing spaces, unlike the first-design prompt.
        // The test uses that to tell the two prompts apart.
        QCOMPARE(prompts.lastText(), QStringLiteral("再次确认，是否保存修改?    "));
        // Even `reject()` writes the confirmed edit: row 2 gets the new total text, while row 1
        // keeps the generated 合计.
        form->reject();
        QCOMPARE(stored(), (QStringList{QStringLiteral("1:甲"), QStringLiteral("2:乙")}));
        QCOMPARE(ui::ReportTemplate::fromJson(storedReport(2))->totalText, QStringLiteral("总计"));
        QCOMPARE(ui::ReportTemplate::fromJson(storedReport(1))->totalText, QStringLiteral("合计"));
    }

    // Looking a template over in the designer and closing it unchanged asks nothing and
    // writes nothing.
    void closingAnUnchangedTemplateAsksNothing()
    {
        addTemplate(1, QStringLiteral("甲"));
        addTemplate(2, QStringLiteral("乙"));
        const QByteArray before = storedReport(2);
        // No answers are scripted, so any prompt would be recorded and fail the check.
        testsupport::ScriptedPrompts prompts;
        auto form = openForm();
        form->setCurrentRow(1);
        form->designButton()->click();
        QCOMPARE(form->designed.size(), 1);
        QVERIFY(prompts.entries().isEmpty());
        form->reject();
        QVERIFY(prompts.entries().isEmpty());
        // The stored bytes are unchanged, so an untouched template is not rewritten, not even
        // re-serialized.
        QCOMPARE(storedReport(2), before);
    }

    // Printing to a file proposes what the report is: the name the caller gives (a
    // report's title and period), else the document's number, never the template's name.
    void printToFileProposesTheReportsName_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("report") << QStringLiteral("商品销售统计 期间2026-03-01至2026-03-31")
                                << QString()
                                << QStringLiteral("商品销售统计 期间2026-03-01至2026-03-31");
        QTest::newRow("document") << QString() << QStringLiteral("XS-20260301-0001")
                                  << QStringLiteral("XS-20260301-0001");
        // Characters such as `/` and `:` in the number become `-` in the proposed file name.
        QTest::newRow("separators") << QString() << QStringLiteral("JH/2026:01")
                                    << QStringLiteral("JH-2026-01");
        // With neither a given name nor a number, the proposal falls back to 甲, the one stored
        // template's name.
        QTest::newRow("nothing") << QString() << QString() << QStringLiteral("甲");
    }

    void printToFileProposesTheReportsName()
    {
        QFETCH(QString, given);
        QFETCH(QString, number);
        QFETCH(QString, proposed);
        addTemplate(1, QStringLiteral("甲"));
        core::SharedState &s = core::shared();
        s.PrintVarCount = 1;
        // The document number reaches the dialog as caller variable 0 under the name 单据编号.
        s.PrintVarNames[0] = QStringLiteral("单据编号");
        s.PrintVarValues[0] = number;
        auto form = openForm();
        form->setFileName(given);
        form->previewButton()->click();
        form->printButton()->click();
        QCOMPARE(form->previewed.size(), 1);
        QCOMPARE(form->previewed.at(0).fileName, proposed);
        QCOMPARE(form->printed.at(0).fileName, proposed);
        QPrinter printer;
        // The proposed name also becomes the printer's document name, so a print to file starts
        // from it.
        ui::ReportRenderer::preparePrinter(printer, form->printed.at(0));
        QCOMPARE(printer.docName(), proposed);
        s.PrintVarCount = 0;
    }

    // A grid handed over prints as it is shown: its shown columns in their order, document
    // types by name, its footer's sums; hidden columns stay out.
    void gridPrintsItsShownColumnsTypeNamesAndSums()
    {
        ui::DataGrid grid;
        std::vector<ui::GridModel::Row> rows;
        // Raw djlx values 4 and 1 are shown through `setValueText` as 销售单 and 进货单, so the print
        // must carry the shown names and never the raw 4.
        rows.push_back({QVariant(11), QVariant(4), QStringLiteral("XS-0001"), QVariant(120.5),
                        QStringLiteral("B-1")});
        rows.push_back({QVariant(12), QVariant(1), QStringLiteral("JH-0001"), QVariant(80.0),
                        QStringLiteral("B-2")});
        grid.gridModel()->setValueText(QStringLiteral("djlx"), [](const QVariant &v) {
            return v.toInt() == 4 ? QStringLiteral("销售单") : QStringLiteral("进货单");
        });
        grid.gridModel()->setData({"id", "djlx", "djbh", "je", "bm1"}, std::move(rows));
        grid.setCaptions({{"djlx", QStringLiteral("单据类型")}, {"djbh", QStringLiteral("单据编号")},
                          {"je", QStringLiteral("金额")}});
        grid.setDisplayFormat(QStringLiteral("je"), QStringLiteral("#,##0.00"));
        grid.setColumnVisible(QStringLiteral("id"), false);
        grid.setColumnVisible(QStringLiteral("bm1"), false);
        grid.setFooter(QStringLiteral("je"), ui::DataGrid::Footer::Sum);
        // The operator dragged 单据编号 before 单据类型.
        grid.view()->horizontalHeader()->moveSection(2, 1);

        // mldjcx is not cleared by `init`, so its seeded default is the dialog's one template.
        core::shared().PrintFormKey = QStringLiteral("mldjcx");
        RecordingPrintForm form(m_db.conn());
        form.setGrid(&grid);
        form.show();
        QCOMPARE(form.templates().count(), 1);
        form.previewButton()->click();
        QCOMPARE(form.previewed.size(), 1);
        const QStringList lines = form.previewed.at(0).text().split(QLatin1Char('\n'));
        QVERIFY(lines.indexOf(QStringLiteral("单据编号")) < lines.indexOf(QStringLiteral("单据类型")));
        QVERIFY(lines.contains(QStringLiteral("销售单")));
        QVERIFY(lines.contains(QStringLiteral("进货单")));
        // 120.5 + 80.0 = 200.5, printed as 200.50 under `#,##0.00`.
        QVERIFY(lines.contains(QStringLiteral("200.50")));
        for (const char *hidden : {"id", "bm1", "B-1", "11", "4", "djlx"})
            QVERIFY2(!lines.contains(QString::fromLatin1(hidden)), hidden);
    }

    // A grid's rows print as the grid shows them whether the grid or its shown model is
    // handed over; the total line says what the grid's footer says: its 合计 where the
    // footer has it, the number of rows, the sums of what the rows show.
    void gridPrintsItsFootersTotalLine()
    {
        ui::DataGrid grid;
        std::vector<ui::GridModel::Row> rows;
        // Under `0.##` the rows show 120.5 and 80, and the footer sums those shown values to 200.5
        // rather than the raw 200.508.
        rows.push_back({QVariant(11), QStringLiteral("2024-03-01"), QStringLiteral("XS-0001"),
                        QVariant(120.504)});
        rows.push_back({QVariant(12), QStringLiteral("2024-03-02"), QStringLiteral("XS-0002"),
                        QVariant(80.004)});
        grid.gridModel()->setData({"id", "rq", "djbh", "je"}, std::move(rows));
        grid.setCaptions({{"rq", QStringLiteral("日期")}, {"djbh", QStringLiteral("编号")},
                          {"je", QStringLiteral("金额")}});
        grid.setDisplayFormat(QStringLiteral("je"), QStringLiteral("0.##"));
        grid.setColumnVisible(QStringLiteral("id"), false);
        grid.setFooter(QStringLiteral("rq"), ui::DataGrid::Footer::Text, QStringLiteral("合计"));
        grid.setFooter(QStringLiteral("djbh"), ui::DataGrid::Footer::Count);
        grid.setFooter(QStringLiteral("je"), ui::DataGrid::Footer::Sum);
        QCOMPARE(grid.footerText(QStringLiteral("je")), QStringLiteral("200.5"));

        core::shared().PrintFormKey = QStringLiteral("ywdjcx");
        // The same print is expected whether the grid itself or only its shown model is handed
        // over.
        for (const bool asModel : {false, true}) {
            RecordingPrintForm form(m_db.conn());
            if (asModel)
                form.setDataSet(grid.shownModel());
            else
                form.setGrid(&grid);
            form.show();
            form.previewButton()->click();
            QCOMPARE(form.previewed.size(), 1);
            const ui::LaidOutPage &page = form.previewed.at(0).pages.at(0);
            // The texts of the line that begins with 合计, left to right.
            QList<ui::LaidOutText> line;
            for (const ui::LaidOutText &t : page.texts) {
                if (t.text == QStringLiteral("合计"))
                    line << t;
            }
            // 合计 must appear exactly once, as the text footer of rq. The line built from it is
            // taken at that text's top edge.
            QCOMPARE(line.size(), 1);
            const double y = line.first().rect.top();
            line.clear();
            for (const ui::LaidOutText &t : page.texts) {
                // One is added to both tops because `qFuzzyCompare` cannot match values near zero.
                if (qFuzzyCompare(t.rect.top() + 1, y + 1) && !t.text.isEmpty())
                    line << t;
            }
            std::sort(line.begin(), line.end(), [](const auto &a, const auto &b) {
                return a.rect.left() < b.rect.left();
            });
            QStringList texts;
            for (const ui::LaidOutText &t : line)
                texts << t.text;
            // The total line mirrors the footer: 合计 under 日期, the row count 2 under 编号, and the
            // shown sum 200.5 under 金额.
            QCOMPARE(texts, (QStringList{"合计", "2", "200.5"}));
            const QStringList all = form.previewed.at(0).text().split(QLatin1Char('\n'));
            QVERIFY2(!all.contains(QStringLiteral("id")) && !all.contains(QStringLiteral("11")),
                     asModel ? "as model" : "as grid");
        }
    }

    void deletingKeepsTheFirstTemplateAndRenumbersOnClose()
    {
        addTemplate(2, QStringLiteral("甲"));
        addTemplate(5, QStringLiteral("乙"));
        addTemplate(9, QStringLiteral("丙"));
        addTemplate(4, QStringLiteral("别的"), QStringLiteral("hyk"));
        testsupport::ScriptedPrompts prompts;
        auto form = openForm();
        // The first row is the protected template, so deleting it only shows a message.
        QCOMPARE(form->currentRow(), 0);
        form->deleteButton()->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("系统提供的模板不能删除!    "));
        QCOMPARE(prompts.entries().last().caption, QStringLiteral("提示信息"));
        QCOMPARE(form->list()->rowCount(), 3);

        form->setCurrentRow(1);
        // No answer is scripted yet, so this confirmation gets No and the row stays.
        form->deleteButton()->click();  // answered No
        QCOMPARE(prompts.lastText(), QStringLiteral("确定要删除所选择的报表吗?    "));
        QCOMPARE(prompts.entries().last().caption, QStringLiteral("操作确认"));
        QCOMPARE(form->list()->rowCount(), 3);
        prompts.answer(true);
        form->deleteButton()->click();
        QCOMPARE(form->list()->rowCount(), 2);
        // The deletion only leaves the list. The table still holds all three rows until the dialog
        // closes.
        QCOMPARE(stored().size(), 3);

        form->close();
        // On close, the remaining rows get ids 1 and 2 in their old order (甲 was 2, 丙 was 9), and
        // the hyk row keeps its id 4.
        QCOMPARE(stored(), (QStringList{QStringLiteral("1:甲"), QStringLiteral("2:丙")}));
        QCOMPARE(stored(QStringLiteral("hyk")), QStringList{QStringLiteral("4:别的")});
    }

    void importTakesTheNameBeforeTheFirstDotAndRefusesOtherFiles()
    {
        addTemplate(1, QStringLiteral("甲"));
        QTemporaryDir dir;
        // The name is taken from the file name up to its first dot, so 月报.2024.rep imports as 月报.
        // The name stored inside the file is ignored.
        const QString good = dir.filePath(QStringLiteral("月报.2024.rep"));
        const QString bad = dir.filePath(QStringLiteral("坏.rep"));
        {
            QFile f(good);
            QVERIFY(f.open(QIODevice::WriteOnly));
            ui::ReportTemplate t;
            t.name = QStringLiteral("别的名字");
            f.write(t.toJson());
            QFile b(bad);
            QVERIFY(b.open(QIODevice::WriteOnly));
            // The content is not a template, so import must refuse it with a message and add no
            // row.
            b.write("RM\x01\x02 not a template of ours");
        }
        testsupport::ScriptedPrompts prompts;
        auto form = openForm();

        form->importFile = bad;
        form->importButton()->click();
        QCOMPARE(form->folderAsked, core::besideProgram(QStringLiteral("temp")));
        QCOMPARE(form->list()->rowCount(), 1);
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY(prompts.lastText().contains(QStringLiteral("不是报表模板")));
        QVERIFY(prompts.lastText().contains(QStringLiteral("没有导入")));

        // A cancelled picker shows no message: the prompt count stays at 1 after the later
        // successful import as well.
        form->importFile.clear();  // cancelled
        form->importButton()->click();
        QCOMPARE(form->list()->rowCount(), 1);

        form->importFile = good;
        form->importButton()->click();
        QCOMPARE(form->list()->rowCount(), 2);
        QCOMPARE(form->list()->item(1, 0)->text(), QStringLiteral("月报"));
        QCOMPARE(prompts.entries().size(), 1);
        form->close();
        QCOMPARE(stored(), (QStringList{QStringLiteral("1:甲"), QStringLiteral("2:月报")}));
    }

    void exportWritesTheRowsTemplate()
    {
        addTemplate(1, QStringLiteral("甲"));
        QTemporaryDir dir;
        testsupport::ScriptedPrompts prompts;
        auto form = openForm();
        // The picker returns a path without an extension, and the dialog writes the file with .rep
        // appended.
        form->exportFile = dir.filePath(QStringLiteral("out"));
        form->exportButton()->click();
        QCOMPARE(form->exportNameOffered, QStringLiteral("甲"));
        QCOMPARE(prompts.lastText(), QStringLiteral("导出完毕!"));
        QFile f(dir.filePath(QStringLiteral("out.rep")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The exported file is byte-identical to the JSON stored for the row.
        QCOMPARE(f.readAll(), storedReport(1));
    }

    void printAndPreviewHandTheEngineRowsAndVariables()
    {
        addTemplate(1, QStringLiteral("甲"));
        core::SharedState &s = core::shared();
        s.PrintVarCount = 2;
        s.PrintVarNames[0] = QStringLiteral("标题");
        s.PrintVarValues[0] = QStringLiteral("销售单");
        s.PrintVarNames[1] = QStringLiteral("单位名称");
        // The apostrophes check that the value arrives unaltered in both the variables and the
        // print.
        s.PrintVarValues[1] = QStringLiteral("O'Neil's '店'");
        // A template that prints the caller's variable.
        ui::ReportTemplate t = *ui::ReportTemplate::fromJson(storedReport(1));
        // The title gets a text that names two variables in brackets. Printing must replace both
        // with the caller's values.
        t.title.items << ui::ReportItem{QStringLiteral("[标题] 客户：[单位名称]"), 0, 20, 100, 6,
                                        ui::ReportFont{}, Qt::AlignLeft, false};
        m_db.conn().execute(QStringLiteral("update report set report=? where form=? and id=1"),
                            {t.toJson(), Key});

        auto form = openForm();
        const ui::ReportVariables vars = form->set_para();
        // Six company variables come first, in a fixed order starting with 本单位名称, then the
        // caller's two.
        QCOMPARE(vars.count(), 8);
        QCOMPARE(vars.all().at(0).first, QStringLiteral("本单位名称"));
        QCOMPARE(vars.all().at(1).first, QStringLiteral("本单位地址"));
        QCOMPARE(vars.all().at(5).first, QStringLiteral("本单位邮编"));
        QCOMPARE(vars.value(QStringLiteral("单位名称")), QStringLiteral("O'Neil's '店'"));

        form->previewButton()->click();
        QCOMPARE(form->previewed.size(), 1);
        // Preview leaves the dialog open, while print closes it as accepted.
        QVERIFY(form->isVisible());
        form->printButton()->click();
        QCOMPARE(form->printed.size(), 1);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Accepted));
        const QString text = form->printed.at(0).text();
        QVERIFY(text.contains(QStringLiteral("测试商贸公司")));
        QVERIFY(text.contains(QStringLiteral("销售单 客户：O'Neil's '店'")));
        for (int i = 1; i <= 3; ++i) {
            // Each product's name and formatted quantity are consecutive lines in the printed
            // text.
            QVERIFY(text.contains(QStringLiteral("商品%1\n%1.00").arg(i)));
        }
        // Only previewing and printing wrote nothing.
        QCOMPARE(stored(), QStringList{QStringLiteral("1:甲")});

        s.PrintVarCount = 0;
        // With no caller variables, only the six company variables remain.
        QCOMPARE(form->set_para().count(), 6);
    }

    // Without a template nothing comes out; 打印 and 预览 say why rather than do nothing.
    void withoutTemplatesPrintPreviewExportAndDeleteDoNothing()
    {
        testsupport::ScriptedPrompts prompts;
        auto form = openForm();
        form->exportFile = QStringLiteral("/nonexistent/x");
        for (QPushButton *b : {form->printButton(), form->previewButton(), form->exportButton(),
                               form->deleteButton()})
            b->click();
        QVERIFY(form->isVisible());
        QVERIFY(form->printed.isEmpty() && form->previewed.isEmpty());
        // Only print and preview explain themselves. Export and delete do nothing silently, and
        // the export path is never touched.
        QCOMPARE(prompts.texts(), QStringList({ui::NoTemplateMessage, ui::NoTemplateMessage}));
    }

    void failedSaveTellsTheOperatorAndKeepsTheTemplates()
    {
        addTemplate(1, QStringLiteral("甲"));
        addTemplate(2, QStringLiteral("乙"));
        testsupport::ScriptedPrompts prompts;
        prompts.answer(true);
        auto form = openForm();
        form->setCurrentRow(1);
        // The scripted Yes confirms deleting 乙. The next answer confirms saving the edit to 甲.
        form->deleteButton()->click();
        form->designEdit = [](ui::ReportTemplate &t) { t.rowHeight = 9; };
        form->setCurrentRow(0);
        prompts.answer(true);
        form->designButton()->click();
        // Another workstation holds an id the renumbering passes through.
        m_db.conn().execute(QStringLiteral("insert into report (id, form, reportname, report) "
                                           "values (-1, ?, ?, ?)"),
                            {Key, QStringLiteral("他"), QByteArray("x")});
        const QStringList before = stored();
        const QByteArray firstBefore = storedReport(1);
        prompts.clear();
        form->close();
        // A single message says the save failed and all of this session's changes were dropped.
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY(prompts.lastText().startsWith(
            QStringLiteral("报表模板没有保存成功，本次对模板所做的修改都已放弃。")));
        // Neither the deletion nor the edit reached the table, and no transaction is left open
        // afterwards.
        QCOMPARE(stored(), before);
        QCOMPARE(storedReport(1), firstBefore);
        QVERIFY(!m_db.conn().inTransaction());
    }
};

} // namespace

JXC_QTEST(PrintFormWindowTest)
#include "print_form_window_test.moc"
