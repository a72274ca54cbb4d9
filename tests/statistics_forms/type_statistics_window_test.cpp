#include "documents/invariant_checker.h"
#include "statistics/forms/type_statistics_window.h"
#include "stockdocs/stock_policies.h"
#include "db/failure_text.h"
#include "support/own_server.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "goods_statistics_windows_support.h"
#include "ledger_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

using namespace goodsstatstest;
using namespace statistics::forms;
using ledgers::forms::QueryWindow;
using ledgertest::FakeWindow;

namespace {

// The document list of one type, recording the type and filters it is handed.
struct TypeList
{
    FakeWindow window{QStringLiteral("Tmldjcx")};
    QStringList handed;  // "Param8|Param3|Param4|Param5|Param1|Param2" per opening

    TypeList()
    {
        window.onOpen([this] {
            const core::SharedState &s = core::shared();
            handed << QStringList{s.Param8, s.Param3, s.Param4, s.Param5, s.Param1, s.Param2}
                          .join(QLatin1Char('|'));
        });
    }
};

} // namespace

class TypeStatisticsWindowTest : public QObject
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
        s.Param1 = s.Param2 = QStringLiteral("1999-01-01");
        s.Param3 = s.Param4 = s.Param5 = s.Param6 = s.Param7 = QString();
        QueryWindow::setClock([] { return QDate(2024, 3, 20); });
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

    // Sales returns (mode 4) counted positive over the last 30 days with the average to
    // cents; 零售退货单 (mode 6) titled 退货数量/退货金额, its rows hidden by the ticked zero
    // box until it is unticked, Enter drilling into the retail returns (mode 8).
    void tradeTypes()
    {
        saveDocument(conn(), 4, QDate(2024, 3, 5), {tradeLine(Pencil, 10, 10)});
        saveDocument(conn(), 5, QDate(2024, 3, 6),
                     {tradeLine(Pencil, 1, 4), tradeLine(Pencil, 2, 3)});
        saveDocument(conn(), 5, QDate(2024, 1, 6), {tradeLine(Pencil, 1, 4)});

        Scripted<Tjhxsdjtj> w(conn());
        open(w, 4);
        QCOMPARE(w.windowTitle(), QStringLiteral("销售退货单统计 期间2024-02-19至2024-03-20"));
        QVERIFY(w.nonZeroBox()->isChecked());
        QVERIFY(w.button(QStringLiteral("商品详情"))->isHidden());
        QCOMPARE(shownRows(w, {"bm", "jhsl", "jhjj", "jhje", "hsdj", "hsje"}),
                 QStringList{"SP01 3 3.33 10 3.33 10"});
        QCOMPARE(columnTitle(w, QStringLiteral("jhsl")), QStringLiteral("退货数量"));
        w.reject();

        Scripted<Tjhxsdjtj> retail(conn());
        open(retail, 6);
        QCOMPARE(retail.windowTitle(), QStringLiteral("零售退货单统计 期间2024-02-19至2024-03-20"));
        QCOMPARE(columnTitle(retail, QStringLiteral("jhsl")), QStringLiteral("退货数量"));
        QCOMPARE(columnTitle(retail, QStringLiteral("jhje")), QStringLiteral("退货金额"));
        QCOMPARE(retail.grid()->shownRowCount(), 0);
        retail.nonZeroBox()->setFocus();
        QTest::keyClick(retail.nonZeroBox(), Qt::Key_Space);
        QCOMPARE(shownRows(retail, {"bm", "jhsl", "jhjj"}), (QStringList{"SP01  0", "SP02  0"}));
        FakeWindow detail(QStringLiteral("Tjhxsmx"));
        QString goods;
        detail.onOpen([&goods] { goods = core::shared().Param4; });
        retail.grid()->view()->setFocus();
        QTest::keyClick(retail.grid()->view(), Qt::Key_Return);
        QCOMPARE(detail.seen().size(), 1);
        QCOMPARE(detail.seen().at(0).openMode, 8);
        QCOMPARE(detail.seen().at(0).param1, QStringLiteral("2024-02-19"));
        QCOMPARE(goods, Pencil);
        retail.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(retail.printed, QStringLiteral("jhxsdjtj|期间=期间2024-02-19至2024-03-20|小标题=|"
                                                "类型=退货|标题=零售退货单统计"));
    }

    // 领料单 statistics opened twice show the last 30 days and no filter both times, though
    // another period and warehouse were chosen in between; the zero box stays unticked;
    // 查看明细 of 报溢单 and 报损单 hands the types "13" and "12" and the period, not the goods.
    void stockTypesAndDocumentList()
    {
        saveDocument(conn(), 13, QDate(2024, 3, 5), {stockLine(Pencil, 2, 5, 5)});
        saveDocument(conn(), 9, QDate(2024, 1, 5), {stockLine(Pencil, 1, 5, 5)});
        TypeList list;
        for (int round = 0; round < 2; ++round) {
            Scripted<Tlldjtj> w(conn());
            open(w, 1);
            QCOMPARE(w.windowTitle(), QStringLiteral("领料单统计 期间2024-02-19至2024-03-20"));
            QCOMPARE(w.filterLabel()->text(), QString());
            QVERIFY(!w.nonZeroBox()->isChecked());
            QCOMPARE(shownRows(w, {"bm", "sl", "je"}), (QStringList{"SP01  ", "SP02  "}));
            QCOMPARE(columnTitle(w, QStringLiteral("sl")), QStringLiteral("出库数量"));
            w.answers << QStringList{"2024-01-01", "2024-01-31", "CT001", "", "CK001", "", ""};
            w.button(QStringLiteral("期间"))->click();
            QCOMPARE(w.windowTitle(), QStringLiteral("领料单统计 期间2024-01-01至2024-01-31"));
            // The partner is not a filter of these documents.
            QCOMPARE(w.filterLabel()->text(), QStringLiteral("  仓库：总仓"));
            QCOMPARE(shownRows(w, {"bm", "sl", "je"}), (QStringList{"SP01 1 5", "SP02  "}));
            w.button(QStringLiteral("查看明细"))->click();
            QCOMPARE(list.handed.last(), QStringLiteral("9|||CK001|2024-01-01|2024-01-31"));
            w.reject();
        }
        const struct
        {
            int mode;
            const char *type;
        } cases[] = {{4, "13"}, {5, "12"}, {2, "10"}, {3, "11"}};
        for (const auto &k : cases) {
            Tlldjtj w(conn());
            open(w, k.mode);
            w.button(QStringLiteral("查看明细"))->click();
            QCOMPARE(list.handed.last().section(QLatin1Char('|'), 0, 0), QLatin1String(k.type));
        }
        // 商品详情 by Enter on the row.
        Tlldjtj w(conn());
        open(w, 4);
        FakeWindow goods(QStringLiteral("Tspbm1"));
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(goods.seen().size(), 1);
        QCOMPARE(goods.seen().at(0).param1, Pencil);
        QCOMPARE(goods.seen().at(0).openMode, 3);
    }

    // A transfer of 5 from 总仓 to 门店: out and in with no warehouse, out only with 总仓,
    // in only with 门店; 查看明细 hands "14".
    void transfersOutAndIn()
    {
        saveDocument(conn(), 14, QDate(2024, 3, 5), {stockLine(Pencil, 5, 5, 5)},
                     QStringLiteral("CK002"));
        Scripted<Tykdjtj> w(conn());
        open(w, 1);
        QCOMPARE(w.windowTitle(), QStringLiteral("移库单统计 期间2024-02-19至2024-03-20"));
        const QStringList fields{"bm", "cksl", "ckje", "rksl", "rkje"};
        QCOMPARE(shownRows(w, fields), (QStringList{"SP01 5 25 5 25", "SP02    "}));
        uitest::saveShot(&w, QStringLiteral("Tykdjtj"));
        const struct
        {
            const char *warehouse;
            const char *row;
        } cases[] = {{"CK001", "SP01 5 25  "}, {"CK002", "SP01   5 25"}};
        for (const auto &k : cases) {
            w.answers << QStringList{"2024-03-01", "2024-03-31", "", "",
                                     QString::fromLatin1(k.warehouse), "", ""};
            w.button(QStringLiteral("期间"))->click();
            QCOMPARE(shownRows(w, fields).value(0), QLatin1String(k.row));
        }
        TypeList list;
        w.button(QStringLiteral("查看明细"))->click();
        QCOMPARE(list.handed.last(), QStringLiteral("14|||CK002|2024-03-01|2024-03-31"));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.printed, QStringLiteral("ykdjtj|期间=期间2024-03-01至2024-03-31|"
                                           "小标题=  仓库：门店|标题=移库单统计"));
    }

    // A cost adjustment of 4 units from 2.505 to 3: 10.02 before, 12 after, 1.98 between;
    // 查看明细 hands "15".
    void costAdjustments()
    {
        saveDocument(conn(), 15, QDate(2024, 3, 5), {stockLine(Pencil, 4, 3, 2.505)});
        Scripted<Ttjdjtj> w(conn());
        open(w, 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("调价单统计 期间2024-02-19至2024-03-20"));
        QCOMPARE(shownRows(w, {"bm", "sl", "qje", "hje", "cje"}),
                 (QStringList{"SP01 4 10.02 12 1.98", "SP02    "}));
        uitest::saveShot(&w, QStringLiteral("Ttjdjtj"));
        TypeList list;
        w.button(QStringLiteral("查看明细"))->click();
        QCOMPARE(list.handed.last().section(QLatin1Char('|'), 0, 0), QStringLiteral("15"));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.printed, QStringLiteral("tjdjtj|期间=期间2024-02-19至2024-03-20|小标题="));
    }

    // Borrowing keeps the partner it is handed, ticks the zero box and hands the partner
    // and the type "17" to the document list.
    void loansKeepTheirPartner()
    {
        saveDocument(conn(), 17, QDate(2024, 3, 5), {stockLine(Pen, 3, 6, 6)});
        core::shared().Param3 = QStringLiteral("CT001");
        Scripted<Tjjjcdjtj> w(conn());
        open(w, 1);
        QCOMPARE(w.windowTitle(), QStringLiteral("借进单统计 期间2024-02-19至2024-03-20"));
        QCOMPARE(w.filterLabel()->text(), QStringLiteral("  单位：甲公司"));
        QVERIFY(w.nonZeroBox()->isChecked());
        QCOMPARE(shownRows(w, {"bm", "sl", "je"}), QStringList{"SP02 3 18"});
        QCOMPARE(columnTitle(w, QStringLiteral("je")), QStringLiteral("借进金额"));
        TypeList list;
        w.button(QStringLiteral("查看明细"))->click();
        QCOMPARE(list.handed.last(), QStringLiteral("17|CT001|||2024-02-19|2024-03-20"));
    }

    // A mode outside the family shows an empty list with the design caption.
    void unknownModeShowsNothing()
    {
        saveDocument(conn(), 4, QDate(2024, 3, 5), {tradeLine(Pencil, 1, 10)});
        Tjhxsdjtj w(conn());
        open(w, 9);
        QCOMPARE(w.windowTitle(), QStringLiteral("进货销售单统计"));
        QCOMPARE(w.grid()->shownRowCount(), 0);
        FakeWindow detail(QStringLiteral("Tjhxsmx"));
        w.button(QStringLiteral("明细"))->click();
        QCOMPARE(detail.seen().size(), 0);
    }

    // 查询 with the server stopped: the box says in Chinese what happened and what to do,
    // the driver's own words apart from it, as its details. Once the server is back the same
    // 查询 runs as ever. PostgreSQL only.
    void queryWithTheServerStoppedSaysWhatToDoInChinese()
    {
        QString skip;
        const std::unique_ptr<testsupport::OwnServer> own
            = testsupport::ownServerForTheTests(&skip);
        if (!own)
            QSKIP(qPrintable(skip));
        testsupport::AccountSet set;
        testsupport::ScriptedPrompts prompts;
        Tjhxsdjtj w(set.conn());
        open(w, 4);
        QCOMPARE(prompts.texts(), QStringList());

        QVERIFY2(own->stop(), qPrintable(own->why()));
        prompts.clear();
        w.reload();
        QVERIFY(!prompts.entries().isEmpty());
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        for (const testsupport::ScriptedPrompts::Entry &e : prompts.entries()) {
            QVERIFY2(!e.text.contains(latin), qPrintable(e.text));
            QVERIFY(e.text.contains(
                db::failureSentence(db::FailureKind::ServerGone, db::Backend::Postgres)));
            QVERIFY(!e.details.isEmpty());
        }

        QVERIFY2(own->start(), qPrintable(own->why()));
        prompts.clear();
        w.reload();
        QCOMPARE(prompts.texts(), QStringList());
    }

private:
    db::Connection &conn() { return m_account.conn(); }

    void open(QueryWindow &w, int mode)
    {
        core::shared().OpenMode = mode;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

JXC_QTEST(TypeStatisticsWindowTest)

#include "type_statistics_window_test.moc"
