/*
 * Tests the opening-stock windows: the stock list Tqcsp, the average-cost entry Tqcsp1, the batch
 * list Tqcsp2 with its batch entry Tqcsp3, and the warehouse distribution Tqcsp4.
 * core::shared().Param1 sets the mode: "qc" edits opening data and "qm" shows current stock, with
 * other titles, captions and buttons. StockList replaces the warehouse picker, the period dialog
 * and the window registry with fixed answers. It records each window it opens along with the
 * shared Param1..Param6 at that moment. Modal dialogs are driven by mdtest::onNextModal callbacks,
 * registered before the click that opens them. Results are checked in the grid through rowOf and
 * cell, and in the tables through openingtest::number.
 */
#include "core/balance_postings.h"
#include "core/shared_state.h"
#include "masterdata/forms/number_box.h"
#include "masterdata/forms/opening_batch_entry.h"
#include "masterdata/forms/opening_batches_window.h"
#include "masterdata/forms/opening_stock_entry.h"
#include "masterdata/forms/opening_stock_list.h"
#include "masterdata/forms/stock_distribution_window.h"
#include "masterdata/opening_texts.h"
#include "opening_window_support.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "window_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace masterdata::forms;
namespace openingtext = masterdata::openingtext;

namespace {

// The stock list with stand-ins for the windows of other parts of the program.
class StockList : public Tqcsp
{
public:
    using Tqcsp::Tqcsp;

    // Code and name the picker hands back; tests change them to pick another warehouse.
    QString pickCode = QStringLiteral("CK001");
    QString pickName = QStringLiteral("总仓");
    // Names hasWindow and openWindow accept; while it is empty, every other window counts as
    // missing and its button stays disabled.
    QStringList registered;
    QStringList opened;
    QList<QStringList> openedWith;  // Param1..Param6 when each window was opened
    // Runs after the opening is recorded, so a test can put results into the shared state as the
    // opened window would.
    std::function<void(const QString &)> onOpen;

protected:
    // Always reports a pick, as if the user chose the warehouse in pickCode.
    bool runWarehousePicker(QString &code, QString &name) override
    {
        code = pickCode;
        name = pickName;
        return true;
    }
    // A fixed January 2024 period, which reappears as Param1 and Param2 of the ledger windows
    // opened later.
    bool runPeriodDialog(QString &start, QString &end) override
    {
        start = QStringLiteral("2024-01-01");
        end = QStringLiteral("2024-01-31");
        return true;
    }
    bool hasWindow(const QString &name) const override { return registered.contains(name); }
    // The parameters are captured before onOpen runs, so openedWith shows what the list passed and
    // not the results the callback writes.
    bool openWindow(const QString &name) override
    {
        if (!registered.contains(name))
            return false;
        const core::SharedState &s = core::shared();
        opened << name;
        openedWith << QStringList{s.Param1, s.Param2, s.Param3, s.Param4, s.Param5, s.Param6};
        if (onOpen)
            onOpen(name);
        return true;
    }
};

// Scans every model row, shown or hidden, for the code in column 0; −1 when no row has it.
int rowOf(const ui::DataGrid *grid, const QString &code)
{
    for (int r = 0; r < grid->gridModel()->rowCount(); ++r) {
        if (grid->gridModel()->value(r, 0).toString() == code)
            return r;
    }
    return -1;
}

// Returns −1 for a missing goods code so it cannot be mistaken for a quantity of 0.
double cell(const ui::DataGrid *grid, const QString &code, const char *field)
{
    const int r = rowOf(grid, code);
    return r < 0 ? -1 : grid->gridModel()->value(r, QString::fromLatin1(field)).toDouble();
}

// Saves an average-cost opening of SP00001 in one warehouse, starting from the store's own
// averageStart value, with administrator rights; quantity 5 at 2 gives an amount of 10.
void enterAverage(db::Connection &conn, const QString &ckbm, double qcsl, double price)
{
    masterdata::OpeningStockStore store(conn, testsupport::administratorRights());
    store.saveAverage(ckbm, QStringLiteral("SP00001"),
                      store.averageStart(ckbm, QStringLiteral("SP00001")), qcsl, price);
}

} // namespace

class OpeningStockWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openingListEditsAverageGoodsPerWarehouse()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        enterAverage(conn, QStringLiteral("CK001"), 5, 2);
        // "qc" puts the list in opening mode, so the title, the edit button and the captions read
        // as opening data.
        core::shared().Param1 = QStringLiteral("qc");
        StockList list(conn);
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("期初库存商品"));
        QCOMPARE(list.editButton()->text(), QStringLiteral("修改期初"));
        // The detail and batch buttons stay disabled because no window is registered.
        QVERIFY(!list.detailButton()->isEnabled());
        QVERIFY(!list.batchButton()->isEnabled());
        QCOMPARE(list.statusLabel()->text(), QStringLiteral("提示：请在本界面尝试点击鼠标右键。"));
        QCOMPARE(list.warehouseBox()->text(), QStringLiteral("全部仓库"));
        ui::GridModel *model = list.grid()->gridModel();
        QCOMPARE(model->caption(model->columnOf(QStringLiteral("qckcsl"))),
                 QStringLiteral("期初数量"));
        QCOMPARE(model->caption(model->columnOf(QStringLiteral("qccbjj"))),
                 QStringLiteral("期初均价"));
        // It opens on the goods with a quantity or value.
        QVERIFY(list.nonZeroButton()->isChecked());
        // Only SP00001 has a quantity or value, so the nonzero filter hides SP00002.
        QCOMPARE(list.grid()->shownRowCount(), 1);
        // 5 × 2 = 10 from enterAverage.
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "qckcje"), 10.0);
        QCOMPARE(list.grid()->footerText(QStringLiteral("spbm")), QStringLiteral("    合计"));
        QCOMPARE(list.grid()->footerText(QStringLiteral("qckcsl")), QStringLiteral("5"));

        // The totals of all warehouses cannot be changed.
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        // With 全部仓库 chosen, the list refuses to edit and asks for a warehouse.
        QCOMPARE(prompts.lastText(), openingtext::ChooseWarehouse);

        // Another warehouse: every goods item again, with that warehouse's quantities.
        list.pickCode = QStringLiteral("CK002");
        list.pickName = QStringLiteral("门店");
        // Picking a warehouse switches the filter to 全部, so goods with no quantity there are
        // listed too.
        QTest::mouseClick(list.warehouseButton(), Qt::LeftButton);
        QCOMPARE(list.warehouseBox()->text(), QStringLiteral("门店"));
        QVERIFY(list.allButton()->isChecked());
        QCOMPARE(list.grid()->shownRowCount(), 2);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "qckcsl"), 0.0);

        list.setCurrentGoods(QStringLiteral("SP00001"));
        // Registered before the click, because the click does not return until the modal entry
        // closes.
        mdtest::onNextModal([](QWidget *w) {
            auto *entry = qobject_cast<Tqcsp1 *>(w);
            QVERIFY(entry);
            QCOMPARE(entry->windowTitle(), QStringLiteral("期初数据修改"));
            // The price opens at 2.0, the average entered for CK001, although CK002 has no entry
            // yet.
            QCOMPARE(entry->priceBox()->value(), 2.0);
            entry->quantityBox()->setText(QStringLiteral("3"));
            // The amount follows the typed quantity: 3 × 2 = 6.
            QCOMPARE(entry->amountBox()->text(), QStringLiteral("6"));
            QTest::mouseClick(entry->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "qckcsl"), 3.0);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "qckcje"), 6.0);
        // The goods' total quantity adds both warehouses: 5 in CK001 + 3 in CK002 = 8.
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT kcsl FROM spbm "
                                                          "WHERE spbm = 'SP00001'")),
                 8.0);

        // Back to all warehouses: the entry is in the sum.
        QTest::mouseClick(list.allWarehousesLabel(), Qt::LeftButton);
        QCOMPARE(list.warehouseBox()->text(), QStringLiteral("全部仓库"));
        // The all-warehouses row sums the same 5 + 3.
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "qckcsl"), 8.0);
    }

    // Esc after a quantity is typed asks first: 取消 stays with it, 否 leaves without
    // saving it.
    void entryAsksBeforeEscDropsATypedQuantity()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        enterAverage(conn, QStringLiteral("CK001"), 5, 2);
        core::shared().Param1 = QStringLiteral("qc");
        StockList list(conn);
        list.show();
        QTest::mouseClick(list.warehouseButton(), Qt::LeftButton);
        list.setCurrentGoods(QStringLiteral("SP00001"));
        mdtest::onNextModal([&prompts](QWidget *w) {
            auto *entry = qobject_cast<Tqcsp1 *>(w);
            QVERIFY(entry);
            // Typed key by key, so the entry sees the quantity change before Esc.
            QTest::keyClicks(entry->quantityBox(), QStringLiteral("3"));
            // Queued before Esc because Esc asks whether to save; 取消 keeps the entry open with the
            // typed 3.
            prompts.answerChoice(core::PromptPort::Choice::Cancel);
            QTest::keyClick(entry->quantityBox(), Qt::Key_Escape);
            QCOMPARE(prompts.lastText(), QStringLiteral("是否保存已做的修改？"));
            QVERIFY(entry->isVisible());
            QCOMPARE(entry->quantityBox()->text(), QStringLiteral("3"));
            prompts.answerChoice(core::PromptPort::Choice::No);
            QTest::keyClick(entry->quantityBox(), Qt::Key_Escape);
            QVERIFY(!entry->isVisible());
        });
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        // One question for each Esc, so the scripted answers were both used.
        QCOMPARE(prompts.entries().size(), 2);
        // CK001 keeps the 5 from enterAverage: the typed 3 was dropped.
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT sl FROM sptz WHERE "
                                                          "ckbm = 'CK001' AND spbm = 'SP00001'")),
                 5.0);
    }

    void negativeStockIsAskedInTheEntry()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        enterAverage(conn, QStringLiteral("CK001"), 5, 2);
        {
            db::Transaction t(conn);
            // The committed out-posting leaves the current quantity under the opening, so lowering
            // the opening can drive it negative.
            core::StockOut(conn, QStringLiteral("SP00001"), QStringLiteral("CK001"), {}, {}, 2, 4);
            t.commit();
        }
        core::shared().Param1 = QStringLiteral("qc");
        StockList list(conn);
        list.show();
        QTest::mouseClick(list.warehouseButton(), Qt::LeftButton);
        list.setCurrentGoods(QStringLiteral("SP00001"));
        mdtest::onNextModal([&prompts](QWidget *w) {
            auto *entry = qobject_cast<Tqcsp1 *>(w);
            QVERIFY(entry);
            entry->quantityBox()->setText(QStringLiteral("3"));
            // Lowering the opening to 3 would make the stock negative; the question is answered
            // with the default, so the entry stays open.
            QTest::mouseClick(entry->okButton(), Qt::LeftButton);  // No: stays open
            QVERIFY(entry->isVisible());
            QCOMPARE(prompts.lastText(), openingtext::NegativeStockQuestion);
            entry->quantityBox()->setText(QStringLiteral("-3"));
            entry->activateWindow();
            // The window must be active for the Return key sent to the focused button to reach it.
            QVERIFY(QTest::qWaitForWindowActive(entry));
            entry->okButton()->setFocus();
            QTest::keyClick(entry->okButton(), Qt::Key_Return);
            QCOMPARE(prompts.lastText(), openingtext::NegativeValues);
            // A negative quantity is refused outright with NegativeValues, and the focus goes back
            // to the quantity box.
            QCOMPARE(QApplication::focusWidget(), entry->quantityBox());
            // The refused value is selected: the correction typed replaces it.
            QTest::keyClicks(entry->quantityBox(), QStringLiteral("3"));
            QCOMPARE(entry->quantityBox()->text(), QStringLiteral("3"));
            // Yes to the negative-stock question this time, so the entry saves and closes.
            prompts.answer(true);
            QTest::mouseClick(entry->okButton(), Qt::LeftButton);
            QVERIFY(!entry->isVisible());
        });
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        // The current quantity ends at −1 while the opening shows 3, which is why the question was
        // asked.
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT sl FROM sptz WHERE "
                                                          "ckbm = 'CK001' AND spbm = 'SP00001'")),
                 -1.0);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "qckcsl"), 3.0);
    }

    void batchGoodsAreEnteredPerBatch()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        core::shared().Param1 = QStringLiteral("qc");
        // A price format of up to two decimals, so the batch price 3 shows as 3.
        core::shared().PriceFormat = QStringLiteral("0.##");
        StockList list(conn);
        list.show();
        QTest::mouseClick(list.warehouseButton(), Qt::LeftButton);
        // SP00002 is batch goods, so the edit button opens the batch list Tqcsp2 instead of
        // Tqcsp1.
        list.setCurrentGoods(QStringLiteral("SP00002"));
        mdtest::onNextModal([&prompts](QWidget *w) {
            auto *batches = qobject_cast<Tqcsp2 *>(w);
            QVERIFY(batches);
            QCOMPARE(batches->windowTitle(), QStringLiteral("期初批次"));
            QCOMPARE(batches->warehouseLabel()->text(), QStringLiteral("总仓"));
            QCOMPARE(batches->goodsLabel()->text(), QStringLiteral("药品"));
            // Three adds: A1, A1 again and B2. Each needs its own callback, registered before the
            // add click opens the entry.
            for (const char *ph : {"A1", "A1", "B2"}) {
                mdtest::onNextModal([ph, &prompts](QWidget *e) {
                    auto *entry = qobject_cast<Tqcsp3 *>(e);
                    QVERIFY(entry);
                    QCOMPARE(entry->windowTitle(), QStringLiteral("批次录入"));
                    entry->quantityBox()->setText(QStringLiteral("10"));
                    entry->priceBox()->setText(QStringLiteral("3"));
                    entry->batchNumberBox()->setText(QString::fromLatin1(ph));
                    QTest::mouseClick(entry->okButton(), Qt::LeftButton);
                    // The same batch again: refused, then left without saving.
                    if (entry->isVisible()) {
                        QCOMPARE(prompts.lastText(), openingtext::DuplicateBatch);
                        // Cancelling asks whether to save; 否 leaves the duplicate behind.
                        prompts.answerChoice(core::PromptPort::Choice::No);
                        QTest::mouseClick(entry->cancelButton(), Qt::LeftButton);
                        QVERIFY(!entry->isVisible());
                    }
                });
                QTest::mouseClick(batches->addButton(), Qt::LeftButton);
            }
            // The last question is the save question from cancelling the duplicate; B2 was saved
            // without one.
            QCOMPARE(prompts.lastText(), QStringLiteral("是否保存已做的修改？"));
            // A1 and B2, 10 each, for a total of 20.
            QCOMPARE(batches->grid()->shownRowCount(), 2);
            QCOMPARE(batches->grid()->footerText(QStringLiteral("qcsl")), QStringLiteral("20"));

            // 修改 removes the current batch; a cancelled entry puts it back.
            batches->grid()->setCurrentSourceRow(0);
            mdtest::onNextModal([](QWidget *e) {
                QTest::mouseClick(qobject_cast<Tqcsp3 *>(e)->cancelButton(), Qt::LeftButton);
            });
            // The cancelled change puts the removed batch back, so the count stays at 2.
            QTest::mouseClick(batches->changeButton(), Qt::LeftButton);
            QCOMPARE(batches->grid()->shownRowCount(), 2);

            // 删除 takes the current batch out at once.
            batches->grid()->setCurrentSourceRow(0);
            QTest::mouseClick(batches->deleteButton(), Qt::LeftButton);
            QCOMPARE(batches->grid()->shownRowCount(), 1);
            QTest::mouseClick(batches->exitButton(), Qt::LeftButton);
        });
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        // After the delete one batch of 10 at 3 is left, so the list shows quantity 10, price 3
        // and amount 30 = 10 × 3.
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00002"), "qckcsl"), 10.0);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00002"), "qccbjj"), 3.0);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00002"), "qckcje"), 30.0);
        // Only the remaining batch is stored.
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT count(*) FROM sppctz")), 1.0);
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT kcsl FROM spbm "
                                                          "WHERE spbm = 'SP00002'")),
                 10.0);
    }

    // The stock list shown again whose stock read fails shows the error and neither the
    // figures read before nor the goods just read without their stock: no rows at all.
    // Shown again once it reads, every figure is back.
    void aStockReadFailingShowsNoOldOrPartialFigures()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        enterAverage(conn, QStringLiteral("CK001"), 5, 2);
        // "qm" makes the list read current stock, which is where the failing read is set up.
        core::shared().Param1 = QStringLiteral("qm");
        StockList list(conn);
        list.show();
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "qckcsl"), 5.0);
        {
            // Within this block, reading sptz.sl for SP00001 fails, so the next read of the list
            // hits the error.
            const testsupport::FailingRows broken(conn, QStringLiteral("sptz"),
                                                  QStringLiteral("sl"),
                                                  QStringLiteral("spbm = 'SP00001'"));
            list.hide();
            // Hiding and showing again makes the list read its data afresh.
            list.show();
            QCOMPARE(prompts.entries().size(), 1);
            QVERIFY(!prompts.lastText().isEmpty());
            QCOMPARE(list.grid()->shownRowCount(), 0);
            // Switching the filter to 全部 still shows nothing: no goods without their stock are
            // kept.
            QTest::mouseClick(list.allButton(), Qt::LeftButton);
            QCOMPARE(list.grid()->shownRowCount(), 0);
        }
        list.hide();
        list.show();
        // No new error prompt, and the figures return once the read works.
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(list.grid()->shownRowCount(), 1);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "qckcsl"), 5.0);
    }

    void currentStockOpensTheDrillDownsThroughTheRegistry()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        enterAverage(conn, QStringLiteral("CK001"), 5, 2);
        // A batch P1 of SP00002 in CK002, 4 units at 7, which the picker results below match.
        masterdata::OpeningStockStore(conn, testsupport::administratorRights()).addBatch(
            {QStringLiteral("CK002"), QStringLiteral("SP00002"), 4, 7, QStringLiteral("P1"),
             QDate(2024, 2, 3)});
        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("qm");
        StockList list(conn);
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("库存商品"));
        QCOMPARE(list.editButton()->text(), QStringLiteral("库存盘点"));
        // Windows not built yet leave their buttons disabled.
        QVERIFY(!list.editButton()->isEnabled());
        QVERIFY(!list.detailButton()->isEnabled());
        list.registered = QStringList{"Tkcmxz", "Txzpc", "Tpczk"};
        // The buttons are enabled when the list is shown, so it is shown again after the registry
        // changes.
        list.hide();
        list.show();
        QVERIFY(list.editButton()->isEnabled());
        QVERIFY(list.detailButton()->isEnabled());
        QVERIFY(list.batchButton()->isEnabled());
        ui::GridModel *model = list.grid()->gridModel();
        QCOMPARE(model->caption(model->columnOf(QStringLiteral("qccbjj"))),
                 QStringLiteral("成本均价"));

        list.setCurrentGoods(QStringLiteral("SP00001"));
        QTest::mouseClick(list.detailButton(), Qt::LeftButton);
        QCOMPARE(list.opened, QStringList{"Tkcmxz"});
        // The detail ledger gets the period, the goods, an empty warehouse for all warehouses and
        // "@@@@@@"; Param6 is left as the shared state holds it.
        QCOMPARE(list.openedWith.last(),
                 (QStringList{"2024-01-01", "2024-01-31", "SP00001", "", "@@@@@@", s.Param6}));

        // Goods costed by moving average have no batches.
        QTest::mouseClick(list.batchButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), openingtext::NotBatchGoods);

        // Batch goods: the picker, then the ledger of the batch; until the picker is left.
        list.opened.clear();
        list.openedWith.clear();
        int picks = 0;
        list.onOpen = [&](const QString &name) {
            if (name != QLatin1String("Txzpc"))
                return;
            // The first picker run returns 5 with batch P1 from CK002, so the ledger opens and the
            // picker comes back; the second returns 0, which ends the loop.
            s.DialogResult = picks++ == 0 ? 5 : 0;
            s.Result1 = QStringLiteral("P1");
            s.Result2 = QStringLiteral("2024-02-03");
            s.Result3 = QStringLiteral("CK002");
            s.ResultFloat = 7;
            s.ResultFloat2 = 4;
        };
        list.setCurrentGoods(QStringLiteral("SP00002"));
        QTest::mouseClick(list.batchButton(), Qt::LeftButton);
        QCOMPARE(list.opened, (QStringList{"Txzpc", "Tkcmxz", "Txzpc"}));
        // Only the first five parameters of the picker opening are checked; the sixth is compared
        // with itself.
        QCOMPARE(list.openedWith.at(0), (QStringList{"", "SP00002", "pcmx", "", "@@@@@@",
                                                     list.openedWith.at(0).at(5)}));
        // The ledger opens with the period, the goods and the warehouse, batch and date the picker
        // returned in Result3, Result1 and Result2.
        QCOMPARE(list.openedWith.at(1), (QStringList{"2024-01-01", "2024-01-31", "SP00002",
                                                     "CK002", "P1", "2024-02-03"}));

        // The stocktaking sheet reads the list while it is shown.
        list.onOpen = [&](const QString &name) {
            QCOMPARE(name, QStringLiteral("Tpczk"));
            QCOMPARE(Tqcsp::active(), &list);
            QCOMPARE(Tqcsp::active()->warehouseCaption(), QStringLiteral("全部仓库"));
            QVERIFY(Tqcsp::active()->shownGoods()->rowCount() > 0);
        };
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        QCOMPARE(list.opened.last(), QStringLiteral("Tpczk"));
        // Opening the sheet leaves the current goods where it was.
        QCOMPARE(list.currentGoodsCode(), QStringLiteral("SP00002"));
        list.close();
        // Closing the list clears Tqcsp::active().
        QCOMPARE(Tqcsp::active(), nullptr);
    }

    void distributionShowsEveryWarehouse()
    {
        MD_OPEN_SET(conn)
        openingtest::addMasters(conn);
        // Only CK002 has an opening quantity (3); CK001 is listed with none.
        enterAverage(conn, QStringLiteral("CK002"), 3, 2);
        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("qc");
        s.Param2 = QStringLiteral("SP00001");
        Tqcsp4 window(conn);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("仓库期初数量分布"));
        QCOMPARE(window.goodsLabel()->text(), QStringLiteral("螺丝"));
        // Every warehouse is listed, even one with no quantity, and the footer sums 0 + 3.
        QCOMPARE(window.grid()->shownRowCount(), 2);
        QCOMPARE(window.grid()->footerText(QStringLiteral("sl")), QStringLiteral("3"));
        QCOMPARE(window.grid()->footerText(QStringLiteral("ckmc")), QStringLiteral("     合计"));
        // The title follows Param1 and is read again when the window is shown again.
        s.Param1 = QStringLiteral("qm");
        window.hide();
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("仓库数量分布"));
    }
};

JXC_QTEST(OpeningStockWindowsTest)
#include "opening_stock_windows_test.moc"
