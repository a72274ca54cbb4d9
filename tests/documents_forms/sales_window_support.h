#pragma once

#include "core/balance_postings.h"
#include "core/data_module.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/forms/document_frame.h"
#include "documents/forms/line_grid_view.h"
#include "documents/line_arithmetic.h"
#include "support/account_fixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace salestest {

inline const QDate Today{2024, 3, 5};

// An account set with what a sale needs: warehouses CK001 总仓 and CK002 门店, customer
// CT001 甲公司, account YH001 现金 with 1000, member card VIP1, goods SP01 (moving
// average, 100 at 5 in CK001, barcode 6901, preset prices 12/11/10, retail 15) and SP02
// (batch P1 of 2024-01-10, 100 at 4 in CK001). The shared state is that of an
// administrator logged in on 2024-03-05 with prices to two decimals.
inline std::unique_ptr<testsupport::AccountSet> openSalesSet()
{
    if (!testsupport::testBackendAvailable())
        return nullptr;
    auto set = std::make_unique<testsupport::AccountSet>();
    db::Connection &c = set->conn();
    c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
    c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
    c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, lxr, dz, ysksx) "
                             "VALUES ('CT001', '甲公司', '李四', '北京路1号', 1000000)"));
    c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                             "VALUES ('YH001', '现金', 1000, 1000)"));
    c.execute(QStringLiteral("INSERT INTO hyk (kh, xm, yxrq, sybz) VALUES ('VIP1', '王五', ?, 0)"),
              {QDate(2030, 1, 1)});
    c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, sptm, ysj1, ysj2, ysj3, lsj) "
                             "VALUES ('SP01', '铅笔', '加权平均法', '6901', 12, 11, 10, 15)"));
    c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                             "VALUES ('SP02', '药品', '指定批次法')"));
    db::Transaction tx(c);
    core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 5, 100);
    core::StockIn(c, QStringLiteral("SP02"), QStringLiteral("CK001"), QStringLiteral("P1"),
                  QDate(2024, 1, 10), 4, 100);
    tx.commit();

    core::SharedState &s = core::shared();
    s = core::SharedState(Today);
    s.BusinessDate = Today;
    s.OperatorName = QStringLiteral("张三");
    s.OperatorId = 1;
    s.PriceFormat = QStringLiteral("0.##");
    s.OpenAccountDate = Today.addDays(-40000);
    s.LastCloseDate = Today.addDays(-40000);
    core::dm1().setConnection(&c);
    core::dm1().LoadUserRights(1);
    return set;
}

// A trade document of `partner` on credit (nothing paid): `djlx` 1, 2, 4 or 5, from CK001,
// a line of SP01 at 10 (cost 5) per quantity; 0 when it is refused.
inline qint64 onCredit(db::Connection &conn, int djlx, const QList<double> &quantities,
                       const QString &partner = QStringLiteral("CT001"))
{
    documents::DocumentService service(conn,
                                       documents::DocumentSettings::fromShared(core::shared()));
    documents::Document doc = service.newDocument(djlx);
    doc.header.dwbm = partner;
    doc.header.ckbm = QStringLiteral("CK001");
    for (const double sl : quantities) {
        documents::DocumentLine line;
        line.spbm = QStringLiteral("SP01");
        line.sl = sl;
        line.dj = 10;
        line.zk = 1;
        line.cbjj = 5;
        documents::recalcLine(line, QStringLiteral("0.##"));
        doc.lines << line;
    }
    if (service.check(doc))
        return 0;
    return service.save(doc).id;
}

inline qint64 onCredit(db::Connection &conn, int djlx, double quantity,
                       const QString &partner = QStringLiteral("CT001"))
{
    return onCredit(conn, djlx, QList<double>{quantity}, partner);
}

// Typing as a person does: every key goes to the widget that has the focus.
inline QWidget *focused()
{
    return QApplication::focusWidget();
}

inline void type(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *w = focused();
        QVERIFY(w);
        if (ch.unicode() < 128) {
            QTest::keyClick(w, ch.toLatin1());
        } else {
            // Chinese arrives from the input method as committed text.
            QInputMethodEvent event;
            event.setCommitString(QString(ch));
            QApplication::sendEvent(w, &event);
        }
    }
}

inline void enter()
{
    QWidget *w = focused();
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key_Return);
}

// Enter through the header fields left, into the lines (`lines`, the grid): the empty
// department and handler are stops too, passed with Enter. Whatever a picker recorded on
// the way is dropped from `shown`.
// Without `lines`, the first line grid reached.
inline void enterToLines(QWidget *lines, QStringList *shown = nullptr)
{
    const qsizetype recorded = shown ? shown->size() : 0;
    const auto arrived = [lines] {
        return lines ? focused() == lines
                     : qobject_cast<documents::forms::LineGridView *>(focused()) != nullptr;
    };
    for (int i = 0; i < 12 && !arrived(); ++i)
        enter();
    QVERIFY(arrived());
    if (shown) {
        while (shown->size() > recorded)
            shown->removeLast();
    }
}

// Opens the next document window in `mode` (1 new, 2 saved, 3 view) for type `djlx` and,
// for a saved document, `id`.
inline void openDocument(int mode, int djlx, qint64 id = 0)
{
    core::SharedState &s = core::shared();
    s.OpenMode = mode;
    s.OpenId = id;
    s.Param1 = QString::number(djlx);
}

// Shows a window and waits until it is active, so that keys reach its focus widget.
inline bool showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// Frame dialogs that record what was asked of them in `shown` and choose nothing; a test
// replaces the ones it scripts.
inline documents::forms::FrameDialogs refusingDialogs(QStringList *shown)
{
    documents::forms::FrameDialogs d;
    d.codePicker = [shown](const QString &kind, const QString &typed) {
        *shown << QStringLiteral("picker %1 %2").arg(kind, typed);
        return false;
    };
    d.goodsPicker = [shown](const QString &warehouse, const QString &typed) {
        *shown << QStringLiteral("goods %1 %2").arg(warehouse, typed);
        return false;
    };
    d.printDialog = [shown](const QAbstractItemModel *) { *shown << QStringLiteral("print"); };
    d.memberCard = [shown] {
        *shown << QStringLiteral("card");
        return false;
    };
    return d;
}

// A number the account set holds.
inline double number(db::Connection &conn, const QString &sql, const QVariantList &params = {})
{
    return conn.scalar(sql, params).toDouble();
}

// The rows of `queries`, one text per row with its values joined by '|': a snapshot of
// running balances to compare before and after.
inline QStringList rowsOf(db::Connection &conn, const QStringList &queries)
{
    QStringList out;
    for (const QString &sql : queries) {
        db::Rows q = conn.exec(sql);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// Registers `opener` in place of window `name` until the returned guard ends, which puts
// back what was registered before (the real window, or nothing), so that later tests still
// find the real window.
inline auto standIn(const QString &name, core::WindowOpener opener)
{
    core::WindowOpener previous = core::windows().opener(name);
    core::windows().add(name, std::move(opener));
    return qScopeGuard([name, previous] {
        if (previous)
            core::windows().add(name, previous);
        else
            core::windows().remove(name);
    });
}

} // namespace salestest

#define OPEN_SALES_SET(var)                                                              \
    auto var##Holder = salestest::openSalesSet();                                        \
    if (!var##Holder)                                                                    \
        QSKIP("no PostgreSQL test server configured");                                   \
    db::Connection &var = var##Holder->conn();                                           \
    auto var##Release = qScopeGuard([] { core::dm1().setConnection(nullptr); });
