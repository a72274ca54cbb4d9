/*
 * Checks that all seven document windows show one saved line in the same texts under the set's
 * price decimals, and that a line typed into a sale rounds like a saved one. The helpers save a
 * receipt, a purchase return, a sale, a sales return, two orders and a customer receipt through
 * the document service, all from sameLine. The test opens each one with openDocument, builds its
 * window through make and reads cells and footers through shown. PriceFormat on core::shared() is
 * set before any service is built, because serviceOn reads the settings from there.
 */
#include "sales_window_support.h"

#include "documents/document_service.h"
#include "documents/forms/order_window.h"
#include "documents/forms/purchase_return_window.h"
#include "documents/forms/sales_return_window.h"
#include "documents/forms/settlement_window.h"
#include "documents/forms/trade_document_window.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "documents/settlement_policies.h"
#include "masterdata/forms/number_box.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/grid_footer.h"

#include <QLineEdit>

#include <functional>
#include <map>
#include <memory>

using documents::forms::DocumentFrame;
using salestest::enter;
using salestest::focused;
using salestest::type;

namespace {

documents::DocumentService serviceOn(db::Connection &conn)
{
    // Settings are taken from core::shared() at each call, so a PriceFormat change reaches every
    // document saved after it.
    return documents::DocumentService(conn,
                                      documents::DocumentSettings::fromShared(core::shared()));
}

// The one line every document of the test holds: 30 of SP01 at 12.5, discount 0.85, tax 17.
documents::DocumentLine sameLine(const QString &priceFormat)
{
    documents::DocumentLine line;
    line.spbm = QStringLiteral("SP01");
    line.sl = 30;
    line.dj = 12.5;
    line.zk = 0.85;
    line.sll = 17;
    line.cbjj = 5;
    // recalcLine derives the amounts to two decimals and the prices to priceFormat. Under "0.##":
    // zkdj 12.5×0.85=10.625 becomes 10.63, zkje 30×10.63=318.90, sj 318.90×0.17=54.21, hsje 373.11
    // and hsdj 373.11/30=12.44. Under "0.####": zkdj 10.625, zkje 318.75, sj 54.19, hsje 372.94
    // and hsdj 12.4313.
    documents::recalcLine(line, priceFormat);
    return line;
}

// A document of type `djlx` with that line for CT001 from CK001, nothing paid; its id.
qint64 savedDocument(db::Connection &conn, int djlx)
{
    documents::DocumentService service = serviceOn(conn);
    documents::Document doc = service.newDocument(djlx);
    doc.header.dwbm = QStringLiteral("CT001");
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.xjyhbm = QStringLiteral("YH001");
    doc.lines << sameLine(service.settings().priceFormat);
    // A refusal is logged with its message and turned into 0, which the test's id > 0 check
    // reports.
    if (const auto refused = service.check(doc)) {
        qWarning() << "refused" << djlx << refused->message;
        return 0;
    }
    return service.save(doc).id;
}

qint64 savedOrder(db::Connection &conn, int type)
{
    documents::DocumentService service = serviceOn(conn);
    documents::Document order = service.newOrder(type);
    order.header.dwbm = QStringLiteral("CT001");
    order.lines << sameLine(service.settings().priceFormat);
    if (service.checkOrder(order))
        return 0;
    return service.saveOrder(order, testsupport::administratorRights()).id;
}

// A customer receipt of 300 settling sale `sale` by that much.
qint64 savedSettlement(db::Connection &conn, qint64 sale)
{
    documents::DocumentService service = serviceOn(conn);
    documents::Document doc = service.newDocument(6);
    doc.header.dwbm = QStringLiteral("CT001");
    doc.header.xjyhbm = QStringLiteral("YH001");
    doc.header.sfje = 300;
    // 300 settled against a sale whose hsje is 373.11 or 372.94, so the sale stays partly open.
    doc.lines << documents::settlementLine(1, sale, 300);
    if (service.check(doc))
        return 0;
    return service.save(doc).id;
}

template<typename Window>
std::unique_ptr<DocumentFrame> make(db::Connection &conn)
{
    // Wrapping each window class in the same factory signature lets one table hold all seven
    // windows.
    return std::make_unique<Window>(conn);
}

// What the first line of `w` shows in `field`, and its footer there (prefixed "Σ").
QString shown(const DocumentFrame &w, const QString &field)
{
    // A leading "Σ" reads the column's footer text instead of row 0. An unknown field returns a
    // marker text, so the comparison shows the bad field rather than crashing.
    const bool footer = field.startsWith(QStringLiteral("Σ"));
    const int column = w.lineModel()->columnOf(footer ? field.mid(1) : field);
    if (column < 0)
        return QStringLiteral("<no column %1>").arg(field);
    if (footer)
        return w.grid()->footer()->text(column).trimmed();
    return w.lineModel()->data(w.lineModel()->index(0, column)).toString();
}

} // namespace

// Every document window shows a kind of value in one format, from the set's decimal
// settings: a quantity, a unit price, an amount and a discount holding the same value read
// the same on a sale, a receipt, the returns, the orders and a settlement ("30", "12.50",
// "300.00", "0.85"; never "30.00" here and "30" there).
class LineFormatsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a price format with the expected "field=text" pairs shared by the goods
    // windows. Σspbm is the footer under the goods code, holding the total of hsje.
    void oneFormatPerKindOfValue_data()
    {
        QTest::addColumn<QString>("priceFormat");
        QTest::addColumn<QStringList>("goodsTexts");
        // Prices to two decimals: the discounted price 10.625 is kept as 10.63.
        QTest::newRow("prices to 2 decimals")
            << QStringLiteral("0.##")
            << QStringList{"sl=30",          "dj=12.50",      "je=375.00",     "zk=0.85",
                           "zkdj=10.63",     "zkje=318.90",   "sll=17",        "sj=54.21",
                           "hsdj=12.44",     "hsje=373.11",   "Σsl=30",        "Σje=375.00",
                           "Σzkje=318.90",   "Σsj=54.21",     "Σhsje=373.11",  "Σspbm=合计：373.11"};
        // Prices to four: the same line keeps 10.625, and the amounts follow from it.
        QTest::newRow("prices to 4 decimals")
            << QStringLiteral("0.####")
            << QStringList{"sl=30",          "dj=12.50",      "je=375.00",     "zk=0.85",
                           "zkdj=10.625",    "zkje=318.75",   "sll=17",        "sj=54.19",
                           "hsdj=12.4313",   "hsje=372.94",   "Σsl=30",        "Σje=375.00",
                           "Σzkje=318.75",   "Σsj=54.19",     "Σhsje=372.94",  "Σspbm=合计：372.94"};
    }
    void oneFormatPerKindOfValue()
    {
        QFETCH(QString, priceFormat);
        QFETCH(QStringList, goodsTexts);
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // Set before anything is saved, so the stored lines and the windows both round to this
        // format.
        core::shared().PriceFormat = priceFormat;

        const qint64 receipt = savedDocument(conn, 1);
        const qint64 purchaseReturn = savedDocument(conn, 2);
        const qint64 sale = savedDocument(conn, 4);
        const qint64 salesReturn = savedDocument(conn, 5);
        const qint64 purchaseOrder = savedOrder(conn, 1);
        const qint64 salesOrder = savedOrder(conn, 2);
        const qint64 settlement = savedSettlement(conn, sale);
        for (const qint64 id : {receipt, purchaseReturn, sale, salesReturn, purchaseOrder,
                                salesOrder, settlement})
            QVERIFY(id > 0);
        // Cuts the "hsje=" prefix, leaving e.g. "373.11"; the receipt window must list the sale at
        // that posted amount.
        const QString sold = goodsTexts.filter(QStringLiteral("hsje=")).first().mid(5);

        using Make = std::function<std::unique_ptr<DocumentFrame>(db::Connection &)>;
        // param1 is the second argument to openDocument. The goods documents expect an empty
        // amount box. The two orders also expect jhsl and its footer at 0. The receipt's texts
        // replace the goods ones entirely.
        const struct
        {
            const char *name;
            int param1;
            qint64 id;
            Make window;
            QStringList texts;
        } windows[] = {
            {"入库单", 1, receipt, &make<documents::forms::Tjhd>,
             goodsTexts + QStringList{"amount=0.00"}},
            {"进货退货单", 2, purchaseReturn, &make<documents::forms::Tjhthd>,
             goodsTexts + QStringList{"amount=0.00"}},
            {"销售单", 4, sale, &make<documents::forms::Txsd>,
             goodsTexts + QStringList{"amount=0.00"}},
            {"销售退货单", 5, salesReturn, &make<documents::forms::Txsthd>,
             goodsTexts + QStringList{"amount=0.00"}},
            {"采购订单", 1, purchaseOrder, &make<documents::forms::Tjhdd>,
             goodsTexts + QStringList{"jhsl=0", "Σjhsl=0"}},
            {"销售订单", 2, salesOrder, &make<documents::forms::Txsdd>,
             goodsTexts + QStringList{"jhsl=0", "Σjhsl=0"}},
            // The sale's posted amount as the settlement lists it, and what was settled.
            {"收款单", 6, settlement, &make<documents::forms::Tskd>,
             {"je=" + sold, "jsje=300.00", "Σjsje=300.00", "amount=300.00"}},
        };
        for (const auto &w : windows) {
            salestest::openDocument(2, w.param1, w.id);
            // A fresh window per document, destroyed at the end of the iteration before the next
            // opens.
            const std::unique_ptr<DocumentFrame> frame = w.window(conn);
            QVERIFY2(salestest::showActive(*frame), w.name);
            QStringList seen;
            // Reads the fields in the order they are expected; "amount" comes from the amount box,
            // every other field from the grid through shown.
            for (const QString &expected : w.texts) {
                const QString field = expected.section(QLatin1Char('='), 0, 0);
                seen << field + QLatin1Char('=')
                            + (field == QLatin1String("amount") ? frame->amountBox()->text()
                                                                : shown(*frame, field));
            }
            // Comparing one joined string per window, prefixed with its name, shows every wrong
            // field of a failing window at once.
            QCOMPARE(QStringLiteral("%1: %2").arg(QString::fromUtf8(w.name), seen.join(' ')),
                     QStringLiteral("%1: %2").arg(QString::fromUtf8(w.name), w.texts.join(' ')));
        }
        // An empty list means the checker found no broken invariant in the saved set.
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A line typed into a sale derives its prices to the set's price decimals, as a line
    // saved by the document layer does.
    void typedLineRoundsPricesToTheSetsDecimals()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // Four price decimals let 10.625 stand unrounded, which the checks at the end rely on.
        core::shared().PriceFormat = QStringLiteral("0.####");
        salestest::openDocument(1, 4);
        documents::forms::Txsd w(conn);
        QStringList asked;
        // Any question the window asks is refused and recorded in asked.
        w.setDialogs(salestest::refusingDialogs(&asked));
        QVERIFY(salestest::showActive(w));
        type(QStringLiteral("CT001"));
        // Moves the input from the header fields into the lines grid.
        salestest::enterToLines(w.grid(), &asked);
        type(QStringLiteral("SP01"));
        enter();
        // Enter after the goods code lands on sl. Enter after the price lands on zk, passing over
        // the columns between them.
        QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("sl"));
        type(QStringLiteral("30"));
        enter();
        type(QStringLiteral("12.5"));
        enter();
        QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("zk"));
        type(QStringLiteral("0.85"));
        enter();
        // The typed line holds 12.5×0.85=10.625 exactly and shows zkje 30×10.625=318.75, the same
        // figures sameLine gives a saved line under "0.####".
        QCOMPARE(w.document().lines[0].zkdj, 10.625);
        QCOMPARE(shown(w, QStringLiteral("zkdj")), QStringLiteral("10.625"));
        QCOMPARE(shown(w, QStringLiteral("zkje")), QStringLiteral("318.75"));
    }
};

JXC_QTEST(LineFormatsWindowTest)
#include "line_formats_window_test.moc"
