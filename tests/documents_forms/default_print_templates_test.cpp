/*
 * Tests that a new account set can print every document and order print key. PdfPrintForm replaces
 * the print dialog's preview with a PDF write and records the page count and text, so the tests
 * can check what was laid out. The first test drives the dialog directly for every key with a
 * one-line model. The second goes through a purchase receipt window's print button and a
 * printDialog hook, then checks the wording of the payment lines.
 */
#include "sales_window_support.h"

#include "core/document_types.h"
#include "db/seed_reports.h"
#include "documents/forms/goods_line_columns.h"
#include "documents/forms/line_grid_model.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/trade_document_window.h"
#include "documents/line_arithmetic.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/print_form.h"
#include "ui/report_renderer.h"

#include "../ui/window_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

using salestest::openDocument;
using salestest::showActive;

namespace {

// The print dialog with its preview written to a PDF file in place of the preview window.
class PdfPrintForm : public ui::Tprintform
{
public:
    // The PDF goes to path. The public fields pages and text are filled by runPreview, so a test
    // can read them after pressing 预览.
    PdfPrintForm(db::Connection &conn, QString path)
        : Tprintform(conn)
        , m_path(std::move(path))
    {}
    int pages = 0;
    QString text;

protected:
    // Instead of opening a preview window, keeps the page count and text and writes the PDF, so
    // the file's size can be checked.
    void runPreview(const ui::ReportDocument &doc) override
    {
        pages = doc.pageCount();
        text = doc.text();
        ui::ReportRenderer::writePdf(doc, m_path);
    }

private:
    QString m_path;
};

// Presses a button from the keyboard.
void press(QPushButton *b)
{
    // Focus and then Space press the button the way a keyboard user would, going through the
    // dialog's keyboard handling.
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
}

} // namespace

// A new account set prints every document type and both order types out of the box.
class DefaultPrintTemplatesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every print key of the types 1 to 31 and of the orders has the set's template: 预览
    // of the print dialog makes a page with the company, the title and the line.
    void everyPrintKeyPreviewsAPage()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::SharedState &s = core::shared();
        s.CompanyName = QStringLiteral("测试商贸公司");
        QStringList keys;
        // Collects the keys of every document type in the range and of both order types, dropping
        // keys that types share. The result must equal the seeded keys exactly, so a missing
        // template fails the test, and so does a seeded key that no type uses.
        for (int t = core::FirstDocumentType; t <= core::LastDocumentType; ++t)
            keys << core::documentTypeInfo(t)->reportKey;
        for (int o : {1, 2})
            keys << core::orderTypeInfo(o)->reportKey;
        keys.removeDuplicates();
        const QStringList seeded = db::seed::documentReportKeys();
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()),
                 QSet<QString>(seeded.cbegin(), seeded.cend()));

        documents::Document doc;
        documents::DocumentLine line;
        line.spbm = QStringLiteral("SP01");
        line.sl = 2;
        line.dj = 12;
        // The chained assignment sets je, zkje and hsje all to 24, which is 2 x 12.
        line.je = line.zkje = line.hsje = 24;
        line.bz = QStringLiteral("JHDD-2024-03-05-12345");
        doc.lines << line;
        documents::forms::LineGridModel lines(doc);
        // withEveryLineColumn builds on goodsLineColumns so that the model exposes every line
        // column to the templates.
        lines.setColumns(documents::forms::LineGridModel::withEveryLineColumn(
            documents::forms::goodsLineColumns()));

        QTemporaryDir dir;
        for (const QString &key : std::as_const(keys)) {
            // The template and its variables reach the dialog through shared state. 单据编号 is set to
            // NO-key, and that text is looked for on the page to show that the variables were
            // printed.
            s.PrintFormKey = key;
            s.PrintVarCount = 2;
            s.PrintVarNames[0] = QStringLiteral("单据编号");
            s.PrintVarValues[0] = QStringLiteral("NO-%1").arg(key);
            s.PrintVarNames[1] = QStringLiteral("标题");
            s.PrintVarValues[1] = QStringLiteral("某单");
            const QString pdf = dir.filePath(key + QStringLiteral(".pdf"));
            PdfPrintForm form(conn, pdf);
            form.setDataSet(&lines);
            QVERIFY(showActive(form));
            // A new set holds exactly one template for each key.
            QCOMPARE(form.templates().count(), 1);
            press(form.previewButton());
            QVERIFY2(form.pages >= 1, qPrintable(key));
            QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(key));
            QVERIFY2(form.text.contains(QStringLiteral("测试商贸公司")), qPrintable(key));
            QVERIFY2(form.text.contains(QStringLiteral("NO-") + key), qPrintable(key));
            // Closes the dialog, so the next key starts with a new form.
            form.reject();
        }
        // Previewing every key must not raise a single prompt.
        QVERIFY(prompts.texts().isEmpty());
    }

    // The purchase receipt printed through 打印: money goes out, so the page reads 付款账户
    // and 付款金额; the order number in the note is printed whole.
    void printedReceiptReadsPaidOut()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::SharedState &s = core::shared();
        s.CompanyName = QStringLiteral("测试商贸公司");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("jhd.pdf"));
        ui::ReportDocument printed;
        openDocument(1, 1);
        documents::forms::Tjhd w(conn);
        QStringList shown;
        auto dialogs = salestest::refusingDialogs(&shown);
        // The window passes its line model to this hook. Here the preview writes the PDF, and then
        // the first template is laid out again with the form's parameters into printed, because
        // form.text is lost once the form goes out of scope.
        dialogs.printDialog = [&](const QAbstractItemModel *lines) {
            PdfPrintForm form(conn, pdf);
            form.setDataSet(lines);
            QVERIFY(showActive(form));
            press(form.previewButton());
            printed = ui::ReportRenderer::layout(*ui::ReportTemplate::fromJson(
                                                     form.templates().at(0).report),
                                                 ui::ReportData::fromModel(lines),
                                                 form.set_para());
            form.reject();
        };
        w.setDialogs(dialogs);
        QVERIFY(showActive(w));
        w.headerEdit(documents::forms::HeaderSlot::Partner)->setCode(QStringLiteral("CT001"));
        w.document().lines[0].spbm = QStringLiteral("SP01");
        w.document().lines[0].sl = 3;
        w.document().lines[0].dj = 5;
        w.document().lines[0].zk = 1;
        w.document().lines[0].bz = QStringLiteral("JHDD-2024-03-05-12345");
        // Works out the line's amounts from sl 3, dj 5 and zk 1 with the format 0.## before
        // printing.
        documents::recalcLine(w.document().lines[0], QStringLiteral("0.##"));
        w.grid()->setFocus();
        w.button(QStringLiteral("print"))->click();
        QVERIFY(QFileInfo(pdf).size() > 0);
        const QString text = printed.text();
        QVERIFY(text.contains(QStringLiteral("测试商贸公司")));
        QVERIFY(text.contains(QStringLiteral("进货单")));
        // A purchase receipt pays money out, so the page must use the 付款 wording and must not
        // contain 收款 anywhere.
        QVERIFY(text.contains(QStringLiteral("付款账户：现金")));
        QVERIFY(text.contains(QStringLiteral("付款金额：")));
        QVERIFY(!text.contains(QStringLiteral("收款")));
        QVERIFY(text.contains(QStringLiteral("JHDD-2024-03-05-12345")));
        // Only when JXC_UI_SHOTS names a directory, the first page is also saved there as a 96 dpi
        // PNG.
        const QString shots = qEnvironmentVariable("JXC_UI_SHOTS");
        if (!shots.isEmpty() && printed.pageCount() > 0) {
            QDir().mkpath(shots);
            ui::ReportRenderer::pageImage(printed, 0, 96)
                .save(QDir(shots).filePath(QStringLiteral("jhd-printed-receipt.png")));
        }
    }
};

JXC_QTEST(DefaultPrintTemplatesTest)
#include "default_print_templates_test.moc"
