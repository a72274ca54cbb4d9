#include "document_fixture.h"
#include "support/account_fixture.h"
#include "documents/document_inputs.h"

#include "core/rights_cache.h"
#include "documents/line_arithmetic.h"
#include "documents/sales_policies.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <atomic>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using documents::Document;
using documents::DocumentLine;
using documents::SaveResult;

class SalesRules : public testsupport::DocumentTest
{
protected:
    // Sales order 1 of CT001: 2 x SP01 and 3 x SP02.
    void addOrder()
    {
        conn().execute(QStringLiteral("INSERT INTO prindxdd (id, djlx, djbh, dwbm) "
                                      "VALUES (1, 2, 'XSD-2024-03-01-1', 'CT001')"));
        conn().execute(QStringLiteral("INSERT INTO xsdd (id, hh, spbm, sl) "
                                      "VALUES (1, 1, 'SP01', 2), (1, 2, 'SP02', 3)"));
    }
    DocumentLine fromOrder(DocumentLine l, int hh)
    {
        l.yyid = 1;
        l.yyhh = hh;
        return l;
    }
    QString orderState()
    {
        return QStringLiteral("%1/%2 yzxbz %3 wcbz %4")
            .arg(scalarOf(QStringLiteral("SELECT jhsl FROM xsdd WHERE hh = 1")))
            .arg(scalarOf(QStringLiteral("SELECT jhsl FROM xsdd WHERE hh = 2")))
            .arg(scalarOf(QStringLiteral("SELECT yzxbz FROM prindxdd")))
            .arg(scalarOf(QStringLiteral("SELECT wcbz FROM prindxdd")));
    }
    int documents() { return conn().scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(); }
};

TEST_F(SalesRules, OrderLinesDeliveredCompleteTheOrderAndReversalReopensIt)
{
    addOrder();
    Document half = document(4, {fromOrder(line(QStringLiteral("SP01"), 1, 10, 5), 1)});
    const qint64 halfId = checkAndSave(half);
    EXPECT_EQ(orderState(), QStringLiteral("1/0 yzxbz 1 wcbz 0"));

    Document rest = document(4, {fromOrder(line(QStringLiteral("SP01"), 1, 10, 5), 1),
                                 fromOrder(line(QStringLiteral("SP02"), 3, 8, 4,
                                                QStringLiteral("P1"), BatchDate), 2)});
    const qint64 restId = checkAndSave(rest);
    EXPECT_EQ(orderState(), QStringLiteral("2/3 yzxbz 1 wcbz 1"));

    ASSERT_TRUE(service().reverse(restId, testsupport::administratorRights()).saved());
    EXPECT_EQ(orderState(), QStringLiteral("1/0 yzxbz 1 wcbz 0"));
    ASSERT_TRUE(service().reverse(halfId, testsupport::administratorRights()).saved());
    EXPECT_EQ(orderState(), QStringLiteral("0/0 yzxbz 1 wcbz 0"));

    // A return taken from a sale names it, but touches no order and its reversal names
    // nothing.
    Document ret = document(5, {fromOrder(line(QStringLiteral("SP01"), 1, 10, 5), 1)});
    const qint64 retId = checkAndSave(ret);
    EXPECT_EQ(orderState(), QStringLiteral("0/0 yzxbz 1 wcbz 0"));
    const SaveResult r = service().reverse(retId, testsupport::administratorRights());
    ASSERT_TRUE(r.saved());
    EXPECT_EQ(service().load(r.id)->lines.at(0).yyid, 0);
    EXPECT_EQ(service().load(retId)->lines.at(0).yyid, 1);
}

TEST_F(SalesRules, DiscountedPriceWrittenBackOnlyBySalesWhileSwitchedOnAndKeptByReversal)
{
    const auto ysj1 = [&] { return scalarOf(QStringLiteral("SELECT ysj1 FROM spbm WHERE spbm = 'SP01'")); };
    DocumentLine discounted = line(QStringLiteral("SP01"), 1, 10, 5);
    discounted.zk = 0.9;
    documents::recalcLine(discounted, QStringLiteral("0.##"));

    Document off = document(4, {discounted});
    checkAndSave(off);
    EXPECT_DOUBLE_EQ(ysj1(), 0);

    settings().salesPriceUpdatesGoods = true;
    applySettings();
    for (const int djlx : {5, 7, 8}) {
        Document other = document(djlx, {discounted}, djlx == 5 ? 0 : 9);
        checkAndSave(other);
    }
    EXPECT_DOUBLE_EQ(ysj1(), 0);
    Document on = document(4, {discounted});
    const qint64 id = checkAndSave(on);
    EXPECT_DOUBLE_EQ(ysj1(), 9);
    ASSERT_TRUE(service().reverse(id, testsupport::administratorRights()).saved());
    EXPECT_DOUBLE_EQ(ysj1(), 9);
}

// A posting that refuses rolls back everything the save or reversal had already done:
// the earlier lines' stock, the price write-back, the order linkage, the header postings.
TEST_F(SalesRules, RefusedReversalLeavesEveryBalanceAsBefore)
{
    // A return of goods costed by batch creates its batch; once that batch has been
    // renumbered, taking the goods out again finds no batch to leave.
    Document ret = document(5, {line(QStringLiteral("SP01"), 2, 10, 5),
                                line(QStringLiteral("SP02"), 1, 8, 4.5, QStringLiteral("R9"))},
                            3);
    const qint64 id = checkAndSave(ret);
    conn().execute(QStringLiteral("UPDATE sppctz SET PH = 'R8' WHERE PH = 'R9'"));
    const QStringList before = balances();
    const int count = documents();

    const SaveResult r = service().reverse(id, testsupport::administratorRights());

    EXPECT_EQ(r.status, SaveResult::Status::Refused);
    EXPECT_EQ(r.message, QStringLiteral("SP02商品库存数量不够。"));
    EXPECT_EQ(r.line, 1);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(documents(), count);
    EXPECT_FALSE(service().load(id)->header.hcbz);
    // Its lines are intact; nothing of the reversal was written.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM xsthd")).toInt(), 2);
}

// A sale whose second line refuses: the first line's stock-out, its price write-back and
// its order delivery are undone with it.
class RefusingSale : public documents::SalesPolicy
{
public:
    RefusingSale() : SalesPolicy(4) {}
    bool postLine(documents::PolicyContext &ctx, const documents::DocumentHeader &h,
                  const DocumentLine &l, documents::Direction d) const override
    {
        return l.spbm != QLatin1String("SP02") && SalesPolicy::postLine(ctx, h, l, d);
    }
    // Its lines are posted by postLine, one by one, on every database.
    std::optional<core::StockMove> stockMove(const documents::DocumentHeader &,
                                             const DocumentLine &,
                                             documents::Direction) const override
    {
        return std::nullopt;
    }
};

TEST_F(SalesRules, RefusedSaveLeavesEveryBalanceAsBefore)
{
    addOrder();
    settings().salesPriceUpdatesGoods = true;
    applySettings();
    documents::registerPolicy(std::make_shared<RefusingSale>());
    Document doc = document(4, {fromOrder(line(QStringLiteral("SP01"), 2, 10, 5), 1),
                                DocumentLine{},
                                line(QStringLiteral("SP02"), 1, 8, 4, QStringLiteral("P1"),
                                     BatchDate)},
                            5);
    doc.header.extra.insert(QStringLiteral("kh"), QStringLiteral("VIP1"));
    ASSERT_FALSE(service().check(doc).has_value());
    const QStringList before = balances();
    const Document entered = doc;

    const SaveResult r = service().save(doc);
    documents::registerPolicy(std::make_shared<documents::SalesPolicy>(4));

    EXPECT_EQ(r.status, SaveResult::Status::Refused);
    EXPECT_EQ(r.message, QStringLiteral("SP02商品库存数量不够。"));
    EXPECT_EQ(r.line, 2);  // as the window shows the lines, the blank one included
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(doc.header.id, 0);
    EXPECT_EQ(doc.lines.size(), entered.lines.size());
    // Saved again as it stands, it goes through whole.
    const SaveResult again = service().save(doc);
    ASSERT_TRUE(again.saved()) << again.message.toStdString();
    EXPECT_EQ(orderState(), QStringLiteral("2/0 yzxbz 1 wcbz 0"));
}

// Goods that are not there (deleted since the check) are refused by name inside the
// saving transaction, before anything is posted.
TEST_F(SalesRules, UnknownGoodsRollBackAndAreNamed)
{
    Document doc = document(4, {line(QStringLiteral("SP01"), 2, 10, 5),
                                line(QStringLiteral("GONE"), 1, 8, 4)},
                            5);
    const QStringList before = balances();
    const SaveResult r = service().save(doc);
    EXPECT_EQ(r.status, SaveResult::Status::Refused);
    EXPECT_EQ(r.message, documents::unknownGoodsMessage(QStringLiteral("GONE")));
    EXPECT_EQ(r.line, 1);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(documents(), 0);
    // The connection is usable again (the document checked anew: its totals change).
    doc.lines.removeLast();
    ASSERT_FALSE(service().check(doc).has_value());
    EXPECT_TRUE(service().save(doc).saved());
}

// A goods code is found whatever the case of its ASCII letters, and a code whose other
// letters differ in case ("äö7" for "ÄÖ7") is another code, on both backends alike: a set
// finds the same goods after moving between them. Lines of two goods whose codes differ so
// stay with their own goods.
TEST_F(SalesRules, GoodsCodesMatchWithoutTheCaseOfAsciiLettersOnly)
{
    db::Connection &c = conn();
    for (const QString &code : {QStringLiteral("ÄÖ7"), QStringLiteral("AB7"), QStringLiteral("äx")}) {
        addGoods(code, Average, 10);
        db::Transaction tx(c);
        core::StockIn(c, code, QStringLiteral("CK001"), {}, {}, 5, 10);
        tx.commit();
    }
    const struct
    {
        const char *typed;
        const char *stored;  // null: refused
    } cases[] = {{"ab7", "AB7"}, {"aB7", "AB7"}, {"ÄÖ7", "ÄÖ7"}, {"äö7", nullptr},
                 {"Äö7", nullptr}, {"ÄX", nullptr}, {"äX", "äx"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.typed);
        const QString typed = QString::fromUtf8(k.typed);
        Document doc = document(4, {line(typed, 1, 12, 5)});
        const SaveResult r = service().save(doc);
        if (!k.stored) {
            EXPECT_EQ(r.status, SaveResult::Status::Refused);
            EXPECT_EQ(r.message, documents::unknownGoodsMessage(typed));
            continue;
        }
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT spbm FROM xsd WHERE id = ?"), {r.id}).toString(),
                  QString::fromUtf8(k.stored));
    }

    addGoods(QStringLiteral("äö7"), Average, 10);
    {
        db::Transaction tx(c);
        core::StockIn(c, QStringLiteral("äö7"), QStringLiteral("CK001"), {}, {}, 5, 10);
        tx.commit();
    }
    Document both = document(4, {line(QStringLiteral("äö7"), 1, 12, 5),
                                 line(QStringLiteral("ÄÖ7"), 2, 12, 5)});
    const SaveResult r = service().save(both);
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = ?"), {QStringLiteral("äö7")}), 9);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = ?"), {QStringLiteral("ÄÖ7")}), 7);
}

TEST_F(SalesRules, DatabaseErrorDuringReversalChangesNothing)
{
    Document doc = document(4, {line(QStringLiteral("SP02"), 1, 8, 4, QStringLiteral("P1"), BatchDate),
                                line(QStringLiteral("SP01"), 2, 10, 5)},
                            5);
    const qint64 id = checkAndSave(doc);
    // The goods of the second line cannot be found while the reversal posts.
    conn().execute(QStringLiteral("UPDATE xsd SET spbm = 'GONE' WHERE spbm = 'SP01'"));
    const QStringList before = balances();
    const SaveResult r = service().reverse(id, testsupport::administratorRights());
    EXPECT_EQ(r.status, SaveResult::Status::Failed);
    EXPECT_EQ(r.message, documents::NotSavedMessage);
    EXPECT_EQ(balances(), before);
    conn().execute(QStringLiteral("UPDATE xsd SET spbm = 'SP01' WHERE spbm = 'GONE'"));
    EXPECT_EQ(documents(), 1);
    EXPECT_FALSE(service().load(id)->header.hcbz);
    EXPECT_TRUE(service().reverse(id, testsupport::administratorRights()).saved());
}

TEST_F(SalesRules, AverageCostBeyondAQuantitysRangeFailsTheSaveWhole)
{
    // Almost no stock carrying a large value: taking half of it away at no cost leaves an
    // average cost of 1.9e12, which no unit cost holds.
    conn().execute(QStringLiteral("UPDATE spbm SET kcsl = 0.000002, kcje = 1900000, "
                                  "cbjj = 950000000000 WHERE spbm = 'SP01'"));
    conn().execute(QStringLiteral("UPDATE sptz SET sl = 0.000002 WHERE spbm = 'SP01'"));
    Document doc = document(4, {line(QStringLiteral("SP01"), 0.000001, 10, 0),
                                line(QStringLiteral("SP02"), 1, 8, 4, QStringLiteral("P1"), BatchDate)});
    const QStringList before = balances();
    const SaveResult r = service().save(doc);
    EXPECT_EQ(r.status, SaveResult::Status::Failed);
    EXPECT_EQ(r.message, documents::BadNumberMessage);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(documents(), 0);
}

// Received more than the total: the receivable falls by the surplus, the account takes all.
TEST_F(SalesRules, OverpaymentLowersTheReceivable)
{
    Document doc = document(4, {line(QStringLiteral("SP01"), 25, 10, 5)}, 300);
    checkAndSave(doc);
    EXPECT_DOUBLE_EQ(doc.header.ye, -50);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT qmys FROM wldwbm")), -50);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT qmye FROM xjyhbm")), 1300);
}

// Entered numbers that cannot be stored are refused before anything is written; derived
// ones handed wrong are computed anew and never stored as handed.
TEST_F(SalesRules, NumbersThatCannotBeStoredAreRefusedBeforeAnythingIsWritten)
{
    const struct
    {
        double DocumentLine::*member;
        double value;
        QString message;  // empty: saved with the derived values
    } cases[] = {
        {&DocumentLine::hsje, std::numeric_limits<double>::infinity(), {}},
        {&DocumentLine::je, std::numeric_limits<double>::quiet_NaN(), {}},
        {&DocumentLine::hsje, 1e300, {}},
        // beyond what a quantity column keeps exactly
        {&DocumentLine::sl, 1e13, documents::rangeMessage(QStringLiteral("数量"))},
        {&DocumentLine::cbjj, -1e12, documents::rangeMessage(QStringLiteral("成本价"))},
    };
    int saved = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        Document doc = document(4, {line(QStringLiteral("SP01"), 2, 10, 5)});
        doc.lines[0].*c.member = c.value;
        const QStringList before = balances();
        const SaveResult r = service().save(doc);
        if (c.message.isEmpty()) {
            ASSERT_TRUE(r.saved()) << r.message.toStdString();
            ++saved;
            const std::optional<Document> stored = service().load(r.id);
            ASSERT_TRUE(stored);
            EXPECT_DOUBLE_EQ(stored->lines.at(0).je, 20);
            EXPECT_DOUBLE_EQ(stored->lines.at(0).hsje, 20);
            EXPECT_DOUBLE_EQ(stored->header.je, 20);
            continue;
        }
        EXPECT_EQ(r.status, SaveResult::Status::Refused);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(balances(), before);
    }
    EXPECT_EQ(documents(), saved);
}

// Two workstations saving sales of the same day at the same time: the id and the day's
// serial are taken inside each save's transaction, so neither is ever shared.
TEST_F(SalesRules, TwoWorkstationsSavingTogetherGetDistinctIdsAndNumbers)
{
    constexpr int PerStation = 8;
    std::atomic<int> ready{0};
    std::string failures[2];
    const auto station = [&](int n) {
        try {
            auto c = accountSet().openAnother();
            documents::DocumentService s(*c, settings());
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            for (int i = 0; i < PerStation; ++i) {
                Document doc = s.newDocument(4);
                doc.header.dwbm = QStringLiteral("CT001");
                doc.header.ckbm = QStringLiteral("CK001");
                doc.lines = {line(QStringLiteral("SP01"), 1, 10, 5)};
                if (s.check(doc) || !s.save(doc).saved())
                    failures[n] += "save failed; ";
            }
        } catch (const std::exception &e) {
            failures[n] += e.what();
        }
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");

    std::set<qint64> ids;
    std::set<QString> numbers;
    db::Rows q = conn().exec(QStringLiteral("SELECT id, djbh FROM prindx"));
    while (q.next()) {
        ids.insert(q.value(0).toLongLong());
        numbers.insert(q.value(1).toString());
    }
    EXPECT_EQ(ids.size(), 2u * PerStation);
    EXPECT_EQ(numbers.size(), 2u * PerStation);
    EXPECT_EQ(numbers.count(QStringLiteral("XS-2024-03-05-16")), 1u);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")),
                     100 - 2 * PerStation);
}

// Two workstations reversing the same sale: the flag is read again under the lock, so one
// reversal is made and the other is refused without writing anything.
TEST_F(SalesRules, ConcurrentReversalOfOneDocumentHappensOnce)
{
    Document doc = document(4, {line(QStringLiteral("SP01"), 2, 10, 5)}, 5);
    const qint64 id = checkAndSave(doc);

    std::atomic<int> ready{0};
    SaveResult results[2];
    std::string errors[2];
    const auto station = [&](int n) {
        try {
            auto c = accountSet().openAnother();
            documents::DocumentService s(*c, settings());
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            results[n] = s.reverse(id, testsupport::administratorRights());
        } catch (const std::exception &e) {
            errors[n] = e.what();
        }
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();
    EXPECT_EQ(errors[0] + errors[1], "");
    EXPECT_EQ(results[0].saved() + results[1].saved(), 1);
    const SaveResult &refused = results[0].saved() ? results[1] : results[0];
    EXPECT_EQ(refused.status, SaveResult::Status::Refused);
    EXPECT_EQ(refused.message, documents::AlreadyReversedMessage);
    EXPECT_EQ(documents(), 2);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")), 100);
}

TEST_F(SalesRules, BrowsingMovesWithinTheTypeAndStopsAtBothEnds)
{
    qint64 ids[3];
    for (qint64 &id : ids) {
        Document doc = document(4, {line(QStringLiteral("SP01"), 1, 10, 5)});
        id = checkAndSave(doc);
        Document other = document(5, {line(QStringLiteral("SP01"), 1, 10, 5)});
        checkAndSave(other);
    }
    const SaveResult r = service().reverse(ids[1], testsupport::administratorRights());
    ASSERT_TRUE(r.saved());
    EXPECT_EQ(service().previousId(4, ids[0]), std::nullopt);
    EXPECT_EQ(service().nextId(4, ids[0]), ids[1]);
    EXPECT_EQ(service().previousId(4, ids[2]), ids[1]);
    // Reversals are browsed like other documents.
    EXPECT_EQ(service().nextId(4, ids[2]), r.id);
    EXPECT_EQ(service().nextId(4, r.id), std::nullopt);
}

TEST_F(SalesRules, NewDocumentTakesTheDefaultsAndAProvisionalNumber)
{
    Document earlier = document(4, {line(QStringLiteral("SP01"), 1, 10, 5)});
    checkAndSave(earlier);
    const Document sale = service().newDocument(4);
    EXPECT_EQ(sale.header.djlx, 4);
    EXPECT_EQ(sale.header.rq, Today);
    EXPECT_EQ(sale.header.djbh, QStringLiteral("XS-2024-03-05-2"));
    EXPECT_EQ(sale.header.zdr, QStringLiteral("张三"));
    EXPECT_EQ(sale.header.djgs, QStringLiteral("自定义"));
    EXPECT_DOUBLE_EQ(sale.header.sfje, 0);
    EXPECT_EQ(sale.header.dateExtra(QStringLiteral("skrq")), Today);
    EXPECT_TRUE(sale.lines.isEmpty());
    const Document ret = service().newDocument(5);
    EXPECT_EQ(ret.header.djbh, QStringLiteral("XT-2024-03-05-1"));
    EXPECT_FALSE(ret.header.extra.contains(QStringLiteral("skrq")));
}

TEST_F(SalesRules, MemberCardMustExistBeEnabledAndValid)
{
    conn().execute(QStringLiteral("INSERT INTO hyk (kh, yxrq, sybz) VALUES ('OFF', ?, 1)"),
                   {QDate(2030, 1, 1)});
    conn().execute(QStringLiteral("INSERT INTO hyk (kh, yxrq, sybz) VALUES ('OLD', ?, 0)"),
                   {Today.addDays(-1)});
    conn().execute(QStringLiteral("INSERT INTO hyk (kh, yxrq, sybz) VALUES ('LAST', ?, 0)"),
                   {Today});
    const struct
    {
        const char *kh;
        bool usable;
    } cases[] = {{"VIP1", true}, {"LAST", true}, {"OFF", false}, {"OLD", false},
                 {"NONE", false}, {"VIP1' OR '1'='1", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kh);
        EXPECT_EQ(documents::memberCardUsable(conn(), QString::fromLatin1(c.kh), Today), c.usable);
    }
}

TEST_F(SalesRules, ReversalNeedsModeTwoAPostedDocumentAndTheTypeOrOpenerRight)
{
    // A clerk who may query the business documents but holds no right of the sale.
    const int clerk = 7;
    conn().execute(QStringLiteral("INSERT INTO UserPromis (UserID, PromiseID, Enabled) "
                                  "SELECT ?, ID, 1 FROM zltPromises "
                                  "WHERE PromiseName = '业务单据查询'"),
                   {clerk});
    core::RightsCache clerkRights;
    clerkRights.load(conn(), clerk);
    core::RightsCache admin;
    admin.load(conn(), core::RightsCache::AdministratorId);

    documents::DocumentHeader posted;
    posted.id = 3;
    posted.djlx = 4;
    documents::DocumentHeader retail = posted;
    retail.djlx = 7;
    documents::DocumentHeader reversed = posted;
    reversed.hcbz = true;
    documents::DocumentHeader reversal = reversed;
    reversal.hcd = true;

    EXPECT_TRUE(documents::reversalAllowed(posted, 2, admin));
    EXPECT_FALSE(documents::reversalAllowed(posted, 3, admin));
    EXPECT_FALSE(documents::reversalAllowed(posted, 1, admin));
    EXPECT_FALSE(documents::reversalAllowed(reversed, 2, admin));
    EXPECT_FALSE(documents::reversalAllowed(reversal, 2, admin));
    EXPECT_FALSE(documents::reversalAllowed(posted, 2, clerkRights));
    EXPECT_TRUE(documents::reversalAllowed(posted, 2, clerkRights, QStringLiteral("业务单据查询")));
    EXPECT_FALSE(documents::reversalAllowed(posted, 2, clerkRights, QStringLiteral("销售单查询")));
    // A retail bill has no right of its own: only the opener's right allows it.
    EXPECT_FALSE(documents::reversalAllowed(retail, 2, clerkRights));
    EXPECT_TRUE(documents::reversalAllowed(retail, 2, clerkRights, QStringLiteral("业务单据查询")));
    EXPECT_FALSE(documents::reversalAllowed(reversed, 2, clerkRights, QStringLiteral("业务单据查询")));
}

} // namespace
