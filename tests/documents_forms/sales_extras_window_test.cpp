#include "sales_window_support.h"

#include "core/bill_forms.h"
#include "core/program_folder.h"
#include "core/window_registry.h"
#include "documents/document_service.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/member_card_entry_dialog.h"
#include "documents/forms/price_reference_dialog.h"
#include "documents/forms/sales_return_window.h"
#include "documents/forms/sales_template_print.h"
#include "documents/forms/trade_document_window.h"
#include "masterdata/forms/number_box.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/grid_footer.h"
#include "ui/report_renderer.h"
#include "../ui/window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

using documents::forms::FrameDialogs;
using documents::forms::HeaderSlot;
using documents::forms::SalesDialogs;
using documents::forms::Tjgck;
using documents::forms::Tsrhykh;
using documents::forms::Txsd;
using documents::forms::Txsthd;
using salestest::enter;
using salestest::focused;
using salestest::type;

namespace {

// Reads one query result as a double for comparing posted figures with literal numbers.
double number(db::Connection &conn, const QString &sql)
{
    return conn.scalar(sql).toDouble();
}

void openNew(int type)
{
    // Sets what a document window reads when it is built: OpenMode 1, OpenId 0 and the bill type
    // in Param1, so it must run before the window is constructed; the tests open types 4 and 5.
    core::SharedState &s = core::shared();
    s.OpenMode = 1;
    s.OpenId = 0;
    s.Param1 = QString::number(type);
}

bool showActive(QWidget &w)
{
    // Waits until the window is active so key clicks sent to the focus widget reach it; a timeout
    // returns false and fails the QVERIFY.
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// The member card dialog answered with `kh`.
FrameDialogs cardDialog(const QString &kh)
{
    // codePicker and goodsPicker refuse every request, so a test that needs the goods picker
    // replaces it.
    FrameDialogs d;
    // memberCard writes kh to Result1 and accepts, as if the card number had been typed; an empty
    // kh is passed where no card is expected.
    d.memberCard = [kh] {
        core::shared().Result1 = kh;
        return true;
    };
    d.codePicker = [](const QString &, const QString &) { return false; };
    d.goodsPicker = [](const QString &, const QString &) { return false; };
    return d;
}

// Enters customer CT001 by its code, keeps the warehouse shown and goes on through the
// header into the grid.
void enterCustomer()
{
    type(QStringLiteral("CT001"));
    enter();
    salestest::enterToLines(nullptr);
}

} // namespace

// Qt test class for the sales-side windows; each private slot is one test case.
class SalesExtrasWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A return from the keyboard: goods back into stock at their average cost, batch typed,
    // refund out of the account, member card by F2 (a refused card first).
    void returnFromTheKeyboardWithMemberCard()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // Type 5 makes the next window a new sales return.
        openNew(5);
        Txsthd w(conn);
        // The first card answer is NOCARD, which the window refuses with the prompt checked below.
        w.setDialogs(cardDialog(QStringLiteral("NOCARD")));
        QVERIFY(showActive(w));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("____销售退货单____"));
        // A return has no collection date box, so collectionDateBox() is null.
        QVERIFY(!w.collectionDateBox());
        enterCustomer();
        QCOMPARE(focused(), w.grid());
        // F2 in the grid opens the member card dialog.
        QTest::keyClick(focused(), Qt::Key_F2);
        QCOMPARE(prompts.lastText(), QStringLiteral("会员卡已停用，请与会员卡管理中心联系！  "));
        // With VIP1 the card is taken and kept as the header's kh extra text.
        w.setDialogs(cardDialog(QStringLiteral("VIP1")));
        QTest::keyClick(focused(), Qt::Key_F2);
        QCOMPARE(w.document().header.textExtra(QStringLiteral("kh")), QStringLiteral("VIP1"));

        type(QStringLiteral("SP01"));
        enter();
        // SP01 is costed by average, and 5.0 becomes the line cost.
        QCOMPARE(w.document().lines[0].cbjj, 5.0);
        // Goods costed by average go on to their quantity; batch number and date can still
        // be typed on a return.
        QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("sl"));
        // From the batch cell Enter moves through the date, quantity 4, price 20 and then the
        // discount.
        w.grid()->goToCell(0, QStringLiteral("ph"));
        type(QStringLiteral("B7"));
        enter();
        type(QStringLiteral("2024-02-01"));
        enter();
        type(QStringLiteral("4"));
        enter();
        type(QStringLiteral("20"));
        enter();
        type(QStringLiteral("0.955"));  // a return's discount is cut to two decimals
        enter();
        // 4 × 20 = 80, times the discount 0.96 gives the line amount 76.8.
        QCOMPARE(w.document().lines[0].zk, 0.96);
        QCOMPARE(w.document().lines[0].hsje, 76.8);
        // The footer's total is the amount posted (after the discount), not the 80 before.
        QCOMPARE(w.grid()->footer()->text(w.lineModel()->columnOf("spbm")),
                 QStringLiteral(" 合计：76.80"));
        // 6.8 of the refund is paid out of the account.
        w.amountBox()->setValue(6.8);

        prompts.clear();
        prompts.answer(true);
        w.button(QStringLiteral("save"))->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("     确认保存  ?   ")});
        // After one save: SP01 stock rises by 4 to 104, YH001 falls by 6.8 to 993.2, the other 70
        // of 76.8 takes CT001's receivable to -70, and card VIP1's total falls by 76.8.
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx WHERE djlx = 5"), 1.0);
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE spbm = 'SP01'"), 104.0);
        QCOMPARE(number(conn, "SELECT qmys FROM wldwbm WHERE dwbm = 'CT001'"), -70.0);
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 993.2);
        QCOMPARE(number(conn, "SELECT ljje FROM hyk WHERE kh = 'VIP1'"), -76.8);
        // The return line keeps the typed batch and date and the average cost 5.0.
        db::Rows line = conn.exec(QStringLiteral("SELECT ph, scrq, cbjj FROM xsthd"));
        QVERIFY(line.next());
        QCOMPARE(line.value(0).toString(), QStringLiteral("B7"));
        QCOMPARE(line.value(1).toDate(), QDate(2024, 2, 1));
        QCOMPARE(line.value(2).toDouble(), 5.0);
        uitest::saveShot(&w, QStringLiteral("return-new"));

        // Leaving a document with entries asks first; No leaves without saving.
        enterCustomer();
        // The window is empty again after the save, so the customer is entered anew.
        type(QStringLiteral("SP01"));
        enter();
        prompts.clear();
        QTest::keyClick(focused(), Qt::Key_Escape);
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("单据是否保存。   ")});
        // The window closes and prindx still holds the one saved return.
        QVERIFY(!w.isVisible());
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 1.0);
    }

    // Goods costed by batch take their batch and cost from the batch picker; a cancelled
    // picker leaves cost 0 and no batch. The price reference sets the line price.
    void batchPickerAndPriceReference()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // Set in the shared state before the window is built; the price default checked further
        // down is taken with this flag on.
        core::shared().SalesPriceFromGoods = true;
        openNew(4);
        Txsd w(conn);
        w.setDialogs(cardDialog(QString()));
        QStringList asked;
        bool choose = false;
        SalesDialogs sales;
        // Logs its three parameters; while choose is false it refuses, and once true it answers
        // batch P1, its date and cost 4 through the shared results.
        sales.batchPicker = [&] {
            const core::SharedState &s = core::shared();
            asked << s.Param1 + QLatin1Char(' ') + s.Param2 + QLatin1Char(' ') + s.Param3;
            if (!choose)
                return false;
            core::shared().Result1 = QStringLiteral("P1");
            core::shared().Result2 = QStringLiteral("2024-01-10");
            core::shared().ResultDate = QDate(2024, 1, 10);
            core::shared().ResultFloat = 4;
            return true;
        };
        // Logs the goods passed in Param1 and answers price 11.
        sales.priceReference = [&] {
            asked << QStringLiteral("price ") + core::shared().Param1;
            core::shared().ResultFloat = 11;
            return true;
        };
        w.setSalesDialogs(sales);
        QVERIFY(showActive(w));
        enterCustomer();
        type(QStringLiteral("SP02"));
        enter();
        QCOMPARE(w.document().lines[0].cbjj, 0.0);
        QVERIFY(w.document().lines[0].ph.isEmpty());
        choose = true;
        w.grid()->goToCell(1, QStringLiteral("spbm"));
        type(QStringLiteral("SP02"));
        enter();
        // The picker was asked once per entry of SP02, both times with the same parameters.
        QCOMPARE(asked, (QStringList{"CK001 SP02 lrdj", "CK001 SP02 lrdj"}));
        QCOMPARE(w.document().lines[1].ph, QStringLiteral("P1"));
        QCOMPARE(w.document().lines[1].scrq, QDate(2024, 1, 10));
        QCOMPARE(w.document().lines[1].cbjj, 4.0);

        // The first preset price is the default of a new line; the price reference
        // replaces it and the line is computed again.
        w.grid()->goToCell(2, QStringLiteral("spbm"));
        type(QStringLiteral("SP01"));
        enter();
        // A new SP01 line starts at price 12; quantity 2 is typed next.
        QCOMPARE(w.document().lines[2].dj, 12.0);
        type(QStringLiteral("2"));
        enter();
        const QModelIndex price = w.lineModel()->index(2, w.lineModel()->columnOf("dj"));
        w.grid()->setCurrentIndex(price);
        // Emitting doubleClicked stands in for a mouse double-click on the price cell, which opens
        // the price reference.
        emit w.grid()->doubleClicked(price);
        QCOMPARE(asked.last(), QStringLiteral("price SP01"));
        QCOMPARE(w.document().lines[2].dj, 11.0);
        // 2 at the reference price 11 recomputes je to 22.
        QCOMPARE(w.document().lines[2].je, 22.0);

        // 新增商品明细: the goods picker's choice goes on the first blank line and the
        // quantity is typed next.
        FrameDialogs picking = cardDialog(QString());
        // Logs the warehouse it is given and answers SP01.
        picking.goodsPicker = [&](const QString &warehouse, const QString &) {
            asked << QStringLiteral("goods ") + warehouse;
            core::shared().Result1 = QStringLiteral("SP01");
            return true;
        };
        w.setDialogs(picking);
        w.button(QStringLiteral("newLine"))->click();
        QCOMPARE(asked.last(), QStringLiteral("goods CK001"));
        QCOMPARE(w.document().lines[3].spbm, QStringLiteral("SP01"));
        type(QStringLiteral("5"));
        enter();
        QCOMPARE(w.document().lines[3].sl, 5.0);
        uitest::saveShot(&w, QStringLiteral("sale-lines"));
    }

    void priceReferenceListsThePresetAndRetailPrices()
    {
        OPEN_SALES_SET(conn)
        core::SharedState &s = core::shared();
        struct Case
        {
            const char *goods;
            int row;           // -1: cancelled
            int dialogResult;
            double price;
        };
        // Rows 2 and 3 pick 10 and 15; cancelling gives DialogResult 0 and leaves the -1; Enter on
        // row 0 for unknown goods NONE also gives 0 and leaves -1.
        const Case cases[] = {{"SP01", 2, 1, 10}, {"SP01", 3, 1, 15}, {"SP01", -1, 0, -1},
                              {"NONE", 0, 0, -1}};
        for (const Case &c : cases) {
            s.Param1 = QString::fromLatin1(c.goods);
            // Sentinel values, so each check shows what the dialog itself wrote.
            s.ResultFloat = -1;
            s.DialogResult = 7;
            Tjgck dialog(conn);
            dialog.show();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("价格参考"));
            if (c.goods == QLatin1String("SP01")) {
                // For SP01 the grid lists four prices: preset prices first, the retail price last,
                // with 11 on row 1.
                QCOMPARE(dialog.grid()->rowCount(), 4);
                QCOMPARE(dialog.grid()->item(0, 0)->text(), QStringLiteral("预售价1"));
                QCOMPARE(dialog.grid()->item(3, 0)->text(), QStringLiteral("零售价"));
                QCOMPARE(dialog.grid()->item(1, 1)->text(), QStringLiteral("11"));
            }
            if (c.row >= 0) {
                dialog.grid()->setCurrentCell(c.row, 0);
                QTest::keyClick(dialog.grid(), Qt::Key_Return);
            } else {
                dialog.cancelButton()->click();
            }
            QVERIFY(!dialog.isVisible());
            QCOMPARE(s.DialogResult, c.dialogResult);
            QCOMPARE(s.ResultFloat, c.price);
        }
    }

    void memberCardEntryKeepsTheTextAsTyped()
    {
        core::SharedState &s = core::shared();
        // A typed number is kept with its leading space; blank or empty text gives DialogResult 0
        // and leaves Result1 as it was.
        const struct
        {
            QString typed;
            int dialogResult;
            QString result;
        } cases[] = {{QStringLiteral(" 1001"), 1, QStringLiteral(" 1001")},
                     {QStringLiteral("   "), 0, QStringLiteral("kept")},
                     {QString(), 0, QStringLiteral("kept")}};
        for (const auto &c : cases) {
            // Sentinels, so the checks show what the dialog wrote.
            s.Result1 = QStringLiteral("kept");
            s.DialogResult = 9;
            Tsrhykh dialog;
            QVERIFY(showActive(dialog));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("请输入会员卡卡号"));
            // Showing the dialog already resets DialogResult to 0.
            QCOMPARE(s.DialogResult, 0);
            QCOMPARE(focused(), dialog.Edit1());
            type(c.typed);
            enter();  // the default button
            QVERIFY(!dialog.isVisible());
            QCOMPARE(s.DialogResult, c.dialogResult);
            QCOMPARE(s.Result1, c.result);
        }
        // Cancel also gives 0.
        Tsrhykh cancelled;
        cancelled.show();
        cancelled.cancelButton()->click();
        QCOMPARE(s.DialogResult, 0);
    }

    // 其他打印: a new sale is saved first, then its template is shown with the lines as
    // "Detail" and the variables; a missing template file gives an empty report.
    void templatePrintSavesFirstAndToleratesAMissingFile()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // Template files are written and read under a temporary program folder, which the scope
        // guard resets when the slot ends.
        QTemporaryDir folder;
        core::setProgramFolder(folder.path());
        auto restore = qScopeGuard([] { core::setProgramFolder(QString()); });
        ui::ReportTemplate tpl;
        // The title joins four variables; the columns read spmc from Detail and hsje, and the file
        // goes to the path for tax rate 0.
        tpl.title.height = 10;
        tpl.title.items << ui::ReportItem{QStringLiteral("[单据编号] [单位名称] [客户名称] [Company]"),
                                          0, 0, 180, 6, {}, Qt::AlignLeft, false};
        tpl.columns << ui::ReportColumn{QStringLiteral("Detail.spmc"), QStringLiteral("名称")};
        tpl.columns << ui::ReportColumn{QStringLiteral("hsje"), QStringLiteral("金额")};
        QVERIFY(documents::forms::writeTemplateFile(
            documents::forms::saleTemplatePath(0), tpl));
        core::shared().CompanyName = QStringLiteral("本店");

        openNew(4);
        Txsd w(conn);
        w.setDialogs(cardDialog(QString()));
        QStringList printed;
        SalesDialogs sales;
        sales.templatePreview = [&](const ui::ReportDocument &doc) { printed << doc.text(); };
        w.setSalesDialogs(sales);
        QVERIFY(showActive(w));
        // Both buttons are enabled on a new sale.
        QVERIFY(w.button(QStringLiteral("template"))->isEnabled());
        QVERIFY(w.button(QStringLiteral("order"))->isEnabled());  // the order picker is built
        enterCustomer();
        type(QStringLiteral("SP01"));
        enter();
        type(QStringLiteral("2"));
        enter();
        type(QStringLiteral("9"));
        enter();
        // Printing an unsaved sale saves it without a confirm question and previews once; 2 at 9
        // gives the 18 checked below.
        w.button(QStringLiteral("template"))->click();
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 1.0);  // saved without asking
        QVERIFY(prompts.texts().isEmpty());
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed[0].contains(QStringLiteral("XS-2024-03-05-1 甲公司 李四 本店")),
                 qPrintable(printed[0]));
        QVERIFY(printed[0].contains(QStringLiteral("铅笔")));
        QVERIFY(printed[0].contains(QStringLiteral("18")));
        // After printing, the window is an empty new document again, so it has no partner code.
        QVERIFY(w.headerEdit(HeaderSlot::Partner)->code().isEmpty());

        // With a default tax rate the "_1" file is read; it is missing: an empty report.
        core::shared().DefaultTaxRate = 17;
        auto noTax = qScopeGuard([] { core::shared().DefaultTaxRate = 0; });
        QVERIFY(documents::forms::saleTemplatePath(17).endsWith(
            QStringLiteral("Reports/SaleInvoice_1.rep")));
        // OpenMode 2 with the saved id opens that sale for viewing.
        core::shared().OpenMode = 2;
        core::shared().OpenId = conn.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong();
        Txsd view(conn);
        view.setSalesDialogs(sales);
        view.show();
        // Printing with no template file gives a report without the lines and no prompt.
        view.printTemplate();
        QCOMPARE(printed.size(), 2);
        QVERIFY(!printed[1].contains(QStringLiteral("铅笔")));
        QCOMPARE(prompts.texts(), QStringList());

        // 设计打印样式 edits the file of the tax rate in force, creating it.
        SalesDialogs designer;
        // Renames the template and accepts only with one data row and the warehouse variable 总仓;
        // the rename read back below shows the accepted template was written to the tax-17 file.
        designer.templateDesigner = [](ui::ReportTemplate &t, const ui::ReportData &data,
                                       const ui::ReportVariables &vars) {
            t.name = QStringLiteral("改过");
            return data.rowCount() == 1 && vars.value(QStringLiteral("仓库")) == "总仓";
        };
        view.setSalesDialogs(designer);
        view.designTemplate();
        QCOMPARE(documents::forms::readTemplateFile(documents::forms::saleTemplatePath(17)).name,
                 QStringLiteral("改过"));

        // Designing from a new sale checks it but saves nothing.
        core::shared().OpenMode = 1;
        Txsd fresh(conn);
        fresh.setDialogs(cardDialog(QString()));
        fresh.setSalesDialogs(designer);
        QVERIFY(showActive(fresh));
        fresh.designTemplate();
        QCOMPARE(prompts.lastText(), QStringLiteral("购货单位不能为空。  "));
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 1.0);
    }

    void shippedTemplatesAreOursAndPrintASale()
    {
        // Each shipped file must have columns and print both a variable and a detail row passed
        // through detailDataSet.
        for (const char *file : {"SaleInvoice.rep", "SaleInvoice_1.rep"}) {
            const ui::ReportTemplate tpl = documents::forms::readTemplateFile(
                QStringLiteral(JXC_SHIPPED_REPORTS "/") + QLatin1String(file));
            QVERIFY(!tpl.columns.isEmpty());
            ui::ReportVariables vars;
            vars.set(QStringLiteral("单据编号"), QStringLiteral("XS-1"));
            const ui::ReportData lines({QStringLiteral("spmc"), QStringLiteral("hsje")},
                                       {QStringLiteral("商品名称"), QStringLiteral("含税金额")},
                                       {{QStringLiteral("铅笔"), 12.5}});
            const QString text = ui::ReportRenderer::layout(
                tpl, documents::forms::detailDataSet(lines), vars).text();
            QVERIFY2(text.contains(QStringLiteral("XS-1")) && text.contains(QStringLiteral("铅笔")),
                     qPrintable(text));
        }
    }

    void registeredForTheSalesTypes()
    {
        // The two sales types used here, 4 and 5, and types 7 and 8 have registered bill forms.
        for (int type : {4, 5, 7, 8})
            QVERIFY(core::hasBillForm(type));
    }

    // 订单, 参照格式 and 参照原销售单输入 through stand-ins for their pickers: an order's lines
    // are delivered by the sale; a copied sale touches no order; a return taken from a
    // sale carries its number, cost and reference.
    void linesFromAnOrderAndFromEarlierSales()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // Order 9 for CT001 has two SP01 lines, 4 at 10 with discount 0.5 and 2 at 10
        // undiscounted, none delivered yet.
        conn.execute(QStringLiteral("INSERT INTO prindxdd (id, djlx, djbh, dwbm, je, wcbz, yzxbz) "
                                    "VALUES (9, 2, 'XSD-1', 'CT001', 60, 0, 0)"));
        conn.execute(QStringLiteral("INSERT INTO xsdd (id, hh, spbm, sl, dj, zk, sll, jhsl) "
                                    "VALUES (9, 1, 'SP01', 4, 10, 0.5, 0, 0)"));
        conn.execute(QStringLiteral("INSERT INTO xsdd (id, hh, spbm, sl, dj, zk, sll, jhsl) "
                                    "VALUES (9, 2, 'SP01', 2, 10, 1, 0, 0)"));
        qint64 chosen = 9;
        QString chosenNo = QStringLiteral("XSD-1");
        QStringList asked;
        auto picker = [&](const QString &name) {
            return [&, name] {
                const core::SharedState &s = core::shared();
                asked << QStringList{name, s.Param1, s.Param2, s.Param3}.join(QLatin1Char(' '));
                core::shared().OpenId = chosen;
                core::shared().Result1 = chosenNo;
                core::shared().DialogResult = 1;
            };
        };
        auto restoreOrders = salestest::standIn(QStringLiteral("Tddyy"),
                                                picker(QStringLiteral("Tddyy")));
        auto restoreDocuments = salestest::standIn(QStringLiteral("Tdjyy"),
                                                   picker(QStringLiteral("Tdjyy")));

        openNew(4);
        {
            Txsd w(conn);
            w.setDialogs(cardDialog(QString()));
            QVERIFY(showActive(w));
            // An order is refused until a customer is chosen, and focus goes to the partner field.
            w.button(QStringLiteral("order"))->click();
            QCOMPARE(prompts.lastText(), QStringLiteral("请选择往来单位。  "));
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
            enterCustomer();
            w.button(QStringLiteral("order"))->click();
            // Orders are asked for by type 2 and partner, with an empty third parameter.
            QCOMPARE(asked.last(), QStringLiteral("Tddyy 2 CT001 "));
            QCOMPARE(w.document().lines[1].yyhh, 2);
            QCOMPARE(w.document().lines[0].yyid, 9);
            QCOMPARE(w.document().lines[0].bz, QStringLiteral("XSD-1"));
            QCOMPARE(w.document().lines[0].zk, 0.5);
            QCOMPARE(w.document().lines[0].hsje, 20.0);
            QCOMPARE(w.document().lines[0].cbjj, 5.0);
            prompts.answer(true);
            QVERIFY(w.save());
        }
        // Delivered quantities sum to 6, the whole order, and wcbz becomes 1.
        QCOMPARE(number(conn, "SELECT sum(jhsl) FROM xsdd WHERE id = 9"), 6.0);
        QCOMPARE(number(conn, "SELECT wcbz FROM prindxdd WHERE id = 9"), 1.0);
        const qint64 sale = conn.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong();

        // The sale copied: header and lines, without the order reference.
        chosen = sale;
        chosenNo = QStringLiteral("XS-2024-03-05-1");
        {
            Txsd w(conn);
            w.setDialogs(cardDialog(QString()));
            QVERIFY(showActive(w));
            w.button(QStringLiteral("copy"))->click();
            // Copying asks for type 4 only, with no partner or third parameter.
            QCOMPARE(asked.last(), QStringLiteral("Tdjyy 4  "));
            QCOMPARE(w.headerEdit(HeaderSlot::Partner)->text(), QStringLiteral("甲公司"));
            // The copied lines carry no reference to the order.
            QCOMPARE(w.document().lines[0].yyid, 0);
            QCOMPARE(w.document().lines[1].sl, 2.0);
            prompts.answer(true);
            QVERIFY(w.save());
        }
        // The copy leaves the order's delivered quantity at 6.
        QCOMPARE(number(conn, "SELECT sum(jhsl) FROM xsdd WHERE id = 9"), 6.0);

        openNew(5);
        Txsthd r(conn);
        r.setDialogs(cardDialog(QString()));
        QVERIFY(showActive(r));
        enterCustomer();
        r.button(QStringLiteral("sale"))->click();
        // A return from a sale asks for type 4 documents of CT001 with Enabled.
        QCOMPARE(asked.last(), QStringLiteral("Tdjyy 4 CT001 Enabled"));
        QCOMPARE(r.document().lines[0].bz, QStringLiteral("XS-2024-03-05-1"));
        QCOMPARE(r.document().lines[0].yyid, sale);
        QCOMPARE(r.document().lines[0].yyhh, 1);
        QCOMPARE(r.document().lines[0].cbjj, 5.0);
        QCOMPARE(r.lineModel()->data(r.lineModel()->index(0, 1)).toString(), QStringLiteral("铅笔"));
        r.grid()->setFocus();
        r.grid()->goToCell(0, QStringLiteral("sl"));
        type(QStringLiteral("1"));
        enter();
        QCOMPARE(r.document().lines[0].hsje, 5.0);  // 1 at 10 with discount 0.5
        prompts.answer(true);
        QVERIFY(r.save());
        // 100 - 6 sold - 6 copied + 1 + 2 returned.
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE spbm = 'SP01'"), 91.0);
    }
};

// Registers the class with the project's Qt test runner; the moc include supplies its Q_OBJECT
// code.
JXC_QTEST(SalesExtrasWindowTest)
#include "sales_extras_window_test.moc"
