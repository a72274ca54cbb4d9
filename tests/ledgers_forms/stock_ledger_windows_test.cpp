/*
 * Runs the stock ledger windows against a PostgreSQL test account. init seeds warehouses, a
 * counterparty, four goods and their opening stock; each test then saves documents through the
 * document layer, opens a window with its scope in the shared state, and compares the rows,
 * labels, footers and print hand-off it shows. The Tqcsp subclass below answers the warehouse and
 * period dialogs itself and records each window it is asked to open. This lets tests build, check
 * and close the ledger and stocktaking windows inside its onOpen callback. cleanup checks the
 * documents' invariants after every test that opened the account.
 */
#include "core/balance_postings.h"
#include "support/account_fixture.h"
#include "core/grid_export.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/stock_ledger_windows.h"
#include "masterdata/forms/opening_stock_list.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"
#include "stock_window_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ledgers::forms;
using ledgertest::Printing;
using ledgertest::shownRows;
using ledgertest::stockLine;

namespace {

// The stock list (current stock) with the windows it opens built here on the test's set.
class StockList : public masterdata::forms::Tqcsp
{
public:
    StockList(db::Connection &conn) : Tqcsp(conn), m_conn(conn) {}

    // Returned by runWarehousePicker without showing a dialog; the one-warehouse stocktaking sheet
    // is built on CK001 through it.
    QString pickCode = QStringLiteral("CK001");
    QString pickName = QStringLiteral("总仓");
    // Names passed to openWindow in call order, picker windows such as Txzpc included.
    QStringList opened;
    // Called synchronously from openWindow, so whatever the callback opens and closes runs while
    // the list is still handling its key or button.
    std::function<void(const QString &)> onOpen;

protected:
    bool runWarehousePicker(QString &code, QString &name) override
    {
        code = pickCode;
        name = pickName;
        return true;
    }
    // Always answers the same month that the show helper sets for the ledger.
    bool runPeriodDialog(QString &start, QString &end) override
    {
        start = QStringLiteral("2024-03-01");
        end = QStringLiteral("2024-03-31");
        return true;
    }
    // Every window counts as present, so the list always goes on to openWindow.
    bool hasWindow(const QString &) const override { return true; }
    bool openWindow(const QString &name) override
    {
        opened << name;
        if (onOpen)
            onOpen(name);
        return true;
    }

private:
    db::Connection &m_conn;
};

} // namespace

class StockLedgerWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // m_open records whether the account opened, so cleanup checks invariants only for tests
        // that ran.
        m_open = m_account.open();
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        stockdocs::registerStockPolicies();
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT001', '甲公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH001', '现金', 0, 0)"));
        // SP01 and SP04 use weighted average cost, SP02 and SP03 specified batches; the batch
        // goods give the batch ledger and one stocktaking row per batch.
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, jbdw) "
                                 "VALUES ('SP01', '铅笔', '加权平均法', '支')"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, jbdw) "
                                 "VALUES ('SP02', '牛奶', '指定批次法', '盒')"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, jbdw) "
                                 "VALUES ('SP03', '面包', '指定批次法', '个')"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, jbdw) "
                                 "VALUES ('SP04', '橡皮', '加权平均法', '块')"));
        // StockIn takes the unit cost before the quantity: SP01 gets 100 at 5 (amount 500), SP02
        // batches P1 100 at 4, P2 5 at 4.5 and P3 7 at 4 in CK002, and SP03 0.004 at 2.
        db::Transaction tx(c);
        core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 5, 100);
        core::StockIn(c, QStringLiteral("SP02"), QStringLiteral("CK001"), QStringLiteral("P1"),
                      QDate(2024, 1, 10), 4, 100);
        core::StockIn(c, QStringLiteral("SP02"), QStringLiteral("CK001"), QStringLiteral("P2"),
                      {}, 4.5, 5);
        core::StockIn(c, QStringLiteral("SP02"), QStringLiteral("CK002"), QStringLiteral("P3"),
                      QDate(2024, 2, 1), 4, 7);
        core::StockIn(c, QStringLiteral("SP03"), QStringLiteral("CK001"), QStringLiteral("P1"),
                      {}, 2, 0.004);
        tx.commit();
        // Copying current quantities, amounts and costs into the opening columns makes this stock
        // the opening balance the ledgers start from, such as 期初数量 100 for SP01.
        c.execute(QStringLiteral("UPDATE sptz SET qcsl = sl"));
        c.execute(QStringLiteral("UPDATE sppctz SET qcsl = SL"));
        c.execute(QStringLiteral("UPDATE spbm SET qckcsl = kcsl, qckcje = kcje, qccbjj = cbjj"));
        core::shared().BusinessDate = QDate(2024, 3, 31);
        // A fixed clock for the query windows, so their idea of today does not depend on when the
        // test runs.
        QueryWindow::setClock([] { return QDate(2024, 4, 20); });
    }
    void cleanup()
    {
        QueryWindow::setClock(nullptr);
        // checkInvariants returns one message per broken rule; joining them shows each one in the
        // failure output.
        if (m_open) {
            QCOMPARE(documents::checkInvariants(m_account.conn()).join(QLatin1Char('\n')),
                     QString());
        }
        m_account.close();
        m_open = false;
    }

    // The goods ledger over all warehouses and over one: labels, caption, columns, the
    // running values, the opening, and the print hand-off of each.
    void goodsLedger()
    {
        // A purchase of 10 at 6 into CK001: stock goes from 100 to 110 and the amount from 500 to
        // 560.
        save(1, {stockLine("SP01", 10, 6)}, QDate(2024, 3, 2));
        // A transfer of 3 to CK002 at recorded cost 5 gives two rows over all warehouses: out of
        // CK001 (560−3×5=545) and into CK002 (545+3×6=563).
        save(14, {stockLine("SP01", 3, 6, 5)}, QDate(2024, 3, 5), QStringLiteral("CK002"));
        // Dated in the next month, outside the period, so it shows in no row.
        save(4, {stockLine("SP01", 4, 9, 5)}, QDate(2024, 4, 2));

        Printing<Tkcmxz> all(m_account.conn());
        show(all, QStringLiteral("SP01"), {});
        QCOMPARE(all.windowTitle(), QStringLiteral("库存商品明细账 期间2024-03-01至2024-03-31"));
        QCOMPARE(all.subjectLabel()->text(), QStringLiteral("商品名称：铅笔  全部仓库"));
        QCOMPARE(all.openingLabel()->text(), QStringLiteral("期初数量：100"));
        QCOMPARE(shownRows(all, {"rq", "djlx", "rksl", "cksl", "kcsl", "cbjj", "je"}),
                 (QStringList{"2024-03-02 进货单 10  110 6 560",
                              "2024-03-05 存货移库  3 107 5 545",
                              "2024-03-05 存货移库 3  110 6 563"}));
        QVERIFY(all.grid()->isColumnVisible(QStringLiteral("je")));
        QVERIFY(all.grid()->isColumnVisible(QStringLiteral("cbjj")));
        // The djbh footer counts the three rows; rksl adds the inward 10 and 3.
        QCOMPARE(all.grid()->footerText("djbh"), QStringLiteral("3"));
        QCOMPARE(all.grid()->footerText("rksl"), QStringLiteral("13"));
        all.button(QStringLiteral("打印预览"))->click();
        // Over all warehouses the print key is kcmxz, with the subject and the period as its two
        // variables.
        QCOMPARE(all.printed, (QStringList{"kcmxz", "小标题1=商品名称：铅笔  全部仓库",
                                                "小标题2=期间2024-03-01至2024-03-31"}));
        uitest::saveShot(&all, QStringLiteral("Tkcmxz"));

        Printing<Tkcmxz> one(m_account.conn());
        show(one, QStringLiteral("SP01"), QStringLiteral("CK002"));
        QCOMPARE(one.subjectLabel()->text(), QStringLiteral("商品名称：铅笔  仓库名称：门店"));
        // CK002 held no SP01 at the opening, so it starts at 0 and shows only the transfer in.
        QCOMPARE(one.openingLabel()->text(), QStringLiteral("期初数量：0"));
        QCOMPARE(shownRows(one, {"djlx", "rksl", "kcsl"}), QStringList{"存货移库 3 3"});
        // A single-warehouse ledger hides the amount and prints under kcmxzck.
        QVERIFY(!one.grid()->isColumnVisible(QStringLiteral("je")));
        one.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(one.printed.at(0), QStringLiteral("kcmxzck"));

        // A goods code that is not found: no name, an empty ledger.
        Tkcmxz unknown(m_account.conn());
        // The code is matched as typed, quotes included; it names no goods, so the label lacks a
        // name, no row shows and the opening is 0.
        show(unknown, QStringLiteral("SP01' OR '1'='1"), {});
        QCOMPARE(unknown.subjectLabel()->text(), QStringLiteral("  全部仓库"));
        QCOMPARE(unknown.grid()->shownRowCount(), 0);
        QCOMPARE(unknown.openingLabel()->text(), QStringLiteral("期初数量：0"));
    }

    // 不显示红冲 hides a reversed document and its reversal; the last running value stays.
    void reversalsHidden()
    {
        save(1, {stockLine("SP01", 10, 6)}, QDate(2024, 3, 2));
        // save returns the new document's id, which reverse needs.
        const qint64 sale = save(4, {stockLine("SP01", 4, 9, 5)}, QDate(2024, 3, 3));
        documents::DocumentSettings settings;
        settings.businessDate = QDate(2024, 3, 4);
        settings.operatorName = QStringLiteral("张三");
        documents::DocumentService service(m_account.conn(), settings);
        // The reversal adds a third row that brings stock back from 106 to 110; rows 1 and 2, the
        // sale and its reversal, are drawn red.
        QVERIFY(service.reverse(sale, testsupport::administratorRights()).saved());
        Tkcmxz w(m_account.conn());
        show(w, QStringLiteral("SP01"), {});
        QCOMPARE(shownRows(w, {"kcsl"}), (QStringList{"110", "106", "110"}));
        QVERIFY(w.grid()->gridModel()->isRedRow(1));
        QVERIFY(w.grid()->gridModel()->isRedRow(2));
        // Hiding both leaves the purchase alone with 110 and 560; showing them again keeps 110 as
        // the last running quantity.
        w.hideReversedBox()->click();
        QCOMPARE(shownRows(w, {"kcsl", "je"}), QStringList{"110 560"});
        w.hideReversedBox()->click();
        QCOMPARE(shownRows(w, {"kcsl"}).last(), QStringLiteral("110"));
    }

    // From the stock list: 库存明细 (Enter on a row) and 批次明细 (through the batch picker)
    // open the ledger with what the list hands over; the batch ledger shows that batch only.
    void fromTheStockList()
    {
        // Two 报溢单 raise SP02 over all warehouses from 112 (100+5+7) to 114 and 115; the second
        // goes into batch P2, so that batch reaches 5+1=6.
        save(13, {stockLine("SP02", 2, 4, 0, QStringLiteral("P1"), QDate(2024, 1, 10))},
             QDate(2024, 3, 3));
        save(13, {stockLine("SP02", 1, 4.5, 0, QStringLiteral("P2"))}, QDate(2024, 3, 4));
        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("qm");
        StockList list(m_account.conn());
        QStringList seen;
        list.onOpen = [&](const QString &name) {
            if (name == QLatin1String("Txzpc")) {
                // The batch picker is opened twice: DialogResult 1 while only the first ledger has
                // been seen accepts batch P2 in CK001, and 0 the second time opens no ledger,
                // which gives the four names checked below.
                s.DialogResult = seen.size() < 2 ? 1 : 0;
                s.Result1 = QStringLiteral("P2");
                s.Result2 = QString();
                s.Result3 = QStringLiteral("CK001");
                s.ResultFloat = 4.5;
                s.ResultFloat2 = 6;
                return;
            }
            QCOMPARE(name, QStringLiteral("Tkcmxz"));
            // Built while openWindow runs, so it reads the scope the list has just put in the
            // shared state.
            Tkcmxz ledger(m_account.conn());
            ledger.show();
            QVERIFY(QTest::qWaitForWindowActive(&ledger));
            seen << ledger.windowTitle() + QLatin1Char('|') + ledger.subjectLabel()->text()
                        + QLatin1Char('|')
                        + shownRows(ledger, {"djlx", "rksl", "kcsl"}).join(QLatin1Char(','));
            // A batch ledger hides the cost and amount columns.
            if (ledger.scope().batch) {
                QVERIFY(!ledger.grid()->isColumnVisible(QStringLiteral("cbjj")));
                QVERIFY(!ledger.grid()->isColumnVisible(QStringLiteral("je")));
                uitest::saveShot(&ledger, QStringLiteral("Tkcmxz-batch"));
            }
            ledger.close();
        };
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        list.setCurrentGoods(QStringLiteral("SP02"));
        // Enter on the current row opens the ledger; the batch button goes through the picker
        // first.
        QTest::keyClick(list.grid()->view(), Qt::Key_Return);
        QTest::mouseClick(list.batchButton(), Qt::LeftButton);
        QCOMPARE(list.opened, (QStringList{"Tkcmxz", "Txzpc", "Tkcmxz", "Txzpc"}));
        QCOMPARE(seen,
                 (QStringList{"库存商品明细账 期间2024-03-01至2024-03-31|商品名称：牛奶  全部仓库|"
                              "报溢单 2 114,报溢单 1 115",
                              "批次商品明细账 期间2024-03-01至2024-03-31 进价4.5 批号P2 生产日期|"
                              "商品名称：牛奶  仓库名称：总仓|报溢单 1 6"}));
        list.close();
    }

    // The stocktaking sheet from the stock list's shown rows: average goods one row each
    // (also without stock), a batch goods with stock under a cent one row copied from the
    // list, another one row per batch in stock adding up to the list's quantity; with one
    // warehouse only its batches and no amount; only the goods the list shows; the list back
    // on its row.
    void stocktakingSheet()
    {
        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("qm");
        StockList list(m_account.conn());
        QStringList sheets;
        list.onOpen = [&](const QString &name) {
            QCOMPARE(name, QStringLiteral("Tpczk"));
            Printing<Tpczk> sheet(m_account.conn());
            sheet.show();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            sheet.button(QStringLiteral("打印预览"))->click();
            sheets << sheet.warehouseLabel()->text() + QLatin1Char('|')
                          + sheet.printed.join(QLatin1Char('|'))
                          + QLatin1Char('|')
                          + (sheet.grid()->isColumnVisible(QStringLiteral("qckcje"))
                                 ? QStringLiteral("金额")
                                 : QStringLiteral("无金额"))
                          + QLatin1Char('|')
                          + shownRows(sheet, {"spbm", "qckcsl", "qckcje", "ph", "scrq"})
                                .join(QLatin1Char(','));
            // The reversal box is not shown on the stocktaking sheet.
            QVERIFY(!sheet.hideReversedBox()->isVisible());
            if (sheets.size() == 1)
                uitest::saveShot(&sheet, QStringLiteral("Tpczk"));
            sheet.close();
        };
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        // allButton lists every goods, so SP04, which has no stock, appears with 0 and 0.
        list.allButton()->click();
        list.setCurrentGoods(QStringLiteral("SP03"));
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        // Opening the sheet leaves the list on the row it was on.
        QCOMPARE(list.currentGoodsCode(), QStringLiteral("SP03"));

        // chooseWarehouse goes through runWarehousePicker, which answers CK001: batch P3 in CK002
        // drops out and the amount column hides.
        list.chooseWarehouse();
        QTest::mouseClick(list.editButton(), Qt::LeftButton);

        list.allWarehouses();
        // Searching 牛奶 narrows the list, and so the sheet, to SP02's three batches.
        list.searchAllText(QStringLiteral("牛奶"));
        QTest::mouseClick(list.editButton(), Qt::LeftButton);

        QCOMPARE(sheets.size(), 3);
        // SP03's 0.004 at 2 is one row with 0.01 as its amount; SP02 splits into its batches,
        // 100+5+7 adding up to 112.
        QCOMPARE(sheets.at(0),
                 QStringLiteral("全部仓库|pczk|仓库=全部仓库|金额|"
                                "SP01 100 500  ,SP02 100 400 P1 2024-01-10,SP02 5 22.5 P2 ,"
                                "SP02 7 28 P3 2024-02-01,SP03 0.004 0.01  ,SP04 0 0  "));
        QCOMPARE(sheets.at(1),
                 QStringLiteral("总仓|pczk|仓库=总仓|无金额|"
                                "SP01 100 500  ,SP02 100 400 P1 2024-01-10,SP02 5 22.5 P2 ,"
                                "SP03 0.004 0.01  ,SP04 0 0  "));
        // Section 4 skips the label, key, variable and amount flag, leaving the rows.
        QCOMPARE(sheets.at(2).section(QLatin1Char('|'), 4),
                 QStringLiteral("SP02 100 400 P1 2024-01-10,SP02 5 22.5 P2 ,"
                                "SP02 7 28 P3 2024-02-01"));
        list.close();
    }

    // The stock list shows stock values as amounts (3 at 813.333333 as 2440,
    // as the stocktaking sheet does), sums what it shows and exports the same; the unit
    // cost keeps its six places.
    void stockListShowsAmountsAsAmounts()
    {
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, jbdw) "
                                 "VALUES ('SP05', '钢笔', '加权平均法', '支')"));
        {
            db::Transaction tx(c);
            // Unit cost first, then quantity: 3 at 813.333336 gives an amount just above 2440 that
            // must show as 2440.
            core::StockIn(c, QStringLiteral("SP05"), QStringLiteral("CK001"), {}, {}, 813.333336,
                          3);
            tx.commit();
        }
        core::shared().Param1 = QStringLiteral("qm");
        StockList list(c);
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        const ui::GridModel *m = list.grid()->gridModel();
        QStringList shown;
        for (int r = 0; r < list.grid()->shownRowCount(); ++r) {
            // Shown rows map to model rows through sourceRow before the model's texts are read.
            const int row = list.grid()->sourceRow(r);
            shown << m->displayText(row, m->columnOf(QStringLiteral("spbm"))) + QLatin1Char(' ')
                         + m->displayText(row, m->columnOf(QStringLiteral("qckcje")))
                         + QLatin1Char(' ')
                         + m->displayText(row, m->columnOf(QStringLiteral("qccbjj")));
        }
        QVERIFY2(shown.contains(QStringLiteral("SP05 2440 813.333333")),
                 qPrintable(shown.join(QLatin1Char(','))));
        // 3390.51 = 500 + 400 + 22.5 + 28 + 0.01 + 0 + 2440, the amounts the list shows.
        QCOMPARE(list.grid()->footerText(QStringLiteral("qckcje")), QStringLiteral("3390.51"));

        QTemporaryDir dir;
        QString written;
        // The path has no extension; exportTo hands back the file it wrote through written.
        QVERIFY(list.grid()->exportTo(dir.filePath(QStringLiteral("stock")),
                                      core::ExportFormat::Csv, &written));
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(file.readAll());
        // The CSV carries the amount as shown, 2440, and not with four fixed decimals.
        QVERIFY2(!csv.contains(QStringLiteral("2440.0000")), qPrintable(csv));
        QVERIFY2(csv.contains(QStringLiteral(",2440,")), qPrintable(csv));
        list.close();
    }

private:
    // Every document here is for counterparty CT001 from CK001; ckbm2 is the receiving warehouse
    // of a transfer.
    qint64 save(int djlx, const QVector<documents::DocumentLine> &lines, const QDate &day,
                const QString &ckbm2 = {})
    {
        return ledgertest::saveDocument(m_account.conn(), djlx, lines, day,
                                        QStringLiteral("CT001"), ckbm2);
    }

    // Puts the period, goods, warehouse (empty for all) and NoBatch into the shared state Tkcmxz
    // reads when shown, so they must be set before show.
    void show(Tkcmxz &w, const QString &goods, const QString &warehouse)
    {
        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("2024-03-01");
        s.Param2 = QStringLiteral("2024-03-31");
        s.Param3 = goods;
        s.Param4 = warehouse;
        s.Param5 = Tkcmxz::NoBatch;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

JXC_QTEST(StockLedgerWindowsTest)

#include "stock_ledger_windows_test.moc"
