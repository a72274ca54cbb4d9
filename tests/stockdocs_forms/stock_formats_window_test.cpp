/*
 * Saves a requisition (djlx 9), a consignment dispatch (28) and an expense document (21) through
 * DocumentService. It then opens each in its window and compares the text shown for chosen fields
 * with the expected formats. A field is read either from the first grid row or, when prefixed with
 * Σ, from the grid footer. The whole window's readings are joined into one line, so a failure
 * names the window and shows every field at once.
 */
#include "sales_window_support.h"

#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/number_box.h"
#include "stockdocs/forms/consignment_window.h"
#include "stockdocs/forms/money_document_windows.h"
#include "stockdocs/forms/stock_document_window.h"
#include "stockdocs/item_policies.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/grid_footer.h"

#include <functional>
#include <memory>

using documents::forms::DocumentFrame;

namespace {

documents::DocumentLine goodsLine(const QString &spbm, double sl, double dj)
{
    documents::DocumentLine line;
    line.spbm = spbm;
    line.sl = sl;
    line.dj = dj;
    // The cost equals the price unless changed afterwards; recalcStockLine then derives the rest
    // of the line.
    line.cbjj = dj;
    documents::recalcStockLine(line);
    return line;
}

// Logs the refusal and returns 0, so the table entry fails its id > 0 check under the window's
// name.
qint64 saved(db::Connection &conn, documents::Document doc)
{
    documents::DocumentService service(conn,
                                       documents::DocumentSettings::fromShared(core::shared()));
    if (const auto refused = service.check(doc)) {
        qWarning() << "refused" << doc.header.djlx << refused->message;
        return 0;
    }
    return service.save(doc).id;
}

documents::Document newDocument(db::Connection &conn, int djlx)
{
    documents::DocumentService service(conn,
                                       documents::DocumentSettings::fromShared(core::shared()));
    documents::Document doc = service.newDocument(djlx);
    doc.header.dwbm = QStringLiteral("CT001");
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.xjyhbm = QStringLiteral("YH001");
    return doc;
}

// Lets one table hold constructors of different window classes behind DocumentFrame.
template<typename Window>
std::unique_ptr<DocumentFrame> make(db::Connection &conn)
{
    return std::make_unique<Window>(conn);
}

// What the first line of `w` shows in `field`, or its footer there ("Σ" before the field).
QString shown(const DocumentFrame &w, const QString &field)
{
    // Σje reads the footer text of the je column, while je reads the first row's cell.
    const bool footer = field.startsWith(QStringLiteral("Σ"));
    const int column = w.lineModel()->columnOf(footer ? field.mid(1) : field);
    // An unknown field gives a marker text that makes the comparison fail and shows which field
    // was missing.
    if (column < 0)
        return QStringLiteral("<no column>");
    if (footer)
        return w.grid()->footer()->text(column).trimmed();
    return w.lineModel()->data(w.lineModel()->index(0, column)).toString();
}

} // namespace

// The stock, consignment and money document windows show quantities, prices, unit costs
// and amounts as the trade windows do: a unit cost keeps its six places beside an amount
// to the cent ("813.333333" × "3" = "2440.00"), a consignment price shows like a price.
class StockFormatsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stockAndMoneyWindowsShowEachKindInItsFormat()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        stockdocs::registerStockPolicies();
        conn.execute(QStringLiteral("INSERT INTO fybm (fybm, fymc) VALUES ('FY01', '运费')"));
        conn.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                    "VALUES ('SP05', '台灯', '加权平均法')"));
        {
            db::Transaction tx(conn);
            // SP05 enters CK001 at 813.333333 for 3 pieces. A requisition of 3 at that cost makes
            // 3 × 813.333333 = 2439.999999, shown as 2440.00, while dj keeps its six places.
            core::StockIn(conn, QStringLiteral("SP05"), QStringLiteral("CK001"), {}, {},
                          813.333333, 3);
            tx.commit();
        }

        documents::Document requisition = newDocument(conn, 9);
        // A requisition carries no dwbm or xjyhbm, so the helper's defaults are cleared.
        requisition.header.dwbm.clear();
        requisition.header.xjyhbm.clear();
        requisition.lines << goodsLine(QStringLiteral("SP05"), 3, 813.333333);
        documents::Document dispatch = newDocument(conn, 28);
        dispatch.lines << goodsLine(QStringLiteral("SP01"), 30, 12.5);
        // The cost differs from the price, yet the window still shows dj as 12.50 and je as 30 ×
        // 12.5 = 375.00.
        dispatch.lines[0].cbjj = 5;
        documents::Document expense = newDocument(conn, 21);
        // An expense line has no warehouse or goods, only an item code and an amount.
        expense.header.ckbm.clear();
        documents::DocumentLine item;
        item.extra.insert(stockdocs::ItemCode, QStringLiteral("FY01"));
        item.je = 300;
        expense.lines << item;

        using Make = std::function<std::unique_ptr<DocumentFrame>(db::Connection &)>;
        // The initialiser saves all three documents in order before the loop runs.
        const struct
        {
            const char *name;
            int djlx;
            qint64 id;
            Make window;
            QStringList texts;
        } windows[] = {
            {"领料单", 9, saved(conn, requisition), &make<stockdocs::forms::Tlld>,
             {"sl=3", "dj=813.333333", "je=2440.00", "Σsl=3", "Σje=2440.00"}},
            {"委托代销发货单", 28, saved(conn, dispatch), &make<stockdocs::forms::Twtfh>,
             {"sl=30", "dj=12.50", "je=375.00", "Σsl=30", "Σje=375.00"}},
            {"费用开支单", 21, saved(conn, expense), &make<stockdocs::forms::Tfyzc>,
             {"je=300.00", "Σje=300.00"}},
        };
        for (const auto &w : windows) {
            QVERIFY2(w.id > 0, w.name);
            // The document is opened before its window is constructed.
            salestest::openDocument(2, w.djlx, w.id);
            const std::unique_ptr<DocumentFrame> frame = w.window(conn);
            QVERIFY2(salestest::showActive(*frame), w.name);
            QStringList seen;
            for (const QString &expected : w.texts) {
                const QString field = expected.section(QLatin1Char('='), 0, 0);
                seen << field + QLatin1Char('=') + shown(*frame, field);
            }
            QCOMPARE(QStringLiteral("%1: %2").arg(QString::fromUtf8(w.name), seen.join(' ')),
                     QStringLiteral("%1: %2").arg(QString::fromUtf8(w.name), w.texts.join(' ')));
        }
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }
};

JXC_QTEST(StockFormatsWindowTest)
#include "stock_formats_window_test.moc"
