/*
 * Tests two small dialogs: the goods filter Tspbmgl, which turns its boxes into SQL condition
 * texts in core::shared(), and the units window Tjbdw, which edits jbdwbm in a table widget.
 * FilterDialog replaces the category picker with a fixed answer, so no nested modal runs. The
 * units test checks that edits are written only through the return button.
 */
#include "core/shared_state.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "masterdata/forms/units_window.h"
#include "support/qt_test_registry.h"
#include "window_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace masterdata::forms;

namespace {

// The goods filter dialog with a stand-in for the category picker.
class FilterDialog : public Tspbmgl
{
public:
    using Tspbmgl::Tspbmgl;
    // The Param1 text the dialog passed to the category picker, checked to be the displayed 全部.
    QString askedWith;

protected:
    // Answers as a picker would: code 01 with name 五金, and DialogResult 2 for a choice.
    void runCategoryPicker() override
    {
        core::SharedState &s = core::shared();
        askedWith = s.Param1;
        s.Result1 = QStringLiteral("01");
        s.Result2 = QStringLiteral("五金");
        s.DialogResult = 2;
    }
};

} // namespace

class SmallDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Result1 uses spbm, spmc and fl for one query, and Result2 the same conditions with mc. After
    // the picker, DialogResult reads 0 again, and only OK sets it to 1.
    void goodsFilterReturnsBothTextsAndStartsEmpty()
    {
        MD_OPEN_SET(conn)
        core::SharedState &s = core::shared();
        FilterDialog dialog(conn);
        dialog.show();
        QCOMPARE(dialog.categoryBox()->text(), QStringLiteral("全部"));
        QCOMPARE(dialog.focusWidget(), dialog.codeBox());

        dialog.nameBox()->setText(QStringLiteral("螺丝"));
        QTest::mouseClick(dialog.categoryButton(), Qt::LeftButton);
        QCOMPARE(dialog.askedWith, QStringLiteral("全部"));
        QCOMPARE(dialog.categoryBox()->text(), QStringLiteral("五金"));
        QCOMPARE(s.DialogResult, 0);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(s.DialogResult, 1);
        QCOMPARE(s.Result1, QStringLiteral("spmc like '%螺丝%' and fl like '01%'"));
        QCOMPARE(s.Result2, QStringLiteral("mc like '%螺丝%' and fl like '01%'"));

        // The second opening is empty again; typed quotes stay inside their literal.
        dialog.show();
        QVERIFY(dialog.nameBox()->text().isEmpty());
        QVERIFY(dialog.categoryCode().isEmpty());
        // The quote is doubled inside the LIKE literal, so run against spbm the condition matches
        // no row even though a row exists.
        dialog.codeBox()->setText(QStringLiteral("1' or '1'='1"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(s.Result1, QStringLiteral("spbm like '%1'' or ''1''=''1%'"));
        QCOMPARE(Tspbmgl::lastFilter().code, QStringLiteral("1' or '1'='1"));
        conn.execute(QStringLiteral("insert into spbm (spbm, spmc) values ('SP00001', 'x')"));
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from spbm where "
                                                    "") + s.Result1), 0);

        // Cancel leaves 0; a click on the label clears the category.
        dialog.show();
        // The picker fills the category, and the click on the label then clears it back to 全部.
        // Cancel reports 0.
        QTest::mouseClick(dialog.categoryButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.categoryLabel(), Qt::LeftButton);
        QCOMPARE(dialog.categoryBox()->text(), QStringLiteral("全部"));
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QCOMPARE(s.DialogResult, 0);
    }

    void unitsAreRenumberedOnReturnOnly()
    {
        MD_OPEN_SET(conn)
        for (int i = 1; i <= 3; ++i)
            conn.execute(QStringLiteral("insert into jbdwbm (bm, mc) values (?, ?)"),
                         {i, QStringLiteral("单位%1").arg(i)});
        {
            // This window is destroyed at the end of its scope, after a close by the title bar
            // that wrote nothing, so the second window starts from the 3 stored units.
            Tjbdw window(conn);
            window.show();
            QCOMPARE(window.grid()->rowCount(), 3);
            window.grid()->setCurrentCell(1, 0);
            QTest::mouseClick(window.deleteButton(), Qt::LeftButton);
            QTest::mouseClick(window.addButton(), Qt::LeftButton);
            window.grid()->item(2, 0)->setText(QStringLiteral("箱"));
            // Closed by the title bar: nothing is written.
            window.close();
            QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from jbdwbm")), 3);
        }
        Tjbdw window(conn);
        window.show();
        window.grid()->setCurrentCell(1, 0);
        QTest::mouseClick(window.deleteButton(), Qt::LeftButton);
        QTest::mouseClick(window.addButton(), Qt::LeftButton);
        window.grid()->item(2, 0)->setText(QStringLiteral("箱"));
        // Return writes the grid and numbers the rows from 1. Deleting row 2 (单位2) and adding 箱
        // gives 1 单位1, 2 单位3, 3 箱.
        QTest::mouseClick(window.returnButton(), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        db::Rows q = conn.exec(QStringLiteral("select bm, mc from jbdwbm order by bm"));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        QCOMPARE(rows, (QStringList{"1 单位1", "2 单位3", "3 箱"}));
    }
};

JXC_QTEST(SmallDialogsTest)
#include "small_dialogs_test.moc"
