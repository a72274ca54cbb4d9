/*
 * Saves a purchase receipt, a purchase return, a purchase order and a sales order on the test
 * sales set, takes over part of the purchase order with a second receipt, then opens each of the
 * first four in its window and saves a PNG of it. The document service builds, checks and saves
 * every document before any window exists. openDocument is called with each saved id just before
 * that window is constructed. shoot then sizes, shows, grabs and closes the window before the next
 * one opens.
 */
#include "sales_window_support.h"

#include "documents/document_service.h"
#include "documents/forms/order_window.h"
#include "documents/forms/purchase_return_window.h"
#include "documents/forms/trade_document_window.h"
#include "documents/line_arithmetic.h"
#include "documents/order_policies.h"
#include "support/qt_test_registry.h"

#include <QDir>
#include <QPixmap>

using salestest::openDocument;
using salestest::showActive;

namespace {

// zk 1 leaves the price undiscounted. recalcLine derives the line's other figures with prices
// rounded to "0.##", so the pictures show filled amount and tax columns.
documents::DocumentLine goodsLine(const char *spbm, double sl, double dj, double sll = 0)
{
    documents::DocumentLine l;
    l.spbm = QString::fromLatin1(spbm);
    l.sl = sl;
    l.dj = dj;
    l.zk = 1;
    l.sll = sll;
    documents::recalcLine(l, QStringLiteral("0.##"));
    return l;
}

} // namespace

// Pictures of the purchase windows with a few lines, for a look without a desktop: written
// to the folder JXC_UI_SHOTS names, skipped without it.
class DocumentWindowShots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void purchaseWindows()
    {
        const QString folder = qEnvironmentVariable("JXC_UI_SHOTS");
        if (folder.isEmpty())
            QSKIP("JXC_UI_SHOTS names no folder");
        OPEN_SALES_SET(conn)
        QVERIFY(QDir().mkpath(folder));
        // A spec and unit for SP01 and a second goods code SP03 give the pictures filled spgg and
        // jbdw columns and two different goods.
        conn.execute(QStringLiteral("UPDATE spbm SET spgg = '12支/盒', jbdw = '盒' "
                                    "WHERE spbm = 'SP01'"));
        conn.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, jbdw) "
                                    "VALUES ('SP03', '笔记本（A5）', '加权平均法', '本')"));
        documents::DocumentService service(
            conn, documents::DocumentSettings::fromShared(core::shared()));
        const QVector<documents::DocumentLine> lines{goodsLine("SP01", 10, 3.5, 13),
                                                      goodsLine("SP03", 20, 6.8, 13),
                                                      goodsLine("SP01", 5, 3.2, 13)};
        // Saves one document of type djlx with the three lines; type 2 keeps only the first. Each
        // cost price is set to its discounted price before the check. A refused check returns 0,
        // so the QVERIFY further down fails instead of opening an unsaved document.
        auto save = [&](int djlx) {
            documents::Document d = service.newDocument(djlx);
            d.header.dwbm = QStringLiteral("CT001");
            d.header.ckbm = QStringLiteral("CK001");
            d.header.zy = QStringLiteral("月初补货");
            d.lines = lines;
            if (djlx == 2)
                d.lines.resize(1);
            for (documents::DocumentLine &l : d.lines)
                l.cbjj = l.zkdj;
            if (service.check(d))
                return qint64(0);
            return service.save(d).id;
        };
        // Orders go through checkOrder and saveOrder, and are saved with administrator rights; a
        // refusal again yields 0.
        auto saveOrder = [&](int type) {
            documents::Document o = service.newOrder(type);
            o.header.dwbm = QStringLiteral("CT001");
            o.header.zy = QStringLiteral("下周交货");
            o.lines = lines;
            if (service.checkOrder(o))
                return qint64(0);
            return service.saveOrder(o, testsupport::administratorRights()).id;
        };
        // The fixed 1180x640 size gives every picture the same frame. The window must be shown and
        // active before grab, and it is closed so the next window starts alone.
        auto shoot = [&](QWidget &w, const char *name) {
            w.resize(1180, 640);
            QVERIFY(showActive(w));
            QVERIFY(w.grab().save(QDir(folder).filePath(QString::fromLatin1(name)), "PNG"));
            w.close();
        };
        const qint64 receipt = save(1);
        const qint64 ret = save(2);
        const qint64 purchaseOrder = saveOrder(documents::PurchaseOrder);
        const qint64 salesOrder = saveOrder(documents::SalesOrder);
        QVERIFY(receipt && ret && purchaseOrder && salesOrder);
        // The purchase order taken over in part.
        documents::Document delivery = service.newDocument(1);
        delivery.header.dwbm = QStringLiteral("CT001");
        delivery.header.ckbm = QStringLiteral("CK001");
        delivery.lines = {goodsLine("SP01", 6, 3.5, 13)};
        delivery.lines[0].yyid = purchaseOrder;
        delivery.lines[0].yyhh = 1;
        // check returns nothing when it accepts the document, so the receipt must pass the check
        // and then report it was saved.
        QVERIFY(!service.check(delivery) && service.save(delivery).saved());

        // Each window reads the document named by the openDocument call just before it is built.
        openDocument(2, 1, receipt);
        documents::forms::Tjhd tjhd(conn);
        shoot(tjhd, "Tjhd.png");
        openDocument(2, 2, ret);
        documents::forms::Tjhthd tjhthd(conn);
        shoot(tjhthd, "Tjhthd.png");
        openDocument(2, 1, purchaseOrder);
        documents::forms::Tjhdd tjhdd(conn);
        shoot(tjhdd, "Tjhdd.png");
        openDocument(2, 2, salesOrder);
        documents::forms::Txsdd txsdd(conn);
        shoot(txsdd, "Txsdd.png");
    }
};

JXC_QTEST(DocumentWindowShots)
#include "document_window_shots_test.moc"
