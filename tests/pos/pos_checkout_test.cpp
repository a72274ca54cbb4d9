#include "pos_fixture.h"
#include "support/account_fixture.h"
#include "support/own_server_fixture.h"

#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "pos/pos_sales_policy.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <tuple>

namespace {

using pos::Money;
using testsupport::PosTest;

Money yuan(double v)
{
    return pos::moneyOf(v);
}

// Every running balance a checkout can move, and the row counts of the tables it writes.
using Snapshot = QMap<QString, double>;

class PosCheckout : public PosTest
{
protected:
    void TearDown() override
    {
        if (!IsSkipped()) {
            EXPECT_EQ(documents::checkInvariants(conn()).join(QLatin1Char('\n')).toStdString(),
                      "");
        }
        PosTest::TearDown();
    }

    Snapshot snapshot()
    {
        Snapshot s;
        const auto add = [&](const QString &prefix, const QString &sql) {
            db::Rows q = conn().exec(sql);
            while (q.next())
                s.insert(prefix + q.value(0).toString(), q.value(1).toDouble());
        };
        add(QStringLiteral("kcsl "), QStringLiteral("SELECT spbm, kcsl FROM spbm"));
        add(QStringLiteral("kcje "), QStringLiteral("SELECT spbm, kcje FROM spbm"));
        add(QStringLiteral("sptz "), QStringLiteral("SELECT ckbm || '/' || spbm, sl FROM sptz"));
        add(QStringLiteral("batch "),
            QStringLiteral("SELECT CKBM || '/' || PH || '/' || "
                           "coalesce(CAST(SCRQ AS VARCHAR(10)), ''), SL FROM sppctz"));
        add(QStringLiteral("cash "), QStringLiteral("SELECT bm, qmye FROM xjyhbm"));
        add(QStringLiteral("ys "), QStringLiteral("SELECT dwbm, qmys FROM wldwbm"));
        for (const char *table : {"prindx", "xsd", "xsthd"})
            s.insert(QString::fromLatin1(table),
                     conn().scalar(QStringLiteral("SELECT count(*) FROM %1")
                                       .arg(QString::fromLatin1(table)))
                         .toDouble());
        return s;
    }

    static Snapshot delta(const Snapshot &from, const Snapshot &to)
    {
        Snapshot d;
        for (auto it = to.constBegin(); it != to.constEnd(); ++it) {
            const double change = it.value() - from.value(it.key());
            if (std::abs(change) > 1e-9)
                d.insert(it.key(), std::round(change * 1e6) / 1e6);
        }
        return d;
    }

    pos::PosPostResult checkout()
    {
        engine().FillCheckoutHeader(engine().amountDue());
        return engine().PostUnlessPractice();
    }

    // Two A, one of batch P1 and one B at 5.6715: 25 + 8 + 5.6715 = 38.6715.
    void scanSale()
    {
        engine().AddByBarcode(QStringLiteral("690001"));
        engine().AddByBarcode(QStringLiteral("690001"));
        chooseBatch(QStringLiteral("P1"), {}, 8);
        engine().AddByBarcode(QStringLiteral("690003"));
        engine().AddByBarcode(QStringLiteral("690002"));
        engine().SetLinePrice(yuan(5.6715));
    }

    documents::DocumentService backOffice()
    {
        documents::DocumentSettings settings;
        settings.businessDate = Today;
        return documents::DocumentService(conn(), settings);
    }
};

TEST_F(PosCheckout, PostsHeaderAndLinesToTheCent)
{
    scanSale();
    const pos::PosPostResult r = checkout();
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    EXPECT_EQ(r.djbh, QStringLiteral("XS-2026-12-12-1"));
    EXPECT_EQ(engine().header().ID, r.id);
    EXPECT_EQ(engine().header().DJBH, r.djbh);

    db::Rows h = conn().exec(
        QStringLiteral("SELECT djlx, djbh, rq, dwbm, ckbm, jsr, xjyhbm, je, sfje, ye, hcbz, "
                       "UpLoadFlag FROM prindx WHERE id = ?"),
        {r.id});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 4);
    EXPECT_EQ(h.value(1).toString(), r.djbh);
    EXPECT_EQ(db::toDate(h.value(2)), Today);
    EXPECT_EQ(h.value(3).toString(), QStringLiteral("CT00001"));
    EXPECT_EQ(h.value(4).toString(), QStringLiteral("CK001"));
    EXPECT_EQ(h.value(5).toString(), QStringLiteral("YG0001"));
    EXPECT_EQ(h.value(6).toString(), QStringLiteral("ZH0001"));
    // 38.6715 inside the till; 38.67 stored and received.
    EXPECT_DOUBLE_EQ(h.value(7).toDouble(), 38.67);
    EXPECT_DOUBLE_EQ(h.value(8).toDouble(), 38.67);
    EXPECT_DOUBLE_EQ(h.value(9).toDouble(), 0);
    EXPECT_EQ(h.value(10).toInt(), 0);
    EXPECT_EQ(h.value(11).toInt(), 0);
    h.finish();

    db::Rows l = conn().exec(
        QStringLiteral("SELECT hh, spbm, sl, dj, hsje, ph, scrq, cbjj FROM xsd WHERE id = ? "
                       "ORDER BY hh"),
        {r.id});
    struct Expected
    {
        const char *spbm;
        double sl;
        double dj;
        double amount;
        const char *ph;
        double cbjj;
    };
    const Expected lines[] = {
        {"A", 2, 12.5, 25, "", 8}, {"P", 1, 8, 8, "P1", 8}, {"B", 1, 5.6715, 5.67, "", 2}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(l.next());
        EXPECT_EQ(l.value(0).toInt(), i + 1);
        EXPECT_EQ(l.value(1).toString(), QString::fromLatin1(lines[i].spbm));
        EXPECT_DOUBLE_EQ(l.value(2).toDouble(), lines[i].sl);
        EXPECT_DOUBLE_EQ(l.value(3).toDouble(), lines[i].dj);
        EXPECT_DOUBLE_EQ(l.value(4).toDouble(), lines[i].amount) << lines[i].spbm;
        EXPECT_EQ(l.value(5).toString(), QString::fromLatin1(lines[i].ph));
        EXPECT_TRUE(l.value(6).isNull());  // no production date: NULL, never 0
        EXPECT_DOUBLE_EQ(l.value(7).toDouble(), lines[i].cbjj);
    }
    EXPECT_FALSE(l.next());
}

// A till whose session the server ended while a customer's goods were scanned (a server
// restarted between two of the day's sales) posts the sale on a session made again.
TEST_F(PosCheckout, PostsTheScannedSaleAfterTheServerEndedTheTillsSession)
{
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "an embedded set has no server to lose";
    scanSale();
    const Snapshot before = snapshot();
    ASSERT_TRUE(testsupport::endServerSession(dm().connection(), conn()));
    const pos::PosPostResult r = checkout();
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    const Snapshot moved = delta(before, snapshot());
    EXPECT_EQ(moved.value(QStringLiteral("prindx")), 1);
    EXPECT_EQ(moved.value(QStringLiteral("xsd")), 3);
    EXPECT_DOUBLE_EQ(moved.value(QStringLiteral("cash ZH0001")), 38.67);
}

TEST_F(PosCheckout, BillDiscountIsSharedOutOverTheLines)
{
    engine().AddByBarcode(QStringLiteral("690001"));  // 12.50
    engine().AddByBarcode(QStringLiteral("690002"));  // 3.3333
    engine().commandBillDiscount(QStringLiteral("0.9"));
    const pos::PosPostResult r = checkout();  // 15.8333 x 0.9 = 14.25
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("SELECT je FROM prindx WHERE id = ?"), {r.id})
                         .toDouble(),
                     14.25);
    EXPECT_DOUBLE_EQ(
        conn().scalar(QStringLiteral("SELECT sum(hsje) FROM xsd WHERE id = ?"), {r.id}).toDouble(),
        14.25);
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("SELECT hsje FROM xsd WHERE id = ? AND hh = 2"),
                                   {r.id})
                         .toDouble(),
                     3.0);
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm = 'ZH0001'"))
                         .toDouble(),
                     114.25);
}

TEST_F(PosCheckout, MovesBalancesAsABackOfficeSaleAndReversesFromTheSalesWindow)
{
    const Snapshot before = snapshot();
    scanSale();
    const pos::PosPostResult r = checkout();
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    const Snapshot afterPos = snapshot();

    // The same lines saved by the back office.
    documents::DocumentService service = backOffice();
    documents::Document doc = service.newDocument(4);
    doc.header.dwbm = QStringLiteral("CT00001");
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.xjyhbm = QStringLiteral("ZH0001");
    doc.header.sfje = 38.67;
    const auto addLine = [&](const char *spbm, double sl, double amount, double cbjj,
                             const char *ph) {
        documents::DocumentLine l;
        l.spbm = QString::fromLatin1(spbm);
        l.sl = sl;
        l.dj = amount / sl;
        l.je = l.zkje = l.hsje = amount;
        l.zk = 1;
        l.zkdj = l.hsdj = l.dj;
        l.cbjj = cbjj;
        l.ph = QString::fromLatin1(ph);
        doc.lines << l;
    };
    addLine("A", 2, 25, 8, "");
    addLine("P", 1, 8, 8, "P1");
    addLine("B", 1, 5.67, 2, "");
    ASSERT_FALSE(service.check(doc).has_value());
    ASSERT_TRUE(service.save(doc).saved());
    const Snapshot afterBackOffice = snapshot();
    EXPECT_EQ(delta(before, afterPos), delta(afterPos, afterBackOffice));
    EXPECT_EQ(delta(before, afterPos).value(QStringLiteral("cash ZH0001")), 38.67);
    EXPECT_EQ(delta(before, afterPos).value(QStringLiteral("batch CK001/P1/")), -1);

    // The sales window shows the till's sale with its lines and reverses it: the cash it
    // took goes out of the account that took it.
    const std::optional<documents::Document> loaded = service.load(r.id);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->lines.size(), 3);
    ASSERT_TRUE(service.reverse(r.id, testsupport::administratorRights()).saved());
    ASSERT_TRUE(service.reverse(doc.header.id, testsupport::administratorRights()).saved());
    const Snapshot reversed = delta(before, snapshot());
    for (auto it = reversed.constBegin(); it != reversed.constEnd(); ++it) {
        const bool counts = it.key() == QLatin1String("prindx") || it.key() == QLatin1String("xsd");
        EXPECT_TRUE(counts) << it.key().toStdString() << " moved by " << it.value();
    }
}

TEST_F(PosCheckout, ARefusedStockOutRollsBackTheWholeSale)
{
    struct Case
    {
        const char *barcode;
        const char *batch;  // the batch chosen in the picker, none for other goods
        qint64 sl;
        QString message;
    };
    // Goods A first, so that its stock-out has been made when the last line refuses: B has
    // 5 in the warehouse; batch P2 holds 1 while the goods hold 4 in the warehouse.
    const Case cases[] = {
        {"690002", nullptr, 6, QStringLiteral("B商品库存数量不够，本次交易没有保存。")},
        {"690003", "P2", 2, QStringLiteral("P商品库存数量不够，本次交易没有保存。")},
    };
    for (const Case &c : cases) {
        const Snapshot before = snapshot();
        engine().NewInvoice();
        engine().AddByBarcode(QStringLiteral("690001"));
        if (c.batch)
            chooseBatch(QString::fromLatin1(c.batch), QDate(2026, 1, 5), 9);
        ASSERT_TRUE(engine().AddByBarcode(QString::fromLatin1(c.barcode)));
        // More than the stock, as when another till sold it meanwhile.
        engine().SetLineQty(c.sl);
        const pos::PosPostResult r = checkout();
        EXPECT_FALSE(r.posted) << c.barcode;
        EXPECT_EQ(r.message, c.message) << c.barcode;
        EXPECT_EQ(delta(before, snapshot()), Snapshot()) << c.barcode;
        EXPECT_TRUE(engine().HasLines()) << c.barcode;  // the sale stays on screen
    }
}

// The till refuses the first line, in line order, that leaves its warehouse or batch row
// short right after its own stock-out, however the lines are sent to the database: B twice
// (5 in stock: the second line of 3 goes short), or an earlier line short on its own.
TEST_F(PosCheckout, TheFirstShortLineInLineOrderIsRefused)
{
    const struct Case
    {
        const char *name;
        QVector<std::tuple<const char *, const char *, double>> lines;  // goods, batch, qty
        int refused;
    } cases[] = {
        {"the same goods twice", {{"A", "", 1}, {"B", "", 3}, {"B", "", 3}, {"B", "", 1}}, 2},
        {"a batch twice", {{"P", "P1", 2}, {"A", "", 1}, {"P", "P1", 2}}, 2},
        {"the first of two short lines", {{"A", "", 11}, {"B", "", 6}}, 0},
        {"none short", {{"A", "", 10}, {"B", "", 5}, {"P", "P1", 3}}, -1},
    };
    documents::DocumentSettings settings;
    settings.businessDate = Today;
    settings.operatorName = QStringLiteral("收银员");
    documents::DocumentService service(conn(), settings);
    const pos::PosSalesPolicy till(4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = snapshot();
        documents::Document doc = service.newDocument(4);
        doc.header.dwbm = QStringLiteral("CT00001");
        doc.header.ckbm = QStringLiteral("CK001");
        doc.header.xjyhbm = QStringLiteral("ZH0001");
        for (const auto &[spbm, ph, sl] : c.lines) {
            documents::DocumentLine l;
            l.spbm = QString::fromLatin1(spbm);
            l.ph = QString::fromLatin1(ph);
            l.sl = sl;
            l.dj = l.zkdj = l.hsdj = 1;
            l.je = l.zkje = l.hsje = sl;
            l.zk = 1;
            l.cbjj = l.spbm == QLatin1String("P") ? 8 : 2;
            doc.lines << l;
        }
        const documents::SaveResult r = service.save(doc, till);
        if (c.refused < 0) {
            EXPECT_TRUE(r.saved()) << r.message.toStdString();
            continue;
        }
        EXPECT_EQ(r.status, documents::SaveResult::Status::Refused);
        EXPECT_EQ(r.line, c.refused);
        EXPECT_EQ(r.message, QString::fromLatin1(std::get<0>(c.lines.at(c.refused)))
                                 + QStringLiteral("商品库存数量不够，本次交易没有保存。"));
        EXPECT_EQ(delta(before, snapshot()), Snapshot());
    }
}

TEST_F(PosCheckout, MissingCashAccountOrWarehouseIsRefusedBeforeAnythingIsWritten)
{
    const Snapshot before = snapshot();
    engine().AddByBarcode(QStringLiteral("690001"));
    m_settings.defaults.AccountID = QStringLiteral("ZH9999");
    pos::PosPostResult r = checkout();
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(r.message, pos::missingAccountMessage(QStringLiteral("ZH9999")));
    // The cashier is told the box of the options, not the key of the settings file.
    EXPECT_EQ(r.message, QStringLiteral("收款账户“ZH9999”不存在，本次交易没有保存。"
                                        "请在 POS 选项（业务规则）中检查“收款帐户编号”。"));

    // The warehouse is the one of the settings at the checkout, not at the scan.
    m_settings.defaults.AccountID = QStringLiteral("ZH0001");
    m_settings.defaults.DepotID = QStringLiteral("CK999");
    r = checkout();
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(r.message, pos::missingWarehouseMessage(QStringLiteral("CK999")));
    EXPECT_FALSE(r.message.contains(QStringLiteral("DepotID")));
    EXPECT_EQ(delta(before, snapshot()), Snapshot());
}

TEST_F(PosCheckout, PracticeLeavesEveryTableUntouched)
{
    engine().commandPractice();
    const Snapshot before = snapshot();
    scanSale();
    const pos::PosPostResult r = checkout();
    EXPECT_FALSE(r.posted);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(delta(before, snapshot()), Snapshot());
}

TEST_F(PosCheckout, AReturnPostsASalesReturn)
{
    const Snapshot before = snapshot();
    engine().commandSaleState();
    engine().AddByBarcode(QStringLiteral("690001"));
    engine().AddByBarcode(QStringLiteral("690001"));
    chooseBatch(QStringLiteral("P2"), QDate(2026, 1, 5), 9);
    engine().AddByBarcode(QStringLiteral("690003"));
    const pos::PosPostResult r = checkout();  // 25 + 9
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    EXPECT_EQ(r.djbh, QStringLiteral("XT-2026-12-12-1"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT djlx FROM prindx WHERE id = ?"), {r.id}).toInt(),
              5);
    const Snapshot moved = delta(before, snapshot());
    EXPECT_EQ(moved.value(QStringLiteral("xsthd")), 2);
    EXPECT_EQ(moved.value(QStringLiteral("xsd")), 0);
    EXPECT_EQ(moved.value(QStringLiteral("kcsl A")), 2);
    EXPECT_EQ(moved.value(QStringLiteral("sptz CK001/A")), 2);
    EXPECT_EQ(moved.value(QStringLiteral("batch CK001/P2/2026-01-05")), 1);
    EXPECT_EQ(moved.value(QStringLiteral("cash ZH0001")), -34);
    // The new invoice is a sale again.
    engine().NewInvoice();
    EXPECT_EQ(engine().header().DJLX, 4);

    // The sales-return window shows it and reverses it.
    documents::DocumentService service = backOffice();
    const std::optional<documents::Document> loaded = service.load(r.id);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->lines.size(), 2);
    EXPECT_EQ(loaded->lines.at(1).scrq, QDate(2026, 1, 5));
    ASSERT_TRUE(service.reverse(r.id, testsupport::administratorRights()).saved());
    const Snapshot reversed = delta(before, snapshot());
    for (auto it = reversed.constBegin(); it != reversed.constEnd(); ++it) {
        const bool counts =
            it.key() == QLatin1String("prindx") || it.key() == QLatin1String("xsthd");
        EXPECT_TRUE(counts) << it.key().toStdString() << " moved by " << it.value();
    }
}

TEST_F(PosCheckout, IdsAndNumbersAreTakenInsideThePosting)
{
    // Two tills open their invoices before either posts: both show the same provisional
    // number. Sales of the two and of the back office, all of the same day, then each get
    // an id and a number of their own.
    pos::PosDataModule otherDm(accountSet().openAnother(), m_settings);
    pos::PosSaleEngine &other = otherDm.engine();
    other.setToday([] { return Today; });
    other.NewInvoice();
    EXPECT_EQ(other.header().DJBH, engine().header().DJBH);
    other.AddByBarcode(QStringLiteral("690002"));
    engine().AddByBarcode(QStringLiteral("690001"));

    ASSERT_TRUE(checkout().posted);
    documents::DocumentService service = backOffice();
    documents::Document doc = testsupport::backOfficeSaleOfB(service);
    ASSERT_FALSE(service.check(doc).has_value());
    ASSERT_TRUE(service.save(doc).saved());
    other.FillCheckoutHeader(other.amountDue());
    ASSERT_TRUE(other.PostUnlessPractice().posted);
    engine().NewInvoice();
    engine().AddByBarcode(QStringLiteral("690001"));
    ASSERT_TRUE(checkout().posted);

    db::Rows q = conn().exec(QStringLiteral("SELECT id, djbh FROM prindx ORDER BY id"));
    QStringList numbers;
    qint64 expectedId = 0;
    while (q.next()) {
        EXPECT_EQ(q.value(0).toLongLong(), ++expectedId);
        numbers << q.value(1).toString();
    }
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("XS-2026-12-12-1"),
                                    QStringLiteral("XS-2026-12-12-2"),
                                    QStringLiteral("XS-2026-12-12-3"),
                                    QStringLiteral("XS-2026-12-12-4")}));
}

TEST_F(PosCheckout, TwoTillsAtOnceNeverShareAnIdOrNumber)
{
    constexpr int SalesPerTill = 4;  // 8 of the 10 of goods A
    std::atomic<int> ready{0};
    std::string failures[2];
    const auto till = [&](int n) {
        try {
            pos::PosDataModule dm(accountSet().openAnother(), m_settings);
            pos::PosSaleEngine &e = dm.engine();
            e.setToday([] { return Today; });
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            for (int i = 0; i < SalesPerTill; ++i) {
                e.NewInvoice();
                if (!e.AddByBarcode(QStringLiteral("690001"))) {
                    failures[n] = "scan refused";
                    return;
                }
                e.FillCheckoutHeader(e.amountDue());
                const pos::PosPostResult r = e.PostUnlessPractice();
                if (!r.posted) {
                    failures[n] = r.message.toStdString();
                    return;
                }
            }
        } catch (const std::exception &ex) {
            failures[n] = ex.what();
        }
    };
    std::thread first(till, 0);
    std::thread second(till, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");

    QSet<qint64> ids;
    QSet<QString> numbers;
    db::Rows q = conn().exec(QStringLiteral("SELECT id, djbh FROM prindx"));
    while (q.next()) {
        ids.insert(q.value(0).toLongLong());
        numbers.insert(q.value(1).toString());
    }
    EXPECT_EQ(ids.size(), 2 * SalesPerTill);
    EXPECT_EQ(numbers.size(), 2 * SalesPerTill);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(DISTINCT id) FROM xsd")).toInt(),
              2 * SalesPerTill);
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("SELECT sl FROM sptz WHERE spbm = 'A'"))
                         .toDouble(),
                     10 - 2 * SalesPerTill);
}

} // namespace

namespace {

// A till on a server of the test's own, which the test stops and starts again.
using PosCutCheckout = testsupport::OnOwnServer<PosCheckout>;

// A checkout whose COMMIT the server's stop cut off cannot be said posted or not while the
// server is away: the till says so, keeps the basket (held and resumed too) and will not let
// it be cancelled; checked out again once the server is back, the sale is posted exactly
// once whether that first COMMIT reached the server or not. A basket changed after the cut
// (one more A) posts the cut sale alone when that was committed, and the changed basket when
// it was not.
TEST_F(PosCutCheckout, ASaleCutAtItsCommitIsPostedOnceWhateverTheServerDidWithIt)
{
    using Stage = db::Connection::CommitStage;
    const struct
    {
        const char *name;
        Stage stage;
        bool changed;  // one more A scanned after the cut
    } cases[] = {
        {"stopped after the server committed", Stage::AfterSend, false},
        {"stopped before the COMMIT was sent", Stage::BeforeSend, false},
        {"committed, basket changed after the cut", Stage::AfterSend, true},
        {"undone, basket changed after the cut", Stage::BeforeSend, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = snapshot();
        engine().AddByBarcode(QStringLiteral("690001"));
        engine().AddByBarcode(QStringLiteral("690001"));
        engine().AddByBarcode(QStringLiteral("690002"));
        db::Connection &till = dm().connection();
        bool cut = false;
        till.setCommitHook([&](Stage stage) {
            if (stage != c.stage || cut)
                return;
            cut = true;
            if (stage == Stage::AfterSend) {
                EXPECT_TRUE(testsupport::waitUntilCommitted(conn(), till.saveMark()));
                testsupport::cutClientConnection(till);
            }
            EXPECT_TRUE(server().stop());
        });
        // Posted again while the server is away (the header as filled): nothing, and why.
        for (int again = 0; again < 2; ++again) {
            const pos::PosPostResult r =
                again == 0 ? checkout() : engine().PostUnlessPractice();
            EXPECT_FALSE(r.posted);
            EXPECT_EQ(r.message, documents::UnsettledSaveMessage);
            EXPECT_TRUE(engine().cutCheckout().has_value());
        }
        till.setCommitHook({});
        EXPECT_TRUE(cut);
        const pos::PosCommandResult cancel = engine().CancelInvoice();
        EXPECT_FALSE(cancel.accepted);
        EXPECT_EQ(cancel.message, pos::CutSaleCancelMessage);
        EXPECT_EQ(engine().lines().size(), 2);
        ASSERT_TRUE(server().start()) << server().why().toStdString();
        ASSERT_TRUE(engine().HoldInvoice());
        EXPECT_FALSE(engine().cutCheckout().has_value());
        ASSERT_TRUE(engine().UnHoldInvoice(engine().HeldHeaders().last().holdNo));
        EXPECT_TRUE(engine().cutCheckout().has_value());
        if (c.changed)
            engine().AddByBarcode(QStringLiteral("690001"));

        const pos::PosPostResult r = checkout();
        ASSERT_TRUE(r.posted) << r.message.toStdString();
        const bool committed = c.stage == Stage::AfterSend;
        EXPECT_EQ(r.earlier, committed);
        EXPECT_EQ(r.message, committed && c.changed ? pos::CutSaleChangedMessage.arg(r.djbh)
                                                    : QString());
        EXPECT_FALSE(engine().cutCheckout().has_value());
        EXPECT_EQ(engine().header().ID, r.id);
        EXPECT_EQ(engine().header().DJBH, r.djbh);
        // What the receipt shows is what was posted.
        const double as = committed || !c.changed ? 2 : 3;
        ASSERT_EQ(engine().lines().size(), 2);
        EXPECT_EQ(engine().totalQuantity(), as + 1);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM prindx WHERE id = ? AND "
                                               "djbh = ?"),
                                {r.id, r.djbh})
                      .toInt(),
                  1);
        const Snapshot moved = delta(before, snapshot());
        EXPECT_EQ(moved.value(QStringLiteral("prindx")), 1);
        EXPECT_EQ(moved.value(QStringLiteral("xsd")), 2);
        EXPECT_EQ(moved.value(QStringLiteral("kcsl A")), -as);
        EXPECT_EQ(moved.value(QStringLiteral("kcsl B")), -1);
        EXPECT_DOUBLE_EQ(moved.value(QStringLiteral("cash ZH0001")), as == 3 ? 40.83 : 28.33);
        engine().NewInvoice();
    }
}

// A till on a server of the test's own that keeps the server's own durability, whose server
// the test crashes.
using PosCrash = testsupport::OnOwnServer<PosCheckout, testsupport::OwnServer::Durability::Durable>;

// The server crashes at the moment of a checkout's COMMIT (the till's server process killed,
// or the whole server stopped at once and started again), before or right after the COMMIT
// is sent, and other transactions follow on ids the lost one may have had: the till never
// says "posted" for a sale that is not in the books. Posted, it is there once under the
// number told; not posted, the next checkout posts it once.
TEST_F(PosCrash, ACheckoutIsNeverToldPostedWithoutBeingThere)
{
    int others = 0;
    for (const testsupport::CommitCrash &c : testsupport::CommitCrashes) {
        SCOPED_TRACE(c.name);
        const Snapshot before = snapshot();
        engine().AddByBarcode(QStringLiteral("690001"));
        engine().AddByBarcode(QStringLiteral("690002"));
        db::Connection &till = dm().connection();
        bool crashed = false;
        testsupport::crashAtCommit(till, server(), c, &crashed);
        pos::PosPostResult r = checkout();
        till.setCommitHook({});
        ASSERT_TRUE(crashed) << server().why().toStdString();
        for (int i = 0; i < 5; ++i) {
            conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)"),
                           {QStringLiteral("CKX%1").arg(++others), QStringLiteral("仓")});
        }
        if (!r.posted)
            r = engine().PostUnlessPractice();
        ASSERT_TRUE(r.posted) << r.message.toStdString();
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM prindx WHERE id = ? AND "
                                               "djbh = ?"),
                                {r.id, r.djbh})
                      .toInt(),
                  1);
        const Snapshot moved = delta(before, snapshot());
        EXPECT_EQ(moved.value(QStringLiteral("prindx")), 1);
        EXPECT_EQ(moved.value(QStringLiteral("xsd")), 2);
        EXPECT_EQ(moved.value(QStringLiteral("kcsl A")), -1);
        EXPECT_EQ(moved.value(QStringLiteral("kcsl B")), -1);
        engine().NewInvoice();
    }
}

} // namespace
