/*
 * Tests the batch picker window Txzpc against an account set that openSet seeds with two
 * warehouses, one goods and four batches, one of them emptied again. Each test first fills the
 * shared Param1..Param3 through ask, then constructs and shows a picker. The picker reads those
 * parameters when shown, lists the batches and writes its answer into the shared Result fields,
 * with DialogResult 5 for a choice and 0 otherwise. Some state outlives a single picker, so init
 * clears it through forgetKeptState before every test.
 */
#include "core/balance_postings.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "documents/forms/batch_picker_window.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "ui/data_grid.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using documents::forms::Txzpc;

namespace {

// Returns null when no test backend is configured, so OPEN_SET skips the test instead of failing
// it. All stock moves run in one transaction that is committed at the end.
std::unique_ptr<testsupport::AccountSet> openSet()
{
    if (!testsupport::testBackendAvailable())
        return nullptr;
    auto set = std::make_unique<testsupport::AccountSet>();
    db::Connection &conn = set->conn();
    conn.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
    conn.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
    conn.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES "
                                "('SP00002', '药品', '指定批次法')"));
    const QString goods = QStringLiteral("SP00002");
    db::Transaction t(conn);
    core::StockIn(conn, goods, QStringLiteral("CK002"), QStringLiteral("S1"), {}, 4, 3);
    core::StockIn(conn, goods, QStringLiteral("CK001"), QStringLiteral("M2"), QDate(2020, 3, 1),
                  7, 5);
    core::StockIn(conn, goods, QStringLiteral("CK001"), QStringLiteral("M1"), {}, 6, 2);
    // The stock-out repeats M1's stock-in amounts, so M1 ends up empty and is hidden while the
    // hide-empty box is ticked.
    core::StockOut(conn, goods, QStringLiteral("CK001"), QStringLiteral("M1"), {}, 6, 2);
    t.commit();
    return set;
}

// The holder keeps the AccountSet alive for the whole test, because conn is only a reference into
// it. QSKIP returns from the test slot.
#define OPEN_SET(var)                                                                    \
    auto var##Holder = openSet();                                                        \
    if (!var##Holder)                                                                    \
        QSKIP("no PostgreSQL test server configured");                                   \
    db::Connection &var = var##Holder->conn();

// Maps each shown row through sourceRow, because the grid may filter or reorder what it shows, and
// returns the batch numbers in display order.
QStringList batchNumbers(const ui::DataGrid *grid)
{
    QStringList phs;
    for (int r = 0; r < grid->shownRowCount(); ++r)
        phs << grid->gridModel()->value(grid->sourceRow(r), QStringLiteral("ph")).toString();
    return phs;
}

// Param1 is the warehouse code, and an empty code lists every warehouse. Param2 is the goods code
// and Param3 the mode word. In these tests pcmx and lrdj allow choosing, llcx only browses, and an
// empty word keeps the previous choosing state.
void ask(const QString &ckbm, const QString &spbm, const QString &mode)
{
    core::SharedState &s = core::shared();
    s.Param1 = ckbm;
    s.Param2 = spbm;
    s.Param3 = mode;
}

} // namespace

class BatchPickerWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test slot, so state kept by one test's pickers cannot change the next test.
    void init() { Txzpc::forgetKeptState(); }

    void listsHidesEmptyBatchesAndReturnsTheChoice()
    {
        OPEN_SET(conn)
        core::SharedState &s = core::shared();
        // In pcmx mode the jj column shows even with this flag off. In lrdj mode it follows the
        // flag, as the next test shows.
        s.ShowBatchCostOnSale = false;
        // A marker date, so the test can see that choosing an undated batch leaves ResultDate
        // untouched.
        s.ResultDate = QDate(1999, 1, 1);
        ask(QString(), QStringLiteral("SP00002"), QStringLiteral("pcmx"));
        Txzpc picker(conn);
        picker.show();
        QCOMPARE(picker.windowTitle(), QStringLiteral("选择批次"));
        QCOMPARE(picker.goodsLabel()->text(), QStringLiteral("药品"));
        QVERIFY(picker.hideEmptyBox()->isChecked());
        QVERIFY(picker.chooseButton()->isEnabled());
        QVERIFY(picker.grid()->isColumnVisible(QStringLiteral("jj")));
        QCOMPARE(s.DialogResult, 0);
        // Lower warehouse code first; the emptied batch is hidden.
        QCOMPARE(batchNumbers(picker.grid()), (QStringList{"M2", "S1"}));
        // The quantity footer adds the second stock-in amount of the shown batches, 5 for M2 plus
        // 3 for S1, giving 8. The ph footer counts the rows, here 2.
        QCOMPARE(picker.grid()->footerText(QStringLiteral("sl")), QStringLiteral("8"));
        QCOMPARE(picker.grid()->footerText(QStringLiteral("ph")), QStringLiteral("2"));

        picker.hideEmptyBox()->setChecked(false);
        QCOMPARE(batchNumbers(picker.grid()), (QStringList{"M2", "M1", "S1"}));
        QCOMPARE(picker.grid()->footerText(QStringLiteral("ph")), QStringLiteral("3"));

        // The batch without date: Result2 empty, ResultDate kept.
        picker.grid()->setCurrentSourceRow(picker.grid()->sourceRow(2));
        QTest::keyClick(picker.grid()->view(), Qt::Key_Return);
        QVERIFY(!picker.isVisible());
        // 5 marks a choice. ResultFloat 4 and ResultFloat2 3 are the two amounts S1 was stocked in
        // with, and Result3 gives its warehouse.
        QCOMPARE(s.DialogResult, 5);
        QCOMPARE(s.Result1, QStringLiteral("S1"));
        QCOMPARE(s.Result2, QString());
        QCOMPARE(s.Result3, QStringLiteral("CK002"));
        QCOMPARE(s.ResultDate, QDate(1999, 1, 1));
        QCOMPARE(s.ResultFloat, 4.0);
        QCOMPARE(s.ResultFloat2, 3.0);

        // Shown again: the check box is ticked again; a dated batch by 选择.
        picker.show();
        QVERIFY(picker.hideEmptyBox()->isChecked());
        QCOMPARE(s.DialogResult, 0);
        picker.grid()->setCurrentSourceRow(picker.grid()->sourceRow(0));
        QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
        QCOMPARE(s.Result1, QStringLiteral("M2"));
        // A dated batch gives its date twice: as yyyy-MM-dd text in Result2 and as a date in
        // ResultDate.
        QCOMPARE(s.Result2, QStringLiteral("2020-03-01"));
        QCOMPARE(s.ResultDate, QDate(2020, 3, 1));
        QCOMPARE(s.ResultFloat, 7.0);

        // 退出 leaves 0 and the results as they were.
        picker.show();
        QTest::mouseClick(picker.exitButton(), Qt::LeftButton);
        QVERIFY(!picker.isVisible());
        QCOMPARE(s.DialogResult, 0);
        QCOMPARE(s.Result1, QStringLiteral("M2"));
    }

    void modesDecideChoosingAndTheCostColumn()
    {
        OPEN_SET(conn)
        core::SharedState &s = core::shared();
        s.ShowBatchCostOnSale = false;
        ask(QStringLiteral("CK001"), QStringLiteral("SP00002"), QStringLiteral("lrdj"));
        Txzpc picker(conn);
        picker.show();
        QVERIFY(!picker.grid()->isColumnVisible(QStringLiteral("jj")));
        // Limiting the list to CK001 leaves M1 and M2. M1 is empty and hidden, so only M2 remains.
        QCOMPARE(batchNumbers(picker.grid()), QStringList{"M2"});
        picker.hide();
        s.ShowBatchCostOnSale = true;
        picker.show();
        QVERIFY(picker.grid()->isColumnVisible(QStringLiteral("jj")));
        picker.hide();

        // Browsing: nothing can be chosen, not by Enter either; an unknown word keeps that.
        ask(QStringLiteral("CK001"), QStringLiteral("SP00002"), QStringLiteral("llcx"));
        picker.show();
        QVERIFY(!picker.chooseButton()->isEnabled());
        QTest::keyClick(picker.grid()->view(), Qt::Key_Return);
        QVERIFY(picker.isVisible());
        QCOMPARE(s.DialogResult, 0);
        picker.hide();
        ask(QStringLiteral("CK001"), QStringLiteral("SP00002"), QString());
        picker.show();
        QVERIFY(!picker.chooseButton()->isEnabled());
        picker.hide();

        // Goods without batches: an empty list, and 选择 answers 0; the label keeps its text.
        ask(QString(), QStringLiteral("SP99999"), QStringLiteral("lrdj"));
        picker.show();
        QCOMPARE(picker.grid()->shownRowCount(), 0);
        QCOMPARE(picker.goodsLabel()->text(), QStringLiteral("药品"));
        QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
        QVERIFY(!picker.isVisible());
        QCOMPARE(s.DialogResult, 0);
    }

    // Each picker is destroyed at the end of its block before the next one is built, so the state
    // that carries over lives outside any one instance.
    void choosingStateAndGoodsLabelLastFromOnePickerToTheNext()
    {
        OPEN_SET(conn)
        // A browsing picker for the batch goods, left by Esc.
        ask(QString(), QStringLiteral("SP00002"), QStringLiteral("llcx"));
        {
            Txzpc picker(conn);
            picker.show();
            QVERIFY(!picker.chooseButton()->isEnabled());
            QTest::keyClick(picker.grid()->view(), Qt::Key_Escape);
            QVERIFY(!picker.isVisible());
        }
        // The next picker, made anew, is asked without a mode word and for goods it cannot
        // find: 选择 stays disabled and the label still names the goods.
        ask(QString(), QStringLiteral("SP99999"), QString());
        {
            Txzpc picker(conn);
            picker.show();
            QVERIFY(!picker.chooseButton()->isEnabled());
            QCOMPARE(picker.goodsLabel()->text(), QStringLiteral("药品"));
            QTest::keyClick(picker.grid()->view(), Qt::Key_Return);
            QVERIFY(picker.isVisible());
            QTest::keyClick(picker.grid()->view(), Qt::Key_Escape);
        }
        // An entry mode enables it again, also for the picker after that.
        ask(QString(), QStringLiteral("SP00002"), QStringLiteral("lrdj"));
        {
            Txzpc picker(conn);
            picker.show();
            QVERIFY(picker.chooseButton()->isEnabled());
            QTest::keyClick(picker.grid()->view(), Qt::Key_Escape);
        }
        // An empty mode word after lrdj keeps choosing enabled, so Return chooses and DialogResult
        // becomes 5.
        ask(QString(), QStringLiteral("SP00002"), QString());
        Txzpc picker(conn);
        picker.show();
        QVERIFY(picker.chooseButton()->isEnabled());
        QTest::keyClick(picker.grid()->view(), Qt::Key_Return);
        QCOMPARE(core::shared().DialogResult, 5);
    }

    void registeredUnderItsName()
    {
        // No account set is opened here, because the registration check does not touch the
        // database.
        QVERIFY(core::windows().isRegistered(QStringLiteral("Txzpc")));
    }
};

JXC_QTEST(BatchPickerWindowTest)
#include "batch_picker_window_test.moc"
