/*
 * Drives the opening and current ledger lists for consigned and loaned goods through their
 * buttons, their entry dialogs and their partner picker, then checks what they show and write. The
 * shared-state parameters are set before each window is built, because the constructors read them
 * to choose opening or current mode and the goods shown. A modal dialog is handled by a callback
 * registered with mdtest::onNextModal before the click that opens it, because the click returns
 * only after the dialog closes. Results are read back through the grid with the cell helper and
 * straight from the ledger tables.
 */
#include "core/balance_postings.h"
#include "core/shared_state.h"
#include "masterdata/forms/consigned_distribution_window.h"
#include "masterdata/forms/ledger_opening_dialog.h"
#include "masterdata/forms/ledger_opening_list.h"
#include "masterdata/forms/number_box.h"
#include "masterdata/forms/partner_picker.h"
#include "masterdata/opening_texts.h"
#include "opening_window_support.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "window_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace masterdata::forms;
namespace openingtext = masterdata::openingtext;

namespace {

// Finds the first grid row whose column 0 equals code and returns that row's field as a double, so
// a test can read one goods row without knowing its position.
double cell(const ui::DataGrid *grid, const QString &code, const char *field)
{
    for (int r = 0; r < grid->gridModel()->rowCount(); ++r) {
        if (grid->gridModel()->value(r, 0).toString() == code)
            return grid->gridModel()->value(r, QString::fromLatin1(field)).toDouble();
    }
    // With no matching row the result is -1, and no ledger value checked here is negative, so a
    // missing row fails the comparison instead of passing by chance.
    return -1;
}

// Makes each row whose column 0 equals code current in turn, so the last match stays current; with
// no match the current row is left as it was.
void setCurrent(ui::DataGrid *grid, const QString &code)
{
    for (int r = 0; r < grid->gridModel()->rowCount(); ++r) {
        if (grid->gridModel()->value(r, 0).toString() == code)
            grid->setCurrentSourceRow(r);
    }
}

// The lists with a stand-in for the partner picker.
template<typename List>
class WithPicker : public List
{
public:
    using List::List;
    // These are the partner the override hands back; a test changes them before clicking the
    // partner button to switch to another partner.
    QString code = QStringLiteral("CT00001");
    QString name = QStringLiteral("甲公司");

protected:
    // Returns the fixed code and name without showing any dialog, and always reports a choice, so
    // the partner button always acts as if the operator picked.
    bool runPartnerPicker(QString &c, QString &n) override
    {
        c = code;
        n = name;
        return true;
    }
};

} // namespace

class LedgerOpeningWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void consignedOpeningIsEnteredForOnePartner()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        core::SharedState &s = core::shared();
        // "qc" must be in Param1 before the list is built, because the title and the enabled 修改期初
        // button checked below follow from it; the second test builds the same class with "qm".
        s.Param1 = QStringLiteral("qc");
        s.PriceFormat = QStringLiteral("0.##");
        Twtsp list(conn);
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("期初委托商品"));
        QVERIFY(list.editButton()->isEnabled());
        QCOMPARE(list.editButton()->text(), QStringLiteral("修改期初"));
        QVERIFY(!list.detailButton()->isEnabled());
        QVERIFY(list.nonZeroButton()->isChecked());
        // No rows show at first because the non-zero filter is ticked and no opening quantity has
        // been entered yet.
        QCOMPARE(list.grid()->shownRowCount(), 0);
        QCOMPARE(list.partnerBox()->text(), QStringLiteral("全部单位"));

        // With all partners nothing can be changed.
        list.allButton()->setChecked(true);
        // With the filter off both goods show, but editing with 全部单位 still selected only records
        // the ChoosePartner prompt.
        QCOMPARE(list.grid()->shownRowCount(), 2);
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), openingtext::ChoosePartner);

        // The partner picker offers the active partners.
        mdtest::onNextModal([](QWidget *w) {
            auto *picker = qobject_cast<Twldwbmcx *>(w);
            QVERIFY(picker);
            // The list clears Param1 before it opens the picker, so the picker does not receive
            // the "qc" mode as its search text.
            QCOMPARE(core::shared().Param1, QString());
            for (int r = 0; r < picker->rows().size(); ++r) {
                if (picker->rows()[r].value(0) == QLatin1String("CT00001"))
                    picker->setCurrentRow(r);
            }
            QTest::mouseClick(picker->chooseButton(), Qt::LeftButton);
        });
        // The handler registered above runs when this click opens the picker and selects the
        // CT00001 row; once the picker closes, the list takes that partner's name and code.
        QTest::mouseClick(list.partnerButton(), Qt::LeftButton);
        QCOMPARE(list.partnerBox()->text(), QStringLiteral("甲公司"));
        QCOMPARE(list.partnerCode(), QStringLiteral("CT00001"));

        // The edit button works on the current grid row, so SP00001 has to be made current before
        // it is clicked.
        setCurrent(list.grid(), QStringLiteral("SP00001"));
        mdtest::onNextModal([](QWidget *w) {
            auto *entry = qobject_cast<Twtsp1 *>(w);
            QVERIFY(entry);
            QCOMPARE(entry->windowTitle(), QStringLiteral("期初数据修改"));
            entry->quantityBox()->setText(QStringLiteral("10"));
            entry->costBox()->setText(QStringLiteral("3"));
            entry->consignPriceBox()->setText(QStringLiteral("5"));
            // The amounts are derived as soon as the boxes change: cost amount 10 × 3 = 30 and
            // consigned amount 10 × 5 = 50.
            QCOMPARE(entry->costAmountBox()->text(), QStringLiteral("30"));
            QCOMPARE(entry->consignAmountBox()->text(), QStringLiteral("50"));
            QTest::mouseClick(entry->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        // After OK the list reloads, so the SP00001 row shows the entered quantity and both
        // amounts, and the price is also stored in the ledger table.
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "sl"), 10.0);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "cbje"), 30.0);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "dxje"), 50.0);
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT dxjj FROM wtdxtz")), 5.0);

        // The entry reopens on the stored values; a negative price is refused.
        mdtest::onNextModal([&prompts](QWidget *w) {
            auto *entry = qobject_cast<Twtsp1 *>(w);
            // A second edit reads back the stored quantity of 10 instead of starting from empty
            // boxes.
            QCOMPARE(entry->quantityBox()->value(), 10.0);
            entry->consignPriceBox()->setText(QStringLiteral("-5"));
            QTest::mouseClick(entry->okButton(), Qt::LeftButton);
            // OK with a negative price only records NegativeValues and leaves the entry open, so
            // nothing is written at that point.
            QCOMPARE(prompts.lastText(), openingtext::NegativeValues);
            QVERIFY(entry->isVisible());
            // 取消 asks about the price typed; 否 leaves without saving it.
            prompts.answerChoice(core::PromptPort::Choice::No);
            // The No answer is queued before this click because the save question is asked while
            // the click is handled.
            QTest::mouseClick(entry->cancelButton(), Qt::LeftButton);
            QCOMPARE(prompts.lastText(), QStringLiteral("是否保存已做的修改？"));
            QVERIFY(!entry->isVisible());
        });
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        // The stored opening price is still 5, which shows that neither the refused OK nor the
        // cancel wrote the -5.
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT qcdxjj FROM wtdxtz")), 5.0);

        // "全部单位：" shows the sum over all partners again.
        QTest::mouseClick(list.allPartnersLabel(), Qt::LeftButton);
        // Clicking the label resets the partner box text and ticks the all button again.
        QCOMPARE(list.partnerBox()->text(), QStringLiteral("全部单位"));
        QVERIFY(list.allButton()->isChecked());
        // Summed over all partners SP00001 still shows 10, because only CT00001 holds an opening
        // quantity.
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "sl"), 10.0);
    }

    void currentConsignedStockIsReadOnly()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        // The opening row is written through the store rather than the window, so this test starts
        // from a known ledger state.
        masterdata::LedgerOpeningStore store(conn, masterdata::OpeningLedger::Consigned,
                                             testsupport::administratorRights());
        masterdata::LedgerOpeningValues v;
        v.qcsl = 10;
        v.qccbjj = 3;
        v.qcdxjj = 5;
        store.save(QStringLiteral("CT00001"), QStringLiteral("SP00001"),
                   store.entryStart(QStringLiteral("CT00001"), QStringLiteral("SP00001")), v,
                   QStringLiteral("0.##"));
        {
            // The posting is committed before the list is built, so the list reads it when it
            // loads.
            db::Transaction t(conn);
            core::ConsignLedgerOut(conn, QStringLiteral("SP00001"), QStringLiteral("CT00001"), 30,
                                   18, 6);
            t.commit();
        }
        core::SharedState &s = core::shared();
        // With "qm" the list opens in its current-stock mode, with its own title and editing
        // turned off.
        s.Param1 = QStringLiteral("qm");
        Twtsp list(conn);
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("委托商品库存"));
        QVERIFY(!list.editButton()->isEnabled());
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "sl"), 4.0);
        // The current row reads 4 and 20, which agrees with the stored consigned price: 4 × 5 =
        // 20.
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00001"), "dxje"), 20.0);

        // The distribution per partner, opening and current.
        setCurrent(list.grid(), QStringLiteral("SP00001"));
        // The distribution window reads its mode from Param1 and the goods code from Param2 when
        // it is built, so both are set first.
        s.Param1 = QStringLiteral("qc");
        s.Param2 = QStringLiteral("SP00001");
        Twtspfb distribution(conn);
        distribution.show();
        QCOMPARE(distribution.windowTitle(), QStringLiteral("期初委托数量分布"));
        QCOMPARE(distribution.grid()->shownRowCount(), 1);
        // In "qc" mode the footer sums the opening values, 10 × 5 = 50, and the posting does not
        // change it; the single row is the only partner with an opening entry.
        QCOMPARE(distribution.grid()->footerText(QStringLiteral("dxje")), QStringLiteral("50"));
        QCOMPARE(distribution.goodsLabel()->text(), QStringLiteral("螺丝"));
    }

    void loanListsFilterAndEnterTheirOwnLedger()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        openingtest::addMasters(conn);
        // The override lets the partner button pick CT00001 without a picker dialog.
        WithPicker<Tjrsp> list(conn);
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("期初借进商品"));
        QCOMPARE(list.editButton()->text(), QStringLiteral("修改"));
        // Unlike the consigned list, this one opens with the non-zero box unticked and both goods
        // shown.
        QCOMPARE(list.grid()->shownRowCount(), 2);
        QVERIFY(!list.nonZeroBox()->isChecked());

        QTest::mouseClick(list.partnerButton(), Qt::LeftButton);
        setCurrent(list.grid(), QStringLiteral("SP00002"));
        mdtest::onNextModal([](QWidget *w) {
            auto *entry = qobject_cast<Tjrsp1 *>(w);
            QVERIFY(entry);
            // The loan entry has no consigned price box, so this getter returns null and only
            // quantity and cost are entered.
            QVERIFY(!entry->consignPriceBox());
            entry->quantityBox()->setText(QStringLiteral("10"));
            entry->costBox()->setText(QStringLiteral("3"));
            // 10 × 3 = 30 is derived as the boxes change and appears in the grid's je column after
            // OK.
            QCOMPARE(entry->costAmountBox()->text(), QStringLiteral("30"));
            QTest::mouseClick(entry->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00002"), "sl"), 10.0);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00002"), "je"), 30.0);
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT sl FROM jjsptz")), 10.0);
        // The entry is written to jjsptz and jcsptz stays empty, so each loan list keeps to its
        // own ledger table.
        QCOMPARE(openingtest::number(conn, QStringLiteral("SELECT count(*) FROM jcsptz")), 0.0);

        list.nonZeroBox()->setChecked(true);
        // Only SP00002 has a non-zero quantity, so the ticked filter leaves one row.
        QCOMPARE(list.grid()->shownRowCount(), 1);
        // Another partner clears the tick and shows all goods again.
        list.code = QStringLiteral("CT00002");
        list.name = QStringLiteral("乙公司");
        // Picking another partner clears the tick, and the new partner has nothing entered yet, so
        // SP00002 shows 0.
        QTest::mouseClick(list.partnerButton(), Qt::LeftButton);
        QVERIFY(!list.nonZeroBox()->isChecked());
        QCOMPARE(list.grid()->shownRowCount(), 2);
        QCOMPARE(cell(list.grid(), QStringLiteral("SP00002"), "sl"), 0.0);
    }
};

// Registers the test class with the runner; the moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
JXC_QTEST(LedgerOpeningWindowsTest)
#include "ledger_opening_windows_test.moc"
