#include "pos/forms/cashier_window.h"
#include "pos/forms/checkout_dialog.h"
#include "pos/forms/held_invoice_picker.h"
#include "pos/forms/pos_options_dialog.h"

#include "core/balance_postings.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "pos/exchange/pos_data_file.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"
#include "pos/raw_output.h"
#include "pos/till_start_check.h"
#include "support/account_fixture.h"
#include "support/answer_cutter.h"
#include "support/own_server.h"
#include "ui/data_grid.h"
#include "ui/grid_model.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "support/till_file.h"
#include "till_window_support.h"

#include <QApplication>
#include <QComboBox>
#include <QStackedWidget>
#include <QListWidget>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include <cups/cups.h>

using pos::TFrm_CheckOut;
using pos::TFrm_Main;

using namespace tilltest;

class CheckoutRecoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A checkout whose COMMIT the server's stop cut off after the server committed it: the
    // cashier is told that it is not known whether the sale was saved, the basket stays and
    // cannot be cancelled; checked out again once the server is back, it is done as a good
    // checkout, and the sale is posted once.
    void checkoutCutAtItsCommitIsNotPostedTwice()
    {
        QString skip;
        const std::unique_ptr<testsupport::OwnServer> own =
            testsupport::ownServerForTheTests(&skip);
        if (!own)
            QSKIP(qPrintable(skip));
        testsupport::OwnServer &server = *own;
        auto set = openTillSet();
        QVERIFY(set);
        testsupport::ScriptedPrompts prompts;
        Till till(*set);
        TFrm_Main w(till.dm);
        showTill(&w);
        QLineEdit *entry = w.edtCore;
        db::Connection &c = set->conn();
        type(entry, QStringLiteral("690001"));
        enter(entry);
        type(entry, QStringLiteral("690001"));
        enter(entry);

        db::Connection &tillConn = till.dm.connection();
        bool cut = false;
        tillConn.setCommitHook([&](db::Connection::CommitStage stage) {
            if (stage != db::Connection::CommitStage::AfterSend || cut)
                return;
            cut = true;
            QVERIFY(testsupport::waitUntilCommitted(c, tillConn.saveMark()));
            testsupport::cutClientConnection(tillConn);
            QVERIFY(server.stop());
        });
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(entry);
        tillConn.setCommitHook({});
        QVERIFY(cut);
        QCOMPARE(w.lblError->text(), documents::UnsettledSaveMessage);
        QCOMPARE(prompts.lastText(), documents::UnsettledSaveMessage);
        QCOMPARE(w.engine().lines().size(), 1);
        prompts.answer(true);
        type(entry, QStringLiteral("C"));
        QCOMPARE(w.lblError->text(), pos::CutSaleCancelMessage);
        QCOMPARE(w.engine().lines().size(), 1);

        QVERIFY2(server.start(), qPrintable(server.why()));
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(entry);
        QVERIFY(!w.engine().HasLines());
        QCOMPARE(w.Label13->text(), QStringLiteral("0.00"));
        QCOMPARE(scalar(c, "SELECT count(*) FROM prindx").toInt(), 1);
        QCOMPARE(scalar(c, "SELECT sum(sl) FROM xsd").toDouble(), 2.0);
        QCOMPARE(scalar(c, "SELECT kcsl FROM spbm WHERE spbm = 'A'").toDouble(), 8.0);
        QCOMPARE(scalar(c, "SELECT qmye FROM xjyhbm WHERE bm = 'ZH0001'").toDouble(), 125.0);
        QCOMPARE(documents::checkInvariants(c), QStringList());
    }

    // A checkout whose COMMIT was answered, the network dropping right after it and refusing
    // new connections for a while: the till cannot make the next bill, tells the cashier
    // that the sale is saved under its number, and the basket is gone: the next checkout
    // has nothing to post.
    void checkoutAnsweredThenCutOffIsNeverPostedAgain()
    {
        QString skip;
        const std::unique_ptr<testsupport::OwnServerBehindCutter> behind =
            testsupport::ownServerBehindCutter(&skip);
        if (!behind)
            QSKIP(qPrintable(skip));
        testsupport::AnswerCutter &cutter = *behind->cutter;
        auto set = openTillSet();
        QVERIFY(set);
        testsupport::ScriptedPrompts prompts;
        Till till(*set);
        TFrm_Main w(till.dm);
        showTill(&w);
        QLineEdit *entry = w.edtCore;
        type(entry, QStringLiteral("690001"));
        enter(entry);

        db::Connection &tillConn = till.dm.connection();
        bool armed = false;
        tillConn.setCommitHook([&](db::Connection::CommitStage stage) {
            if (stage != db::Connection::CommitStage::BeforeSend || armed)
                return;
            armed = true;
            cutter.dropAfterAnswerTo(tillConn.saveMark().token.toUtf8(), std::chrono::seconds(3));
        });
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(entry);
        tillConn.setCommitHook({});
        QVERIFY(cutter.hasCut());
        QVERIFY2(prompts.lastText().startsWith(QStringLiteral("销售已保存（单号 ")),
                 qPrintable(prompts.lastText()));
        QVERIFY(!w.engine().HasLines());
        enter(entry);
        QVERIFY(!w.engine().HasLines());

        db::Connection &c = set->conn();
        QCOMPARE(testsupport::scalarOnceReachable(c, QStringLiteral("SELECT count(*) FROM prindx"))
                     .toInt(),
                 1);
        QCOMPARE(scalar(c, "SELECT kcsl FROM spbm WHERE spbm = 'A'").toDouble(), 9.0);
        QCOMPARE(documents::checkInvariants(c), QStringList());
    }

    // The server crashes at the moment of a checkout's COMMIT (the till's server process
    // killed, or the whole server stopped at once, before or right after the COMMIT is sent) and other transactions follow on ids
    // the lost one may have had: the cashier is never told the sale is done while it is not
    // in the books. Done, it is there once; not done, the next checkout does it once.
    void checkoutCutByACrashIsNeverTakenForPosted()
    {
        for (const testsupport::CommitCrash &crash : testsupport::CommitCrashes) {
            QString skip;
            const std::unique_ptr<testsupport::OwnServer> own = testsupport::ownServerForTheTests(
                &skip, testsupport::OwnServer::Durability::Durable);
            if (!own)
                QSKIP(qPrintable(skip));
            testsupport::OwnServer &server = *own;
            auto set = openTillSet();
            QVERIFY(set);
            testsupport::ScriptedPrompts prompts;
            Till till(*set);
            TFrm_Main w(till.dm);
            showTill(&w);
            QLineEdit *entry = w.edtCore;
            db::Connection &c = set->conn();
            type(entry, QStringLiteral("690001"));
            enter(entry);

            db::Connection &tillConn = till.dm.connection();
            bool crashed = false;
            testsupport::crashAtCommit(tillConn, server, crash, &crashed);
            whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
            enter(entry);
            tillConn.setCommitHook({});
            QVERIFY2(crashed, crash.name);
            for (int i = 0; i < 5; ++i) {
                c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)"),
                          {QStringLiteral("CKX%1").arg(i), QStringLiteral("仓")});
            }
            if (w.engine().HasLines()) {
                // Not done: told so, the basket kept; the next checkout does it.
                QVERIFY(!w.lblError->text().isEmpty());
                whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
                enter(entry);
            }
            QVERIFY(!w.engine().HasLines());
            QCOMPARE(scalar(c, "SELECT count(*) FROM prindx").toInt(), 1);
            QCOMPARE(scalar(c, "SELECT sum(sl) FROM xsd").toDouble(), 1.0);
            QCOMPARE(scalar(c, "SELECT kcsl FROM spbm WHERE spbm = 'A'").toDouble(), 9.0);
            QCOMPARE(documents::checkInvariants(c), QStringList());
        }
    }

    void aFailedReceiptOrDrawerLeavesTheSalePostedOnce()
    {
        auto set = openTillSet();
        if (!set)
            QSKIP("no test server");
        testsupport::ScriptedPrompts prompts;
        Till till(*set);
        QTemporaryDir dir;
        // No print system answers: a printer name is then taken on trust at the start and
        // fails only when the receipt is sent.
        cupsSetServer("/nonexistent/jxc-test-print-system");
        const QString missing = QStringLiteral("jxc-no-such-printer");
        TFrm_Main w(till.dm);
        showTill(&w);
        // Set once the till is open: the start refuses a printer the print system lacks.
        till.settings.print.PrinterAbaiable = true;
        till.settings.print.Printer = missing;
        till.settings.print.CashBoxAvaiable = true;
        till.settings.setKnownPrinterCode(QStringLiteral("T"), QStringLiteral("27,112,0"));
        till.settings.print.PrinterType = QStringLiteral("T");
        till.settings.print.Port = QStringLiteral("LPT9");
        type(w.edtCore, QStringLiteral("690001"));
        enter(w.edtCore);

        // Reprint asked twice: the first Yes tries again, then No gives up.
        prompts.answer(true);
        prompts.answer(false);
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(w.edtCore);
        const QStringList asked = prompts.texts();
        QCOMPARE(asked.size(), 2);
        for (const QString &q : asked)
            QVERIFY2(q.startsWith(QStringLiteral("销售已保存，小票没有打印：\n")), qPrintable(q));
        // Each failure once: the drawer's, then the printer's (tried twice, one cause).
        const QStringList told = w.lblError->text().split(QLatin1Char('\n'));
        QCOMPARE(told.size(), 2);
        QVERIFY2(told.at(0).startsWith(QStringLiteral("开钱箱出错：无法打开钱箱端口")),
                 qPrintable(told.at(0)));
        QVERIFY2(told.at(1).startsWith(QStringLiteral("无法连接打印机\"%1\"").arg(missing)),
                 qPrintable(told.at(1)));
        QVERIFY(!w.engine().HasLines());
        db::Connection &c = set->conn();
        QCOMPARE(scalar(c, "SELECT count(*) FROM prindx").toInt(), 1);
        QCOMPARE(scalar(c, "SELECT qmye FROM xjyhbm WHERE bm = 'ZH0001'").toDouble(), 112.5);

        // No printer chosen: the drawer's failure stays told beside it.
        till.settings.print.Printer.clear();
        prompts.clear();
        type(w.edtCore, QStringLiteral("690001"));
        enter(w.edtCore);
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(w.edtCore);
        const QStringList both = w.lblError->text().split(QLatin1Char('\n'));
        QCOMPARE(both.size(), 2);
        QVERIFY2(both.at(0).startsWith(QStringLiteral("开钱箱出错：无法打开钱箱端口")),
                 qPrintable(both.at(0)));
        QCOMPARE(both.at(1), QStringLiteral("打印出错， 没有选择打印机!"));
        // Said once: the next sale's line shows the drawer's words, not the printer again.
        type(w.edtCore, QStringLiteral("690001"));
        enter(w.edtCore);
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(w.edtCore);
        QCOMPARE(w.lblError->text(), both.at(0));
        till.settings.print.PrinterAbaiable = false;
        type(w.edtCore, QStringLiteral("690001"));
        enter(w.edtCore);
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(w.edtCore);
        QVERIFY2(w.lblError->text().startsWith(QStringLiteral("开钱箱出错：无法打开钱箱端口")),
                 qPrintable(w.lblError->text()));
        QCOMPARE(scalar(c, "SELECT count(*) FROM prindx").toInt(), 4);
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(documents::checkInvariants(c), QStringList());

        // The receipt of a sale paid with change is made even when no printer takes it.
        till.settings.print.PrinterAbaiable = true;
        till.settings.print.CashBoxAvaiable = false;
        till.settings.print.Printer = missing;
        prompts.answer(false);
        type(w.edtCore, QStringLiteral("690002"));
        enter(w.edtCore);
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        type(w.edtCore, QStringLiteral("5J"));
        QVERIFY(w.lastReceipt().contains("|\xd5\xd2\xc1\xe3: 1.67")); // "找零" in GBK
        QCOMPARE(scalar(c, "SELECT count(*) FROM prindx").toInt(), 5);

        // A file named as printer stops the checkout before the sale is posted, and is
        // never written.
        const QString file = QDir(dir.path()).filePath(QStringLiteral("receipt"));
        till.settings.print.Printer = file;
        prompts.clear();
        type(w.edtCore, QStringLiteral("690002"));
        enter(w.edtCore);
        bool options = false;
        whenShown<pos::TFrm_PosOptions>([&](pos::TFrm_PosOptions *d) {
            options = true;
            d->reject();
        });
        enter(w.edtCore);
        QVERIFY(options);
        QCOMPARE(prompts.texts(),
                 QStringList{pos::tillStartMessage(
                     {QStringLiteral("打印机“%1”不是本机的打印机").arg(file)})});
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(w.engine().HasLines());
        QCOMPARE(scalar(c, "SELECT count(*) FROM prindx").toInt(), 5);
        cupsSetServer(nullptr);
    }
};

JXC_QTEST(CheckoutRecoveryTest)
#include "checkout_recovery_test.moc"
