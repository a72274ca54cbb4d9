/*
 * Drives the stock document windows from the keyboard: a requisition and its reversal, the pricing
 * of incoming types, the exit prompt, a transfer, a cost adjustment and an assembly built from a
 * bill of materials. Each test opens a sales set, installs scripted prompts and refusing dialogs
 * whose shown list must stay empty, and calls salestest::openDocument before constructing the
 * window. It then types codes and presses Enter, checking focus, the window's document and the
 * stock tables. stockRows snapshots stock so that a reversal can be compared with the state before
 * it.
 */
#include "documents/forms/line_grid_model.h"
#include "sales_window_support.h"

#include "core/bill_forms.h"
#include "documents/forms/header_code_edit.h"
#include "documents/invariant_checker.h"
#include "documents/forms/line_grid_view.h"
#include "stockdocs/bom_store.h"
#include "stockdocs/forms/assembly_window.h"
#include "stockdocs/forms/bom_list_window.h"
#include "stockdocs/forms/stock_document_window.h"
#include "stockdocs/stock_policies.h"
#include "stockdocs/stock_texts.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "../ui/window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>

using documents::forms::DocumentFrame;
using documents::forms::FrameDialogs;
using documents::forms::HeaderSlot;
using salestest::enter;
using salestest::focused;
using salestest::number;
using salestest::refusingDialogs;
using salestest::showActive;
using salestest::type;
using stockdocs::forms::StockDialogs;
using stockdocs::forms::Tchyk;
using stockdocs::forms::Tlld;
using stockdocs::forms::Tzzcx;

namespace {

// Snapshot of spbm, sptz and sppctz. Each value is written both as a 4-place number and as its raw
// text, so numeric and text columns compare alike.
QStringList stockRows(db::Connection &conn)
{
    QStringList out;
    for (const QString &sql : {QStringLiteral("SELECT spbm, kcsl, kcje FROM spbm ORDER BY spbm"),
                               QStringLiteral("SELECT ckbm, spbm, sl FROM sptz ORDER BY ckbm, spbm"),
                               QStringLiteral("SELECT ckbm, ph, jj, sl FROM sppctz "
                                              "ORDER BY ckbm, ph, jj")}) {
        db::Rows q = conn.exec(sql);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << QString::number(q.value(i).toDouble(), 'f', 4) + q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

QString cell(const documents::forms::LineGridModel *m, int row, const QString &field)
{
    // The cell of a field by name, so the test does not depend on column order.
    return m->data(m->index(row, m->columnOf(field))).toString();
}

} // namespace

class StockWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A requisition typed from the keyboard, saved without a question, then reversed.
    void requisitionFromTheKeyboardAndItsReversal()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        const QStringList before = stockRows(conn);
        salestest::openDocument(1, 9);
        {
            Tlld w(conn);
            w.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(w));
            QCOMPARE(w.titleLabel()->text(), QStringLiteral("____领料单____"));
            QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("LL-")));
            // No warehouse is preset.
            QVERIFY(w.headerEdit(HeaderSlot::Warehouse)->text().isEmpty());
            QVERIFY(w.button(QStringLiteral("bom"))->isEnabled());
            // Focus starts in the warehouse box because nothing is preset.
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Warehouse)->edit());
            type(QStringLiteral("CK001"));
            enter();
            // The code resolves to its name, and Enter moves on to the department box.
            QCOMPARE(w.headerEdit(HeaderSlot::Warehouse)->text(), QStringLiteral("总仓"));
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Department)->edit());
            // Steps through the rest of the header into the grid.
            salestest::enterToLines(w.grid(), &shown);
            // Typing 6901 finds SP01, priced at its average cost of 5, and moves to the quantity
            // column.
            type(QStringLiteral("6901"));
            enter();
            QCOMPARE(cell(w.lineModel(), 0, QStringLiteral("spbm")), QStringLiteral("SP01"));
            QCOMPARE(w.document().lines[0].dj, 5.0);
            QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("sl"));
            // A quantity too large for the column is told so, and not taken.
            const double quantity = w.document().lines[0].sl;
            // Fourteen digits are too many for the quantity column, so the message is shown and
            // the old quantity kept.
            type(QStringLiteral("12345678901234"));
            enter();
            QCOMPARE(prompts.texts(), QStringList{documents::forms::CellNumberTooLargeMessage});
            QCOMPARE(w.document().lines[0].sl, quantity);
            prompts.clear();
            // The message moves focus away, so the grid and the quantity cell are set again.
            w.grid()->setFocus();
            w.grid()->setCurrentIndex(w.lineModel()->index(0, w.lineModel()->columnOf("sl")));
            type(QStringLiteral("10"));
            enter();
            // 10 × 5 = 50.
            QCOMPARE(w.document().lines[0].je, 50.0);
            uitest::saveShot(&w, QStringLiteral("Tlld-requisition"));

            // Saving asks nothing and leaves a blank first line for the next document.
            w.button(QStringLiteral("save"))->click();
            QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
            QVERIFY(shown.isEmpty());
            QVERIFY(w.document().lines.at(0).isBlank());
        }
        QCOMPARE(conn.scalar(QStringLiteral("SELECT djbh FROM prindx")).toString(),
                 QStringLiteral("LL-2024-03-05-1"));
        QCOMPARE(number(conn, "SELECT je FROM lld"), 50.0);
        // Taking 10 of SP01 leaves 90 in sptz.
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE spbm = 'SP01'"), 90.0);
        const qint64 id = conn.scalar(QStringLiteral("SELECT id FROM prindx")).toLongLong();

        // Reopened as the saved document: bom and save are off, and hc reverses it after its
        // confirmation, restoring every stock row to the snapshot taken before.
        salestest::openDocument(2, 9, id);
        Tlld saved(conn);
        saved.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(saved));
        QVERIFY(!saved.button(QStringLiteral("bom"))->isEnabled());
        QVERIFY(!saved.button(QStringLiteral("save"))->isEnabled());
        prompts.answer(true);
        saved.button(QStringLiteral("hc"))->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("自动产生一张红冲票，是否继续？"));
        QVERIFY(saved.reversedStamp()->isVisible());
        QCOMPARE(stockRows(conn), before);
        QCOMPARE(core::shared().RefreshKey, QStringLiteral("hc"));
        // The saved documents of every stock type open through their windows.
        for (int djlx = 9; djlx <= 16; ++djlx)
            QVERIFY(core::hasBillForm(djlx));
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // What a line of each incoming type takes when its goods are found, and which of its
    // cells can be typed. SP01 costs 5 on average; its latest purchase price is set to 7.
    void incomingTypesPriceTheirLines()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        conn.execute(QStringLiteral("UPDATE spbm SET zxjj = 7 WHERE spbm = 'SP01'"));
        // djlx 10 takes the average cost 5 and locks the price; 11 starts at 0 with the price
        // typed; 13 takes the latest purchase price 7 with the price typed. The batch cell ph is
        // editable in all three.
        const struct
        {
            int djlx;
            const char *title;
            double dj;
            bool priceTyped;
        } cases[] = {{10, "____退料单____", 5, false},
                     {11, "____产成品入库____", 0, true},
                     {13, "____报溢单____", 7, true}};
        for (const auto &c : cases) {
            salestest::openDocument(1, c.djlx);
            Tlld w(conn);
            w.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(w));
            QCOMPARE(w.titleLabel()->text(), QString::fromUtf8(c.title));
            type(QStringLiteral("CK002"));
            enter();
            salestest::enterToLines(w.grid(), &shown);
            type(QStringLiteral("SP01"));
            enter();
            QCOMPARE(w.document().lines[0].dj, c.dj);
            const auto *m = w.lineModel();
            QCOMPARE(bool(m->flags(m->index(0, m->columnOf("dj"))) & Qt::ItemIsEditable),
                     c.priceTyped);
            QVERIFY(m->flags(m->index(0, m->columnOf("ph"))) & Qt::ItemIsEditable);
        }
        QVERIFY(shown.isEmpty());
    }

    // Leaving a new document with entries asks whether to save it; No drops it.
    void exitAsksBeforeDroppingADocument()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        salestest::openDocument(1, 12);
        Tlld w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("____报损单____"));
        QVERIFY(!w.button(QStringLiteral("bom"))->isEnabled());
        type(QStringLiteral("CK001"));
        enter();
        salestest::enterToLines(w.grid(), &shown);
        type(QStringLiteral("SP01"));
        enter();
        // Escape on a document with a line asks whether to save. The prompts answer No, so the
        // window closes and nothing is saved.
        QTest::keyClick(focused(), Qt::Key_Escape);
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("单据是否保存。   ")});
        QVERIFY(!w.isVisible());
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 0.0);
    }

    // A transfer between one warehouse and itself is refused; between two it moves stock.
    void transferChecksItsWarehouses()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        salestest::openDocument(1, 14);
        Tchyk w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("____存货移库____"));
        // There is no dj column; the line moves at its cost cbjj, 5 for SP01.
        QCOMPARE(w.lineModel()->columnOf(QStringLiteral("dj")), -1);
        type(QStringLiteral("CK001"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::SecondWarehouse)->edit());
        type(QStringLiteral("CK001"));
        enter();
        salestest::enterToLines(w.grid(), &shown);
        type(QStringLiteral("SP01"));
        enter();
        QCOMPARE(w.document().lines[0].cbjj, 5.0);
        type(QStringLiteral("30"));
        enter();
        w.button(QStringLiteral("save"))->click();
        // The refusal returns focus to the first warehouse and saves nothing.
        QCOMPARE(prompts.lastText(), stockdocs::SameWarehouseMessage);
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Warehouse)->edit());
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 0.0);

        // Setting the second warehouse to CK002 directly lets the save move 30 there. kcje stays
        // 500, since goods only change warehouse.
        w.headerEdit(HeaderSlot::SecondWarehouse)->setChoice(QStringLiteral("CK002"),
                                                            QStringLiteral("门店"));
        uitest::saveShot(&w, QStringLiteral("Tchyk-transfer"));
        w.button(QStringLiteral("save"))->click();
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE ckbm = 'CK002' AND spbm = 'SP01'"),
                 30.0);
        QCOMPARE(number(conn, "SELECT kcje FROM spbm WHERE spbm = 'SP01'"), 500.0);
        QCOMPARE(conn.scalar(QStringLiteral("SELECT ckbm2 FROM prindx")).toString(),
                 QStringLiteral("CK002"));
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A cost adjustment has one warehouse and a typed new cost.
    void costAdjustmentTakesTheNewCost()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        salestest::openDocument(1, 15);
        Tchyk w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("____存货调价____"));
        // A cost adjustment has no second warehouse box; ckbm2 is still saved, equal to the
        // warehouse.
        QVERIFY(!w.headerEdit(HeaderSlot::SecondWarehouse));
        type(QStringLiteral("CK001"));
        enter();
        salestest::enterToLines(w.grid(), &shown);
        type(QStringLiteral("SP01"));
        enter();
        type(QStringLiteral("10"));
        enter();
        QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("dj"));
        type(QStringLiteral("6"));
        enter();
        QCOMPARE(w.document().lines[0].je, 60.0);
        w.button(QStringLiteral("save"))->click();
        QVERIFY(prompts.texts().isEmpty());
        // 510 = the previous 500, less 10 × 5 at the old cost, plus 10 × 6 at the new cost.
        QCOMPARE(number(conn, "SELECT kcje FROM spbm WHERE spbm = 'SP01'"), 510.0);
        QCOMPARE(conn.scalar(QStringLiteral("SELECT ckbm2 FROM prindx")).toString(),
                 QStringLiteral("CK001"));
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A bill of materials pulled into an assembly: 5 sets of 3 and 1, the product carrying
    // the components' cost; saved with each direction numbered apart.
    void assemblyPullsABillOfMaterials()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        conn.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES "
                                    "('SP03', '笔芯', '加权平均法'), ('SP04', '套装', '加权平均法')"));
        {
            db::Transaction tx(conn);
            // SP03 enters CK001 at cost 2 for 50 pieces.
            core::StockIn(conn, QStringLiteral("SP03"), QStringLiteral("CK001"), {}, {}, 2, 50);
            tx.commit();
        }
        // One set takes out 3 SP01 and 1 SP03 and brings in 1 SP04.
        stockdocs::BomStore(conn).save(
            {0, QStringLiteral("套装"),
             {{QStringLiteral("SP01"), 3, stockdocs::texts::BomOut},
              {QStringLiteral("SP03"), 1, stockdocs::texts::BomOut},
              {QStringLiteral("SP04"), 1, stockdocs::texts::BomIn}}});
        {
            stockdocs::forms::Tbom list(conn);
            list.show();
            uitest::saveShot(&list, QStringLiteral("Tbom"));
        }

        // Hides spgg in the djlx 16 layout before the window opens, so the test can check that
        // both grids follow it.
        conn.execute(QStringLiteral("UPDATE lpz SET xsbz = 0 WHERE djlx = 16 AND zdlm = 'spgg'"));
        salestest::openDocument(1, 16);
        Tzzcx w(conn);
        w.setDialogs(refusingDialogs(&shown));
        StockDialogs stock;
        // Sets DialogResult 1 and ResultInt 5, which the bom button takes as 5 sets.
        stock.bomPicker = [] {
            core::shared().DialogResult = 1;
            core::shared().ResultInt = 5;
            return true;
        };
        w.setStockDialogs(stock);
        QVERIFY(showActive(w));
        // The column layout of the assembly hides a column in both grids alike.
        QVERIFY(w.grid()->isColumnHidden(w.lineModel()->columnOf("spgg")));
        QVERIFY(w.inGrid()->isColumnHidden(w.inModel()->columnOf("spgg")));
        QVERIFY(!w.inGrid()->isColumnHidden(w.inModel()->columnOf("spxh")));
        type(QStringLiteral("CK001"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::SecondWarehouse)->edit());
        type(QStringLiteral("CK002"));
        enter();

        w.button(QStringLiteral("bom"))->click();
        // For 5 sets, SP01 goes out 5 × 3 = 15 and SP03 goes out 5 × 1 = 5. SP04 comes in at 5 ×
        // (3 × 5 + 1 × 2) = 85, which is 17 each.
        QCOMPARE(cell(w.lineModel(), 0, QStringLiteral("sl")), QStringLiteral("15"));
        QCOMPARE(cell(w.lineModel(), 1, QStringLiteral("sl")), QStringLiteral("5"));
        QCOMPARE(cell(w.lineModel(), 1, QStringLiteral("spmc")), QStringLiteral("笔芯"));
        QCOMPARE(cell(w.inModel(), 0, QStringLiteral("spmc")), QStringLiteral("套装"));
        QCOMPARE(w.inLines().lines[0].dj, 17.0);
        QCOMPARE(w.inLines().lines[0].je, 85.0);
        uitest::saveShot(&w, QStringLiteral("Tzzcx-assembly"));

        // Printing a new document saves it and prints the out lines, then the in lines.
        QStringList printed;
        FrameDialogs dialogs = refusingDialogs(&shown);
        // Records the first column of each printed row, so the order of the out and in lines is
        // visible.
        dialogs.printDialog = [&printed](const QAbstractItemModel *lines) {
            for (int r = 0; r < lines->rowCount(); ++r)
                printed << lines->index(r, 0).data().toString();
        };
        w.setDialogs(dialogs);
        w.button(QStringLiteral("print"))->click();
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
        QCOMPARE(printed, (QStringList{"SP01", "SP03", "SP04"}));
        QCOMPARE(core::shared().PrintFormKey, QStringLiteral("zzcx"));
        QCOMPARE(core::shared().PrintVarNames[1], QStringLiteral("入货仓库"));
        QCOMPARE(core::shared().PrintVarValues[1], QStringLiteral("门店"));
        QCOMPARE(number(conn, "SELECT je FROM prindx"), 85.0);
        db::Rows q = conn.exec(QStringLiteral("SELECT rkckbz, hh, spbm FROM zzcx "
                                               "ORDER BY rkckbz, hh"));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
        // rkckbz 0 marks the out lines, numbered 1 and 2, and 1 marks the in line, numbered 1 on
        // its own.
        QCOMPARE(rows, (QStringList{"01SP01", "02SP03", "11SP04"}));
        // The assembly gives SP04 its cost of 17.
        QCOMPARE(number(conn, "SELECT cbjj FROM spbm WHERE spbm = 'SP04'"), 17.0);
        // The next document starts empty in both grids.
        QVERIFY(w.inLines().lines.at(0).isBlank());

        // Saved: the two directions are shown apart again.
        salestest::openDocument(3, 16, conn.scalar(QStringLiteral("SELECT id FROM prindx")).toLongLong());
        Tzzcx view(conn);
        view.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(view));
        QCOMPARE(cell(view.lineModel(), 1, QStringLiteral("spbm")), QStringLiteral("SP03"));
        QCOMPARE(cell(view.inModel(), 0, QStringLiteral("spbm")), QStringLiteral("SP04"));
        QVERIFY(!view.button(QStringLiteral("hc"))->isEnabled());
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // An assembly without products is refused with the focus on the lower grid's side.
    void assemblyWithoutProductsIsRefused()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        salestest::openDocument(1, 16);
        Tzzcx w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        // Both warehouses are set directly to CK001; the refusal that follows concerns only the
        // missing products.
        w.headerEdit(HeaderSlot::Warehouse)->setChoice(QStringLiteral("CK001"),
                                                      QStringLiteral("总仓"));
        w.headerEdit(HeaderSlot::SecondWarehouse)->setChoice(QStringLiteral("CK001"),
                                                            QStringLiteral("总仓"));
        w.grid()->setFocus();
        type(QStringLiteral("SP01"));
        enter();
        type(QStringLiteral("2"));
        enter();
        w.button(QStringLiteral("save"))->click();
        QCOMPARE(prompts.lastText(), stockdocs::NoInLinesMessage);
        // The refusal moves focus to the lower grid.
        QCOMPARE(focused(), w.inGrid());

        // A product typed into the lower grid (Tab leads there) with its cost.
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focused(), w.grid());
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), w.inGrid());
        QCOMPARE(w.inGrid()->currentIndex().row(), 0);
        type(QStringLiteral("SP02"));
        enter();
        QCOMPARE(w.inLines().lines[0].spbm, QStringLiteral("SP02"));
        // After the goods code come the batch A1 and the production date, then quantity 1 and cost
        // 10, giving je 10.
        type(QStringLiteral("A1"));
        enter();
        enter();  // no production date
        type(QStringLiteral("1"));
        enter();
        type(QStringLiteral("10"));
        enter();
        QCOMPARE(w.inLines().lines[0].je, 10.0);
        w.button(QStringLiteral("save"))->click();
        // The batch A1 is stocked in sppctz with 1 piece.
        QCOMPARE(number(conn, "SELECT sl FROM sppctz WHERE ph = 'A1'"), 1.0);
        QCOMPARE(number(conn, "SELECT je FROM prindx"), 10.0);
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }
};

JXC_QTEST(StockWindowsTest)
#include "stock_windows_test.moc"
