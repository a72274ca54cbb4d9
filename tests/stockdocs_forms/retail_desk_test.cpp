#include "sales_window_support.h"
#include "support/account_fixture.h"

#include "core/program_folder.h"
#include "documents/document_service.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/save_failure_text.h"
#include "documents/invariant_checker.h"
#include "stockdocs/forms/held_bill_picker.h"
#include "stockdocs/forms/retail_desk.h"
#include "stockdocs/retail_held_bills.h"
#include "stockdocs/retail_policy.h"
#include "support/own_server.h"
#include "support/qt_test_registry.h"
#include "ui/date_box.h"
#include "support/scripted_prompts.h"
#include "../ui/window_test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>

#include <algorithm>
#include <chrono>

using documents::forms::HeaderSlot;
using salestest::enter;
using salestest::focused;
using salestest::refusingDialogs;
using salestest::showActive;
using salestest::type;
using stockdocs::forms::RetailDesk;
using stockdocs::forms::RetailDeskDialogs;
using stockdocs::forms::RetailTicketTexts;
using stockdocs::forms::Tlsd;
using stockdocs::forms::Tlsdcgyy;
using stockdocs::forms::Tlsthd;

namespace {

double number(db::Connection &conn, const char *sql, const QVariantList &params = {})
{
    return conn.scalar(QString::fromUtf8(sql), params).toDouble();
}

int count(db::Connection &conn, const char *table)
{
    return conn.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))
        .toInt();
}

// The desk options of the settings row: defaults CT001 / CK001 / YH001; `flags` are the
// six permissions XGRQ, XGDW, XGCK, XGZH, XGZK, JRBBJ.
void setOptions(db::Connection &conn, const QList<int> &flags)
{
    conn.execute(QStringLiteral("UPDATE xtpz SET XGRQ = ?, XGDW = ?, XGCK = ?, XGZH = ?, "
                                "XGZK = ?, JRBBJ = ?, DWBM = 'CT001', CKBM = 'CK001', "
                                "ZHBM = 'YH001' WHERE ID = 1"),
                 {flags[0], flags[1], flags[2], flags[3], flags[4], flags[5]});
}

void key(int k)
{
    QWidget *w = focused();
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key(k));
}

// Dialogs of a desk under test: the member card VIP1, tickets recorded in `tickets` and
// printed unless `failures` still holds a reason.
struct DeskScript
{
    QList<QPair<qint64, RetailTicketTexts>> tickets;
    QStringList failures;
    QStringList shown;
    qint64 heldChoice = 0;
    bool realTickets = false;  // the desk's own ticket printing

    void install(RetailDesk &desk)
    {
        documents::forms::FrameDialogs frame = refusingDialogs(&shown);
        frame.memberCard = [] {
            core::shared().Result1 = QStringLiteral("VIP1");
            return true;
        };
        frame.columnSettings = [this] { shown << "columns " + core::shared().Param1; };
        desk.setDialogs(frame);
        RetailDeskDialogs d;
        d.batchPicker = [this] {
            shown << QStringLiteral("batch");
            return false;
        };
        if (!realTickets) {
            d.ticketPrinter = [this](qint64 id, const RetailTicketTexts &t, QString *error) {
                tickets << qMakePair(id, t);
                if (failures.isEmpty())
                    return true;
                *error = failures.takeFirst();
                return false;
            };
        }
        d.heldBillPicker = [this] {
            core::shared().OpenId = heldChoice;
            return heldChoice != 0;
        };
        desk.setDeskDialogs(d);
    }
};

} // namespace

class RetailDeskTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A sale from the keyboard: scans with quantity and discount keys, a member card, the
    // amount tendered and F9; the bill, stock, cash and card; then its red reversal.
    void saleFromTheKeyboard()
    {
        OPEN_SALES_SET(conn)
        setOptions(conn, {0, 0, 0, 0, 1, 0});
        testsupport::ScriptedPrompts prompts;
        DeskScript script;
        Tlsd w(conn);
        script.install(w);
        QVERIFY(showActive(w));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("零售单"));
        QCOMPARE(w.windowTitle(), QStringLiteral("制单：张三"));
        QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("LS-")));
        QCOMPARE(w.headerEdit(HeaderSlot::Partner)->text(), QStringLiteral("甲公司"));
        QCOMPARE(w.headerEdit(HeaderSlot::Warehouse)->text(), QStringLiteral("总仓"));
        QCOMPARE(w.headerEdit(HeaderSlot::Account)->text(), QStringLiteral("现金"));
        QCOMPARE(focused(), w.barcodeBox());
        QCOMPARE(w.dueLabel()->text(), QStringLiteral("0.00"));

        type(QStringLiteral("6901"));
        enter();
        QCOMPARE(w.document().lines.size(), 1);
        QCOMPARE(w.document().lines[0].dj, 15.0);
        QCOMPARE(w.dueLabel()->text(), QStringLiteral("15.00"));
        QVERIFY(w.barcodeBox()->text().isEmpty());

        // Quantity 3 and discount 90 % before the next scan, by code this time.
        key(Qt::Key_F6);
        QCOMPARE(focused(), w.quantityBox());
        type(QStringLiteral("3"));
        key(Qt::Key_F7);
        QCOMPARE(focused(), w.discountBox());
        type(QStringLiteral("90"));
        key(Qt::Key_F5);
        type(QStringLiteral("SP01"));
        enter();
        QCOMPARE(w.document().lines.size(), 2);
        QCOMPARE(w.document().lines[1].sl, 3.0);
        QCOMPARE(w.document().lines[1].zk, 0.9);
        QCOMPARE(w.document().lines[1].hsje, 40.5);
        QCOMPARE(w.document().lines[1].cbjj, 5.0);
        // Prices show to the cent and the set's price decimals, amounts to the cent.
        const QList<QPair<const char *, QString>> prices = {
            {"dj", QStringLiteral("15.00")},
            {"zkdj", QStringLiteral("13.50")},
            {"hsdj", QStringLiteral("13.50")},
            {"je", QStringLiteral("45.00")},
            {"zkje", QStringLiteral("40.50")},
            {"hsje", QStringLiteral("40.50")}};
        for (const auto &[field, shown] : prices) {
            const auto *m = w.lineModel();
            QCOMPARE(m->data(m->index(1, m->columnOf(QLatin1String(field)))).toString(), shown);
        }
        QCOMPARE(w.quantityBox()->text(), QStringLiteral("1"));
        QCOMPARE(w.discountBox()->text(), QStringLiteral("90"));
        QCOMPARE(w.dueLabel()->text(), QStringLiteral("55.50"));
        const auto *m = w.lineModel();
        QCOMPARE(m->footerText(m->columnOf(QLatin1String("hsje"))), QStringLiteral("55.50"));

        // A quantity or discount left at 0 or emptied goes back to 1 and 100.
        key(Qt::Key_F6);
        type(QStringLiteral("0"));
        key(Qt::Key_F7);
        QCOMPARE(w.quantityBox()->text(), QStringLiteral("1"));
        for (int i = 0; i < 2; ++i)
            key(Qt::Key_Backspace);
        QVERIFY(w.discountBox()->text().isEmpty());
        key(Qt::Key_F5);
        QCOMPARE(w.discountBox()->text(), QStringLiteral("100"));
        key(Qt::Key_F7);
        type(QStringLiteral("90"));
        key(Qt::Key_F5);

        // Unknown barcodes (one of them SQL) add nothing.
        for (const QString &bad : {QStringLiteral("nosuch"), QStringLiteral("1' OR '1'='1")}) {
            prompts.clear();
            type(bad);
            enter();
            QCOMPARE(prompts.texts(), QStringList{stockdocs::forms::UnknownBarcodeMessage});
            QCOMPARE(w.document().lines.size(), 2);
            QVERIFY(w.barcodeBox()->text().isEmpty());
            QCOMPARE(focused(), w.barcodeBox());
        }

        key(Qt::Key_F2);
        QCOMPARE(w.cardLabel()->text(), QStringLiteral("会员卡(F2)：VIP1"));
        key(Qt::Key_F11);
        QCOMPARE(focused(), w.tenderedBox());
        // Letters are no amount: the box keeps the digits only.
        type(QStringLiteral("1x00"));
        QCOMPARE(w.tenderedBox()->text(), QStringLiteral("100"));
        QCOMPARE(w.changeLabel()->text(), QStringLiteral("44.50"));
        w.resize(1280, 720);
        uitest::saveShot(&w, QStringLiteral("Tlsd-sale"));
        enter();
        QCOMPARE(focused(), w.deskButton(QStringLiteral("deskPrint")));
        prompts.clear();
        key(Qt::Key_F9);
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));

        // Saved, the ticket printed with what the desk showed, the desk on a new sale.
        QCOMPARE(count(conn, "prindx"), 1);
        QCOMPARE(script.tickets.size(), 1);
        const RetailTicketTexts &t = script.tickets[0].second;
        const QString djbh = conn.scalar(QStringLiteral("SELECT djbh FROM prindx")).toString();
        QCOMPARE(djbh, QStringLiteral("LS-2024-03-05-1"));
        QCOMPARE(script.tickets[0].first,
                 conn.scalar(QStringLiteral("SELECT id FROM prindx")).toLongLong());
        QCOMPARE(t.number, djbh);
        QCOMPARE(t.tendered, QStringLiteral("100.00"));
        QCOMPARE(t.change, QStringLiteral("44.50"));
        QCOMPARE(t.cashier, QStringLiteral("张三"));
        QCOMPARE(t.account, QStringLiteral("现金"));
        QCOMPARE(t.date, QStringLiteral("2024-03-05"));
        QVERIFY(w.document().lines.isEmpty());
        QCOMPARE(w.dueLabel()->text(), QStringLiteral("0.00"));
        QCOMPARE(w.cardLabel()->text(), QStringLiteral("会员卡(F2)"));
        // The discount was this customer's: the next one starts at none.
        QCOMPARE(w.discountBox()->text(), QStringLiteral("100"));
        QCOMPARE(focused(), w.barcodeBox());

        QCOMPARE(number(conn, "SELECT je FROM prindx"), 55.5);
        QCOMPARE(number(conn, "SELECT sfje FROM prindx"), 55.5);
        QCOMPARE(conn.scalar(QStringLiteral("SELECT kh FROM prindx")).toString(),
                 QStringLiteral("VIP1"));
        QCOMPARE(count(conn, "lsd"), 2);
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 1055.5);
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE spbm = 'SP01'"), 96.0);
        QCOMPARE(number(conn, "SELECT ljje FROM hyk WHERE kh = 'VIP1'"), 55.5);
        QCOMPARE(number(conn, "SELECT scje FROM hyk WHERE kh = 'VIP1'"), 55.5);

        documents::DocumentService service(conn,
                                           documents::DocumentSettings::fromShared(core::shared()));
        const qint64 id = conn.scalar(QStringLiteral("SELECT id FROM prindx")).toLongLong();
        QVERIFY(service.reverse(id, testsupport::administratorRights()).saved());
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 1000.0);
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE spbm = 'SP01'"), 100.0);
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A ticket that does not print: the bill is saved once, the desk is on a new sale and
    // offers to print again; 暂时不打印 skips the ticket; F9 on an empty desk saves nothing.
    void ticketFailureNeverSavesTwice()
    {
        OPEN_SALES_SET(conn)
        setOptions(conn, {0, 0, 0, 0, 0, 0});
        testsupport::ScriptedPrompts prompts;
        DeskScript script;
        Tlsd w(conn);
        script.install(w);
        QVERIFY(showActive(w));

        script.failures = {QStringLiteral("打印机缺纸"), QStringLiteral("打印机缺纸")};
        prompts.answer(true);   // print again: fails again
        prompts.answer(false);  // leave it
        type(QStringLiteral("6901"));
        enter();
        key(Qt::Key_F9);
        QCOMPARE(count(conn, "prindx"), 1);
        QCOMPARE(script.tickets.size(), 2);
        const QString question = stockdocs::forms::ticketNotPrintedQuestion(
            QStringLiteral("LS-2024-03-05-1"), QStringLiteral("打印机缺纸"));
        QCOMPARE(prompts.texts(), (QStringList{question, question}));
        QVERIFY(w.document().lines.isEmpty());
        QCOMPARE(w.numberEdit()->text(), QStringLiteral("LS-2024-03-05-2"));

        // F9 again on the new, empty sale saves nothing.
        prompts.clear();
        key(Qt::Key_F9);
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("没有录入入库商品。  ")});
        QCOMPARE(count(conn, "prindx"), 1);

        // Deleting the only line leaves nothing due.
        w.barcodeBox()->setFocus();
        type(QStringLiteral("6901"));
        enter();
        QCOMPARE(w.dueLabel()->text(), QStringLiteral("15.00"));
        w.deskButton(QStringLiteral("deskDelete"))->click();
        QVERIFY(w.document().lines.isEmpty());
        QCOMPARE(w.dueLabel()->text(), QStringLiteral("0.00"));
        QCOMPARE(w.tenderedBox()->text(), QStringLiteral("0.00"));
        QCOMPARE(focused(), w.barcodeBox());

        // Without a ticket.
        w.noTicketBox()->setChecked(true);
        w.barcodeBox()->setFocus();
        type(QStringLiteral("6901"));
        enter();
        key(Qt::Key_F9);
        QCOMPARE(count(conn, "prindx"), 2);
        QCOMPARE(script.tickets.size(), 2);
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // F9 whose COMMIT was answered, the network dropping right after it and refusing new
    // connections for a while: the desk cannot make the next bill, tells that the bill is
    // saved under its number and leaves it; F9 again stores nothing more.
    void billAnsweredThenCutOffIsNeverSavedAgain()
    {
        QString skip;
        const std::unique_ptr<testsupport::OwnServerBehindCutter> behind =
            testsupport::ownServerBehindCutter(&skip);
        if (!behind)
            QSKIP(qPrintable(skip));
        OPEN_SALES_SET(conn)
        setOptions(conn, {0, 0, 0, 0, 1, 0});
        testsupport::ScriptedPrompts prompts;
        DeskScript script;
        Tlsd w(conn);
        script.install(w);
        QVERIFY(showActive(w));
        const QString shownNumber = w.numberEdit()->text();
        type(QStringLiteral("6901"));
        enter();
        bool armed = false;
        conn.setCommitHook([&](db::Connection::CommitStage stage) {
            if (stage != db::Connection::CommitStage::BeforeSend || armed)
                return;
            armed = true;
            behind->cutter->dropAfterAnswerTo(conn.saveMark().token.toUtf8(),
                                              std::chrono::seconds(3));
        });
        prompts.clear();
        key(Qt::Key_F9);
        conn.setCommitHook({});
        QVERIFY(behind->cutter->hasCut());
        const QString told = documents::forms::SavedButNotAfterMessage.arg(
            shownNumber, documents::forms::NewDocumentStep, QString());
        QVERIFY2(prompts.lastText().startsWith(told), qPrintable(prompts.lastText()));
        QVERIFY(std::all_of(w.document().lines.cbegin(), w.document().lines.cend(),
                            [](const documents::DocumentLine &l) { return l.isBlank(); }));

        key(Qt::Key_F9);
        QCOMPARE(testsupport::scalarOnceReachable(conn, QStringLiteral("SELECT count(*) FROM prindx"))
                     .toInt(),
                 1);
        QCOMPARE(conn.scalar(QStringLiteral("SELECT djbh FROM prindx")).toString(), shownNumber);
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // What the six permissions allow.
    void permissionsOfTheOptions()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        struct Case
        {
            QList<int> flags;
            bool discount;
            bool lines;
        };
        for (const Case &c : {Case{{0, 0, 0, 0, 0, 0}, false, false},
                              Case{{1, 1, 1, 1, 1, 1}, true, true}}) {
            setOptions(conn, c.flags);
            DeskScript script;
            Tlsd w(conn);
            script.install(w);
            QVERIFY(showActive(w));
            QCOMPARE(w.discountBox()->isEnabled(), c.discount);
            QCOMPARE(w.lineModel()->isEditable(), c.lines);
            QCOMPARE(w.dateBox()->isReadOnly(), !c.discount);
            for (HeaderSlot slot : {HeaderSlot::Partner, HeaderSlot::Warehouse,
                                    HeaderSlot::Account})
                QCOMPARE(w.headerEdit(slot)->isEditable(), c.discount);
            key(Qt::Key_F7);
            QCOMPARE(focused(), c.discount ? static_cast<QWidget *>(w.discountBox())
                                           : static_cast<QWidget *>(w.barcodeBox()));
            // The column settings of the retail layout, then back to the barcode box.
            w.deskButton(QStringLiteral("config"))->click();
            QCOMPARE(script.shown, QStringList{QStringLiteral("columns 7")});
            QCOMPARE(focused(), w.barcodeBox());
        }
        QVERIFY(prompts.texts().isEmpty());
    }

    // With every right: Enter leads through partner, warehouse and account to the barcode
    // box; goods typed into the grid's blank line, a quantity typed in the grid, a price
    // from the price reference; the tendered box emptied reads 0.
    void headerAndGridEntryWithEveryRight()
    {
        OPEN_SALES_SET(conn)
        setOptions(conn, {1, 1, 1, 1, 1, 1});
        testsupport::ScriptedPrompts prompts;
        DeskScript script;
        Tlsd w(conn);
        script.install(w);
        RetailDeskDialogs d;
        d.priceReference = [] {
            core::shared().ResultFloat = 12;
            return core::shared().Param1 == QLatin1String("SP01");
        };
        w.setDeskDialogs(d);
        QVERIFY(showActive(w));
        QCOMPARE(w.document().lines.size(), 1);  // the blank line for typing

        w.headerEdit(HeaderSlot::Partner)->edit()->setFocus();
        w.headerEdit(HeaderSlot::Partner)->edit()->clear();
        type(QStringLiteral("甲公司"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Warehouse)->edit());
        w.headerEdit(HeaderSlot::Warehouse)->edit()->clear();
        type(QStringLiteral("CK002"));
        enter();
        QCOMPARE(w.headerEdit(HeaderSlot::Warehouse)->text(), QStringLiteral("门店"));
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Account)->edit());
        enter();
        QCOMPARE(focused(), w.barcodeBox());

        // A scan fills the blank line and a new blank line follows it.
        type(QStringLiteral("6901"));
        enter();
        QCOMPARE(w.document().lines.size(), 2);
        QCOMPARE(w.document().lines[0].spbm, QStringLiteral("SP01"));
        QVERIFY(w.document().lines[1].isBlank());

        w.grid()->setFocus();
        w.grid()->setCurrentIndex(w.lineModel()->index(1, w.grid()->firstColumn()));
        type(QStringLiteral("6901"));
        enter();
        QCOMPARE(w.document().lines[1].spbm, QStringLiteral("SP01"));
        QCOMPARE(w.document().lines[1].dj, 15.0);
        QCOMPARE(w.document().lines[1].zk, 1.0);
        QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("sl"));
        type(QStringLiteral("2"));
        enter();
        QCOMPARE(w.document().lines[1].hsje, 30.0);
        QCOMPARE(w.document().lines.size(), 3);
        QCOMPARE(w.dueLabel()->text(), QStringLiteral("45.00"));
        emit w.grid()->doubleClicked(w.lineModel()->index(1, w.lineModel()->columnOf("dj")));
        QCOMPARE(w.document().lines[1].dj, 12.0);
        QCOMPARE(w.dueLabel()->text(), QStringLiteral("39.00"));

        key(Qt::Key_F11);
        w.tenderedBox()->clear();
        key(Qt::Key_F5);
        QCOMPARE(w.tenderedBox()->text(), QStringLiteral("0.00"));
        QCOMPARE(w.changeLabel()->text(), QStringLiteral("-39.00"));

        // Enter in the tendered box goes to 打印(F9), Enter there saves.
        key(Qt::Key_F11);
        type(QStringLiteral("50"));
        enter();
        enter();
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
        QCOMPARE(number(conn, "SELECT sfje FROM prindx"), 39.0);
        QCOMPARE(conn.scalar(QStringLiteral("SELECT ckbm FROM prindx")).toString(),
                 QStringLiteral("CK002"));
        QCOMPARE(count(conn, "lsd"), 2);
        QCOMPARE(script.tickets.value(0).second.change, QStringLiteral("11.00"));
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A held bill stays stored through resuming and closing the desk, and goes with the
    // save of the resumed sale; the return desk holds nothing.
    void holdAndResumeKeepTheBillUntilSaved()
    {
        OPEN_SALES_SET(conn)
        setOptions(conn, {0, 0, 0, 0, 1, 0});
        testsupport::ScriptedPrompts prompts;
        DeskScript script;
        {
            Tlsd w(conn);
            script.install(w);
            QVERIFY(showActive(w));
            // Nothing to hold on an empty desk.
            w.deskButton(QStringLiteral("hold"))->click();
            QVERIFY(prompts.texts().isEmpty());
            type(QStringLiteral("6901"));
            enter();
            key(Qt::Key_F2);
            w.headerEdit(HeaderSlot::Account)->clearChoice();
            w.deskButton(QStringLiteral("hold"))->click();
            QCOMPARE(prompts.texts(), QStringList{QStringLiteral("必须录入收款账户！   ")});
            w.headerEdit(HeaderSlot::Account)->setCode(QStringLiteral("YH001"));
            prompts.clear();
            prompts.answer(true);
            w.deskButton(QStringLiteral("hold"))->click();
            QCOMPARE(prompts.texts(), QStringList{stockdocs::forms::HoldQuestion});
            QVERIFY(w.document().lines.isEmpty());
            QCOMPARE(count(conn, "prindxcg"), 1);
            QCOMPARE(count(conn, "prindx"), 0);

            // Resumed, then the desk closed without saving: the held bill stays.
            script.heldChoice = 1;
            w.deskButton(QStringLiteral("resume"))->click();
            QCOMPARE(w.document().lines.size(), 1);
            QCOMPARE(w.resumedHeldId(), 1);
            QCOMPARE(w.cardLabel()->text(), QStringLiteral("会员卡(F2)：VIP1"));
            QCOMPARE(w.headerEdit(HeaderSlot::Account)->text(), QStringLiteral("现金"));
            QCOMPARE(w.dueLabel()->text(), QStringLiteral("15.00"));
            QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("LS-")));
            prompts.clear();
            prompts.answer(false);
            w.deskButton(QStringLiteral("exit"))->click();
            QCOMPARE(prompts.texts(), QStringList{QStringLiteral("单据是否保存。   ")});
        }
        QCOMPARE(count(conn, "prindxcg"), 1);
        QCOMPARE(count(conn, "lsdcg"), 1);

        {
            Tlsd w(conn);
            script.install(w);
            QVERIFY(showActive(w));
            w.deskButton(QStringLiteral("resume"))->click();
            key(Qt::Key_F9);
            QCOMPARE(count(conn, "prindx"), 1);
            QCOMPARE(count(conn, "prindxcg"), 0);
            QCOMPARE(count(conn, "lsdcg"), 0);
            QCOMPARE(w.resumedHeldId(), 0);
            QCOMPARE(number(conn, "SELECT ljje FROM hyk WHERE kh = 'VIP1'"), 15.0);

            // Held, resumed and saved by 退出 with Yes: saved once, no ticket, not held.
            type(QStringLiteral("6901"));
            enter();
            prompts.clear();
            prompts.answer(true);
            w.deskButton(QStringLiteral("hold"))->click();
            script.heldChoice = conn.scalar(QStringLiteral("SELECT id FROM prindxcg"))
                                    .toLongLong();
            w.deskButton(QStringLiteral("resume"))->click();
            QCOMPARE(w.resumedHeldId(), script.heldChoice);
            const int tickets = script.tickets.size();
            prompts.answer(true);
            w.deskButton(QStringLiteral("exit"))->click();
            QCOMPARE(count(conn, "prindx"), 2);
            QCOMPARE(count(conn, "prindxcg"), 0);
            QCOMPARE(script.tickets.size(), tickets);
        }
        {
            // Resumed here, then deleted at another desk: the save is refused once with
            // our text, the bill stays on the desk, and a second F9 saves it as a new sale.
            Tlsd w(conn);
            script.install(w);
            QVERIFY(showActive(w));
            type(QStringLiteral("6901"));
            enter();
            prompts.clear();
            prompts.answer(true);
            w.deskButton(QStringLiteral("hold"))->click();
            script.heldChoice = conn.scalar(QStringLiteral("SELECT id FROM prindxcg"))
                                    .toLongLong();
            w.deskButton(QStringLiteral("resume"))->click();
            QVERIFY(stockdocs::deleteHeldRetailBill(conn, script.heldChoice));
            prompts.clear();
            key(Qt::Key_F9);
            QCOMPARE(prompts.texts(), QStringList{stockdocs::HeldBillGoneMessage});
            QCOMPARE(count(conn, "prindx"), 2);
            QCOMPARE(w.document().lines.size(), 1);
            QCOMPARE(w.resumedHeldId(), 0);
            key(Qt::Key_F9);
            QCOMPARE(count(conn, "prindx"), 3);
        }
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // The return desk mirrors the sale: goods back in at the latest purchase price, cash
    // paid out, the card down, a ticket always (here the real one, as a PDF file); no
    // holding, columns or ticket design.
    void returnDeskMirrorsTheSale()
    {
        OPEN_SALES_SET(conn)
        setOptions(conn, {0, 0, 0, 0, 1, 0});
        conn.execute(QStringLiteral("UPDATE spbm SET zxjj = 8.5 WHERE spbm = 'SP01'"));
        QTemporaryDir folder;
        core::setProgramFolder(folder.path());
        QDir().mkpath(folder.filePath(QStringLiteral("data")));
        QVERIFY(QFile::copy(QStringLiteral(JXC_TICKET_TEMPLATE),
                            stockdocs::forms::retailTicketPath()));
        stockdocs::forms::setTicketDestination({{}, folder.filePath(QStringLiteral("t")), true});
        const auto restore = qScopeGuard([] {
            stockdocs::forms::setTicketDestination({});
            core::setProgramFolder({});
        });
        testsupport::ScriptedPrompts prompts;
        DeskScript script;
        script.realTickets = true;
        Tlsthd w(conn);
        script.install(w);
        QVERIFY(showActive(w));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("零售退货单"));
        QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("LT-")));
        QVERIFY(!w.noTicketBox());
        for (const char *k : {"hold", "resume", "ticket", "config"})
            QVERIFY2(!w.deskButton(QLatin1String(k))->isEnabled(), k);
        QVERIFY(w.deskButton(QStringLiteral("deskPrint"))->isEnabled());
        // The retail layout, as on the sale desk: no batch column.
        QVERIFY(w.grid()->isColumnHidden(w.lineModel()->columnOf("ph")));
        key(Qt::Key_F6);
        type(QStringLiteral("2"));
        key(Qt::Key_F5);
        type(QStringLiteral("6901"));
        enter();
        QCOMPARE(w.document().lines[0].cbjj, 8.5);
        key(Qt::Key_F2);
        w.resize(1280, 720);
        uitest::saveShot(&w, QStringLiteral("Tlsthd-return"));
        key(Qt::Key_F9);
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("t/LT-2024-03-05-1.pdf"))));
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE spbm = 'SP01'"), 102.0);
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 970.0);
        QCOMPARE(number(conn, "SELECT ljje FROM hyk WHERE kh = 'VIP1'"), -30.0);
        QCOMPARE(number(conn, "SELECT scje FROM hyk WHERE kh = 'VIP1'"), -30.0);
        QCOMPARE(number(conn, "SELECT cbjj FROM lsthd"), 8.5);
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A payment below the amount due is refused at the desk and nothing is saved; a bill
    // with an amount due and no account is refused naming the account box.
    void shortPaymentAndMissingAccountRefused()
    {
        OPEN_SALES_SET(conn)
        setOptions(conn, {0, 0, 0, 1, 1, 0});
        testsupport::ScriptedPrompts prompts;
        DeskScript script;
        Tlsd w(conn);
        script.install(w);
        QVERIFY(showActive(w));
        type(QStringLiteral("6901"));
        enter();
        key(Qt::Key_F11);
        type(QStringLiteral("5"));
        QCOMPARE(w.changeLabel()->text(), QStringLiteral("-10.00"));
        key(Qt::Key_F9);
        QCOMPARE(prompts.texts(), QStringList{stockdocs::SaleTenderedShortMessage});
        QCOMPARE(focused(), w.tenderedBox());
        QCOMPARE(count(conn, "prindx"), 0);
        QVERIFY(script.tickets.isEmpty());
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 1000.0);
        QCOMPARE(w.document().lines.size(), 1);

        // Paid in full but no account to book it to.
        prompts.clear();
        w.tenderedBox()->selectAll();
        type(QStringLiteral("15"));
        w.headerEdit(HeaderSlot::Account)->clearChoice();
        key(Qt::Key_F9);
        QCOMPARE(prompts.texts(), QStringList{stockdocs::SaleNoAccountMessage});
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Account)->edit());
        QCOMPARE(count(conn, "prindx"), 0);

        // The account chosen again, the bill saves.
        prompts.clear();
        type(QStringLiteral("YH001"));
        enter();
        key(Qt::Key_F9);
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
        QCOMPARE(count(conn, "prindx"), 1);
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 1015.0);
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A new clerk on options that name no customer or warehouse: the boxes can be chosen,
    // the bill saves; options saved under 设置 reach the bill on screen; 退出 with scanned
    // lines always asks.
    void newClerkWithEmptyOptions()
    {
        OPEN_SALES_SET(conn)
        conn.execute(QStringLiteral("UPDATE xtpz SET XGRQ = 0, XGDW = 0, XGCK = 0, XGZH = 0, "
                                    "XGZK = 0, JRBBJ = 0, DWBM = NULL, CKBM = NULL, "
                                    "ZHBM = NULL WHERE ID = 1"));
        testsupport::ScriptedPrompts prompts;
        DeskScript script;
        Tlsd w(conn);
        script.install(w);
        RetailDeskDialogs d;
        d.options = [&conn] {
            conn.execute(QStringLiteral("UPDATE xtpz SET DWBM = 'CT001', CKBM = 'CK002', "
                                        "XGZK = 1 WHERE ID = 1"));
        };
        w.setDeskDialogs(d);
        QVERIFY(showActive(w));
        QVERIFY(w.headerEdit(HeaderSlot::Partner)->isEditable());
        QVERIFY(w.headerEdit(HeaderSlot::Warehouse)->isEditable());
        QVERIFY(w.headerEdit(HeaderSlot::Partner)->text().isEmpty());
        // The first cash account stands in the account box, as the options allow it.
        QCOMPARE(w.headerEdit(HeaderSlot::Account)->text(), QStringLiteral("现金"));
        QVERIFY(!w.headerEdit(HeaderSlot::Account)->isEditable());
        w.resize(1280, 720);
        uitest::saveShot(&w, QStringLiteral("Tlsd-empty-options"));

        type(QStringLiteral("6901"));
        enter();
        key(Qt::Key_F9);
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("购货单位不能为空。  ")});
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
        type(QStringLiteral("甲公司"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Warehouse)->edit());
        type(QStringLiteral("CK001"));
        enter();
        QCOMPARE(w.headerEdit(HeaderSlot::Warehouse)->text(), QStringLiteral("总仓"));
        prompts.clear();
        key(Qt::Key_F9);
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
        QCOMPARE(count(conn, "prindx"), 1);
        QCOMPARE(conn.scalar(QStringLiteral("SELECT dwbm FROM prindx")).toString(),
                 QStringLiteral("CT001"));
        // The next bill starts empty again, and the boxes can be chosen again.
        QVERIFY(w.headerEdit(HeaderSlot::Partner)->text().isEmpty());
        QVERIFY(w.headerEdit(HeaderSlot::Partner)->isEditable());

        // 退出 with a scanned line asks even with nothing in the header; 否 discards.
        type(QStringLiteral("6901"));
        enter();
        prompts.clear();
        prompts.answer(false);
        w.deskButton(QStringLiteral("exit"))->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("单据是否保存。   ")});
        QCOMPARE(count(conn, "prindx"), 1);

        // Options saved under 设置 reach the bill on screen.
        QVERIFY(showActive(w));
        QVERIFY(!w.discountBox()->isEnabled());
        w.deskButton(QStringLiteral("options"))->click();
        QCOMPARE(w.headerEdit(HeaderSlot::Partner)->text(), QStringLiteral("甲公司"));
        QCOMPARE(w.headerEdit(HeaderSlot::Warehouse)->text(), QStringLiteral("门店"));
        QVERIFY(!w.headerEdit(HeaderSlot::Partner)->isEditable());
        QVERIFY(w.discountBox()->isEnabled());
        QCOMPARE(focused(), w.barcodeBox());
        type(QStringLiteral("6901"));
        enter();
        prompts.clear();
        key(Qt::Key_F9);
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
        QCOMPARE(conn.scalar(QStringLiteral("SELECT ckbm FROM prindx ORDER BY id DESC"))
                     .toString(),
                 QStringLiteral("CK002"));
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // The picker lists the operator's own held bills above filler rows; 确定 on a filler
    // row chooses nothing; 删除 deletes at once.
    void heldBillPicker()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        documents::Document bill;
        bill.header.rq = salestest::Today;
        bill.header.dwbm = QStringLiteral("CT001");
        bill.header.djbh = QStringLiteral("LS-2024-03-05-1");
        for (const char *zdr : {"张三", "李四", "张三"}) {
            bill.header.zdr = QString::fromUtf8(zdr);
            bill.header.zy = QString::fromUtf8(zdr);
            stockdocs::holdRetailBill(conn, bill);
        }
        core::SharedState &s = core::shared();
        {
            Tlsdcgyy picker(conn);
            QVERIFY(showActive(picker));
            QCOMPARE(picker.windowTitle(), QStringLiteral("零售挂单引用"));
            QCOMPARE(picker.grid()->rowCount(), 2 + 14);
            QCOMPARE(picker.grid()->item(0, 3)->text(), QStringLiteral("甲公司"));
            QCOMPARE(picker.grid()->item(1, 0)->text(), QStringLiteral("2024-03-05"));
            QCOMPARE(focused(), picker.grid());
            uitest::saveShot(&picker, QStringLiteral("Tlsdcgyy-held-bills"));
            picker.deleteButton()->click();
            QVERIFY(prompts.texts().isEmpty());
            QCOMPARE(picker.grid()->rowCount(), 1 + 14);
            QCOMPARE(focused(), picker.grid());
            QTest::keyClick(picker.grid(), Qt::Key_Return);
            QCOMPARE(s.DialogResult, 1);
            QCOMPARE(s.OpenId, qint64(3));
        }
        QCOMPARE(count(conn, "prindxcg"), 2);
        {
            Tlsdcgyy picker(conn);
            QVERIFY(showActive(picker));
            picker.grid()->setCurrentCell(5, 0);
            picker.okButton()->click();
            QCOMPARE(s.DialogResult, 0);
            picker.deleteButton()->click();
            QCOMPARE(count(conn, "prindxcg"), 2);
        }
    }
};

JXC_QTEST(RetailDeskTest)
#include "retail_desk_test.moc"
