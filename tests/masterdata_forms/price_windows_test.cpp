/*
 * Tests the price windows: the goods price list Twjgl, the single-row edit Twjgl1, and the formula
 * dialog Twjgl2 applied to the goods the filter dialog Tspbmgl selects. Each test logs in as
 * administrator through core::dm1() on its own connection, because the windows write as the
 * logged-in operator. cleanup points dm1 at no connection again. Results are read back from spbm
 * with price and compared with the list's grid model.
 */
#include "core/data_module.h"
#include "core/shared_state.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "masterdata/forms/number_box.h"
#include "masterdata/forms/price_windows.h"
#include "masterdata/goods_partner_texts.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "window_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace masterdata::forms;
namespace texts = masterdata::texts;

namespace {

// cbjj and ysj1 are the two prices the margin and the formula tests work from. A nonzero zz marks
// goods the list leaves out.
void addGoods(db::Connection &conn, const char *code, const char *name, double cbjj,
              double ysj1, int zz = 0)
{
    conn.execute(QStringLiteral("insert into spbm (spbm, spmc, cbjj, ysj1, zz) "
                                "values (?, ?, ?, ?, ?)"),
                 {QString::fromUtf8(code), QString::fromUtf8(name), cbjj, ysj1, zz});
}

// The column name is spliced into the SQL and only the goods code is bound, so callers pass fixed
// column names only.
double price(db::Connection &conn, const char *column, const char *code)
{
    return conn
        .scalar(QStringLiteral("select %1 from spbm where spbm = ?").arg(QLatin1String(column)),
                {QString::fromLatin1(code)})
        .toDouble();
}

// The price windows write as the operator who logged in.
void loginAsAdministrator(db::Connection &conn)
{
    // The data module is pointed at this connection before the rights load, so the rights are read
    // from the test database.
    core::dm1().setConnection(&conn);
    core::dm1().LoadUserRights(core::RightsCache::AdministratorId);
}

} // namespace

class PriceWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Drops the statement Twjgl keeps between openings, so each test's list reads its own
    // database.
    void init() { Twjgl::forgetKeptStatement(); }
    void cleanup() { core::dm1().setConnection(nullptr); }

    // ml is (ysj1 − cbjj) / ysj1 × 100: (10 − 8) / 10 × 100 = 20 for SP00001. SP00002 with ysj1 0
    // shows 0. The inactive SP00003 is not listed.
    void listShowsMarginAndChangesOnePrice()
    {
        MD_OPEN_SET(conn)
        loginAsAdministrator(conn);
        addGoods(conn, "SP00001", "螺丝", 8, 10);
        addGoods(conn, "SP00002", "螺母", 5, 0);
        addGoods(conn, "SP00003", "停用", 1, 1, 1);

        Twjgl list(conn);
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("物价管理"));
        QCOMPARE(list.grid()->shownRowCount(), 2);
        const auto *m = list.grid()->gridModel();
        QCOMPARE(m->value(0, QStringLiteral("ml")).toDouble(), 20.0);
        QCOMPARE(m->value(1, QStringLiteral("ml")).toDouble(), 0.0);
        QCOMPARE(list.grid()->footerText(QStringLiteral("spbm")), QStringLiteral("    合计"));

        // Enter on the grid edits the current row's prices; a negative one is taken as it is.
        mdtest::onNextModal([](QWidget *w) {
            auto *d = qobject_cast<Twjgl1 *>(w);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("价格修改"));
            QCOMPARE(d->priceBox(QStringLiteral("ysj1"))->value(), 10.0);
            QCOMPARE(d->focusWidget(), d->priceBox(QStringLiteral("ysj1")));
            d->priceBox(QStringLiteral("ysj1"))->setText(QStringLiteral("16"));
            d->priceBox(QStringLiteral("zdsj"))->setText(QStringLiteral("-1"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        // Return on the grid opens the price edit for the current row. After saving, the row is
        // recalculated: (16 − 8) / 16 × 100 = 50.
        QTest::keyClick(list.grid()->view(), Qt::Key_Return);
        QCOMPARE(price(conn, "ysj1", "SP00001"), 16.0);
        QCOMPARE(price(conn, "zdsj", "SP00001"), -1.0);
        QCOMPARE(list.currentCode(), QStringLiteral("SP00001"));
        QCOMPARE(list.grid()->gridModel()->value(0, QStringLiteral("ml")).toDouble(), 50.0);
    }

    void priceEditWritesOnlyWhatTheOperatorChanged()
    {
        MD_OPEN_SET(conn)
        loginAsAdministrator(conn);
        addGoods(conn, "SP00001", "螺丝", 8, 10);
        Twjgl list(conn);
        list.show();
        // While the list is open another workstation changes the retail price.
        const auto other = connHolder->openAnother();
        other->execute(QStringLiteral("update spbm set lsj = 12 where spbm = 'SP00001'"));

        // The clerk types a new 预售价1 and walks through the other boxes with Enter.
        mdtest::onNextModal([](QWidget *w) {
            auto *d = qobject_cast<Twjgl1 *>(w);
            QVERIFY(d);
            QLineEdit *first = d->priceBox(QStringLiteral("ysj1"));
            QCOMPARE(d->focusWidget(), first);
            first->selectAll();
            QTest::keyClicks(first, QStringLiteral("11"));
            // Four boxes on to 最低售价, one to 确定, one presses it.
            for (int i = 0; i < 6; ++i)
                QTest::keyClick(d->focusWidget(), Qt::Key_Return);
            // The dialog is rejected when Return did not close it, so the modal loop ends and the
            // test fails instead of hanging.
            const bool closed = !d->isVisible();
            if (!closed)
                d->reject();
            QVERIFY(closed);
        });
        QTest::keyClick(list.grid()->view(), Qt::Key_Return);
        QCOMPARE(price(conn, "ysj1", "SP00001"), 11.0);
        QCOMPARE(price(conn, "lsj", "SP00001"), 12.0);
        QCOMPARE(list.grid()->gridModel()->value(0, QStringLiteral("lsj")).toDouble(), 12.0);
    }

    // The formula works only on the filtered goods. 8.333 × 1.2 = 9.9996 rounds to 10 at 2
    // decimals, 4 × 1.2 = 4.8, and the filtered-out SP00003 keeps 3.
    void formulaChangesTheFilteredGoodsAfterTheQuestion()
    {
        MD_OPEN_SET(conn)
        loginAsAdministrator(conn);
        testsupport::ScriptedPrompts prompts;
        addGoods(conn, "SP00001", "螺丝", 8.333, 1);
        addGoods(conn, "SP00002", "螺母", 4, 2);
        addGoods(conn, "SP00003", "灯泡", 5, 3);

        Twjgl list(conn);
        list.show();
        // The goods filter narrows the list to the screws and nuts.
        mdtest::onNextModal([](QWidget *w) {
            auto *f = qobject_cast<Tspbmgl *>(w);
            QVERIFY(f);
            f->nameBox()->setText(QStringLiteral("螺"));
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(list.button(QStringLiteral("过滤条件")), Qt::LeftButton);
        QCOMPARE(list.listedCodes(),
                 (QStringList{QStringLiteral("SP00001"), QStringLiteral("SP00002")}));

        // A constant of 0 closes without a question.
        mdtest::onNextModal([](QWidget *w) {
            auto *d = qobject_cast<Twjgl2 *>(w);
            QVERIFY(d);
            QCOMPARE(d->targetBox()->currentText(), QStringLiteral("预售价1"));
            QCOMPARE(d->sourceBox()->currentText(), QStringLiteral("成本均价"));
            QCOMPARE(d->decimalsBox()->currentText(), QStringLiteral("2"));
            // With the dialog's starting values, OK closes it without any question and changes
            // nothing.
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            QVERIFY(!d->isVisible());
        });
        QTest::mouseClick(list.button(QStringLiteral("批量修改")), Qt::LeftButton);
        QVERIFY(prompts.entries().isEmpty());

        // No leaves the dialog open and changes nothing; yes sets 预售价1 = 成本均价 × 1.2.
        prompts.answer(false);
        prompts.answer(true);
        mdtest::onNextModal([&prompts](QWidget *w) {
            auto *d = qobject_cast<Twjgl2 *>(w);
            QVERIFY(d);
            d->operationBox()->setCurrentIndex(2);  // 乘
            d->constantBox()->setText(QStringLiteral("1.2"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            QVERIFY(d->isVisible());
            QCOMPARE(prompts.lastText(), texts::FormulaAffectsAll);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            QVERIFY(!d->isVisible());
        });
        QTest::mouseClick(list.button(QStringLiteral("批量修改")), Qt::LeftButton);
        QCOMPARE(price(conn, "ysj1", "SP00001"), 10.0);
        QCOMPARE(price(conn, "ysj1", "SP00002"), 4.8);
        QCOMPARE(price(conn, "ysj1", "SP00003"), 3.0);
        QCOMPARE(list.grid()->gridModel()->value(0, QStringLiteral("ysj1")).toDouble(), 10.0);

        // The choices last to the next use; the filter lasts to the next opening.
        mdtest::onNextModal([](QWidget *w) {
            auto *d = qobject_cast<Twjgl2 *>(w);
            QVERIFY(d);
            QCOMPARE(d->operationBox()->currentText(), QStringLiteral("乘"));
            QCOMPARE(d->constantBox()->text(), QStringLiteral("1.2"));
            d->operationBox()->setCurrentIndex(3);
            d->constantBox()->setText(QStringLiteral("4"));
            d->reject();
        });
        QTest::mouseClick(list.button(QStringLiteral("批量修改")), Qt::LeftButton);
        // Also what 取消 left is offered again.
        mdtest::onNextModal([](QWidget *w) {
            auto *d = qobject_cast<Twjgl2 *>(w);
            QVERIFY(d);
            QCOMPARE(d->operationBox()->currentIndex(), 3);
            QCOMPARE(d->constantBox()->text(), QStringLiteral("4"));
            d->reject();
        });
        QTest::mouseClick(list.button(QStringLiteral("批量修改")), Qt::LeftButton);
        // A fresh list reopens with the earlier goods filter still applied, so only 2 of the 3
        // goods are shown.
        Twjgl again(conn);
        again.show();
        QCOMPARE(again.grid()->shownRowCount(), 2);
    }
};

JXC_QTEST(PriceWindowsTest)
#include "price_windows_test.moc"
