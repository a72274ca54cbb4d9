/*
 * Exercises the retail ticket: building its one-page report from a saved sale or return, printing
 * it to a PDF file or through a print scheduler, fitting the template's paper height to the line
 * count, reporting each failure, and editing the template in the designer. Each test first builds
 * a TicketFolder. It points the program folder at a temporary directory and sets the ticket
 * destination, and its destructor resets both, so it must outlive the calls under test. saveRetail
 * creates the documents that the ticket functions read back by id. Tests that write documents end
 * by comparing checkInvariants with an empty list.
 */
#include "sales_window_support.h"

#include "core/program_folder.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "stockdocs/forms/retail_ticket.h"
#include "stockdocs/ticket_height.h"
#include "support/print_scheduler.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cups/cups.h>

using stockdocs::forms::RetailTicketTexts;
using stockdocs::forms::TicketDestination;

namespace {

// The program folder of a test: a temporary one holding the shipped ticket template, the
// tickets written there as PDF files.
struct TicketFolder
{
    // Declared as a member, so it exists before the constructor body uses its path and is removed
    // only after the destructor body has reset the destination and program folder.
    QTemporaryDir dir;
    // Only a path: nothing here creates the tickets folder. This lets the failure test put a plain
    // file in its place and lets the printer test check that the folder never appears.
    QString tickets() const { return dir.filePath(QStringLiteral("tickets")); }

    TicketFolder()
    {
        core::setProgramFolder(dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        QFile::copy(QStringLiteral(JXC_TICKET_TEMPLATE), stockdocs::forms::retailTicketPath());
        // A destination with no printer name and the tickets folder, under which the first test
        // finds its PDF files; other tests replace it with their own destination.
        stockdocs::forms::setTicketDestination(TicketDestination{{}, tickets(), true});
    }
    ~TicketFolder()
    {
        // Reset so that later tests in the same process do not inherit this temporary destination
        // or program folder.
        stockdocs::forms::setTicketDestination({});
        core::setProgramFolder({});
    }
};

// A saved retail document of `djlx` (7 sale, 8 return) with `rows` lines of SP01 at 15,
// paid into YH001.
qint64 saveRetail(db::Connection &conn, int djlx, int rows)
{
    documents::DocumentService service(conn,
                                       documents::DocumentSettings::fromShared(core::shared()));
    documents::Document doc = service.newDocument(djlx);
    doc.header.dwbm = QStringLiteral("CT001");
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.xjyhbm = QStringLiteral("YH001");
    // Lines are identical apart from quantity, so the ticket shows the same goods name once per
    // row.
    for (int i = 0; i < rows; ++i) {
        documents::DocumentLine line;
        line.spbm = QStringLiteral("SP01");
        // Quantities alternate 1, 2, 1, …; three rows therefore hold 1 + 2 + 1 = 4 pieces.
        line.sl = 1 + i % 2;
        line.dj = 15;
        line.zk = 0.9;
        line.cbjj = 5;
        // recalcLine fills the derived fields of the line from sl, dj and zk before it is added,
        // using the format string as given.
        documents::recalcLine(line, QStringLiteral("0.##"));
        doc.lines << line;
    }
    // A truthy result from check means the document was refused; 0 is returned so that callers
    // test id > 0.
    if (service.check(doc))
        return 0;
    // Copied from je only after the check has passed and just before saving.
    doc.header.sfje = doc.header.je;
    return service.save(doc).id;
}

// Gives empty text when no document was built, so a failed build shows up as a failed contains
// check instead of dereferencing an empty optional.
QString ticketText(const std::optional<ui::ReportDocument> &doc)
{
    return doc ? doc->text() : QString();
}

} // namespace

class RetailTicketTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A saved sale or return prints on one page as long as its lines, with the desk's
    // texts, the goods and their total, a return worded as one; without a printer it
    // becomes a PDF file.
    void savedDocumentsPrintOnPaperOfTheirLength()
    {
        OPEN_SALES_SET(conn)
        TicketFolder folder;
        const struct
        {
            int djlx;
            int rows;
        } cases[] = {{7, 3}, {7, 1}, {7, 40}, {8, 2}};
        double previousHeight = 0;
        for (const auto &c : cases) {
            const qint64 id = saveRetail(conn, c.djlx, c.rows);
            QVERIFY(id > 0);
            // The number the ticket must show is read from prindx rather than assumed.
            const QString number =
                conn.scalar(QStringLiteral("SELECT djbh FROM prindx WHERE id = ?"), {id}).toString();
            // Each of the six desk texts reappears after its label in the loop below.
            const RetailTicketTexts texts{QStringLiteral("2024-03-05"), number,
                                          QStringLiteral("李收银"), QStringLiteral("现金"),
                                          QStringLiteral("100"), QStringLiteral("13.5")};
            QString error;
            const std::optional<ui::ReportDocument> doc =
                stockdocs::forms::retailTicketDocument(conn, id, texts, &error);
            QVERIFY2(doc, qPrintable(error));
            // Every case, including 40 lines, must fit on one page; the paper grows instead.
            QCOMPARE(doc->pageCount(), 1);
            const QString text = doc->text();
            const bool sale = c.djlx == 7;
            // For a return (djlx 8), the heading, account and amount labels take their return
            // wording; the number, date, cashier, change and goods name appear either way.
            for (const QString &shown : {QStringLiteral("编号：") + number,
                                         QStringLiteral("日期：2024-03-05"),
                                         QStringLiteral("收银员：李收银"),
                                         sale ? QStringLiteral("零售小票")
                                              : QStringLiteral("零售退货小票"),
                                         sale ? QStringLiteral("收款账户：现金")
                                              : QStringLiteral("付款账户：现金"),
                                         sale ? QStringLiteral("收款金额：100")
                                              : QStringLiteral("退款金额：100"),
                                         QStringLiteral("找零：13.5"), QStringLiteral("铅笔")})
                QVERIFY2(text.contains(shown), qPrintable(shown + QStringLiteral(" in\n") + text));
            // A return must carry no sale wording at all, so the sale labels are checked absent
            // even as substrings.
            if (!sale) {
                QVERIFY(!text.contains(QStringLiteral("收款")));
                QVERIFY(!text.contains(QStringLiteral("零售小票")));
            }
            // One goods name per line. Its count equals rows, so the name appears nowhere else on
            // the ticket.
            QCOMPARE(text.count(QStringLiteral("铅笔")), c.rows);
            const double total = conn.scalar(QStringLiteral("SELECT je FROM prindx WHERE id = ?"),
                                             {id}).toDouble();
            // The stored document total must appear with exactly two decimals.
            QVERIFY(text.contains(QString::number(total, 'f', 2)));
            // The same template on a longer ticket: more paper, never a second page.
            if (c.djlx == 7 && c.rows == 40)
                QVERIFY(doc->page.paperSize().height() > previousHeight);
            // Recorded for every case, so for the 40-row sale it holds the height of the 1-row
            // sale before it.
            previousHeight = doc->page.paperSize().height();

            QString pdf;
            QVERIFY2(stockdocs::forms::printRetailTicket(conn, id, texts, &error, &pdf),
                     qPrintable(error));
            // With the destination TicketFolder set, the PDF lands in the tickets folder.
            QCOMPARE(QFileInfo(pdf).absolutePath(), QFileInfo(folder.tickets()).absoluteFilePath());
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.read(5), QByteArray("%PDF-"));
            const QString shots = qEnvironmentVariable("JXC_UI_SHOTS");
            // When JXC_UI_SHOTS names a folder, the 3-row sale and the return are kept there as
            // sample tickets. Any older copy is removed first because QFile::copy does not
            // overwrite.
            if (!shots.isEmpty() && (c.rows == 3 || !sale)) {
                QDir().mkpath(shots);
                const QString copy = QDir(shots).filePath(
                    sale ? QStringLiteral("retail-ticket.pdf")
                         : QStringLiteral("retail-return-ticket.pdf"));
                QFile::remove(copy);
                QFile::copy(pdf, copy);
            }
        }
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // On a printer the ticket reaches the print scheduler as its job, and no file is
    // written beside the program.
    void printsOnThePrinter()
    {
        // Skipped, not failed, where no scheduler can run.
        if (!testsupport::PrintScheduler::usable())
            QSKIP("no print scheduler can be started here");
        testsupport::PrintScheduler scheduler;
        if (!scheduler.start())
            QSKIP("the print scheduler did not start");
        // cupsSetServer points the CUPS client at the test scheduler's socket. The scope guard
        // restores the default server however the test leaves, including through a failed QVERIFY.
        cupsSetServer(scheduler.socket().toUtf8().constData());
        const auto restore = qScopeGuard([] { cupsSetServer(nullptr); });
        OPEN_SALES_SET(conn)
        TicketFolder folder;
        // Replaces the PDF destination with the printer jxcraw but keeps the tickets folder path,
        // to show that a printer destination writes nothing there.
        stockdocs::forms::setTicketDestination(
            TicketDestination{QStringLiteral("jxcraw"), folder.tickets(), false});
        const qint64 id = saveRetail(conn, 7, 3);
        QVERIFY(id > 0);
        QString error;
        // Pre-filled so the test proves that printing to a printer clears the PDF path rather than
        // leaving it untouched.
        QString pdf = QStringLiteral("stale");
        QVERIFY2(stockdocs::forms::printRetailTicket(conn, id, {}, &error, &pdf),
                 qPrintable(error));
        QVERIFY(pdf.isEmpty());
        QVERIFY(!QFileInfo::exists(folder.tickets()));
        // The scheduler prints in the background: wait for the job to arrive.
        const QDeadlineTimer printed(20000);
        while (testsupport::readFile(scheduler.output()).size() < 5 && !printed.hasExpired())
            QThread::msleep(50);
        QVERIFY2(testsupport::readFile(scheduler.output()).startsWith("%PDF"),
                 qPrintable(scheduler.log()));
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // The paper of the shipped ticket follows the height rule of its three bands.
    void paperFollowsTheBands()
    {
        // Needed only for the template path; no database is opened here.
        TicketFolder folder;
        QFile file(stockdocs::forms::retailTicketPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<ui::ReportTemplate> tpl = ui::ReportTemplate::fromJson(file.readAll());
        QVERIFY(tpl);
        // The keys come back sorted because QMap orders them, which is why the expected list is
        // alphabetical.
        const QMap<QString, double> bands = stockdocs::forms::ticketBandHeights(*tpl);
        QCOMPARE(bands.keys(), (QStringList{QStringLiteral("masterdata1"),
                                            QStringLiteral("masterfooter1"),
                                            QStringLiteral("masterheader1")}));
        // Title 24 + column titles 5; one row 5; total line 5 + summary 24.
        QCOMPARE(bands.value(QStringLiteral("masterheader1")), 29.0);
        QCOMPARE(bands.value(QStringLiteral("masterdata1")), 5.0);
        QCOMPARE(bands.value(QStringLiteral("masterfooter1")), 29.0);
        // Traced: with px one tenth of TicketPixelsPerCm, the expected height is
        // ticketPageHeight(4 px, header 29 px, row 5 px, 3 rows, footer 29 px). The fitted height
        // is multiplied by 10 before the comparison.
        const ui::ReportTemplate fitted = stockdocs::forms::fittedTicket(*tpl, 3);
        const double px = stockdocs::TicketPixelsPerCm / 10;
        QCOMPARE(fitted.page.paperSize().height() * 10,
                 double(stockdocs::ticketPageHeight(4 * px, 29 * px, 5 * px, 3, 29 * px)));
        QCOMPARE(fitted.page.paperSize().width(), tpl->page.paperSize().width());
        QCOMPARE(fitted.page.margins.bottom(), fitted.page.margins.top());

        // A landscape template keeps its orientation and width.
        ui::ReportTemplate wide = *tpl;
        wide.page.orientation = QPageLayout::Landscape;
        const ui::ReportTemplate fittedWide = stockdocs::forms::fittedTicket(wide, 3);
        QCOMPARE(fittedWide.page.orientation, QPageLayout::Landscape);
        QCOMPARE(fittedWide.page.paperSize().width(), wide.page.paperSize().width());
        QCOMPARE(fittedWide.page.paperSize().height(), fitted.page.paperSize().height());
    }

    // Nothing printed is never reported as printed: each failure gives its reason.
    // Texts the desk leaves empty come from the document and the session.
    void failuresAreReportedAndEmptyTextsFilledIn()
    {
        OPEN_SALES_SET(conn)
        TicketFolder folder;
        const qint64 id = saveRetail(conn, 7, 2);
        QVERIFY(id > 0);
        // With empty texts, the number, date, cashier and account must come from the document and
        // the session, as the loop below expects.
        const std::optional<ui::ReportDocument> filled =
            stockdocs::forms::retailTicketDocument(conn, id, {});
        const QString number =
            conn.scalar(QStringLiteral("SELECT djbh FROM prindx WHERE id = ?"), {id}).toString();
        for (const QString &shown : {QStringLiteral("编号：") + number,
                                     QStringLiteral("日期：2024-03-05"),
                                     QStringLiteral("收银员：张三"),
                                     QStringLiteral("收款账户：现金")})
            QVERIFY2(ticketText(filled).contains(shown), qPrintable(shown));

        QString error;
        QString pdf = QStringLiteral("stale");
        // An id 100 past the saved one finds no document. The failure also clears the stale PDF
        // path.
        QVERIFY(!stockdocs::forms::printRetailTicket(conn, id + 100, {}, &error, &pdf));
        QCOMPARE(error, QStringLiteral("没有找到要打印小票的零售单据。"));
        QVERIFY(pdf.isEmpty());

        // A sales invoice is no retail document.
        conn.execute(QStringLiteral("UPDATE prindx SET djlx = 4 WHERE id = ?"), {id});
        QVERIFY(!stockdocs::forms::printRetailTicket(conn, id, {}, &error));
        conn.execute(QStringLiteral("UPDATE prindx SET djlx = 7 WHERE id = ?"), {id});

        // A place where no folder can be made.
        QFile blocker(folder.tickets());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!stockdocs::forms::printRetailTicket(conn, id, {}, &error, &pdf));
        QVERIFY2(error.startsWith(QStringLiteral("小票文件不能写入：")), qPrintable(error));
        QVERIFY(pdf.isEmpty());

        // A printer name the system does not know fails with an error that names it.
        stockdocs::forms::setTicketDestination(
            TicketDestination{QStringLiteral("没有这台打印机"), {}, false});
        QVERIFY(!stockdocs::forms::printRetailTicket(conn, id, {}, &error));
        QCOMPARE(error, QStringLiteral("找不到打印机：没有这台打印机"));

        // An empty template and JSON of another format both fail with the same prefix as a missing
        // file does below.
        for (const QByteArray &content : {QByteArray(), QByteArray("{\"format\": \"other\"}")}) {
            QFile tpl(stockdocs::forms::retailTicketPath());
            QVERIFY(tpl.open(QIODevice::WriteOnly | QIODevice::Truncate));
            tpl.write(content);
            tpl.close();
            QVERIFY(!stockdocs::forms::printRetailTicket(conn, id, {}, &error));
            QVERIFY2(error.startsWith(QStringLiteral("小票样式文件不能读取：")), qPrintable(error));
        }
        QFile::remove(stockdocs::forms::retailTicketPath());
        QVERIFY(!stockdocs::forms::printRetailTicket(conn, id, {}, &error));
        QVERIFY2(error.startsWith(QStringLiteral("小票样式文件不能读取：")), qPrintable(error));
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // The designer edits the ticket template; a change is written only after the second
    // confirmation, and a missing template starts from a plain one.
    void designerKeepsConfirmedChangesOnly()
    {
        TicketFolder folder;
        testsupport::ScriptedPrompts prompts;
        const QString path = stockdocs::forms::retailTicketPath();
        // Reads the template back as bytes, or empty bytes when the file is missing.
        const auto readBack = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Kept so the test can prove that unconfirmed edits leave the file byte for byte as
        // shipped.
        const QByteArray shipped = readBack();
        const ui::ReportData rows({QStringLiteral("spmc")}, {QStringLiteral("商品名称")},
                                  {{QStringLiteral("铅笔")}});
        const RetailTicketTexts texts{QStringLiteral("2024-03-05"), QStringLiteral("LS-1"),
                                      QStringLiteral("张三"), QStringLiteral("现金"),
                                      QStringLiteral("20"), QStringLiteral("5")};
        QStringList seen;
        // The edit step: it records the amount variable followed by the first data cell it
        // received, then changes the first title item.
        const auto retitle = [&seen](ui::ReportTemplate &tpl, const ui::ReportData &data,
                                     const ui::ReportVariables &vars) {
            seen << vars.value(QStringLiteral("收款金额")) + data.value(0, 0).toString();
            tpl.title.items.first().text = QStringLiteral("欢迎光临");
        };
        const auto unchanged = [](ui::ReportTemplate &, const ui::ReportData &,
                                  const ui::ReportVariables &) {};

        // With no change made, nothing is asked and the file stays as shipped.
        QVERIFY(stockdocs::forms::designRetailTicket(rows, texts, nullptr, nullptr, unchanged));
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(readBack(), shipped);

        // A change leads to a second confirmation. The prompts answer No until told otherwise, so
        // the file is kept unchanged.
        QVERIFY(stockdocs::forms::designRetailTicket(rows, texts, nullptr, nullptr, retitle));
        QCOMPARE(prompts.lastText(), QStringLiteral("再次确认，是否保存修改?    "));
        QCOMPARE(readBack(), shipped);  // answered No
        // Traced: the amount text "20" plus the first row's goods name give the single entry
        // "20铅笔"; the edit step ran once, for the second design call.
        QCOMPARE(seen, QStringList{QStringLiteral("20铅笔")});

        // Yes to the second confirmation writes the retitled template.
        prompts.answer(true);
        QVERIFY(stockdocs::forms::designRetailTicket(rows, texts, nullptr, nullptr, retitle));
        QVERIFY(readBack().contains("欢迎光临"));

        // With the template removed, the designer starts from a plain one; the saved result still
        // parses and carries the new title.
        QFile::remove(path);
        prompts.answer(true);
        QVERIFY(stockdocs::forms::designRetailTicket(rows, texts, nullptr, nullptr, retitle));
        const std::optional<ui::ReportTemplate> written = ui::ReportTemplate::fromJson(readBack());
        QVERIFY(written);
        QCOMPARE(written->title.items.first().text, QStringLiteral("欢迎光临"));
    }
};

JXC_QTEST(RetailTicketTest)
#include "retail_ticket_test.moc"
