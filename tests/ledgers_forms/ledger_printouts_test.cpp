#include "core/balance_postings.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "ledgers/forms/cash_bank_windows.h"
#include "ledgers/forms/partner_stock_windows.h"
#include "ledgers/forms/partner_windows.h"
#include "ledgers/forms/stock_ledger_windows.h"
#include "stockdocs/stock_policies.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"
#include "print_capture.h"
#include "stock_window_test_support.h"

#include <QPushButton>
#include <QTest>

#include <functional>

using namespace ledgers::forms;
using ledgertest::stockLine;

// What the ledgers print: the opening balance the window shows above its rows comes first
// in the body, before the rows, as a customer statement or a stock card needs it.
class LedgerPrintoutsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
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
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP01', '铅笔', '加权平均法')"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP02', '橡皮', '加权平均法')"));
        db::Transaction tx(c);
        core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 5, 100);
        core::StockIn(c, QStringLiteral("SP02"), QStringLiteral("CK001"), {}, {}, 3, 20);
        tx.commit();
        core::shared().BusinessDate = QDate(2024, 3, 31);
        QueryWindow::setClock([] { return QDate(2024, 4, 20); });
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

    // Each ledger with an opening line, over March after a February that moved it: the
    // first line of the body names the opening and holds it in the running columns; the
    // documents of the period follow; the opening counts in no sum and no record count.
    void openingLineComesFirst()
    {
        save(1, {stockLine("SP01", 10, 6)}, QDate(2024, 2, 10));
        save(28, {stockLine("SP02", 2, 8, 3)}, QDate(2024, 2, 12));
        receipt(500, QDate(2024, 2, 20));
        save(4, {stockLine("SP01", 4, 9)}, QDate(2024, 3, 5));
        receipt(100, QDate(2024, 3, 10));

        const QStringList march{QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31")};
        const struct Case
        {
            const char *name;
            std::function<ui::ReportDocument(QStringList *body)> print;
            QStringList opening;   // the first line of the body
            QString following;     // a text of the second line
        } cases[] = {
            {"stock ledger, all warehouses",
             [&](QStringList *body) {
                 return print<Tkcmxz>(march + QStringList{"SP01", "", Tkcmxz::NoBatch}, body);
             },
             {"期初结存", "110", "560"}, "销售单"},
            {"stock ledger, one warehouse",
             [&](QStringList *body) {
                 return print<Tkcmxz>(march + QStringList{"SP01", "CK001", Tkcmxz::NoBatch},
                                      body);
             },
             {"期初结存", "110"}, "销售单"},
            {"receivable ledger",
             [&](QStringList *body) {
                 return print<Tysyfmxz>(march + QStringList{"CT001", "ys", "mx"}, body);
             },
             {"期初应收余额", "-560"}, "销售单"},
            {"payable statement",
             [&](QStringList *body) {
                 return print<Tysyfmxz>(march + QStringList{"CT001", "yf", "dz"}, body);
             },
             {"期初应付余额", "560"}, "销售单"},
            {"cash ledger",
             [&](QStringList *body) {
                 return print<Tyhmxz>(march + QStringList{"YH001"}, body);
             },
             {"期初余额", "500"}, "收款单"},
            {"consignment ledger",
             [&](QStringList *body) {
                 return print<Twtmxz>(march + QStringList{"SP02", "CT001"}, body);
             },
             {"期初结存", "2", "16", "6"}, "合计"},
        };
        for (const Case &c : cases) {
            QStringList body;
            const ui::ReportDocument doc = c.print(&body);
            QVERIFY2(!body.isEmpty(), c.name);
            QCOMPARE(body.value(0), c.opening.join(QLatin1Char('|')));
            QVERIFY2(body.value(1).split(QLatin1Char('|')).contains(c.following),
                     qPrintable(QString::fromUtf8(c.name) + QLatin1Char(' ') + body.value(1)));
        }

        // The stock card counts its one sale, not the opening; the sums are the rows'; the
        // total line says what the grid's footer says: 合计, the count and the sums.
        QStringList body;
        const ui::ReportDocument doc =
            print<Tkcmxz>(march + QStringList{"SP01", "", Tkcmxz::NoBatch}, &body);
        const QStringList lines = doc.text().split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("共 1 条")));
        QCOMPARE(body.last(), QStringLiteral("合计|1|4"));
    }

private:
    // Shows a ledger of type `Window` on the parameters, prints it through the real print
    // dialog and returns the report; `body` gets the lines of its body, each its texts
    // joined by "|".
    template<typename Window>
    ui::ReportDocument print(const QStringList &params, QStringList *body)
    {
        core::SharedState &s = core::shared();
        s.Param1 = params.value(0);
        s.Param2 = params.value(1);
        s.Param3 = params.value(2);
        s.Param4 = params.value(3);
        s.Param5 = params.value(4);
        ledgertest::PrintCapture<Window> w(m_account.conn());
        w.show();
        if (!QTest::qWaitForWindowActive(&w))
            return {};
        w.button(QStringLiteral("打印预览"))->click();
        body->clear();
        for (const QStringList &line : ledgertest::bodyLines(w, w.report))
            *body << line.join(QLatin1Char('|'));
        w.hide();
        return w.report;
    }

    qint64 save(int djlx, const QVector<documents::DocumentLine> &lines, const QDate &day)
    {
        return ledgertest::saveDocument(m_account.conn(), djlx, lines, day);
    }

    // A receipt of `sfje` from CT001 into YH001.
    qint64 receipt(double sfje, const QDate &day)
    {
        documents::DocumentSettings settings;
        settings.businessDate = day;
        settings.operatorName = QStringLiteral("张三");
        documents::DocumentService service(m_account.conn(), settings);
        documents::Document doc = service.newDocument(6);
        doc.header.dwbm = QStringLiteral("CT001");
        doc.header.xjyhbm = QStringLiteral("YH001");
        doc.header.sfje = sfje;
        const auto failure = service.check(doc);
        if (failure)
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(doc);
        if (!r.saved())
            qWarning() << r.message;
        return r.id;
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

JXC_QTEST(LedgerPrintoutsTest)

#include "ledger_printouts_test.moc"
