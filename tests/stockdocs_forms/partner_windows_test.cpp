#include "core/prompt_port.h"
#include "sales_window_support.h"

#include "core/bill_forms.h"
#include "documents/document_service.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/unit_price_dialog.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "documents/unit_price.h"
#include "masterdata/forms/number_box.h"
#include "stockdocs/forms/consignment_window.h"
#include "stockdocs/forms/loan_window.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "../ui/window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QSqlQuery>

using documents::forms::HeaderSlot;
using salestest::enter;
using salestest::focused;
using salestest::number;
using salestest::refusingDialogs;
using salestest::showActive;
using salestest::type;
using stockdocs::forms::Tjjjc;
using stockdocs::forms::Twtfh;

namespace {

// Every running balance the loan and consignment documents move, one text per row.
QStringList balances(db::Connection &conn)
{
    return salestest::rowsOf(
        conn,
        {QStringLiteral("SELECT spbm, kcsl, kcje FROM spbm ORDER BY spbm"),
         QStringLiteral("SELECT ckbm, spbm, sl FROM sptz ORDER BY ckbm, spbm"),
         QStringLiteral("SELECT ckbm, ph, jj, sl FROM sppctz ORDER BY ckbm, ph, jj"),
         QStringLiteral("SELECT dwbm, spbm, sl, cbje FROM jjsptz WHERE sl <> 0 ORDER BY 1, 2"),
         QStringLiteral("SELECT dwbm, spbm, sl, cbje FROM jcsptz WHERE sl <> 0 ORDER BY 1, 2"),
         QStringLiteral("SELECT dwbm, spbm, sl, cbje, dxje FROM wtdxtz "
                        "WHERE sl <> 0 OR dxje <> 0 ORDER BY 1, 2"),
         QStringLiteral("SELECT dwbm, qmys, qmyf FROM wldwbm ORDER BY dwbm"),
         QStringLiteral("SELECT bm, qmye FROM xjyhbm ORDER BY bm")});
}

// Chooses `code` in a header box from the keyboard, over whatever it showed.
void choose(documents::forms::HeaderCodeEdit *edit, const QString &code)
{
    edit->edit()->setFocus();
    edit->edit()->selectAll();
    type(code);
    enter();
}

bool editable(const documents::forms::LineGridModel *m, const QString &field)
{
    return m->flags(m->index(0, m->columnOf(field))) & Qt::ItemIsEditable;
}

// A second customer, 乙公司.
void addSecondPartner(db::Connection &conn)
{
    conn.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                "VALUES ('CT002', '乙公司', 1000000)"));
}

// Reverses saved document `id` of `djlx` through its window, answering the question Yes.
void reverseInWindow(db::Connection &conn, testsupport::ScriptedPrompts &prompts,
                     QStringList *shown, int djlx, qint64 id)
{
    salestest::openDocument(2, djlx, id);
    std::unique_ptr<documents::forms::DocumentFrame> w;
    if (djlx >= 28)
        w = std::make_unique<Twtfh>(conn);
    else
        w = std::make_unique<Tjjjc>(conn);
    w->setDialogs(refusingDialogs(shown));
    QVERIFY(showActive(*w));
    prompts.answer(true);
    w->button(QStringLiteral("hc"))->click();
}

} // namespace

class PartnerWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What each type of the two windows shows: title, warehouse, account and amount, which
    // line cells can be typed; and every type opens through OpenBillForm.
    void eachTypeShowsItsOwnHeaderAndCells()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        const struct
        {
            int djlx;
            const char *title;
            bool warehouse;
            bool account;
            bool priceTyped;
            int batch;  // 0 hidden, 1 shown, 2 typed
        } cases[] = {
            {17, "____借进单____", true, false, false, 2},
            {18, "____借进还出单____", true, false, false, 2},
            {19, "____借出单____", true, false, false, 1},
            {20, "____借出还入单____", true, false, false, 2},
            {28, "委托发货单", true, false, true, 1},
            {29, "委托结算单", false, true, true, 0},
            {30, "委托退货单", true, false, true, 2},
            {31, "委托调价单", false, false, true, 0},
        };
        for (const auto &c : cases) {
            const QByteArray trace = QByteArray::number(c.djlx);
            salestest::openDocument(1, c.djlx);
            std::unique_ptr<documents::forms::DocumentFrame> w;
            if (c.djlx >= 28)
                w = std::make_unique<Twtfh>(conn);
            else
                w = std::make_unique<Tjjjc>(conn);
            w->setDialogs(refusingDialogs(&shown));
            QVERIFY2(showActive(*w), trace);
            QCOMPARE(w->titleLabel()->text(), QString::fromUtf8(c.title));
            QCOMPARE(focused(), w->headerEdit(HeaderSlot::Partner)->edit());
            QVERIFY2(bool(w->headerEdit(HeaderSlot::Warehouse)) == c.warehouse, trace);
            QVERIFY2(bool(w->headerEdit(HeaderSlot::Account)) == c.account, trace);
            QVERIFY2(bool(w->amountBox()) == c.account, trace);
            const auto *m = w->lineModel();
            QVERIFY2(editable(m, QStringLiteral("dj")) == c.priceTyped, trace);
            QVERIFY2((m->columnOf(QStringLiteral("ph")) >= 0) == (c.batch > 0), trace);
            if (c.batch > 0)
                QVERIFY2(editable(m, QStringLiteral("ph")) == (c.batch == 2), trace);
            QVERIFY2(core::hasBillForm(c.djlx), trace);
        }
        QVERIFY(shown.isEmpty());
    }

    // A borrowing typed from the keyboard, its return picked from the partner's stock and
    // priced from the partner's ledger (again when the partner changes), the return of more
    // than was borrowed refused with nothing written, and both reversed, latest first.
    void loanFromTheKeyboardPricedByThePartnersLedger()
    {
        OPEN_SALES_SET(conn)
        addSecondPartner(conn);
        conn.execute(QStringLiteral("UPDATE spbm SET zxjj = 7 WHERE spbm = 'SP01'"));
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        const QStringList before = balances(conn);
        salestest::openDocument(1, 17);
        {
            Tjjjc w(conn);
            w.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(w));
            QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("JJ-")));
            QVERIFY(w.headerEdit(HeaderSlot::Warehouse)->text().isEmpty());
            type(QStringLiteral("CT001"));
            enter();
            QCOMPARE(w.headerEdit(HeaderSlot::Partner)->text(), QStringLiteral("甲公司"));
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Warehouse)->edit());
            type(QStringLiteral("CK001"));
            enter();
            salestest::enterToLines(w.grid(), &shown);
            type(QStringLiteral("6901"));
            enter();
            // The latest purchase price, which cannot be typed over.
            QCOMPARE(w.document().lines[0].dj, 7.0);
            // Goods costed by average go on to their quantity, past the batch number.
            QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("sl"));
            type(QStringLiteral("10"));
            enter();
            QCOMPARE(w.document().lines[0].je, 70.0);
            uitest::saveShot(&w, QStringLiteral("Tjjjc-borrow-in"));
            w.button(QStringLiteral("save"))->click();
            QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
            QVERIFY(w.document().lines.at(0).isBlank());
        }
        const qint64 borrowed = conn.scalar(QStringLiteral("SELECT id FROM prindx")).toLongLong();
        QCOMPARE(number(conn, "SELECT sl FROM jjsptz WHERE dwbm = 'CT001'"), 10.0);
        QCOMPARE(number(conn, "SELECT cbje FROM jjsptz WHERE dwbm = 'CT001'"), 70.0);
        const QStringList afterBorrowing = balances(conn);

        salestest::openDocument(1, 18);
        Tjjjc r(conn);
        r.setDialogs(refusingDialogs(&shown));
        QStringList asked;
        r.setPartnerGoodsPicker([&asked](const QString &partner, const QString &typed,
                                         const QString &kind) {
            asked << QStringList{partner, typed, kind}.join(QLatin1Char('|'));
            core::shared().Result1 = QStringLiteral("SP01");
            return true;
        });
        QVERIFY(showActive(r));
        type(QStringLiteral("CT001"));
        enter();
        type(QStringLiteral("CK001"));
        enter();
        salestest::enterToLines(r.grid(), &shown);
        enter();  // the goods picker over what the partner holds
        QCOMPARE(asked, QStringList{QStringLiteral("CT001||jj")});
        QCOMPARE(r.document().lines[0].dj, 7.0);
        type(QStringLiteral("12"));
        enter();
        QCOMPARE(r.document().lines[0].je, 84.0);
        // Another partner holds none of it: price 0; back again, the ledger's price.
        choose(r.headerEdit(HeaderSlot::Partner), QStringLiteral("CT002"));
        QCOMPARE(r.document().lines[0].dj, 0.0);
        QCOMPARE(r.document().lines[0].je, 0.0);
        choose(r.headerEdit(HeaderSlot::Partner), QStringLiteral("CT001"));
        QCOMPARE(r.document().lines[0].dj, 7.0);
        QCOMPARE(r.document().lines[0].je, 84.0);

        uitest::saveShot(&r, QStringLiteral("Tjjjc-return"));
        r.button(QStringLiteral("save"))->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("SP01商品借进借出台帐数量不能为负值。"));
        QCOMPARE(balances(conn), afterBorrowing);
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 1.0);
        QCOMPARE(r.document().lines[0].spbm, QStringLiteral("SP01"));

        r.grid()->setFocus();
        r.grid()->goToCell(0, QStringLiteral("sl"));
        type(QStringLiteral("4"));
        enter();
        r.button(QStringLiteral("save"))->click();
        QCOMPARE(number(conn, "SELECT sl FROM jjsptz WHERE dwbm = 'CT001'"), 6.0);
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE ckbm = 'CK001' AND spbm = 'SP01'"),
                 106.0);
        const qint64 returned =
            conn.scalar(QStringLiteral("SELECT id FROM prindx WHERE djlx = 18")).toLongLong();

        // The borrowing cannot be reversed while part of it went back.
        prompts.clear();
        reverseInWindow(conn, prompts, &shown, 17, borrowed);
        QCOMPARE(prompts.lastText(), QStringLiteral("SP01商品借进借出台帐数量不能为负值。"));
        reverseInWindow(conn, prompts, &shown, 18, returned);
        reverseInWindow(conn, prompts, &shown, 17, borrowed);
        QCOMPARE(balances(conn), before);
        QVERIFY(shown.isEmpty());
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A lend-out of goods costed by batch takes the chosen batch's cost; a cancelled batch
    // picker leaves price 0 and no batch. Printed while new, it is saved first.
    void lendOutCostsByTheChosenBatch()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        salestest::openDocument(1, 19);
        Tjjjc w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QList<bool> choices{true, false};
        w.setStockDialogs({[&choices] {
                               core::SharedState &s = core::shared();
                               if (!choices.takeFirst())
                                   return false;
                               s.DialogResult = 1;
                               s.Result1 = QStringLiteral("P1");
                               s.Result2 = QStringLiteral("2024-01-10");
                               s.ResultDate = QDate(2024, 1, 10);
                               s.ResultFloat = 4;
                               return true;
                           },
                           {}});
        QVERIFY(showActive(w));
        type(QStringLiteral("CT001"));
        enter();
        type(QStringLiteral("CK001"));
        enter();
        salestest::enterToLines(w.grid());
        for (int row = 0; row < 2; ++row) {
            type(QStringLiteral("SP02"));
            enter();
            type(QStringLiteral("3"));
            enter();
            enter();  // past the note to the next line
        }
        const auto &lines = w.document().lines;
        QCOMPARE(lines[0].ph, QStringLiteral("P1"));
        QCOMPARE(lines[0].dj, 4.0);
        QCOMPARE(lines[0].je, 12.0);
        QVERIFY(lines[1].ph.isEmpty());
        QCOMPARE(lines[1].dj, 0.0);
        QVERIFY(choices.isEmpty());

        // 打印 on a new document saves it without a question, then prints it.
        w.grid()->setCurrentIndex(w.lineModel()->index(1, 0));
        w.button(QStringLiteral("deleteLine"))->click();
        QStringList printed;
        auto dialogs = refusingDialogs(&shown);
        dialogs.printDialog = [&printed](const QAbstractItemModel *printedLines) {
            const core::SharedState &st = core::shared();
            printed << st.PrintFormKey << QString::number(printedLines->rowCount());
            for (int i = 0; i < st.PrintVarCount; ++i)
                printed << st.PrintVarNames[i] + QLatin1Char('=') + st.PrintVarValues[i];
        };
        w.setDialogs(dialogs);
        w.button(QStringLiteral("print"))->click();
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
        QCOMPARE(printed, (QStringList{QStringLiteral("jjjc"), QStringLiteral("1"),
                                       QStringLiteral("单位=甲公司"),
                                       QStringLiteral("制单日期=2024-03-05"),
                                       QStringLiteral("单据编号=JC-2024-03-05-1"),
                                       QStringLiteral("摘要="), QStringLiteral("标题=借出单")}));
        QCOMPARE(number(conn, "SELECT sl FROM jcsptz WHERE dwbm = 'CT001'"), 3.0);
        QCOMPARE(number(conn, "SELECT sl FROM sppctz WHERE ph = 'P1'"), 97.0);
        QVERIFY(w.document().lines.at(0).isBlank());
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A dispatch typed from the keyboard, priced in the unit-price dialog and saved after
    // the question; a settlement of it whose partner changes after the line is entered is
    // costed from the new partner's consignment only, collects part of its amount into the
    // account and leaves the rest owed; printed and reversed from its saved view.
    void consignmentDispatchAndSettlementFromTheKeyboard()
    {
        OPEN_SALES_SET(conn)
        addSecondPartner(conn);
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        QList<std::optional<QString>> prices{QStringLiteral("6")};
        auto priceDialog = [&prices]() -> std::optional<QString> {
            return prices.isEmpty() ? std::nullopt : prices.takeFirst();
        };

        salestest::openDocument(1, 28);
        {
            Twtfh w(conn);
            w.setDialogs(refusingDialogs(&shown));
            w.setUnitPriceDialog(priceDialog);
            QVERIFY(showActive(w));
            QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("WF-")));
            // The first warehouse is preset.
            QCOMPARE(w.headerEdit(HeaderSlot::Warehouse)->text(), QStringLiteral("总仓"));
            type(QStringLiteral("CT001"));
            enter();
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Warehouse)->edit());
            salestest::enterToLines(w.grid(), &shown);
            type(QStringLiteral("SP01"));
            enter();
            QCOMPARE(w.document().lines[0].cbjj, 5.0);
            QCOMPARE(w.document().lines[0].dj, 0.0);
            type(QStringLiteral("10"));
            enter();
            QCoreApplication::processEvents();
            QVERIFY(prices.isEmpty());
            QCOMPARE(w.document().lines[0].dj, 6.0);
            QCOMPARE(w.document().lines[0].je, 60.0);
            uitest::saveShot(&w, QStringLiteral("Twtfh-dispatch"));
            prompts.answer(true);
            w.button(QStringLiteral("save"))->click();
            QCOMPARE(prompts.texts(), QStringList{QStringLiteral("     确认保存  ?   ")});
        }
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE ckbm = 'CK001' AND spbm = 'SP01'"),
                 90.0);
        QCOMPARE(number(conn, "SELECT cbje FROM wtdxtz WHERE dwbm = 'CT001'"), 50.0);
        QCOMPARE(number(conn, "SELECT dxje FROM wtdxtz WHERE dwbm = 'CT001'"), 60.0);
        // The other partner holds the same goods at cost 8.
        {
            documents::DocumentService service(
                conn, documents::DocumentSettings::fromShared(core::shared()));
            documents::Document d = service.newDocument(28);
            d.header.dwbm = QStringLiteral("CT002");
            d.header.ckbm = QStringLiteral("CK001");
            documents::DocumentLine l;
            l.spbm = QStringLiteral("SP01");
            l.sl = 5;
            l.dj = 9;
            l.cbjj = 8;
            documents::recalcStockLine(l);
            d.lines << l;
            QVERIFY(!service.check(d));
            QVERIFY(service.save(d).saved());
        }
        const QStringList beforeSettlement = balances(conn);

        prompts.clear();
        prices = {QStringLiteral("7")};
        salestest::openDocument(1, 29);
        Twtfh s(conn);
        s.setDialogs(refusingDialogs(&shown));
        s.setUnitPriceDialog(priceDialog);
        QStringList asked;
        s.setPartnerGoodsPicker([&asked](const QString &partner, const QString &typed,
                                         const QString &kind) {
            asked << QStringList{partner, typed, kind}.join(QLatin1Char('|'));
            core::shared().Result1 = QStringLiteral("SP01");
            return true;
        });
        QVERIFY(showActive(s));
        QCOMPARE(s.headerEdit(HeaderSlot::Account)->text(), QStringLiteral("现金"));
        type(QStringLiteral("CT001"));
        // The header before the lines: the account and the amount received beside the
        // consignee, then the department, the handler and 说明.
        for (QWidget *stop : {static_cast<QWidget *>(s.headerEdit(HeaderSlot::Account)->edit()),
                              static_cast<QWidget *>(s.amountBox()),
                              static_cast<QWidget *>(s.headerEdit(HeaderSlot::Department)->edit()),
                              static_cast<QWidget *>(s.headerEdit(HeaderSlot::Handler)->edit()),
                              static_cast<QWidget *>(s.summaryEdit()),
                              static_cast<QWidget *>(s.grid())}) {
            enter();
            QCOMPARE(focused(), stop);
        }
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
        enter();
        QCOMPARE(asked, QStringList{QStringLiteral("CT001||dx")});
        QCOMPARE(s.document().lines[0].cbjj, 5.0);
        // The settlement starts at the price the goods were consigned at.
        QCOMPARE(s.document().lines[0].dj, 6.0);
        type(QStringLiteral("4"));
        enter();
        QCoreApplication::processEvents();
        QCOMPARE(s.document().lines[0].je, 28.0);
        choose(s.headerEdit(HeaderSlot::Partner), QStringLiteral("CT002"));
        QCOMPARE(s.document().lines[0].cbjj, 8.0);
        QCOMPARE(s.document().lines[0].je, 28.0);
        // The account leads to the amount received.
        s.headerEdit(HeaderSlot::Account)->setFocus();
        enter();
        QCOMPARE(focused(), static_cast<QWidget *>(s.amountBox()));
        type(QStringLiteral("10"));
        enter();
        QCOMPARE(focused(), s.headerEdit(HeaderSlot::Department)->edit());
        uitest::saveShot(&s, QStringLiteral("Twtfh-settlement"));
        prompts.answer(true);
        s.button(QStringLiteral("save"))->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("     确认保存  ?   ")});

        db::Rows q = conn.exec(
            QStringLiteral("SELECT id, je, sfje, ye, dwbm FROM prindx WHERE djlx = 29"));
        QVERIFY(q.next());
        const qint64 id = q.value(0).toLongLong();
        QCOMPARE(q.value(1).toDouble(), 28.0);
        QCOMPARE(q.value(2).toDouble(), 10.0);
        QCOMPARE(q.value(3).toDouble(), 18.0);
        QCOMPARE(q.value(4).toString(), QStringLiteral("CT002"));
        q.finish();
        // Out of the second partner's consignment at its own cost; the first keeps all.
        QCOMPARE(number(conn, "SELECT sl FROM wtdxtz WHERE dwbm = 'CT002'"), 1.0);
        QCOMPARE(number(conn, "SELECT cbje FROM wtdxtz WHERE dwbm = 'CT002'"), 8.0);
        QCOMPARE(number(conn, "SELECT cbje FROM wtdxtz WHERE dwbm = 'CT001'"), 50.0);
        QCOMPARE(number(conn, "SELECT qmys FROM wldwbm WHERE dwbm = 'CT002'"), 18.0);
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm"), 1010.0);

        // The saved settlement as a receipt opens it: its amount shown, printed, reversed.
        salestest::openDocument(2, 29, id);
        Twtfh saved(conn);
        QStringList printed;
        auto dialogs = refusingDialogs(&shown);
        dialogs.printDialog = [&printed](const QAbstractItemModel *lines) {
            const core::SharedState &st = core::shared();
            printed << st.PrintFormKey << QString::number(lines->rowCount());
            for (int i = 0; i < st.PrintVarCount; ++i)
                printed << st.PrintVarNames[i] + QLatin1Char('=') + st.PrintVarValues[i];
        };
        saved.setDialogs(dialogs);
        QVERIFY(showActive(saved));
        QCOMPARE(saved.amountBox()->value(), 10.0);
        saved.button(QStringLiteral("print"))->click();
        QCOMPARE(printed, (QStringList{QStringLiteral("wtjs"), QStringLiteral("1"),
                                       QStringLiteral("单位名称=乙公司"),
                                       QStringLiteral("收付款账户=现金"),
                                       QStringLiteral("收付金额=10.00"),
                                       QStringLiteral("制单日期=2024-03-05"),
                                       QStringLiteral("单据编号=WJ-2024-03-05-1")}));
        prompts.answer(true);
        saved.button(QStringLiteral("hc"))->click();
        QVERIFY(saved.reversedStamp()->isVisible());
        QCOMPARE(balances(conn), beforeSettlement);
        QVERIFY(shown.isEmpty());
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // The real unit-price dialog comes up after the quantity; its new price is the line's.
    void unitPriceDialogGivesThePrice()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        salestest::openDocument(1, 28);
        Twtfh w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        type(QStringLiteral("CT001"));
        enter();
        salestest::enterToLines(w.grid(), &shown);
        type(QStringLiteral("SP01"));
        enter();
        // Answers the dialog from its keyboard once it is up: the new price and Enter.
        QString title;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&answer, &title] {
            auto *d = qobject_cast<documents::forms::Tnew_danjia_frm *>(
                QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            answer.stop();
            title = d->windowTitle();
            d->RzEdit3()->selectAll();
            QTest::keyClicks(d->RzEdit3(), QStringLiteral("6.5"));
            QTest::keyClick(d->RzEdit3(), Qt::Key_Return);
        });
        answer.start();
        type(QStringLiteral("10"));
        enter();
        QTRY_COMPARE(w.document().lines[0].dj, 6.5);
        QCOMPARE(title, QStringLiteral("单价"));
        QCOMPARE(w.document().lines[0].je, 65.0);
        QCOMPARE(w.document().lines[0].sl, 10.0);
        // The entry goes on in the grid, at the price.
        QTRY_COMPARE(focused(), static_cast<QWidget *>(w.grid()));
        QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("dj"));
    }

    // The unit-price dialog: a price that is no number shows the error and keeps the price;
    // a dialog closed without 确定 keeps it too; an adjustment may lower the price. (Here the
    // department must be filled, so the partner leads to it.)
    void unitPriceDialogAfterEachQuantity()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        QList<std::optional<QString>> prices{QStringLiteral("1.2.3"), std::nullopt,
                                             QStringLiteral("-0.5")};
        core::shared().DeptRequired = true;
        salestest::openDocument(1, 31);
        Twtfh w(conn);
        w.setDialogs(refusingDialogs(&shown));
        w.setUnitPriceDialog([&prices] { return prices.takeFirst(); });
        QVERIFY(showActive(w));
        type(QStringLiteral("CT001"));
        enter();
        // No warehouse here: the department that must be filled comes next.
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Department)->edit());
        w.grid()->setFocus();
        type(QStringLiteral("SP01"));
        enter();
        QCOMPARE(w.document().lines[0].cbjj, 0.0);
        // A quantity beyond what the column holds is refused in the cell; no price is asked.
        type(QStringLiteral("10000000000000"));
        enter();
        QCoreApplication::processEvents();
        QCOMPARE(prompts.texts(), QStringList{documents::forms::CellNumberTooLargeMessage});
        QCOMPARE(w.document().lines[0].sl, 0.0);
        QCOMPARE(prices.size(), 3);
        prompts.clear();
        w.grid()->goToCell(0, QStringLiteral("sl"));
        for (const char *quantity : {"10", "10", "10"}) {
            type(QString::fromLatin1(quantity));
            enter();
            QCoreApplication::processEvents();
            w.grid()->goToCell(0, QStringLiteral("sl"));
        }
        QVERIFY(prices.isEmpty());
        QCOMPARE(prompts.entries().size(), 1);
        // In the look of every refusal of a typed value.
        QCOMPARE(prompts.entries().at(0).caption, QStringLiteral("提示信息"));
        QCOMPARE(prompts.entries().at(0).icon, core::PromptPort::Icon::Information);
        QCOMPARE(prompts.entries().at(0).text, documents::notANumberMessage("1.2.3"));
        QCOMPARE(w.document().lines[0].dj, -0.5);
        QCOMPARE(w.document().lines[0].je, -5.0);
    }
};

JXC_QTEST(PartnerWindowsTest)
#include "partner_windows_test.moc"
