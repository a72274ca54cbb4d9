/*
 * Tests the data sync dialog on both of its tabs. The library tab drives an external sync library
 * between a site set and a central set. The file tab exports a till's unsent sales to a file and
 * imports such files into another set. Files are chosen through an injected chooser that returns
 * the test's chosen path, and replies come from ScriptedPrompts. The press helper sends Alt
 * shortcuts and waits for the button animation to end, so each press is followed by its finished
 * result. The tests cover layout, refusals, tampered and hostile files, failing connections,
 * upload failures partway through, and progress-bar painting during long file work.
 */
#include "pos/forms/sync_dialog.h"
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/sync_settings.h"

#include "core/window_registry.h"
#include "db/failure_text.h"
#include "pos_test_documents.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <utility>

using pos::TFrm_Sync;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty. The tests compare the bytes to see whether an
    // import stamped the file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void showActive(QDialog &dialog)
{
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// Alt and the button's underlined letter, as the cashier presses them; the button clicks
// once its press has been shown.
void press(QDialog &dialog, Qt::Key key)
{
    // The Alt shortcut clicks its button with a visible press. The wait ends only when no button
    // is down, by which point the click's work has run.
    QTest::keyClick(&dialog, key, Qt::AltModifier);
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    QTRY_VERIFY(std::none_of(buttons.begin(), buttons.end(),
                             [](QPushButton *b) { return b->isDown(); }));
}

// The values a progress bar showed as it was painted.
class PaintedValues : public QObject
{
public:
    // Filters the bar's own events, so every repaint records the value it drew.
    explicit PaintedValues(QProgressBar *bar) : m_bar(bar) { bar->installEventFilter(this); }
    // Returns the values seen so far and empties the list, so two exports on one bar can be
    // checked separately.
    QList<int> take() { return std::exchange(m_values, {}); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint)
            m_values << m_bar->value();
        // Returns false so the paint still happens. The filter only watches.
        return false;
    }

private:
    QProgressBar *m_bar;
    QList<int> m_values;
};

bool anyBetween(const QList<int> &values, int low, int high)
{
    // Both bounds are exclusive, so a bar that only ever painted 0 and 100 does not count as
    // having moved.
    return std::any_of(values.begin(), values.end(), [&](int v) { return v > low && v < high; });
}

} // namespace

class SyncDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutAndRegistration()
    {
        // The dialog's class name is registered, so it can be opened by name.
        QVERIFY(core::windows().isRegistered(QStringLiteral("TFrm_Sync")));
        testsupport::AccountSet set;
        pos::SyncDialogContext context;
        context.connection = &set.conn();
        TFrm_Sync dialog(context);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("数据同步"));
        QCOMPARE(dialog.Panel1->text(), QStringLiteral("数据同步&导入导出  "));
        QCOMPARE(dialog.PC->tabText(0), QStringLiteral("数据上传(&U)"));
        QCOMPARE(dialog.PC->tabText(1), QStringLiteral("导出导出(&F)"));
        QCOMPARE(dialog.Button1->text(), QStringLiteral("取消(&C)"));
        QCOMPARE(dialog.SBPanel0->width(), 200);
        QCOMPARE(dialog.acDownGoods->text(), QStringLiteral("同步产品数据(&G)"));
        QCOMPARE(dialog.acUpLoadInvoice->text(), QStringLiteral("上传销售数据(&B)"));
    }

    void filesExportAndImportFromTheKeyboard()
    {
        testsupport::ScriptedPrompts prompts;
        QTemporaryDir dir;
        testsupport::AccountSet source;
        testsupport::AccountSet target;
        postest::insertSale(source.conn(), 1);
        postest::insertSale(source.conn(), 2, 5, 1);
        // The till's first return of the day, as its numbering gives it.
        source.conn().execute(QStringLiteral("UPDATE prindx SET djbh = 'XT-2026-12-01-1' WHERE id = 2"));

        QString chosen;
        int asked = 0;
        // Counts each time a file dialog would open. An empty chosen path stands for a cancelled
        // dialog.
        const auto chooser = [&](bool) {
            ++asked;
            return chosen;
        };

        // No library set up: the file tab is shown and works.
        pos::SyncDialogContext context;
        context.connection = &source.conn();
        context.siteId = QStringLiteral("S07");
        TFrm_Sync out(context);
        out.setFileChooser(chooser);
        showActive(out);
        // With no library folder set up, the library tab and upload are disabled, and the dialog
        // starts on the file tab.
        QCOMPARE(out.PC->currentIndex(), 1);
        QVERIFY(!out.PC->widget(0)->isEnabled());
        QVERIFY(!out.acUpLoadInvoice->isEnabled());
        QCOMPARE(out.SBPanel0->text(), QStringLiteral("同步组件不可用"));
        QVERIFY(!out.lblHint->text().isEmpty());

        // A cancelled save dialog exports nothing.
        press(out, Qt::Key_X);
        QCOMPARE(asked, 1);
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(pos::TPosDataInExport::countUnexported(source.conn()), 2);

        chosen = QDir(dir.path()).filePath(QStringLiteral("day.xml"));
        press(out, Qt::Key_X);
        QCOMPARE(prompts.lastText(), QStringLiteral("\"%1\" 导出完成!").arg(chosen));
        QCOMPARE(prompts.entries().last().caption, QStringLiteral("提示"));
        // The export writes to the chosen path as it is, without adding a second .xml.
        QVERIFY(!QFile::exists(chosen + QStringLiteral(".xml")));

        // The export marks nothing: the next one writes the same sales again, until an
        // upload has sent them. Nothing left: the message comes before any file dialog.
        QCOMPARE(pos::TPosDataInExport::countUnexported(source.conn()), 2);
        const QString first = chosen;
        chosen = QDir(dir.path()).filePath(QStringLiteral("again.xml"));
        press(out, Qt::Key_X);
        QCOMPARE(prompts.lastText(), QStringLiteral("\"%1\" 导出完成!").arg(chosen));
        // Three file dialogs so far: the cancelled one, day.xml and again.xml.
        QCOMPARE(asked, 3);
        chosen = first;
        // Once every sale is marked uploaded, the export stops with its message before asking for
        // a file, so asked stays 3.
        source.conn().execute(QStringLiteral("UPDATE prindx SET UpLoadFlag = 1"));
        press(out, Qt::Key_X);
        QCOMPARE(prompts.lastText(), QStringLiteral("没有可以导出的数据!"));
        QCOMPARE(asked, 3);

        // The office's desk has a site number of its own.
        context.connection = &target.conn();
        context.siteId = QStringLiteral("S09");
        TFrm_Sync in(context);
        in.setFileChooser(chooser);
        showActive(in);
        const QByteArray exported = readAll(chosen);

        // Answered No: nothing changes, the file is not stamped.
        prompts.answer(false);
        press(in, Qt::Key_I);
        QVERIFY(prompts.entries().last().question);
        QCOMPARE(prompts.entries().last().caption, QStringLiteral("确认"));
        const QString question = prompts.lastText();
        QVERIFY2(question.startsWith(QStringLiteral("导入文件: \"%1\" \n 文件导出时间: ").arg(chosen)),
                 qPrintable(question));
        // The confirmation names the file's site, S07, taken from the exporting dialog's context.
        QVERIFY(question.endsWith(QStringLiteral(" & 站点编号: S07\n 确认导入吗 ?")));
        QCOMPARE(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
        QCOMPARE(readAll(chosen), exported);

        // The target lacks the documents' partner: refused, nothing imported, not stamped.
        prompts.answer(true);
        // The target has none of the masters yet. The whole file is refused, naming the first
        // document and the missing partner code, with no rows inserted and no stamp.
        press(in, Qt::Key_I);
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("无法导入, 销售单 XS-2026-12-01-1 的数据不符合要求: "
                                "单位编码“C01”不存在。"));
        QCOMPARE(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
        QCOMPARE(readAll(chosen), exported);

        postest::insertMasters(target.conn());
        prompts.answer(true);
        press(in, Qt::Key_I);
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("\"%1\" 导入完成!\n新增单据 2 张, 已有而跳过 0 张。").arg(chosen));
        QCOMPARE(postest::rowCount(target.conn(), QStringLiteral("prindx")), 2);

        // The same file a second time, now stamped by the import, is refused as already imported.
        press(in, Qt::Key_I);
        QCOMPARE(prompts.lastText(), QStringLiteral("\"%1\" 已经导入过, 不能重复导入!").arg(chosen));

        // The till's own file brought back to it: its sales are its own, none stored again.
        const QString own = QDir(dir.path()).filePath(QStringLiteral("own.xml"));
        {
            // An unstamped copy of the exported bytes, imported back into the source set.
            QFile copy(own);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(exported);
        }
        // The chooser now returns the copy, and the imported file's path is kept to restore
        // afterwards.
        const QString imported = std::exchange(chosen, own);
        showActive(out);
        prompts.answer(true);
        press(out, Qt::Key_I);
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("\"%1\" 导入完成!\n新增单据 0 张, 已有而跳过 2 张。").arg(chosen));
        QCOMPARE(postest::rowCount(source.conn(), QStringLiteral("prindx")), 2);
        chosen = imported;
        showActive(in);

        QByteArray changed = exported;
        // Changing the site number inside the bytes must make the file fail its check, so no row
        // is added.
        changed.replace("S07", "S08");
        const QString tampered = QDir(dir.path()).filePath(QStringLiteral("changed.xml"));
        QFile f(tampered);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(changed);
        f.close();
        chosen = tampered;
        press(in, Qt::Key_I);
        QCOMPARE(prompts.lastText(), QStringLiteral("文件已被非法修改, 导入失败!"));
        QCOMPARE(postest::rowCount(target.conn(), QStringLiteral("prindx")), 2);
    }

    // A file whose numbers no column holds is refused with its message, and whatever the
    // exchange throws is shown: the dialog stays, the cashier carries on.
    void hostileFilesAreShownNeverThrown()
    {
        testsupport::ScriptedPrompts prompts;
        QTemporaryDir dir;
        testsupport::AccountSet source;
        testsupport::AccountSet target;
        postest::insertMasters(target.conn());
        postest::insertSale(source.conn(), 1);
        // One line's quantity is set to 1e12. The export still writes it, and the import refuses
        // the file with a message naming row 1, column sl and the value.
        source.conn().execute(QStringLiteral("UPDATE xsd SET sl = 1e12 WHERE id = 1 AND hh = 1"));
        const QString file = QDir(dir.path()).filePath(QStringLiteral("huge.xml"));
        QCOMPARE(pos::TPosDataInExport(file).ExportInvoices(source.conn(), QStringLiteral("S07"))
                     .documents,
                 1);

        pos::SyncDialogContext context;
        context.connection = &target.conn();
        TFrm_Sync in(context);
        in.setFileChooser([&](bool) { return file; });
        showActive(in);
        press(in, Qt::Key_I);
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("无法导入, 销售单 XS-2026-12-01-1 的数据不符合要求: "
                                "第 1 行的 sl 的值 \"1000000000000\" 无效或超出范围"));
        QCOMPARE(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);

        // A connection that fails under the import: its error is shown, nothing thrown.
        testsupport::AccountSet broken;
        postest::insertMasters(broken.conn());
        // With djly dropped, the import fails inside the database. The error is shown starting
        // with 导入失败 and the dialog stays open.
        broken.conn().execute(QStringLiteral("DROP TABLE djly"));
        postest::insertSale(source.conn(), 2);
        const QString good = QDir(dir.path()).filePath(QStringLiteral("good.xml"));
        // Sale 1 is removed from the source so good.xml holds only sale 2, which has valid
        // numbers.
        source.conn().execute(QStringLiteral("DELETE FROM xsd WHERE id = 1"));
        source.conn().execute(QStringLiteral("DELETE FROM prindx WHERE id = 1"));
        QCOMPARE(pos::TPosDataInExport(good).ExportInvoices(source.conn(), QStringLiteral("S07"))
                     .documents,
                 1);
        context.connection = &broken.conn();
        TFrm_Sync failing(context);
        failing.setFileChooser([&](bool) { return good; });
        showActive(failing);
        prompts.answer(true);
        press(failing, Qt::Key_I);
        QVERIFY2(prompts.lastText().startsWith(QStringLiteral("导入失败")),
                 qPrintable(prompts.lastText()));
        QVERIFY(failing.isVisible());
    }

    // The status bar shows the upload's summary line whole; what follows it (here the
    // renumbered sale) is shown when the upload is done.
    void uploadSaysWhatItStoredAndShowsTheRest()
    {
        testsupport::ScriptedPrompts prompts;
        testsupport::AccountSet site;
        testsupport::AccountSet central;
        postest::insertMasters(central.conn());
        // Sale 7 is uploaded and renumbered by the central set into XS-2026-12-01-1. The status
        // bar shows only the summary line, and the prompt shows that line followed by the
        // renumbering.
        postest::insertSale(site.conn(), 7);

        pos::SyncDialogContext context;
        context.connection = &site.conn();
        context.libraryFolder = QStringLiteral(JXC_SYNC_LIBRARY_DIR);
        context.librarySettings = pos::syncLibrarySettings(site.conn(), central.conn());
        TFrm_Sync dialog(context);
        showActive(dialog);
        press(dialog, Qt::Key_B);
        QCOMPARE(dialog.SBPanel1->text(), QStringLiteral("上传完成 1 张单据"));
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("上传完成 1 张单据\n1 张单据按本账套的单据编号重新编号：\n"
                                "XS-2026-12-01-7 → XS-2026-12-01-1"));
    }

    void libraryTabDownloadsAndUploads()
    {
        testsupport::ScriptedPrompts prompts;
        testsupport::AccountSet site;
        testsupport::AccountSet central;
        // G9 exists only in the central set, so finding it at the site afterwards shows the goods
        // download copied it.
        central.conn().execute(QStringLiteral("INSERT INTO spbm (spbm, spmc) VALUES ('G9', '面包')"));
        // What the till's sales name: the upload checks every code.
        postest::insertMasters(central.conn());

        pos::SyncDialogContext context;
        context.connection = &site.conn();
        context.libraryFolder = QStringLiteral(JXC_SYNC_LIBRARY_DIR);
        context.librarySettings = pos::syncLibrarySettings(site.conn(), central.conn());
        TFrm_Sync dialog(context);
        showActive(dialog);
        QCOMPARE(dialog.PC->currentIndex(), 0);
        QVERIFY(dialog.SBPanel1->text().isEmpty());

        // Connecting first, so the status bar says 已连接 before any library action.
        dialog.acConnectionRemote->trigger();
        QCOMPARE(dialog.SBPanel0->text(), QStringLiteral("已连接"));

        // The hint must give the elapsed time with two decimals, such as 0.42 秒.
        const QRegularExpression done(QStringLiteral("^同步商品数据 已完成 用时: +\\d+\\.\\d\\d 秒$"));
        press(dialog, Qt::Key_G);
        QVERIFY2(done.match(dialog.lblHint->text()).hasMatch(), qPrintable(dialog.lblHint->text()));
        QCOMPARE(dialog.progBar->value(), 100);
        QCOMPARE(site.conn().scalar(QStringLiteral("SELECT spmc FROM spbm WHERE spbm = 'G9'")).toString(),
                 QStringLiteral("面包"));

        // Nothing to send yet, so the upload gives its message instead of a count.
        press(dialog, Qt::Key_B);
        QCOMPARE(prompts.lastText(), QStringLiteral("没有可供上传的数据!"));

        postest::insertSale(site.conn(), 5);
        // The till's first sale of the day, as its numbering gives it: kept as it is.
        site.conn().execute(QStringLiteral("UPDATE prindx SET djbh = 'XS-2026-12-01-1' WHERE id = 5"));
        press(dialog, Qt::Key_B);
        QVERIFY2(dialog.lblHint->text().startsWith(QStringLiteral("上传销售数据 已完成 用时: ")),
                 qPrintable(dialog.lblHint->text()));
        QCOMPARE(dialog.SBPanel1->text(), QStringLiteral("上传完成 1 张单据"));
        QCOMPARE(postest::rowCount(central.conn(), QStringLiteral("prindx")), 1);

        // The member-type actions all bring members, warehouses, accounts and users.
        for (QAction *a : {dialog.acDownStore, dialog.acDownUsers, dialog.acDownAccount,
                           dialog.acDownMembers}) {
            a->trigger();
            QVERIFY2(dialog.lblHint->text().contains(QStringLiteral(" 已完成 用时: ")),
                     qPrintable(dialog.lblHint->text()));
        }
        QVERIFY(dialog.lblHint->text().startsWith(QStringLiteral("同步会员数据 已完成")));
    }

    void failingLibraryOperationIsShownNotReportedDone()
    {
        testsupport::ScriptedPrompts prompts;
        QTemporaryDir dir;
        testsupport::AccountSet site;
        pos::SyncDialogContext context;
        context.connection = &site.conn();
        context.libraryFolder = QStringLiteral(JXC_SYNC_LIBRARY_DIR);
        // Both sides point at a database file inside a temporary folder, which does not exist when
        // the download runs.
        context.librarySettings = QStringLiteral("site.driver=sqlite\nsite.database=%1\n"
                                                 "central.driver=sqlite\ncentral.database=%1")
                                      .arg(QDir(dir.path()).filePath(QStringLiteral("gone.db")));
        TFrm_Sync dialog(context);
        showActive(dialog);
        press(dialog, Qt::Key_G);
        // After the failure the hint still shows the waiting text, not a finished one, and the
        // failure appears in a prompt.
        QCOMPARE(dialog.lblHint->text(), QStringLiteral("同步商品数据, 请稍等..."));
        QVERIFY2(prompts.lastText().startsWith(QStringLiteral("同步商品数据失败: ")),
                 qPrintable(prompts.lastText()));
    }

    // An upload that the central set stops after its first chunk: the window no longer
    // says it is waiting for it nor shows its last progress; it says the failure's sentence,
    // and that the library's connections are gone.
    void failedUploadEndsInTheWindow()
    {
        testsupport::ScriptedPrompts prompts;
        testsupport::AccountSet site;
        testsupport::AccountSet central;
        postest::insertMasters(central.conn());
        for (const qint64 id : {1, 2, 3})
            postest::insertSale(site.conn(), id);
        // The central set refuses its second document, as a full disk would.
        if (central.conn().backend() == db::Backend::Postgres) {
            central.conn().execute(QStringLiteral(
                "CREATE FUNCTION stop_second() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "IF (SELECT count(*) FROM prindx) > 0 THEN RAISE EXCEPTION 'disk full'; END IF; "
                "RETURN NEW; END $$"));
            central.conn().execute(QStringLiteral(
                "CREATE TRIGGER stop_second BEFORE INSERT ON prindx FOR EACH ROW "
                "EXECUTE FUNCTION stop_second()"));
        } else {
            central.conn().execute(QStringLiteral(
                "CREATE TRIGGER stop_second BEFORE INSERT ON prindx WHEN (SELECT count(*) FROM "
                "prindx) > 0 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        }

        pos::SyncDialogContext context;
        context.connection = &site.conn();
        context.libraryFolder = QStringLiteral(JXC_SYNC_LIBRARY_DIR);
        // One document per chunk, so the first upload chunk is stored before the second fails.
        // That leaves central with exactly one document.
        context.librarySettings = pos::syncLibrarySettings(site.conn(), central.conn())
                                  + QStringLiteral("\nupload.chunk=1");
        TFrm_Sync dialog(context);
        showActive(dialog);
        dialog.acConnectionRemote->trigger();
        QCOMPARE(dialog.SBPanel0->text(), QStringLiteral("已连接"));
        press(dialog, Qt::Key_B);
        QCOMPARE(postest::rowCount(central.conn(), QStringLiteral("prindx")), 1);
        QVERIFY2(prompts.lastText().startsWith(QStringLiteral("上传销售数据失败: ")),
                 qPrintable(prompts.lastText()));
        // The hint shows only the said part of the failure message split by splitFailureMessage.
        // The summary panel is empty, the bar is back to 0, and the connection shows as 未连接.
        QCOMPARE(dialog.lblHint->text(), db::splitFailureMessage(prompts.lastText()).said);
        QVERIFY2(dialog.SBPanel1->text().isEmpty(), qPrintable(dialog.SBPanel1->text()));
        QCOMPARE(dialog.progBar->value(), 0);
        QCOMPARE(dialog.SBPanel0->text(), QStringLiteral("未连接"));
    }

    // A file of many documents: the bar moves and is painted while the export and the
    // import work, and stands full when they are done.
    void fileWorkMovesTheProgressBar()
    {
        testsupport::ScriptedPrompts prompts;
        QTemporaryDir dir;
        testsupport::AccountSet source;
        testsupport::AccountSet target;
        postest::insertMasters(target.conn());
        // Three chunks' worth less 50: two full chunks and a short last one. The bar then has
        // intermediate values to paint.
        constexpr int Documents = 3 * pos::TPosDataInExport::DefaultChunkDocuments - 50;
        {
            // One transaction around all inserts, so the sales are committed together.
            db::Transaction tx(source.conn());
            for (int id = 1; id <= Documents; ++id)
                postest::insertSale(source.conn(), id);
            tx.commit();
        }
        const QString file = QDir(dir.path()).filePath(QStringLiteral("many.xml"));
        pos::SyncDialogContext context;
        context.connection = &source.conn();
        context.siteId = QStringLiteral("S07");
        TFrm_Sync out(context);
        out.setFileChooser([&](bool) { return file; });
        showActive(out);
        PaintedValues exported(out.progBar);
        press(out, Qt::Key_X);
        QCOMPARE(prompts.lastText(), QStringLiteral("\"%1\" 导出完成!").arg(file));
        const QList<int> whileExporting = exported.take();
        // On failure, the message gives how many values were painted.
        QVERIFY2(anyBetween(whileExporting, 0, 100), qPrintable(QString::number(whileExporting.size())));
        QCOMPARE(out.progBar->value(), 100);
        // When the export is done, the panel reports every document out of all of them, and the
        // bar stands at 100.
        QCOMPARE(out.SBPanel1->text(), QStringLiteral("导出单据 %1 / %1").arg(Documents));

        context.connection = &target.conn();
        context.siteId = QStringLiteral("S09");
        TFrm_Sync in(context);
        in.setFileChooser([&](bool) { return file; });
        showActive(in);
        PaintedValues imported(in.progBar);
        prompts.answer(true);
        press(in, Qt::Key_I);
        QVERIFY2(prompts.lastText().endsWith(QStringLiteral("新增单据 %1 张, 已有而跳过 0 张。").arg(Documents)),
                 qPrintable(prompts.lastText()));
        const QList<int> whileImporting = imported.take();
        QVERIFY(anyBetween(whileImporting, 0, 100));
        QCOMPARE(in.progBar->value(), 100);
        QCOMPARE(in.SBPanel1->text(), QStringLiteral("导入单据 %1 / %1").arg(Documents));
    }

    void missingLibraryDisablesItsTabOnly()
    {
        QTemporaryDir empty;
        testsupport::AccountSet site;
        pos::SyncDialogContext context;
        context.connection = &site.conn();
        // An empty folder holds no library. Only the library tab is disabled, the file tab and
        // export stay usable, and the hint says the component was not found.
        context.libraryFolder = empty.path();
        context.librarySettings = QStringLiteral("site.database=a\ncentral.database=b");
        TFrm_Sync dialog(context);
        QVERIFY(!dialog.PC->widget(0)->isEnabled());
        QVERIFY(dialog.PC->widget(1)->isEnabled());
        QVERIFY(dialog.acExport->isEnabled());
        QVERIFY2(dialog.lblHint->text().startsWith(QStringLiteral("找不到同步组件")),
                 qPrintable(dialog.lblHint->text()));
    }
};

JXC_QTEST(SyncDialogTest)
#include "sync_dialog_test.moc"
