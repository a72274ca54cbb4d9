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

#include <functional>
#include <memory>

#include <cups/cups.h>

using pos::TFrm_CheckOut;
using pos::TFrm_Main;

using namespace tilltest;


class CashierWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registeredForTheMainWindowCommand()
    {
        QVERIFY(core::windows().isRegistered(QStringLiteral("TFrm_Main")));
    }

    void aSaleFromScanToPostedCheckout()
    {
        auto set = openTillSet();
        if (!set)
            QSKIP("no test server");
        testsupport::ScriptedPrompts prompts;
        Till till(*set);
        TFrm_Main w(till.dm);
        showTill(&w);
        QLineEdit *entry = w.edtCore;
        QCOMPARE(w.PnlTitle->text(), QStringLiteral("POS 销售前台"));
        QCOMPARE(w.windowTitle(), QStringLiteral("POS 销售前台"));
        QVERIFY(prompts.entries().isEmpty());
        QVERIFY(w.memAccKeyInfo->toPlainText().contains(QStringLiteral("改数量  [Q]    ")));

        // Two goods, one of them twice: one line each.
        for (const char *code : {"690001", "690002", "690001"}) {
            type(entry, QString::fromLatin1(code));
            enter(entry);
            QCOMPARE(entry->text(), QString());
        }
        QCOMPARE(w.engine().lines().size(), 2);
        QCOMPARE(w.engine().lines().at(0).SL, qint64(2));
        QCOMPARE(w.Label13->text(), QStringLiteral("28.33"));

        // The current line (A, scanned last) to 3; then 10 % off the bill.
        type(entry, QStringLiteral("3Q"));
        QCOMPARE(w.engine().lines().at(0).SL, qint64(3));
        QCOMPARE(w.Label11->text(), QStringLiteral("4.0"));
        type(entry, QStringLiteral("0.9b"));
        QCOMPARE(w.Label13->text(), QStringLiteral("36.75"));
        QCOMPARE(entry->text(), QString());

        // Refused values stay selected with the reason in the message line.
        type(entry, QStringLiteral("0Q"));
        QCOMPARE(w.lblError->text(), QStringLiteral("请输入正确的数量!"));
        QCOMPARE(entry->selectedText(), QStringLiteral("0"));
        type(entry, QStringLiteral("9"));
        QCOMPARE(w.lblError->text(), QString());
        entry->clear();
        saveShot(&w, "cashier-window.png");

        // Hold; another sale cannot resume the held one until it is cancelled.
        type(entry, QStringLiteral("G"));
        QVERIFY(!w.engine().HasLines());
        type(entry, QStringLiteral("690002"));
        enter(entry);
        type(entry, QStringLiteral("H"));
        QCOMPARE(w.lblError->text(),
                 QStringLiteral("当前有交易数据, 不能取单! 请先完成或者取消本次交易!"));
        prompts.answer(true);
        type(entry, QStringLiteral("C"));
        QCOMPARE(prompts.lastText(), QStringLiteral("确认取消本次交易"));
        QVERIFY(!w.engine().HasLines());
        type(entry, QStringLiteral("H"));
        QCOMPARE(w.engine().lines().size(), 2);
        QCOMPARE(w.Label13->text(), QStringLiteral("36.75"));

        // 50 paid, checkout key (lower case): the dialog shows the change.
        QString change;
        whenShown<TFrm_CheckOut>([&](TFrm_CheckOut *d) {
            change = d->lbl_zl->text();
            QCOMPARE(d->lbl_bdhj->text(), QStringLiteral("36.75"));
            QCOMPARE(d->lbl_zk->text(), QStringLiteral("0.90"));
            QCOMPARE(d->lbl_slhj->text(), QStringLiteral("4"));
            saveShot(d, "checkout-dialog.png");
            enter(d->edt_sk);
        });
        type(entry, QStringLiteral("50j"));
        QCOMPARE(change, QStringLiteral("13.25"));
        QVERIFY(!w.engine().HasLines());
        QCOMPARE(w.Label13->text(), QStringLiteral("0.00"));
        QCOMPARE(w.Label14->text(), QStringLiteral("0.0"));

        db::Connection &c = set->conn();
        QCOMPARE(scalar(c, "SELECT count(*) FROM prindx").toInt(), 1);
        QCOMPARE(scalar(c, "SELECT djlx FROM prindx").toInt(), 4);
        QCOMPARE(scalar(c, "SELECT je FROM prindx").toDouble(), 36.75);
        QCOMPARE(scalar(c, "SELECT sfje FROM prindx").toDouble(), 36.75);
        QCOMPARE(scalar(c, "SELECT sum(sl) FROM xsd").toDouble(), 4.0);
        QCOMPARE(scalar(c, "SELECT qmye FROM xjyhbm WHERE bm = 'ZH0001'").toDouble(), 136.75);
        QCOMPARE(scalar(c, "SELECT kcsl FROM spbm WHERE spbm = 'A'").toDouble(), 7.0);
        QCOMPARE(documents::checkInvariants(c), QStringList());

        // Practice: the same flow posts nothing.
        showActive(&w);
        QTest::keyClick(&w, Qt::Key_F12);
        QCOMPARE(w.lbl_SaleState->text(), QStringLiteral("练习模式"));
        type(entry, QStringLiteral("690001"));
        enter(entry);
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(entry);
        QVERIFY(!w.engine().HasLines());
        QCOMPARE(w.lbl_SaleState->text(), QStringLiteral("练习模式"));
        QCOMPARE(scalar(c, "SELECT count(*) FROM prindx").toInt(), 1);
        QCOMPARE(scalar(c, "SELECT kcsl FROM spbm WHERE spbm = 'A'").toDouble(), 7.0);
        QCOMPARE(scalar(c, "SELECT qmye FROM xjyhbm WHERE bm = 'ZH0001'").toDouble(), 136.75);
    }

    void mistakesAreNamedAndTheDefaultKeysDeleteALine()
    {
        auto set = openTillSet();
        if (!set)
            QSKIP("no test server");
        testsupport::ScriptedPrompts prompts;
        Till till(*set);
        TFrm_Main w(till.dm);
        showTill(&w);
        QLineEdit *entry = w.edtCore;

        // An unknown barcode says so and stays selected.
        type(entry, QStringLiteral("999"));
        enter(entry);
        QCOMPARE(w.lblError->text(), QStringLiteral("没有检索到指定商品 。  "));
        QCOMPARE(entry->selectedText(), QStringLiteral("999"));
        QVERIFY(!w.engine().HasLines());

        // Letters before a command key: the value commands refuse them in their own words,
        // the other keys say that the text is in the way; the key is not typed.
        entry->clear();
        type(entry, QStringLiteral("690001"));
        enter(entry);
        struct Case
        {
            const char *typed;
            const char *message;
        } cases[] = {
            {"KLQ", "请输入正确的数量!"},
            {"KLP", "请输入正确的售价!"},
            {"KLD", "请输入正确的折扣!"},
            {"KLB", "请输入正确的折扣!"},
            {"KLG", "“KL”不是数量、售价或折扣，“G”键没有执行：商品条码请按回车键，或者清除后再按“G”键!"},
            {"KLx", "“KL”不是数量、售价或折扣，“X”键没有执行：商品条码请按回车键，或者清除后再按“X”键!"},
        };
        for (const Case &c : cases) {
            entry->clear();
            type(entry, QString::fromLatin1(c.typed));
            QCOMPARE(w.lblError->text(), QString::fromUtf8(c.message));
            QCOMPARE(entry->text(), QStringLiteral("KL"));
            QCOMPARE(entry->selectedText(), QStringLiteral("KL"));
        }
        QCOMPARE(w.engine().lines().size(), 1);
        QCOMPARE(w.engine().lines().at(0).ZK, 1.0);
        entry->clear();

        // Without the right to change prices, P is just a letter.
        till.settings.role.ChangePriceAble = false;
        type(entry, QStringLiteral("20P"));
        QCOMPARE(entry->text(), QStringLiteral("20P"));
        QCOMPARE(w.engine().lines().at(0).DJ, pos::moneyOf(12.5));
        entry->clear();

        // The minus key takes one off; the sale-state key is refused on a sale with lines.
        type(entry, QStringLiteral("+-"));
        QCOMPARE(w.engine().lines().at(0).SL, qint64(1));
        type(entry, QStringLiteral("S"));
        QCOMPARE(w.lblError->text(), QStringLiteral("更改销售模式前必须结束当前单据!"));
        QTest::keyClick(&w, Qt::Key_F12);
        QCOMPARE(w.lblError->text(), QStringLiteral("请先结束当前单据, 再进入学习模式!"));

        // With the default keys D gives the discount and X deletes the line.
        type(entry, QStringLiteral("690002"));
        enter(entry);
        type(entry, QStringLiteral("0.5D"));
        QCOMPARE(w.engine().lines().size(), 2);
        QCOMPARE(w.engine().lines().at(1).ZK, 0.5);
        type(entry, QStringLiteral("x"));
        QCOMPARE(w.engine().lines().size(), 1);
        QCOMPARE(w.engine().lines().at(0).SPBM, QStringLiteral("A"));
        QVERIFY(w.memAccKeyInfo->toPlainText().contains(QStringLiteral("删一项  [X]")));

        // A hold is confirmed with its number.
        type(entry, QStringLiteral("G"));
        QCOMPARE(w.lblError->text(), QStringLiteral("已挂单，挂单号 1。按“H”键取回挂单。"));
        QVERIFY(!w.engine().HasLines());

        // Esc says what leaving throws away, and stays open on No.
        type(entry, QStringLiteral("690002"));
        enter(entry);
        prompts.answer(false);
        QTest::keyClick(entry, Qt::Key_Escape);
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("本次交易还没有结帐，退出将放弃本次交易!\n"
                                "还有 1 张挂单没有取回，退出后挂单将丢失!\n确认退出 POS 前台 ?"));
        QVERIFY(w.isVisible());
        QVERIFY(w.engine().HasLines());
    }

    // A till whose codes the set does not hold sends the cashier to the options before the
    // first scan; once they are set the scan goes through and the sale checks out.
    void aNewTillIsSentToTheOptionsBeforeTheFirstScan()
    {
        auto set = openTillSet();
        if (!set)
            QSKIP("no test server");
        set->conn().execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc) VALUES ('YH001', '银行')"));
        testsupport::ScriptedPrompts prompts;
        QTemporaryDir dir;
        pos::PosSettings shipped(QDir(dir.path()).filePath(QStringLiteral("POSSetting.ini")));
        shipped.defaults.AccountID = QStringLiteral("ZH9999");
        Till till(*set, shipped);
        TFrm_Main w(till.dm);
        const QString start = pos::tillStartMessage(
            {QStringLiteral("收款帐户编号“ZH9999”在本账套中不存在"),
             QStringLiteral("收银台编号不能使用初始的“ST01”，每个收银台要有自己的编号")});

        // First the cashier leaves the options with Esc: the till stays closed to scans.
        bool firstShown = false;
        whenShown<pos::TFrm_PosOptions>([&](pos::TFrm_PosOptions *d) {
            firstShown = true;
            QTest::keyClick(d, Qt::Key_Escape);
        });
        showTill(&w);
        QTRY_VERIFY(firstShown);
        QCOMPARE(prompts.texts(), QStringList({start}));
        QCOMPARE(w.lblError->text(), start);

        // The scan asks again; this time the account is chosen and the site numbered, all
        // from the keyboard, and the scan then goes through.
        whenShown<pos::TFrm_PosOptions>([&](pos::TFrm_PosOptions *d) {
            d->lvNav->setCurrentRow(1);
            pos::TFrm_OptionRole *role = d->rolePage;
            role->cbx_Account->setFocus();
            for (int i = 0; i < 3 && role->edtAccount->text() != QLatin1String("ZH0001"); ++i)
                QTest::keyClick(role->cbx_Account, Qt::Key_Down);
            for (int i = 0; i < 3 && role->edtAccount->text() != QLatin1String("ZH0001"); ++i)
                QTest::keyClick(role->cbx_Account, Qt::Key_Up);
            role->edtSite->setFocus();
            role->edtSite->selectAll();
            type(role->edtSite, QStringLiteral("MD01"));
            enter(role->edtSite);  // the default button 确定
            if (d->isVisible()) {
                qWarning("options not accepted: %s", qPrintable(prompts.lastText()));
                d->reject();
            }
        });
        type(w.edtCore, QStringLiteral("690001"));
        enter(w.edtCore);
        QCOMPARE(prompts.texts(), QStringList({start, start}));
        QCOMPARE(till.settings.defaults.AccountID, QStringLiteral("ZH0001"));
        QCOMPARE(till.settings.defaults.SiteID, QStringLiteral("MD01"));
        QCOMPARE(w.lblError->text(), QString());
        QCOMPARE(w.engine().lines().size(), 1);

        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(w.edtCore);
        QVERIFY(!w.engine().HasLines());
        db::Connection &c = set->conn();
        QCOMPARE(scalar(c, "SELECT count(*) FROM prindx").toInt(), 1);
        QCOMPARE(scalar(c, "SELECT xjyhbm FROM prindx").toString(), QStringLiteral("ZH0001"));
        QCOMPARE(prompts.texts().size(), 2);
    }

    // A printer or drawer port that names a file (here the account set's own) keeps the till
    // from starting; the options offer only the system's printers and the fixed ports, and
    // the file keeps every byte.
    void aFileAsPrinterOrPortIsRefusedAtTheStart()
    {
        auto set = openTillSet();
        if (!set)
            QSKIP("no test server");
        testsupport::ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString victim = QDir(dir.path()).filePath(QStringLiteral("ZT001.db"));
        const QByteArray kept("SQLite format 3");
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kept);
        }
        Till till(*set);
        till.settings.print.Printer = victim;
        till.settings.print.Port = victim;
        till.settings.print.PrinterAbaiable = true;
        till.settings.print.CashBoxAvaiable = true;
        TFrm_Main w(till.dm);
        const QString start = pos::tillStartMessage(
            {QStringLiteral("打印机“%1”不是本机的打印机").arg(victim),
             QStringLiteral("打印端口“%1”不是可选的端口（LPT1、COM1、COM2、COM3、COM4）")
                 .arg(victim)});
        bool shown = false;
        whenShown<pos::TFrm_PosOptions>([&](pos::TFrm_PosOptions *d) {
            shown = true;
            pos::TFrm_PosPrintDesign *print = d->printPage;
            QVERIFY(!print->cbPrinters->isEditable());
            QVERIFY(!print->cbPrintPort->isEditable());
            QCOMPARE(print->cbPrinters->currentIndex(), -1);
            QCOMPARE(print->cbPrintPort->currentIndex(), -1);
            QStringList ports;
            for (int i = 0; i < print->cbPrintPort->count(); ++i)
                ports << print->cbPrintPort->itemText(i);
            QCOMPARE(ports, pos::fixedPorts());
            QTest::keyClick(d, Qt::Key_Escape);
        });
        showTill(&w);
        QTRY_VERIFY(shown);
        QCOMPARE(prompts.texts(), QStringList({start}));
        QCOMPARE(w.lblError->text(), start);
        type(w.edtCore, QStringLiteral("690001"));
        whenShown<pos::TFrm_PosOptions>([](pos::TFrm_PosOptions *d) { d->reject(); });
        enter(w.edtCore);
        QVERIFY(!w.engine().HasLines());
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), kept);
    }

    // Stock is the till warehouse's, checked at the scan; a held sale is paid from the
    // warehouse in force when it is resumed.
    void stockAtTheScanAndAHeldSalePaidUnderTheNewWarehouse()
    {
        auto set = openTillSet();
        if (!set)
            QSKIP("no test server");
        db::Connection &c = set->conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '总仓')"));
        {
            db::Transaction tx(c);
            core::StockIn(c, QStringLiteral("A"), QStringLiteral("CK002"), {}, {}, 5, 40);
            tx.commit();
        }
        testsupport::ScriptedPrompts prompts;
        Till till(*set);
        TFrm_Main w(till.dm);
        pos::CashierDialogs dialogs;
        dialogs.options = [&] { till.settings.defaults.DepotID = QStringLiteral("CK002"); };
        w.setDialogs(dialogs);
        showTill(&w);
        // A: 10 in CK001, 40 in CK002. The eleventh scan is refused, naming the goods.
        for (int i = 0; i < 11; ++i) {
            type(w.edtCore, QStringLiteral("690001"));
            enter(w.edtCore);
        }
        QCOMPARE(prompts.texts(),
                 QStringList({QStringLiteral("商品“可口可乐”库存数量不足！本仓库库存: 10")}));
        QCOMPARE(w.edtCore->selectedText(), QStringLiteral("690001"));
        QCOMPARE(w.engine().lines().at(0).SL, qint64(10));
        w.edtCore->clear();

        // Held under CK001; the options move the till to CK002; resumed and raised to 15,
        // it is paid out of CK002.
        type(w.edtCore, QStringLiteral("G"));
        QTest::keyClick(&w, Qt::Key_F3);
        type(w.edtCore, QStringLiteral("H"));
        QCOMPARE(w.engine().header().CKBM, QStringLiteral("CK002"));
        type(w.edtCore, QStringLiteral("15Q"));
        QCOMPARE(w.engine().lines().at(0).SL, qint64(15));
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(w.edtCore);
        QVERIFY(!w.engine().HasLines());
        QCOMPARE(scalar(c, "SELECT ckbm FROM prindx").toString(), QStringLiteral("CK002"));
        QCOMPARE(scalar(c, "SELECT sl FROM sptz WHERE ckbm = 'CK002' AND spbm = 'A'").toDouble(), 25.0);
        QCOMPARE(scalar(c, "SELECT sl FROM sptz WHERE ckbm = 'CK001' AND spbm = 'A'").toDouble(), 10.0);
        QCOMPARE(documents::checkInvariants(c), QStringList());

        // A sale begun under CK002 and paid after the till moved back to CK001 is stopped
        // before the money, naming the goods.
        type(w.edtCore, QStringLiteral("690001"));
        enter(w.edtCore);
        type(w.edtCore, QStringLiteral("12Q"));
        QCOMPARE(w.engine().lines().at(0).SL, qint64(12));
        till.settings.defaults.DepotID = QStringLiteral("CK001");
        prompts.clear();
        enter(w.edtCore);
        QCOMPARE(prompts.lastText(), QStringLiteral("商品“可口可乐”库存数量不足！本仓库库存: 10"));
        QCOMPARE(w.lblError->text(), prompts.lastText());
        QVERIFY(w.engine().HasLines());
        QCOMPARE(scalar(c, "SELECT count(*) FROM prindx").toInt(), 1);
    }

    // A shop that is a till too imports another till's file through the sync dialog: the
    // import takes the number the till showed, and the till then shows the number its sale
    // is saved under.
    void numberShownAfterAnImportIsTheOneTheSaleGets()
    {
        auto set = openTillSet();
        if (!set)
            QSKIP("no test server");
        db::Connection &c = set->conn();
        for (const char *sql : {"INSERT INTO wldwbm (dwbm, dwmc) VALUES ('C01', '零售客户')",
                                "INSERT INTO ckbm (ckbm, ckmc) VALUES ('01', '二号店')",
                                "INSERT INTO ygbm (YGBM, YGMC) VALUES ('E1', '收银员')",
                                "INSERT INTO xjyhbm (bm, mc) VALUES ('A1', '现金')",
                                "INSERT INTO spbm (spbm, spmc) VALUES ('G1', '商品一')"})
            c.execute(QString::fromUtf8(sql));
        testsupport::ScriptedPrompts prompts;
        Till till(*set);
        TFrm_Main w(till.dm);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("MD02.xml"));
        QVERIFY(testsupport::writeTillFile(path, QStringLiteral("MD02"), 1, 1, 1, Today));
        QString imported;
        pos::CashierDialogs dialogs;
        dialogs.sync = [&] {
            pos::TPosDataInExport importer(path);
            QVERIFY(importer.VerifyDataFile().passed);
            const auto r = importer.ImportInvoices(c);
            imported = r.refused + QString::number(r.inserted);
        };
        w.setDialogs(dialogs);
        showActive(&w);
        QCOMPARE(w.lblDjbh->text(), QStringLiteral("XS-2026-12-12-1"));

        QTest::keyClick(&w, Qt::Key_F8);
        QCOMPARE(imported, QStringLiteral("1"));
        QCOMPARE(scalar(c, "SELECT djbh FROM prindx").toString(), QStringLiteral("XS-2026-12-12-1"));
        QCOMPARE(w.lblDjbh->text(), QStringLiteral("XS-2026-12-12-2"));

        type(w.edtCore, QStringLiteral("690001"));
        enter(w.edtCore);
        whenShown<TFrm_CheckOut>([](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(w.edtCore);
        QCOMPARE(scalar(c, "SELECT djbh FROM prindx WHERE ckbm = 'CK001'").toString(),
                 QStringLiteral("XS-2026-12-12-2"));
        QCOMPARE(w.lblDjbh->text(), QStringLiteral("XS-2026-12-12-3"));
    }

    // Practice and return modes are on screen; a return shows its number and pays out.
    void practiceAndReturnModesAreVisible()
    {
        auto set = openTillSet();
        if (!set)
            QSKIP("no test server");
        testsupport::ScriptedPrompts prompts;
        QTemporaryDir dir;
        QFile ini(QDir(dir.path()).filePath(QStringLiteral("POSSetting.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[FieldDisplay]\nSL=Qty\n");
        ini.close();
        pos::PosSettings settings(ini.fileName());
        settings.defaults.SiteID = QStringLiteral("MD01");
        Till till(*set, settings);
        TFrm_Main w(till.dm);
        w.resize(1024, 640);
        showTill(&w);
        QVERIFY(w.lbl_SaleState->isVisible());
        QCOMPARE(w.lbl_SaleState->text(), QStringLiteral("正常销售"));
        // A caption of the settings replaces the grid's own; the others stay Chinese.
        QCOMPARE(w.Grid->gridModel()->caption(0), QStringLiteral("商品名称"));
        QCOMPARE(w.Grid->gridModel()->caption(5), QStringLiteral("Qty"));

        QTest::keyClick(&w, Qt::Key_F12);
        QCOMPARE(w.lbl_SaleState->text(), QStringLiteral("练习模式"));
        QVERIFY(w.lbl_SaleState->isVisible());
        type(w.edtCore, QStringLiteral("690001"));
        enter(w.edtCore);
        saveShot(&w, "till-practice.png");
        prompts.answer(true);
        type(w.edtCore, QStringLiteral("C"));

        type(w.edtCore, QStringLiteral("S"));
        QCOMPARE(w.lbl_SaleState->text(), QStringLiteral("正常销售"));
        QCOMPARE(w.lblDjbh->text(), QStringLiteral("XS-2026-12-12-1"));
        type(w.edtCore, QStringLiteral("S"));
        QCOMPARE(w.lbl_SaleState->text(), QStringLiteral("销售退货"));
        QVERIFY(w.lbl_SaleState->isVisible());
        QCOMPARE(w.lblDjbh->text(), QStringLiteral("XT-2026-12-12-1"));
        type(w.edtCore, QStringLiteral("690001"));
        enter(w.edtCore);
        saveShot(&w, "till-return.png");

        QString title, paidCaption;
        whenShown<TFrm_CheckOut>([&](TFrm_CheckOut *d) {
            title = d->windowTitle();
            paidCaption = d->lblPaid->text();
            enter(d->edt_sk);
        });
        enter(w.edtCore);
        QCOMPARE(title, QStringLiteral("退款"));
        QCOMPARE(paidCaption, QStringLiteral("退   款"));
        db::Connection &c = set->conn();
        QCOMPARE(scalar(c, "SELECT djbh FROM prindx").toString(), QStringLiteral("XT-2026-12-12-1"));
        QCOMPARE(w.lbl_SaleState->text(), QStringLiteral("正常销售"));
    }

    // The mode keys from the keyboard: F12 into practice and out again, then each S
    // switches between sale and return, a return checkout ends the return, and the label
    // always names the mode the next line takes.
    void modeKeysToggleAndTheLabelFollows()
    {
        auto set = openTillSet();
        if (!set)
            QSKIP("no test server");
        testsupport::ScriptedPrompts prompts;
        Till till(*set);
        TFrm_Main w(till.dm);
        w.resize(1024, 640);
        showTill(&w);
        QTRY_VERIFY(QApplication::activeWindow() == &w);
        auto mode = [&] { return w.lbl_SaleState->text(); };

        QTest::keyClick(&w, Qt::Key_F12);
        QCOMPARE(mode(), QStringLiteral("练习模式"));
        QTest::keyClick(&w, Qt::Key_F12);
        QCOMPARE(mode(), QStringLiteral("正常销售"));
        type(w.edtCore, QStringLiteral("S"));
        QCOMPARE(mode(), QStringLiteral("销售退货"));
        QCOMPARE(till.dm.engine().saleState(), pos::PosSaleState::StateReturn);
        type(w.edtCore, QStringLiteral("690001"));
        enter(w.edtCore);
        whenShown<TFrm_CheckOut>([&](TFrm_CheckOut *d) { enter(d->edt_sk); });
        enter(w.edtCore);
        QCOMPARE(scalar(set->conn(), "SELECT djlx FROM prindx").toInt(), 5);
        QCOMPARE(mode(), QStringLiteral("正常销售"));
        type(w.edtCore, QStringLiteral("S"));
        QCOMPARE(mode(), QStringLiteral("销售退货"));
        type(w.edtCore, QStringLiteral("S"));
        QCOMPARE(mode(), QStringLiteral("正常销售"));
        QCOMPARE(till.dm.engine().saleState(), pos::PosSaleState::StateNormal);
        type(w.edtCore, QStringLiteral("S"));
        QCOMPARE(mode(), QStringLiteral("销售退货"));
    }

    // A checkout whose COMMIT the server's stop cut off after the server committed it: the
    // cashier is told that it is not known whether the sale was saved, the basket stays and
    // cannot be cancelled; checked out again once the server is back, it is done as a good
    // checkout, and the sale is posted once.
    void checkoutDropsSmallChangeAndRefusesTooLittle()
    {
        testsupport::ScriptedPrompts prompts;
        pos::PosRole role;
        role.EraseDibsAble = true;
        role.AutoErase = true;
        role.EraseDibsType = 0;
        {
            TFrm_CheckOut d(role);
            d.setUp(pos::moneyOf(12.37), 0, 1, 1);
            QCOMPARE(d.lbl_bdhj->text(), QStringLiteral("12.30"));
            QCOMPARE(d.edt_sk->text(), QStringLiteral("12.30"));
            QCOMPARE(d.lbl_zl->text(), QStringLiteral("0.00"));
            QCOMPARE(d.lbl_zk->text(), QStringLiteral("正常"));
        }
        role.AutoErase = false;
        role.EraseDibsType = 1;
        TFrm_CheckOut d(role);
        d.setUp(pos::moneyOf(12.37), pos::moneyOf(20), 1, 1);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.lbl_zl->text(), QStringLiteral("7.63"));
        QTest::keyClick(&d, Qt::Key_F10);
        QCOMPARE(d.lbl_bdhj->text(), QStringLiteral("12.00"));
        QCOMPARE(d.edt_sk->text(), QStringLiteral("20.00"));
        QCOMPARE(d.lbl_zl->text(), QStringLiteral("8.00"));

        // Too little, or no number at all: refused once, the dialog stays.
        for (const char *paid : {"11.99", "abc"}) {
            d.edt_sk->selectAll();
            type(d.edt_sk, QString::fromLatin1(paid));
            QCOMPARE(d.lbl_zl->text(), QStringLiteral("0.00"));
            prompts.clear();
            enter(d.edt_sk);
            QCOMPARE(prompts.texts(), QStringList({QStringLiteral("收款金额不能小于本单合计!")}));
            QVERIFY(d.isVisible());
            QCOMPARE(d.result(), 0);
        }
        d.edt_sk->selectAll();
        type(d.edt_sk, QStringLiteral("12"));
        enter(d.edt_sk);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.amountDue(), pos::moneyOf(12));
        QCOMPARE(d.amountPaid(), pos::moneyOf(12));

        // Without the rule, F10 changes nothing.
        role.EraseDibsAble = false;
        TFrm_CheckOut plain(role);
        plain.setUp(pos::moneyOf(12.37), 0, 1, 0.5);
        plain.eraseDibs();
        QCOMPARE(plain.lbl_bdhj->text(), QStringLiteral("12.37"));
        QCOMPARE(plain.lbl_zk->text(), QStringLiteral("0.50"));
    }

    void heldInvoicesArePickedByNumber()
    {
        auto set = openTillSet();
        if (!set)
            QSKIP("no test server");
        testsupport::ScriptedPrompts prompts;
        Till till(*set);
        TFrm_Main w(till.dm);
        showTill(&w);
        for (const char *code : {"690001", "690002"}) {
            type(w.edtCore, QString::fromLatin1(code));
            enter(w.edtCore);
            type(w.edtCore, QStringLiteral("G"));
        }
        QStringList listed;
        whenShown<pos::TFrm_SelectHoldInvoice>([&](pos::TFrm_SelectHoldInvoice *picker) {
            QTableWidget *grid = picker->DBGridEh1;
            for (int r = 0; r < grid->rowCount(); ++r)
                listed << grid->item(r, 0)->text() + QLatin1Char('=') + grid->item(r, 1)->text();
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Return);
        });
        type(w.edtCore, QStringLiteral("H"));
        QCOMPARE(listed, QStringList({QStringLiteral("1=12.50"), QStringLiteral("2=3.33")}));
        QCOMPARE(w.engine().lines().size(), 1);
        QCOMPARE(w.engine().lines().at(0).SPBM, QStringLiteral("B"));
        QCOMPARE(w.engine().HeldHeaders().size(), 1);
    }
};

JXC_QTEST(CashierWindowTest)
#include "cashier_window_test.moc"
