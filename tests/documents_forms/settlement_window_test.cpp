/*
 * Drives the receipt and payment settlement windows (Tskd, Tfkd) and the settlement history window
 * (Tfkgc) by simulated keys and button presses, then checks both what the grid shows and what the
 * database holds afterwards. Small helpers read a single number from the database, one line-model
 * cell, and the partner and account balance triple; typeHeader walks the header by Enter until the
 * focus reaches the grid. Before each window is built, openDocument is called with mode 1 for a
 * new document, 2 for an existing one or 3 for viewing only. ScriptedPrompts supplies the answers
 * to the questions the window asks, and refusingDialogs collects into `shown` every dialog the
 * window tries to open, so an empty list means none was opened. Most tests end by requiring
 * checkInvariants to report nothing.
 */
#include "sales_window_support.h"

#include "core/window_registry.h"
#include "documents/document_service.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/settlement_history_window.h"
#include "documents/forms/settlement_window.h"
#include "documents/forms/trade_document_window.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/number_box.h"
#include "support/qt_test_registry.h"
#include "stockdocs/stock_policies.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "../ui/window_test_support.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>

using documents::forms::DocumentFrame;
using documents::forms::HeaderSlot;
using documents::forms::Tfkd;
using documents::forms::Tfkgc;
using documents::forms::Tskd;
using namespace salestest;

namespace {

double number(db::Connection &conn, const char *sql, const QVariantList &params = {})
{
    return conn.scalar(QString::fromUtf8(sql), params).toDouble();
}

// Reads the open balance (ye) of one prindx row; the tests follow this value as settlements are
// saved, changed and reversed.
double ye(db::Connection &conn, qint64 id)
{
    return number(conn, "SELECT ye FROM prindx WHERE id = ?", {id});
}

QString cell(const DocumentFrame &w, int row, const char *field)
{
    // The column is found by field name, so a test does not depend on the column order; blank rows
    // give an empty string.
    const auto *m = w.lineModel();
    return m->data(m->index(row, m->columnOf(QLatin1String(field)))).toString();
}

// The partner and account balances a payment or receipt moves.
QStringList balances(db::Connection &conn)
{
    // Gives qmys and qmyf of partner CT001 and qmye of account YH001 as text with two decimals, so
    // whole lists compare exactly without rounding noise. Example: after a first receipt of 50,
    // the 90 owed (120 sold less 30 returned) becomes "40.00" and the account goes from 1000 to
    // "1050.00". If the partner is missing, the list is empty.
    QStringList out;
    db::Rows q = conn.exec(QStringLiteral(
        "SELECT qmys, qmyf, (SELECT qmye FROM xjyhbm WHERE bm = 'YH001') FROM wldwbm "
        "WHERE dwbm = 'CT001'"));
    while (q.next())
        out << QString::number(q.value(0).toDouble(), 'f', 2)
            << QString::number(q.value(1).toDouble(), 'f', 2)
            << QString::number(q.value(2).toDouble(), 'f', 2);
    return out;
}

// Partner CT001 chosen by its code, the handler and department left empty (passed with
// Enter, no picker opened), the default account kept, `amount` typed; ends with the focus
// in the first line's settled amount.
void typeHeader(DocumentFrame &w, const QString &amount, QStringList &shown)
{
    // Precondition: the partner field already has the focus, as it does in a freshly shown window.
    QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
    type(QStringLiteral("CT001"));
    // Only dialogs opened from here on are checked, so dialogs recorded earlier in the same test
    // do not count.
    const qsizetype recorded = shown.size();
    for (HeaderSlot slot : {HeaderSlot::Handler, HeaderSlot::Department, HeaderSlot::Account}) {
        enter();
        QCOMPARE(focused(), w.headerEdit(slot)->edit());
    }
    QCOMPARE(shown.mid(recorded), QStringList());
    enter();
    QCOMPARE(focused(), w.amountBox());
    // Selecting first makes the typed amount replace the box's current value instead of being
    // appended to it.
    w.amountBox()->selectAll();
    type(amount);
    enter();
    QCOMPARE(focused(), w.summaryEdit());
    enter();
    QCOMPARE(focused(), w.grid());
    // The walk ends in the settled-amount column (jsje), ready for the test to type on a line.
    QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("jsje"));
}

// Checking isEnabled first makes pressing a disabled button fail the test instead of silently
// doing nothing; the press goes through focus and Enter, the same keystrokes a user would use.
void press(QPushButton *button)
{
    QVERIFY(button->isEnabled());
    button->setFocus();
    enter();
}

} // namespace

// Each slot opens its own sales data set with OPEN_SALES_SET, so no state in the database carries
// from one test to the next.
class SettlementWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A sale on credit settled by two receipts (by hand, then by 自动分配 with a return
    // listed negated), the second settled anew and reversed; the sale's open balance
    // follows every step and the reversal restores it.
    void receiptsSettleASaleInTwoParts()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // The return is created first, so it is listed on row 0 and the sale on row 1; with
        // quantities 3 and 12 their balances are 30 and 120.
        const qint64 ret = onCredit(conn, 5, 3);
        const qint64 sale = onCredit(conn, 4, 12);
        QVERIFY(ret > 0 && sale > 0);
        QCOMPARE(ye(conn, sale), 120.0);
        QCOMPARE(ye(conn, ret), 30.0);

        openDocument(1, 6);
        Tskd w(conn);
        QStringList shown;
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("____收款单____"));
        QCOMPARE(w.windowTitle(), QStringLiteral("制单：张三"));
        QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("SK-")));
        // A new, unsaved receipt cannot be reversed, browsed or reselected yet.
        for (const char *key : {"hc", "prev", "next", "reselect"})
            QVERIFY(!w.button(QLatin1String(key))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("config"))->isVisible());

        // First receipt, 50 typed on the sale's line.
        typeHeader(w, QStringLiteral("50"), shown);
        // The return is shown with a negated balance, even though its stored ye stays at 30.
        QCOMPARE(cell(w, 0, "djbh"), QStringLiteral("XT-2024-03-05-1"));
        QCOMPARE(cell(w, 0, "ye"), QStringLiteral("-30.00"));
        QCOMPARE(cell(w, 1, "ye"), QStringLiteral("120.00"));
        // In this grid the row count is the open documents plus eleven blank rows: 13 here with
        // two, 12 with one, 11 with none.
        QCOMPARE(w.lineModel()->rowCount(), 13);
        enter();  // the return's line is left at 0
        type(QStringLiteral("50"));
        enter();
        QCOMPARE(cell(w, 1, "jsje"), QStringLiteral("50.00"));
        const int dateColumn = w.lineModel()->columnOf("rq");
        // The date column's footer carries the total's label, while the jsje footer carries the
        // sum.
        QCOMPARE(w.lineModel()->footerText(dateColumn), QStringLiteral("合计"));
        QCOMPARE(w.lineModel()->footerText(w.lineModel()->columnOf("jsje")),
                 QStringLiteral("50.00"));
        // A line without a document keeps 0 whatever is typed.
        w.grid()->goToCell(4, QStringLiteral("jsje"));
        type(QStringLiteral("9"));
        enter();
        QCOMPARE(cell(w, 4, "jsje"), QString());
        prompts.answer(true);
        press(w.button(QStringLiteral("save")));
        QCOMPARE(prompts.lastText(), documents::SaveQuestion);
        // The sale goes from 120 to 70 after 50 is settled; the return, left at 0, keeps its 30.
        QCOMPARE(ye(conn, sale), 70.0);
        QCOMPARE(ye(conn, ret), 30.0);
        const QStringList afterFirst = balances(conn);
        QCOMPARE(afterFirst, (QStringList{"40.00", "0.00", "1050.00"}));
        QCOMPARE(number(conn, "SELECT count(*) FROM skd"), 1.0);

        // Second receipt of 100 by 自动分配: the return taken, the sale's 70 settled, the
        // return given back as far as money is left (30 of 60): it stays unused.
        QCOMPARE(w.lineModel()->rowCount(), 11);
        typeHeader(w, QStringLiteral("100"), shown);
        press(w.button(QStringLiteral("allocate")));
        QCOMPARE(cell(w, 0, "jsje"), QStringLiteral("0.00"));
        // Only the sale's 70 shows as settled, although the receipt is for 100.
        QCOMPARE(cell(w, 1, "jsje"), QStringLiteral("70.00"));
        uitest::saveShot(&w, QStringLiteral("Tskd-receipt-allocated"));
        prompts.answer(true);
        press(w.button(QStringLiteral("save")));
        QCOMPARE(ye(conn, sale), 0.0);
        // The receipt just saved has the highest prindx id.
        const qint64 second = conn.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong();
        // The full 100 reaches the balances whatever part of it was allocated: 40 - 100 = -60 owed
        // and 1050 + 100 = 1150 in the account.
        QCOMPARE(balances(conn), (QStringList{"-60.00", "0.00", "1150.00"}));
        const QStringList afterSecond = balances(conn);
        w.close();

        // 重选单据 of the second receipt: the sale is offered at 70 again; nothing is
        // written until the window is left with Yes.
        openDocument(2, 6, second);
        Tskd again(conn);
        again.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(again));
        // Opened in mode 2, the saved receipt shows the sale line with its 70 settled and nothing
        // open.
        QCOMPARE(cell(again, 0, "jsje"), QStringLiteral("70.00"));
        QCOMPARE(cell(again, 0, "ye"), QStringLiteral("0.00"));
        // A saved receipt cannot be allocated again until it is reselected.
        QVERIFY(!again.button(QStringLiteral("allocate"))->isEnabled());
        press(again.button(QStringLiteral("reselect")));  // answered No
        QCOMPARE(prompts.lastText(), Tskd::ReselectQuestion);
        QVERIFY(!again.isReselected());
        prompts.answer(true);
        press(again.button(QStringLiteral("reselect")));
        QVERIFY(again.isReselected());
        for (const char *key : {"hc", "prev", "next", "reselect", "save"})
            QVERIFY(!again.button(QLatin1String(key))->isEnabled());
        // After reselecting, the lines show the balances as they were before this receipt (the
        // sale open at 70 again), while the database still holds 0.
        QCOMPARE(cell(again, 0, "ye"), QStringLiteral("-30.00"));
        QCOMPARE(cell(again, 1, "ye"), QStringLiteral("70.00"));
        uitest::saveShot(&again, QStringLiteral("Tskd-reselected"));
        QCOMPARE(ye(conn, sale), 0.0);
        again.grid()->goToCell(1, QStringLiteral("jsje"));
        again.grid()->setFocus();
        type(QStringLiteral("40"));
        enter();
        // Closed by its title bar: nothing asked, the settlement saved stays.
        again.close();
        QCOMPARE(ye(conn, sale), 0.0);
        QCOMPARE(number(conn, "SELECT jsje FROM skd WHERE id = ?", {second}), 70.0);

        // No openDocument call comes before this window, so it opens with the mode and id left by
        // the previous call, which is the second receipt again.
        Tskd third(conn);
        third.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(third));
        prompts.answer(true);
        press(third.button(QStringLiteral("reselect")));
        third.grid()->goToCell(1, QStringLiteral("jsje"));
        third.grid()->setFocus();
        type(QStringLiteral("40"));
        enter();
        prompts.answer(true);
        // Escape asks the exit question, and Yes saves the 40 typed after reselecting.
        QTest::keyClick(&third, Qt::Key_Escape);
        QCOMPARE(prompts.lastText(), Tskd::ExitQuestion);
        QVERIFY(!third.isVisible());
        // Re-settling 40 instead of 70 reopens the sale to 30.
        QCOMPARE(ye(conn, sale), 30.0);
        QCOMPARE(ye(conn, ret), 30.0);
        // The balances match those after the second receipt, because its amount of 100 is
        // unchanged and only its allocation moved.
        QCOMPARE(balances(conn), afterSecond);

        // Reversal of the second receipt: the sale is back at 70 and the balances at
        // those after the first receipt.
        core::shared().RefreshKey.clear();
        Tskd reverse(conn);
        reverse.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(reverse));
        QCOMPARE(cell(reverse, 0, "jsje"), QStringLiteral("40.00"));
        prompts.answer(true);
        press(reverse.button(QStringLiteral("hc")));
        QCOMPARE(prompts.lastText(), documents::ReverseQuestion);
        // Reversing hands back the 40 now settled: 30 + 40 = 70.
        QCOMPARE(ye(conn, sale), 70.0);
        // The receipt's 100 is taken back out: -60 + 100 = 40 owed and 1150 - 100 = 1050 in the
        // account.
        QCOMPARE(balances(conn), afterFirst);
        QVERIFY(reverse.reversedStamp()->isVisible());
        uitest::saveShot(&reverse, QStringLiteral("Tskd-reversed"));
        QVERIFY(!reverse.button(QStringLiteral("reselect"))->isEnabled());
        QCOMPARE(core::shared().RefreshKey, QStringLiteral("hc"));
        // The next document is the reversing entry itself, which carries the other stamp and
        // cannot be reselected either.
        press(reverse.button(QStringLiteral("next")));
        QVERIFY(reverse.reversalStamp()->isVisible());
        QVERIFY(!reverse.button(QStringLiteral("reselect"))->isEnabled());
        // Opened to be viewed only (mode 3): neither reversed nor settled anew.
        const qint64 first =
            conn.scalar(QStringLiteral("SELECT min(id) FROM prindx WHERE djlx = 6")).toLongLong();
        openDocument(3, 6, first);
        Tskd viewed(conn);
        QVERIFY(showActive(viewed));
        QCOMPARE(viewed.document().header.id, first);
        QVERIFY(!viewed.document().header.hcbz);
        for (const char *key : {"hc", "reselect", "allocate", "save"})
            QVERIFY(!viewed.button(QLatin1String(key))->isEnabled());
        // Over the whole test no picker or other dialog was opened.
        QVERIFY(shown.isEmpty());
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // Enter on a receipt and on a payment visits every header field in the order the
    // window shows them, handler and department included though neither must be filled:
    // what is typed there lands in its own field and the document saves with it.
    void enterVisitsEveryHeaderFieldInScreenOrder()
    {
        // Each pair is a settlement type with the trade type it settles: a receipt (6) against a
        // sale (4), and a payment (3) against a purchase (1). Each iteration opens a fresh set.
        for (const auto &[djlx, tradeType] : {std::pair{6, 4}, std::pair{3, 1}}) {
            OPEN_SALES_SET(conn)
            testsupport::ScriptedPrompts prompts;
            conn.execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc) VALUES ('YG01', '赵六')"));
            conn.execute(QStringLiteral("INSERT INTO bmbm (parent, bmbm, bmmc) "
                                        "VALUES (0, 'BM01', '业务部')"));
            const qint64 owed = onCredit(conn, tradeType, 10);
            QVERIFY(owed > 0);
            // Neither field is required here, so the test shows that Enter still stops on both of
            // them.
            QVERIFY(!core::shared().HandlerRequired && !core::shared().DeptRequired);

            openDocument(1, djlx);
            std::unique_ptr<DocumentFrame> w;
            if (djlx == 6)
                w = std::make_unique<Tskd>(conn);
            else
                w = std::make_unique<Tfkd>(conn);
            QStringList shown;
            w->setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(*w));

            // Each stop with what is typed there; the partner has the focus first.
            const QList<std::pair<QWidget *, QString>> stops = {
                {w->headerEdit(HeaderSlot::Partner)->edit(), QStringLiteral("CT001")},
                {w->headerEdit(HeaderSlot::Handler)->edit(), QStringLiteral("YG01")},
                {w->headerEdit(HeaderSlot::Department)->edit(), QStringLiteral("BM01")},
                {w->headerEdit(HeaderSlot::Account)->edit(), QString()},
                {w->amountBox(), QStringLiteral("100")},
                {w->summaryEdit(), QStringLiteral("结清")},
            };
            // Starting at (-1, -1) lets the first stop pass the order check whatever its position.
            QPoint previous(-1, -1);
            int visited = 0;
            for (const auto &[stop, text] : stops) {
                ++visited;
                QCOMPARE(focused(), stop);
                // Reading order: further down, or on the same row further right.
                const QPoint at = stop->mapTo(w.get(), QPoint(0, stop->height() / 2));
                // Two stops count as being on the same row when their heights are within half a
                // stop's height of each other. Example: a stop at y 40 with height 20 after one at
                // y 45 differs by 5, which is at most 10, so its x must be larger.
                QVERIFY2(at.y() > previous.y() + stop->height() / 2
                             || (qAbs(at.y() - previous.y()) <= stop->height() / 2
                                 && at.x() > previous.x()),
                         qPrintable(QStringLiteral("stop %1 out of screen order").arg(visited)));
                previous = at;
                // The account's text is empty, so Enter keeps the default account.
                type(text);
                enter();
            }
            QCOMPARE(shown, QStringList());
            // The codes typed in the handler and department fields are replaced by the names
            // looked up for them.
            QCOMPARE(w->headerEdit(HeaderSlot::Handler)->text(), QStringLiteral("赵六"));
            QCOMPARE(w->headerEdit(HeaderSlot::Department)->text(), QStringLiteral("业务部"));
            QCOMPARE(focused(), w->grid());
            // Row 0 holds the one open document created above; 100 settles it fully.
            QCOMPARE(w->grid()->currentIndex().row(), 0);
            type(QStringLiteral("100"));
            enter();
            prompts.answer(true);
            press(w->button(QStringLiteral("save")));
            QCOMPARE(prompts.lastText(), documents::SaveQuestion);

            // Exactly one saved document carries every header value typed along the walk, the
            // default account included.
            QCOMPARE(number(conn, "SELECT count(*) FROM prindx WHERE djlx = ? AND dwbm = 'CT001' "
                                  "AND jsr = 'YG01' AND bmbm = 'BM01' AND xjyhbm = 'YH001' "
                                  "AND je = 100 AND zy = ?",
                            {djlx, QStringLiteral("结清")}),
                     1.0);
            QCOMPARE(ye(conn, owed), 0.0);
            QCOMPARE(documents::checkInvariants(conn), QStringList());
        }
    }

    // A supplier payment: the field order with handler and department required, the save
    // check, 自动分配 and the print (which saves first), the exit question.
    void paymentFieldsCheckAndPrint()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        conn.execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc) VALUES ('YG01', '赵六')"));
        conn.execute(QStringLiteral("INSERT INTO bmbm (parent, bmbm, bmmc) "
                                    "VALUES (0, 'BM01', '采购部')"));
        const qint64 purchase = onCredit(conn, 1, 10);
        QVERIFY(purchase > 0);
        core::shared().HandlerRequired = true;
        core::shared().DeptRequired = true;
        // The guard resets the flags even when a failing QCOMPARE returns early, so later tests
        // start with neither field required.
        auto restore = qScopeGuard([] {
            core::shared().HandlerRequired = false;
            core::shared().DeptRequired = false;
        });

        openDocument(1, 3);
        Tfkd w(conn);
        QStringList shown;
        documents::forms::FrameDialogs dialogs = refusingDialogs(&shown);
        int printedLines = -1;
        // The print dialog is replaced by a recorder that counts the lines it is given instead of
        // printing.
        dialogs.printDialog = [&](const QAbstractItemModel *lines) {
            printedLines = lines->rowCount();
        };
        w.setDialogs(dialogs);
        QVERIFY(showActive(w));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("____付款单____"));
        type(QStringLiteral("CT001"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Handler)->edit());
        // The purchase is listed as soon as the partner is accepted, while the focus moves on to
        // the handler.
        QCOMPARE(cell(w, 0, "ye"), QStringLiteral("100.00"));
        type(QStringLiteral("YG01"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Department)->edit());
        type(QStringLiteral("BM01"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Account)->edit());
        enter();
        QCOMPARE(focused(), w.amountBox());

        // The amount is still 0, so the save check refuses it and returns the focus to the amount
        // box.
        press(w.button(QStringLiteral("save")));
        QCOMPARE(prompts.lastText(), QStringLiteral("付款金额不能为0。  "));
        QCOMPARE(focused(), w.amountBox());
        // The refused 0 is selected, so the amount typed replaces it.
        type(QStringLiteral("100"));
        QCOMPARE(w.amountBox()->text(), QStringLiteral("100"));
        press(w.button(QStringLiteral("allocate")));
        QCOMPARE(cell(w, 0, "jsje"), QStringLiteral("100.00"));
        uitest::saveShot(&w, QStringLiteral("Tfkd-payment"));
        press(w.button(QStringLiteral("print")));
        // Only the one line is handed to the print dialog.
        QCOMPARE(printedLines, 1);
        const core::SharedState &s = core::shared();
        QCOMPARE(s.PrintVarCount, 10);
        QCOMPARE(s.PrintFormKey, QStringLiteral("fkd"));
        QCOMPARE(s.PrintVarNames[6], QStringLiteral("收付款账户"));
        QCOMPARE(s.PrintVarValues[6], QStringLiteral("现金"));
        QCOMPARE(s.PrintVarValues[9], QStringLiteral("FK-2024-03-05-1"));
        QCOMPARE(ye(conn, purchase), 0.0);
        // Paying the 100 clears qmyf and takes the account from 1000 to 900.
        QCOMPARE(balances(conn), (QStringList{"0.00", "0.00", "900.00"}));
        // A payment is saved with no warehouse code.
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx WHERE djlx = 3 AND jsr = 'YG01' "
                              "AND bmbm = 'BM01' AND COALESCE(ckbm, '') = '' AND je = 100"),
                 1.0);
        // A new payment follows; leaving it with a partner chosen asks, No saves nothing.
        QVERIFY(w.headerEdit(HeaderSlot::Partner)->code().isEmpty());
        type(QStringLiteral("CT001"));
        enter();
        QCOMPARE(w.lineModel()->rowCount(), 11);  // no open document left
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(prompts.lastText(), Tfkd::ExitQuestion);
        QVERIFY(!w.isVisible());
        // Leaving with No wrote no second payment.
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx WHERE djlx = 3"), 1.0);
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // Another partner chosen whose open documents cannot be read: the error is told and no
    // document of the partner chosen before stays listed as if it were the new one's.
    void openDocumentsThatCannotBeReadListNone()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // A second partner with a credit limit and a sale of its own, so that choosing it has open
        // documents to read.
        conn.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                    "VALUES ('CT002', '乙公司', 1000000)"));
        QVERIFY(onCredit(conn, 4, 12) > 0);
        QVERIFY(onCredit(conn, 4, 3, QStringLiteral("CT002")) > 0);
        openDocument(1, 6);
        Tskd w(conn);
        QStringList shown;
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        type(QStringLiteral("CT001"));
        enter();
        QCOMPARE(cell(w, 0, "ye"), QStringLiteral("120.00"));
        // From here on, reading ye of CT002's prindx rows fails.
        const testsupport::FailingRows broken(conn, QStringLiteral("prindx"), QStringLiteral("ye"),
                                              QStringLiteral("dwbm = 'CT002'"));
        QLineEdit *partner = w.headerEdit(HeaderSlot::Partner)->edit();
        partner->setFocus();
        partner->selectAll();
        type(QStringLiteral("CT002"));
        enter();
        QCOMPARE(w.headerEdit(HeaderSlot::Partner)->code(), QStringLiteral("CT002"));
        // The read error is the only prompt shown.
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY(!prompts.lastText().isEmpty());
        // No row may still carry a document number of CT001's sale.
        for (int row = 0; row < w.lineModel()->rowCount(); ++row)
            QVERIFY2(cell(w, row, "djbh").isEmpty(), qPrintable(cell(w, row, "djbh")));
    }

    // A consignment settlement left unpaid is listed among the customer's documents;
    // double-clicking its line opens it in its own window through the registry (mode 2,
    // the type in Param1).
    void consignmentSettlementIsListedAndOpens()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // The stock policies must be registered before the service checks and saves the stock
        // documents of types 28 and 29.
        stockdocs::registerStockPolicies();
        documents::DocumentService service(conn,
                                           documents::DocumentSettings::fromShared(core::shared()));
        qint64 settlement = 0;
        // Type 28 with 10 at 6 and nothing paid, then type 29 with 4 at 10 and 15 paid;
        // `settlement` keeps the id of the second one.
        for (const auto &[djlx, sl, dj, sfje] : {std::tuple{28, 10.0, 6.0, 0.0},
                                                 std::tuple{29, 4.0, 10.0, 15.0}}) {
            documents::Document doc = service.newDocument(djlx);
            doc.header.dwbm = QStringLiteral("CT001");
            doc.header.ckbm = QStringLiteral("CK001");
            doc.header.xjyhbm = QStringLiteral("YH001");
            doc.header.sfje = sfje;
            documents::DocumentLine line;
            line.spbm = QStringLiteral("SP01");
            line.sl = sl;
            line.dj = dj;
            line.cbjj = 5;
            documents::recalcStockLine(line);
            doc.lines << line;
            // check returns nothing when the document has no error.
            QVERIFY(!service.check(doc));
            settlement = service.save(doc).id;
            QVERIFY(settlement > 0);
        }
        // The settlement's open balance is 4 × 10 - 15 = 25.
        QCOMPARE(ye(conn, settlement), 25.0);

        openDocument(1, 6);
        Tskd w(conn);
        QStringList shown;
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        typeHeader(w, QStringLiteral("25"), shown);
        QCOMPARE(w.lineModel()->rowCount(), 12);
        QCOMPARE(cell(w, 0, "ye"), QStringLiteral("25.00"));

        // Twtfh may be absent from the registry in this test build; in that case a recorder is
        // registered in its place, noting the open mode, id and Param1 it is called with.
        const bool standIn = !core::windows().isRegistered(QStringLiteral("Twtfh"));
        QStringList opened;
        if (standIn) {
            core::windows().add(QStringLiteral("Twtfh"), [&opened] {
                const core::SharedState &s = core::shared();
                opened << QStringLiteral("%1 %2 %3").arg(s.OpenMode).arg(s.OpenId).arg(s.Param1);
            });
        }
        // The recorder is removed again even if the test fails, so later tests see the registry as
        // it was.
        auto release = qScopeGuard([standIn] {
            if (standIn)
                core::windows().remove(QStringLiteral("Twtfh"));
        });
        if (standIn) {
            const QModelIndex first = w.lineModel()->index(0, 0);
            emit w.grid()->doubleClicked(first);
            // The double-click opens the settlement in mode 2, with its own id and type 29 in
            // Param1.
            QCOMPARE(opened, QStringList{QStringLiteral("2 %1 29").arg(settlement)});
        }
        // Queued for the save question; allocate settles the full 25.
        prompts.answer(true);
        press(w.button(QStringLiteral("allocate")));
        press(w.button(QStringLiteral("save")));
        QCOMPARE(ye(conn, settlement), 0.0);
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // The settlement history of a sale lists its receipts; Enter opens one on top; the
    // sale's 收款过程 button is enabled now that the history exists.
    void historyListsAndOpensTheReceipts()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        const qint64 sale = onCredit(conn, 4, 12);
        documents::DocumentService service(conn,
                                           documents::DocumentSettings::fromShared(core::shared()));
        qint64 receipts[2] = {};
        for (int i = 0; i < 2; ++i) {
            documents::Document doc = service.newDocument(6);
            doc.header.dwbm = QStringLiteral("CT001");
            doc.header.xjyhbm = QStringLiteral("YH001");
            doc.header.sfje = 80;
            // The two receipts settle 20 and then 30 of the sale: 120 - 50 leaves 70.
            doc.lines << documents::settlementLine(1, sale, 20 + 10 * i);
            QVERIFY(!service.check(doc));
            receipts[i] = service.save(doc).id;
        }
        QCOMPARE(ye(conn, sale), 70.0);

        // The sale opened in mode 2 enables its history button, because receipts now exist for it.
        openDocument(2, 4, sale);
        documents::forms::Txsd sw(conn);
        QVERIFY(showActive(sw));
        QVERIFY(sw.button(QStringLiteral("receipts"))->isEnabled());
        sw.close();

        // The history window is given the sale's id and "2" in Param1 through shared state,
        // instead of through openDocument.
        core::shared().Param1 = QStringLiteral("2");
        core::shared().OpenId = sale;
        Tfkgc h(conn);
        QVERIFY(showActive(h));
        QCOMPARE(h.windowTitle(), QStringLiteral("收款过程"));
        ui::DataGrid *g = h.grid();
        // The two receipts, then ten blank rows; Enter on a blank row opens nothing.
        QCOMPARE(g->gridModel()->rowCount(), 12);
        // Row 1 is the second receipt: 30 settled out of its 80.
        QCOMPARE(g->gridModel()->value(1, QStringLiteral("jsje")).toDouble(), 30.0);
        QCOMPARE(g->gridModel()->value(1, QStringLiteral("sfje")).toDouble(), 80.0);
        QCOMPARE(g->footerText(QStringLiteral("jsje")), QStringLiteral("50.00"));
        // The last blank row shows nothing at all, not even 0.00 in the amount columns.
        for (const char *shown : {"rq", "djbh", "zy", "sfje", "jsje"}) {
            const int column = g->gridModel()->columnOf(QLatin1String(shown));
            QCOMPARE(g->gridModel()->displayText(11, column), QString());
        }
        uitest::saveShot(&h, QStringLiteral("Tfkgc-history"));
        // Row 2 is the first blank row.
        g->setCurrentSourceRow(2);
        g->view()->setFocus();
        enter();
        QVERIFY(!h.findChild<Tskd *>());
        g->setCurrentSourceRow(1);
        g->view()->setFocus();
        enter();
        // The receipt opens as a child of the history window.
        auto *opened = h.findChild<Tskd *>();
        QVERIFY(opened);
        // The child window may become visible only after events are processed, so the check waits
        // for it.
        QTRY_VERIFY(opened->isVisible());
        QCOMPARE(opened->document().header.id, receipts[1]);
        QCOMPARE(opened->mode(), 2);
        uitest::saveShot(opened, QStringLiteral("Tskd-from-history"));
        opened->close();
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }
};

JXC_QTEST(SettlementWindowTest)
#include "settlement_window_test.moc"
