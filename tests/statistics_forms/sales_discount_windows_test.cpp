#include "documents/invariant_checker.h"
#include "statistics/forms/sales_discount_windows.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "goods_statistics_windows_support.h"
#include "ledger_test_support.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

using namespace goodsstatstest;
using ledgers::forms::QueryWindow;
using ledgertest::FakeWindow;
using statistics::forms::Tlyxstj;
using statistics::forms::Txszktj;

class SalesDiscountWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_open = m_account.open();
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        stockdocs::registerStockPolicies();
        stockShop(m_account.conn());
        core::SharedState &s = core::shared();
        s.PeriodHandOff = false;
        s.Param3 = s.Param4 = s.Param5 = s.Param6 = s.Param7 = QString();
        QueryWindow::setClock([] { return QDate(2024, 1, 20); });
    }
    void cleanup()
    {
        QueryWindow::setClock(nullptr);
        if (m_open) {
            QCOMPARE(documents::checkInvariants(m_account.conn()).join(QLatin1Char('\n')),
                     QString());
        }
        m_account.close();
        m_open = false;
    }

    // The period handed is shown at every showing; a line of 10 at 20 less 10 % is 200
    // before, 20 off, 180 after; goods without sales are listed until the zero box is
    // ticked from the keyboard; Enter opens the goods item read-only; the box is unticked
    // again at the next showing; 期间 takes the dialog's period and partner and names it.
    void discountPerGoods()
    {
        conn().execute(QStringLiteral("UPDATE spbm SET cbjj = 5"));
        saveDocument(conn(), 4, QDate(2024, 3, 5), {tradeLine(Pencil, 10, 20, 0.9)});
        saveDocument(conn(), 4, QDate(2024, 4, 5), {tradeLine(Pencil, 1, 20)});

        Scripted<Txszktj> w(conn());
        show(w, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"));
        QCOMPARE(w.windowTitle(), QStringLiteral("销售折扣统计 期间2024-03-01至2024-03-31"));
        QVERIFY(!w.nonZeroBox()->isChecked());
        const QStringList fields{"spbm", "sl", "je", "zke", "zkje", "se", "hsje", "cbje", "lr"};
        QCOMPARE(shownRows(w, fields),
                 (QStringList{"SP01 10 200 20 180  180 50 130", "SP02        "}));
        QCOMPARE(w.grid()->footerText("spbm"), QStringLiteral("合计"));
        QCOMPARE(w.grid()->footerText("zke"), QStringLiteral("20"));
        uitest::saveShot(&w, QStringLiteral("Txszktj"));
        // No sort by a title click: the goods keep their order.
        QHeaderView *header = w.grid()->view()->horizontalHeader();
        const int quantity = w.grid()->gridModel()->columnOf(QStringLiteral("sl"));
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(quantity) + 4, 4));
            QCOMPARE(shownRows(w, {"spbm"}), (QStringList{"SP01", "SP02"}));
        }

        w.nonZeroBox()->setFocus();
        QTest::keyClick(w.nonZeroBox(), Qt::Key_Space);
        QCOMPARE(shownRows(w, {"spbm"}), QStringList{"SP01"});

        FakeWindow goods(QStringLiteral("Tspbm1"));
        w.grid()->view()->setFocus();
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(goods.seen().size(), 1);
        QCOMPARE(goods.seen().at(0).openMode, 3);
        QCOMPARE(goods.seen().at(0).param1, Pencil);

        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.printed, QStringLiteral("xszktj|期间=期间2024-03-01至2024-03-31|小标题="));

        w.answers << QStringList{"2024-03-01", "2024-04-30", "CT001", "", "", "", ""};
        w.button(QStringLiteral("期间"))->click();
        QCOMPARE(w.windowTitle(), QStringLiteral("销售折扣统计 期间2024-03-01至2024-04-30"));
        QCOMPARE(w.filterLabel()->text(), QStringLiteral("  单位：甲公司"));
        QVERIFY(!w.nonZeroBox()->isChecked());
        QCOMPARE(shownRows(w, {"spbm", "sl"}), (QStringList{"SP01 11", "SP02 "}));

        w.hide();
        show(w, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"));
        QVERIFY(!w.nonZeroBox()->isChecked());
        QCOMPARE(w.filterLabel()->text(), QString());
        QCOMPARE(w.grid()->shownRowCount(), 2);
    }

    // The year of the start: 2023-07-15 to 2024-02-01 shows 2023, a sale on its last day in
    // December and one on the first day of 2024 nowhere; a return subtracts in its month;
    // an unreadable start is the clock's today - 30 and its year.
    void monthsOfTheYear()
    {
        saveDocument(conn(), 4, QDate(2023, 12, 31), {tradeLine(Pencil, 3, 10)});
        saveDocument(conn(), 5, QDate(2023, 3, 8), {tradeLine(Pencil, 2, 10)});
        saveDocument(conn(), 4, QDate(2024, 1, 1), {tradeLine(Pencil, 7, 10)});

        Scripted<Tlyxstj> w(conn());
        show(w, QStringLiteral("2023-07-15"), QStringLiteral("2024-02-01"));
        QCOMPARE(w.year(), 2023);
        QCOMPARE(w.windowTitle(), QStringLiteral("商品销售统计 期间2023年"));
        QCOMPARE(columnTitle(w, QStringLiteral("zkje12")), QStringLiteral("12月金额"));
        QCOMPARE(columnTitle(w, QStringLiteral("sl13")), QStringLiteral("全年数量"));
        QCOMPARE(shownRows(w, {"spbm", "sl1", "sl3", "zkje3", "sl12", "zkje12", "sl13", "zkje13"}),
                 (QStringList{"SP01  -2 -20 3 30 1 10", "SP02       "}));
        uitest::saveShot(&w, QStringLiteral("Tlyxstj"));
        w.nonZeroBox()->click();
        QCOMPARE(shownRows(w, {"spbm"}), QStringList{"SP01"});
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.printed, QStringLiteral("lyxstj|期间=期间2023年|小标题="));

        w.answers << QStringList{"2024-05-01", "2024-05-31", "", "SP01", "", "", ""};
        w.button(QStringLiteral("期间"))->click();
        QCOMPARE(w.windowTitle(), QStringLiteral("商品销售统计 期间2024年"));
        QCOMPARE(w.filterLabel()->text(), QStringLiteral("商品：铅笔"));
        QCOMPARE(shownRows(w, {"spbm", "sl1", "sl13"}), (QStringList{"SP01 7 7", "SP02  "}));

        // 过滤: the goods filter takes the zero filter's place and the box, ticked, takes
        // 过滤's; a name with a wildcard matches only itself; the next 期间 forgets it.
        conn().execute(QStringLiteral("UPDATE spbm SET spmc = '钢笔%' WHERE spbm = 'SP02'"));
        w.answers << QStringList{"2023-01-01", "2023-12-31", "", "", "", "", ""};
        w.button(QStringLiteral("期间"))->click();
        masterdata::GoodsFilter wildcard;
        wildcard.name = QStringLiteral("笔%");
        masterdata::GoodsFilter pencil;
        pencil.name = QStringLiteral("铅");
        w.goodsFilters << wildcard << pencil;
        w.button(QStringLiteral("过滤"))->click();
        QCOMPARE(shownRows(w, {"spbm", "spmc"}), QStringList{"SP02 钢笔%"});
        w.nonZeroBox()->click();
        QCOMPARE(shownRows(w, {"spbm"}), QStringList{"SP01"});
        w.button(QStringLiteral("过滤"))->click();
        QCOMPARE(shownRows(w, {"spbm", "spmc"}), QStringList{"SP01 铅笔"});
        w.answers << QStringList{"2023-01-01", "2023-12-31", "", "", "", "", ""};
        w.button(QStringLiteral("期间"))->click();
        QCOMPARE(w.grid()->shownRowCount(), 2);

        w.hide();
        show(w, QStringLiteral("不是日期"), QString());
        QCOMPARE(w.windowTitle(), QStringLiteral("商品销售统计 期间2023年"));
    }

private:
    db::Connection &conn() { return m_account.conn(); }

    // Shows `w` as the menu does after the period dialog was accepted without filters.
    void show(QueryWindow &w, const QString &start, const QString &end)
    {
        core::SharedState &s = core::shared();
        s.Param1 = start;
        s.Param2 = end;
        s.Param3 = s.Param4 = s.Param5 = s.Param6 = s.Param7 = QString();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

JXC_QTEST(SalesDiscountWindowsTest)

#include "sales_discount_windows_test.moc"
