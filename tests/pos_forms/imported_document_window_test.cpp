/*
 * Checks how sales and returns that arrived from a till in a data file are shown in their document
 * windows, compared with the set's own documents of the same type. Each test opens a sales set,
 * adds master data and posts local documents through the document layer. It then exports the
 * till's documents from a second account set and imports that file into the first. The windows are
 * opened through a case table of window factories and expected status lines and commands. The test
 * reads back what a clerk could press or type, and checks that the greyed 红冲 changes nothing. The
 * second test feeds a reversal in a later file and checks both the window stamps and the query
 * window's 过滤红冲 filter.
 */
#include "sales_window_support.h"

#include "documents/document_service.h"
#include "documents/forms/document_query_window.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/sales_return_window.h"
#include "documents/forms/trade_document_window.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/number_box.h"
#include "pos/exchange/pos_data_file.h"
#include "pos_test_documents.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "ui/date_box.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

using documents::forms::DocumentFrame;

namespace {

// Appended to every expected origin line of a till document, so both till cases compare the full
// status text, not just the 来源 part.
const QString TillMark = QStringLiteral("  (收银台的单据, 没有在本账套记账)");

// A sale and a return of this set's own, posted here through the document layer.
qint64 localDocument(db::Connection &conn, int djlx)
{
    // The service takes the shared settings, so the saved document gets the same numbering and
    // price format as one posted from a window.
    documents::DocumentService service(conn,
                                       documents::DocumentSettings::fromShared(core::shared()));
    documents::Document doc = service.newDocument(djlx);
    doc.header.dwbm = QStringLiteral("CT001");
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.xjyhbm = QStringLiteral("YH001");
    // One line of 2 at 12 with a discount factor of 1. The line's derived fields come from
    // recalcLine with the set's price format, not from hand-set totals.
    documents::DocumentLine line;
    line.spbm = QStringLiteral("SP01");
    line.sl = 2;
    line.dj = 12;
    line.zk = 1;
    line.cbjj = 5;
    documents::recalcLine(line, service.settings().priceFormat);
    doc.lines << line;
    // A truthy result from check makes the helper return 0. Callers turn that into a failure with
    // their `> 0` checks instead of saving an invalid document.
    if (service.check(doc))
        return 0;
    return service.save(doc).id;
}

// The captions of the window's commands a clerk can press now.
QStringList pressable(const DocumentFrame &w)
{
    QStringList out;
    // Only buttons whose parent is the frame itself count, and only if they are both visible and
    // enabled, so buttons nested in child widgets and greyed or hidden commands are left out.
    for (const QPushButton *b : w.findChildren<QPushButton *>()) {
        if (b->parentWidget() == &w && b->isVisible() && b->isEnabled())
            out << b->text();
    }
    // Sorted so the comparison with the expected captions (also sorted before comparing) does not
    // depend on the order the buttons were created in.
    std::sort(out.begin(), out.end());
    return out;
}

// Whether anything of the document can be typed into.
bool anythingEditable(const DocumentFrame &w)
{
    // The document counts as editable if any one of the line model, summary, amount or date
    // accepts input.
    bool editable = w.lineModel()->isEditable() || !w.summaryEdit()->isReadOnly()
                    || !w.amountBox()->isReadOnly() || !w.dateBox()->isReadOnly();
    for (auto slot : {documents::forms::HeaderSlot::Partner,
                      documents::forms::HeaderSlot::Warehouse,
                      documents::forms::HeaderSlot::Account}) {
        // headerEdit can return null for a slot the window lacks. Such a slot is skipped rather
        // than counted as editable.
        if (const auto *edit = w.headerEdit(slot))
            editable = editable || !edit->edit()->isReadOnly();
    }
    return editable;
}

// Gives each window type a plain function that fits the Make signature, so the case table can say
// which window class to build for each row.
template<typename Window>
std::unique_ptr<DocumentFrame> make(db::Connection &conn)
{
    return std::make_unique<Window>(conn);
}

} // namespace

// A sale or return a till sent in a data file was posted at the till, never here: its
// window shows it read-only, says where it came from, and offers no command that would
// post against it (红冲, the settlement history), while the set's own documents of the
// same type keep theirs.
class ImportedDocumentWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tillDocumentsOpenReadOnlyWithPostingCommandsGreyed()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        postest::insertMasters(conn);
        // djlx 4 is the type the case table opens with Txsd (sales) and 5 the one it opens with
        // Txsthd (returns), so each window type has one local document to compare against.
        const qint64 ownSale = localDocument(conn, 4);
        const qint64 ownReturn = localDocument(conn, 5);
        QVERIFY(ownSale > 0 && ownReturn > 0);

        // The till's sale and return reach this set in a data file of site MD01.
        testsupport::AccountSet till;
        postest::insertSale(till.conn(), 1, 4, 2);
        postest::insertSale(till.conn(), 2, 5, 1);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("MD01.xml"));
        // The export must write both till documents. Otherwise the import counts below would test
        // a file that lacks one of them.
        QCOMPARE(pos::TPosDataInExport(path)
                     .ExportInvoices(till.conn(), QStringLiteral("MD01"),
                                     QDateTime(QDate(2026, 12, 1), QTime(20, 0)))
                     .documents,
                 2);
        pos::TPosDataInExport importer(path);
        QVERIFY(importer.VerifyDataFile().passed);
        const auto imported = importer.ImportInvoices(conn);
        QCOMPARE(imported.refused, QString());
        QCOMPARE(imported.inserted, 2);
        // The imported documents are the newest of their type, because each local document was
        // saved before the import ran.
        const auto importedId = [&conn](int djlx) {
            return conn.scalar(QStringLiteral("SELECT max(id) FROM prindx WHERE djlx = ?"), {djlx})
                .toLongLong();
        };
        // The document count before any window opens. A press on a greyed 红冲 must leave it
        // unchanged.
        const qint64 before = qint64(salestest::number(conn, "SELECT count(*) FROM prindx"));

        using Make = std::function<std::unique_ptr<DocumentFrame>(db::Connection &)>;
        // The commands every case offers. Each case adds only what its type and origin allow.
        const QStringList browsing{"前一张", "后一张", "打印(&P)", "退出(&Q)"};
        const struct
        {
            const char *what;
            int djlx;
            qint64 id;
            Make window;
            QString origin;       // the status line; empty: none shown
            QStringList commands;  // what can be pressed
        } cases[] = {
            {"till sale", 4, importedId(4), &make<documents::forms::Txsd>,
             QStringLiteral("来源: MD01 XS-2026-12-01-1") + TillMark,
             browsing + QStringList{"其他打印"}},
            {"till return", 5, importedId(5), &make<documents::forms::Txsthd>,
             QStringLiteral("来源: MD01 XT-2026-12-01-2") + TillMark, browsing},
            {"own sale", 4, ownSale, &make<documents::forms::Txsd>, QString(),
             browsing + QStringList{"其他打印", "收款过程", "红冲"}},
            {"own return", 5, ownReturn, &make<documents::forms::Txsthd>, QString(),
             browsing + QStringList{"付款过程", "红冲"}},
        };
        for (const auto &c : cases) {
            const QString trace = QString::fromUtf8(c.what);
            // Called before the window is built, for each case. The next check confirms the window
            // then shows document c.id.
            salestest::openDocument(2, c.djlx, c.id);
            const std::unique_ptr<DocumentFrame> w = c.window(conn);
            QStringList asked;
            // The dialogs refuse and record what they were asked. An empty list at the end shows
            // that no case raised a dialog.
            w->setDialogs(salestest::refusingDialogs(&asked));
            QVERIFY2(salestest::showActive(*w), qPrintable(trace));
            QCOMPARE(w->document().header.id, c.id);
            const QLabel *status = w->findChild<QLabel *>(QStringLiteral("originLine"));
            QVERIFY2(status, qPrintable(trace));
            // Both sides carry the case name so a failure message says which case broke. A hidden
            // status label counts as an empty text, matching the empty origin of local documents.
            QCOMPARE(trace + QLatin1Char(' ') + (status->isVisible() ? status->text() : QString()),
                     trace + QLatin1Char(' ') + c.origin);
            QStringList commands = c.commands;
            std::sort(commands.begin(), commands.end());
            QCOMPARE(trace + QLatin1Char(' ') + pressable(*w).join(QLatin1Char(' ')),
                     trace + QLatin1Char(' ') + commands.join(QLatin1Char(' ')));
            QVERIFY2(!anythingEditable(*w), qPrintable(trace));
            // Only till documents, those with an origin line, get the press on the greyed 红冲.
            if (!c.origin.isEmpty()) {
                // A press on the greyed 红冲 asks nothing and reverses nothing.
                QTest::mouseClick(w->button(QStringLiteral("hc")), Qt::LeftButton);
                QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join(' ')));
                QCOMPARE(qint64(salestest::number(conn, "SELECT count(*) FROM prindx")), before);
            }
            QVERIFY2(asked.isEmpty(), qPrintable(asked.join(' ')));
        }

        // Browsing from the set's own sale to the till's and back: the window follows.
        salestest::openDocument(2, 4, ownSale);
        // One window browsing across both kinds must switch its state on each move, not only when
        // it is built.
        documents::forms::Txsd w(conn);
        QVERIFY(salestest::showActive(w));
        QVERIFY(w.button(QStringLiteral("hc"))->isEnabled());
        // From the own sale, next lands on the till's sale, the next newest sale.
        QTest::mouseClick(w.button(QStringLiteral("next")), Qt::LeftButton);
        QCOMPARE(w.document().header.id, importedId(4));
        QVERIFY(!w.button(QStringLiteral("hc"))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("receipts"))->isEnabled());
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("originLine"))->isVisible());
        QTest::mouseClick(w.button(QStringLiteral("prev")), Qt::LeftButton);
        QCOMPARE(w.document().header.id, ownSale);
        QVERIFY(w.button(QStringLiteral("hc"))->isEnabled());
        QVERIFY(w.button(QStringLiteral("receipts"))->isEnabled());
        QVERIFY(!w.findChild<QLabel *>(QStringLiteral("originLine"))->isVisible());
    }

    // The till reverses a sale it sent before; the reversal comes in a later file. The
    // sale's window then shows it 已冲红 and the reversal's 红字反冲, and 业务单据查询 with
    // 过滤红冲 lists neither, as for a reversal saved here.
    void lateTillReversalStampsItsOriginal()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        postest::insertMasters(conn);
        const qint64 ownSale = localDocument(conn, 4);
        QVERIFY(ownSale > 0);

        testsupport::AccountSet till;
        QTemporaryDir dir;
        int files = 0;
        // Each call writes a file with a new number (MD01-1.xml, then MD01-2.xml) and requires the
        // import to add exactly one document.
        const auto exchange = [&] {
            const QString path = QDir(dir.path()).filePath(QStringLiteral("MD01-%1.xml").arg(++files));
            QVERIFY(pos::TPosDataInExport(path)
                        .ExportInvoices(till.conn(), QStringLiteral("MD01"),
                                        QDateTime(QDate(2026, 12, 1), QTime(20, 0)))
                        .documents
                    > 0);
            pos::TPosDataInExport importer(path);
            QVERIFY(importer.VerifyDataFile().passed);
            const auto imported = importer.ImportInvoices(conn);
            QCOMPARE(imported.refused, QString());
            QCOMPARE(imported.inserted, 1);
        };
        postest::insertSale(till.conn(), 1, 4, 2, QStringLiteral("收银台的销售"));
        exchange();
        // The second till document becomes a reversal of the first: same document number, hcbz and
        // hcd set, and header amounts negated.
        postest::insertSale(till.conn(), 2, 4, 2, QStringLiteral("收银台的红冲"));
        till.conn().execute(QStringLiteral("UPDATE prindx SET djbh = 'XS-2026-12-01-1', hcbz = 1,"
                                           " hcd = 1, je = -je, sfje = -sfje WHERE id = 2"));
        // The reversal's lines get negated quantities and amounts to match the negated header.
        till.conn().execute(QStringLiteral("UPDATE xsd SET sl = -sl, je = -je, zkje = -zkje,"
                                           " hsje = -hsje WHERE id = 2"));
        // The till also marks its original as reversed, so the later file carries that mark for
        // the already-imported sale.
        till.conn().execute(QStringLiteral("UPDATE prindx SET hcbz = 1 WHERE id = 1"));
        exchange();
        // Documents are found by the summary text given to insertSale, because both till documents
        // share one document number.
        const auto idOf = [&conn](const char *zy) {
            return conn.scalar(QStringLiteral("SELECT id FROM prindx WHERE zy = ?"),
                               {QString::fromUtf8(zy)})
                .toLongLong();
        };

        const struct
        {
            const char *zy;
            bool reversed;  // 已冲红
            bool reversal;  // 红字反冲
        } cases[] = {{"收银台的销售", true, false}, {"收银台的红冲", false, true}};
        for (const auto &c : cases) {
            const QString trace = QString::fromUtf8(c.zy);
            salestest::openDocument(2, 4, idOf(c.zy));
            documents::forms::Txsd w(conn);
            QVERIFY2(salestest::showActive(w), qPrintable(trace));
            QCOMPARE(w.document().header.id, idOf(c.zy));
            // The flag is turned to text with the case name, so a failure shows which document had
            // the wrong stamp visibility.
            QCOMPARE(trace + QStringLiteral(" 已冲红 ") + QString::number(w.reversedStamp()->isVisible()),
                     trace + QStringLiteral(" 已冲红 ") + QString::number(c.reversed));
            // The stamp's text is checked whatever its visibility.
            QCOMPARE(w.reversedStamp()->text(), QStringLiteral("已冲红"));
            QCOMPARE(trace + QStringLiteral(" 红字反冲 ") + QString::number(w.reversalStamp()->isVisible()),
                     trace + QStringLiteral(" 红字反冲 ") + QString::number(c.reversal));
        }

        documents::forms::Tywdjcx query(conn);
        QVERIFY(salestest::showActive(query));
        documents::DocumentCriteria all;
        all.start = QDate(2000, 1, 1);
        all.end = QDate(2099, 12, 31);
        query.showDocuments(all);
        // Three rows: the own sale, the till's sale and the till's reversal.
        QCOMPARE(query.grid()->shownRowCount(), 3);
        query.reversalBox()->setFocus();
        // One Down key moves the combo box to 过滤红冲. That drops the reversed sale and its reversal,
        // leaving only the own sale.
        QTest::keyClick(query.reversalBox(), Qt::Key_Down);
        QCOMPARE(query.reversalBox()->currentText(), QStringLiteral("过滤红冲"));
        QCOMPARE(query.grid()->shownRowCount(), 1);
        QCOMPARE(query.currentId(), ownSale);
    }
};

JXC_QTEST(ImportedDocumentWindowTest)
#include "imported_document_window_test.moc"
