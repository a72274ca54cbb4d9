#include "sales_window_support.h"

#include "core/bill_forms.h"
#include "core/window_registry.h"
#include "documents/document_service.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/sales_return_window.h"
#include "documents/forms/sales_window.h"
#include "ui/date_box.h"
#include "masterdata/forms/number_box.h"
#include "support/qt_test_registry.h"
#include "ui/grid_footer.h"
#include "support/scripted_prompts.h"
#include "../ui/window_test_support.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>

using documents::forms::DocumentFrame;
using documents::forms::FrameDialogs;
using documents::forms::HeaderSlot;
using documents::forms::Txsd;
using documents::forms::Txsthd;
using salestest::enter;
using salestest::focused;
using salestest::type;

namespace {

double number(db::Connection &conn, const QString &sql, const QVariantList &params = {})
{
    return conn.scalar(sql, params).toDouble();
}

// The running balances a sale or return moves.
QStringList balances(db::Connection &conn)
{
    QStringList out;
    for (const QString &sql : {QStringLiteral("SELECT spbm, kcsl, kcje FROM spbm ORDER BY spbm"),
                               QStringLiteral("SELECT ckbm, spbm, sl FROM sptz ORDER BY ckbm, spbm"),
                               QStringLiteral("SELECT ph, sl FROM sppctz ORDER BY ph"),
                               QStringLiteral("SELECT dwbm, qmys FROM wldwbm ORDER BY dwbm"),
                               QStringLiteral("SELECT bm, qmye FROM xjyhbm ORDER BY bm")}) {
        QSqlQuery q = conn.exec(sql);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << QString::number(q.value(i).toDouble(), 'f', 4) + q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// No picker, print dialog or card entry is expected unless a test scripts one.
FrameDialogs refusingDialogs(QStringList *shown)
{
    FrameDialogs d;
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

void openNew(int type)
{
    core::SharedState &s = core::shared();
    s.OpenMode = 1;
    s.OpenId = 0;
    s.Param1 = QString::number(type);
}

void openSaved(int type, qint64 id, int mode = 2)
{
    core::SharedState &s = core::shared();
    s.OpenMode = mode;
    s.OpenId = id;
    s.Param1 = QString::number(type);
}

bool showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

QString cell(const DocumentFrame &w, int row, const QString &field)
{
    const auto *m = w.lineModel();
    return m->data(m->index(row, m->columnOf(field))).toString();
}

} // namespace

class SalesWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A sale typed from the keyboard alone: customer by its Chinese name, the warehouse
    // kept, goods by barcode, quantity and price, received amount, save.
    void wholeSaleFromTheKeyboard()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        openNew(4);
        Txsd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        QCOMPARE(w.windowTitle(), QStringLiteral("制单：张三"));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("____销售单____"));
        QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("XS-")));
        QCOMPARE(w.headerEdit(HeaderSlot::Warehouse)->text(), QStringLiteral("总仓"));
        QCOMPARE(w.headerEdit(HeaderSlot::Account)->text(), QStringLiteral("现金"));
        QCOMPARE(w.lineModel()->rowCount(), 16);
        for (const char *key : {"hc", "prev", "next"})
            QVERIFY(!w.button(QLatin1String(key))->isEnabled());
        QVERIFY(w.button(QStringLiteral("save"))->isEnabled());
        QVERIFY(!w.reversedStamp()->isVisible() && !w.reversalStamp()->isVisible());

        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
        type(QStringLiteral("甲公司"));
        enter();
        QCOMPARE(w.headerEdit(HeaderSlot::Partner)->code(), QStringLiteral("CT001"));
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Warehouse)->edit());
        enter();  // the warehouse shown is kept
        QCOMPARE(focused(), w.grid());
        type(QStringLiteral("6901"));
        enter();
        QCOMPARE(cell(w, 0, QStringLiteral("spbm")), QStringLiteral("SP01"));
        QCOMPARE(cell(w, 0, QStringLiteral("spmc")), QStringLiteral("铅笔"));
        QCOMPARE(w.document().lines[0].cbjj, 5.0);
        QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("sl"));
        type(QStringLiteral("3"));
        enter();
        type(QStringLiteral("12.5"));
        enter();
        QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("zk"));
        QCOMPARE(cell(w, 0, QStringLiteral("hsje")), QStringLiteral("37.50"));
        QCOMPARE(w.grid()->footer()->text(w.lineModel()->columnOf("hsje")),
                 QStringLiteral("37.5"));
        // A quantity that is no number is refused in its cell.
        w.grid()->goToCell(0, QStringLiteral("sl"));
        type(QStringLiteral("x"));
        enter();
        QCOMPARE(prompts.lastText(), QStringLiteral("请输入数字。"));
        QCOMPARE(w.document().lines[0].sl, 3.0);

        w.amountBox()->setFocus();
        w.amountBox()->selectAll();
        type(QStringLiteral("30"));
        enter();
        QCOMPARE(focused(), w.summaryEdit());
        type(QStringLiteral("门市"));
        enter();
        QCOMPARE(focused(), w.grid());

        prompts.clear();
        prompts.answer(true);
        w.button(QStringLiteral("save"))->setFocus();
        QTest::keyClick(focused(), Qt::Key_Space);
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("     确认保存  ?   ")});
        QVERIFY(shown.isEmpty());

        QSqlQuery h = conn.exec(QStringLiteral(
            "SELECT djlx, djbh, dwbm, ckbm, xjyhbm, je, sfje, ye, zy, zdr, rq FROM prindx"));
        QVERIFY(h.next());
        QCOMPARE(h.value(0).toInt(), 4);
        QCOMPARE(h.value(1).toString(), QStringLiteral("XS-2024-03-05-1"));
        QCOMPARE(h.value(2).toString(), QStringLiteral("CT001"));
        QCOMPARE(h.value(3).toString(), QStringLiteral("CK001"));
        QCOMPARE(h.value(4).toString(), QStringLiteral("YH001"));
        QCOMPARE(h.value(5).toDouble(), 37.5);
        QCOMPARE(h.value(6).toDouble(), 30.0);
        QCOMPARE(h.value(7).toDouble(), 7.5);
        QCOMPARE(h.value(8).toString(), QStringLiteral("门市"));
        QCOMPARE(h.value(9).toString(), QStringLiteral("张三"));
        QVERIFY(!h.next());
        QCOMPARE(number(conn, "SELECT count(*) FROM xsd"), 1.0);
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE spbm = 'SP01'"), 97.0);
        QCOMPARE(number(conn, "SELECT qmys FROM wldwbm WHERE dwbm = 'CT001'"), 7.5);
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 1030.0);

        // The next document is empty and the customer field has the focus.
        QVERIFY(w.headerEdit(HeaderSlot::Partner)->code().isEmpty());
        QVERIFY(w.document().lines.at(0).isBlank());
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
        uitest::saveShot(&w, QStringLiteral("sale-new"));
    }
};

JXC_QTEST(SalesWindowTest)
#include "sales_window_test.moc"
