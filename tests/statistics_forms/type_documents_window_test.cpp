/*
 * Exercises the window that lists the documents of one type for a period, against a PostgreSQL
 * test account, skipping when no server is configured. init seeds a warehouse, one partner, one
 * goods item, one employee and two nested departments, runs a stock-in, and pins the window clock;
 * cleanup unpins it and requires the document invariants to hold. Each test saves documents
 * through DocumentService, then hands the period and type through shared-state parameters before
 * showing the window. Grid rows are read back as text, and a subclass captures the print hand-off
 * instead of printing.
 */
#include "core/balance_postings.h"
#include "support/account_fixture.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "statistics/forms/type_documents_window.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using statistics::forms::Tmldjcx;
using ledgertest::FakeWindow;

namespace {

// The rows shown as "date number type partner amount handler department".
QStringList shownRows(const ledgers::forms::QueryWindow &w)
{
    // Walks shown rows only, so rows hidden by the reversal filter are left out. sourceRow maps
    // each one back to its model row. Empty cells leave doubled spaces, as in "2024-03-04 报溢单  10
    // ".
    QStringList out;
    const ui::DataGrid *g = w.grid();
    const ui::GridModel *m = g->gridModel();
    for (int r = 0; r < g->shownRowCount(); ++r) {
        const int row = g->sourceRow(r);
        QStringList cells;
        for (const char *f : {"rq", "djlx", "dwmc", "je", "jsrxm", "bmmc"})
            cells << m->displayText(row, m->columnOf(QLatin1String(f)));
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

// Overrides runPrint to record the form key and each name=value pair from shared state, so the
// test can compare what would have been printed.
struct Printed : Tmldjcx
{
    using Tmldjcx::Tmldjcx;
    QStringList printed;
    void runPrint() override
    {
        const core::SharedState &s = core::shared();
        printed << s.PrintFormKey;
        // Only the first PrintVarCount entries of the name and value arrays are read.
        for (int i = 0; i < s.PrintVarCount; ++i)
            printed << s.PrintVarNames[size_t(i)] + QLatin1Char('=') + s.PrintVarValues[size_t(i)];
    }
};

} // namespace

class TypeDocumentsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // m_open is kept so cleanup checks invariants only when a connection was actually opened.
        m_open = m_account.open();
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        stockdocs::registerStockPolicies();
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT001', '甲公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP01', '铅笔', '加权平均法')"));
        c.execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC) VALUES ('YG1', '李四')"));
        c.execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc) VALUES ('01', '门市部')"));
        c.execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc) VALUES ('0101', '一组')"));
        // The stock-in runs in its own transaction and is committed before any test document is
        // saved.
        db::Transaction tx(c);
        core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 5, 1000);
        tx.commit();
        core::SharedState &s = core::shared();
        // Shared state is global, so each test resets this flag rather than inheriting it from the
        // previous one.
        s.PeriodHandOff = false;
        // The fixed clock keeps date-dependent window behaviour the same on every run; cleanup
        // clears it again.
        ledgers::forms::QueryWindow::setClock([] { return QDate(2024, 4, 20); });
    }
    void cleanup()
    {
        ledgers::forms::QueryWindow::setClock(nullptr);
        if (m_open) {
            // The invariant problems are joined into one string and compared with empty, so a
            // failure prints every problem at once.
            QCOMPARE(documents::checkInvariants(m_account.conn()).join(QLatin1Char('\n')),
                     QString());
        }
        m_account.close();
        m_open = false;
    }

    // Overage documents only ("13"), in saving order, with their names; a reversed document
    // and its reversal red, both hidden by 过滤红冲 chosen from the keyboard; Enter opens the
    // current document read-only; the print hand-off.
    void oneTypeWithReversals()
    {
        const qint64 a = save(13, QDate(2024, 3, 2), QStringLiteral("YG1"), QStringLiteral("01"));
        // Type 12 in the same period must not appear in the type-13 list.
        save(12, QDate(2024, 3, 3), QStringLiteral("YG1"), QStringLiteral("01"));
        // With no handler, save() also leaves the partner empty, which gives the row with blank
        // partner, handler and department.
        const qint64 b = save(13, QDate(2024, 3, 4), {}, {});
        // The reversal dated 3-06 adds a -10 row, so the amount footer is 10 + 10 - 10 = 10 over 3
        // documents.
        reverse(a, QDate(2024, 3, 6));
        // Dated in April, outside the 2024-03-01 to 2024-03-31 period, so it is not listed.
        save(13, QDate(2024, 4, 2), QStringLiteral("YG1"), QStringLiteral("01"));

        Printed w(m_account.conn());
        show(w, QStringLiteral("13"));
        QCOMPARE(w.windowTitle(), QStringLiteral("查看单据 期间2024-03-01至2024-03-31"));
        QCOMPARE(shownRows(w), (QStringList{"2024-03-02 报溢单 甲公司 10 李四 门市部",
                                            "2024-03-04 报溢单  10  ",
                                            "2024-03-06 报溢单 甲公司 -10 李四 门市部"}));
        QCOMPARE(w.grid()->footerText("rq"), QStringLiteral("合计"));
        QCOMPARE(w.grid()->footerText("djbh"), QStringLiteral("3"));
        QCOMPARE(w.grid()->footerText("je"), QStringLiteral("10"));
        const ui::GridModel *m = w.grid()->gridModel();
        QVERIFY(m->isRedRow(0));
        QVERIFY(!m->isRedRow(1));
        QVERIFY(m->isRedRow(2));
        uitest::saveShot(&w, QStringLiteral("Tmldjcx"));

        // Key_Down moves the combo from 全部 to 过滤红冲, which leaves only document b.
        w.reversalFilter()->setFocus();
        QTest::keyClick(w.reversalFilter(), Qt::Key_Down);
        QCOMPARE(w.reversalFilter()->currentText(), QStringLiteral("过滤红冲"));
        QCOMPARE(shownRows(w), QStringList{"2024-03-04 报溢单  10  "});

        // The fake window named Tlld records the opening that Enter triggers, with mode 3 and b's
        // id.
        FakeWindow overage(QStringLiteral("Tlld"));
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(overage.seen().size(), 1);
        QCOMPARE(overage.seen().at(0).openMode, 3);
        QCOMPARE(overage.seen().at(0).openId, b);
        QCOMPARE(core::shared().Param1, QStringLiteral("13"));

        // Shown again: 全部 once more.
        w.hide();
        // Showing the window again must reset the filter and bring back all three rows.
        show(w, QStringLiteral("13"));
        QCOMPARE(w.reversalFilter()->currentText(), QStringLiteral("全部"));
        QCOMPARE(w.grid()->shownRowCount(), 3);

        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.printed, (QStringList{"mldjcx", "期间=期间2024-03-01至2024-03-31"}));
    }

    // The department handed is matched exactly; a type text that is no document type, or a
    // hostile one, shows an empty list.
    void departmentAndType()
    {
        save(13, QDate(2024, 3, 2), QStringLiteral("YG1"), QStringLiteral("01"));
        // Department 0101 sits under 01, yet "01" matches one row, not two, and "0%" matches none.
        save(13, QDate(2024, 3, 3), QStringLiteral("YG1"), QStringLiteral("0101"));
        Tmldjcx w(m_account.conn());
        const struct
        {
            const char *type;
            const char *department;
            int rows;
        } cases[] = {{"13", "", 2},  {"13", "01", 1}, {"13", "0101", 1}, {"13", "0%", 0},
                     {"12", "", 0},  {"", "", 0},     {"abc", "", 0},    {"13 or 1=1", "", 0},
                     {"99", "", 0}};
        for (const auto &k : cases) {
            // Param7 carries the department, and each case sets it before showing.
            core::shared().Param7 = QString::fromUtf8(k.department);
            show(w, QString::fromUtf8(k.type));
            // The type text is the failure message, so a failing case names itself.
            QVERIFY2(w.grid()->shownRowCount() == k.rows, k.type);
            w.hide();
        }
    }

private:
    // The period goes in Param1 and Param2 and the type in Param8, set before show() because the
    // window reads them when shown.
    void show(Tmldjcx &w, const QString &type)
    {
        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("2024-03-01");
        s.Param2 = QStringLiteral("2024-03-31");
        s.Param8 = type;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    documents::DocumentSettings settingsOn(const QDate &day)
    {
        documents::DocumentSettings s;
        s.businessDate = day;
        s.operatorName = QStringLiteral("张三");
        return s;
    }

    // A stock document of `djlx` with one line of 2 pencils at 5.
    qint64 save(int djlx, const QDate &day, const QString &jsr, const QString &bmbm)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document doc = service.newDocument(djlx);
        // The partner is set only when a handler is given, so the no-handler document has no
        // partner either.
        doc.header.dwbm = jsr.isEmpty() ? QString() : QStringLiteral("CT001");
        doc.header.ckbm = QStringLiteral("CK001");
        doc.header.jsr = jsr;
        doc.header.bmbm = bmbm;
        documents::DocumentLine line;
        line.spbm = QStringLiteral("SP01");
        // 2 × 5 gives the amount 10 seen in the je column; recalcStockLine derives the line's
        // computed values from these inputs.
        line.sl = 2;
        line.dj = 5;
        line.cbjj = 5;
        documents::recalcStockLine(line);
        doc.lines << line;
        // Check and save failures are only logged, and r.id is returned whatever the outcome.
        const auto failure = service.check(doc);
        if (failure)
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(doc);
        if (!r.saved())
            qWarning() << r.message;
        return r.id;
    }

    void reverse(qint64 id, const QDate &day)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        // Reversal is done with administrator rights and must report that it saved.
        QVERIFY(service.reverse(id, testsupport::administratorRights()).saved());
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

JXC_QTEST(TypeDocumentsWindowTest)

#include "type_documents_window_test.moc"
