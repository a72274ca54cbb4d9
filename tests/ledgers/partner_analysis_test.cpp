#include "ledger_fixture.h"
#include "ledgers/partner_analysis.h"
#include "ledgers/partner_ledger.h"
#include "ledgers/receivable_ageing.h"

#include <QSqlQuery>

#include <limits>
#include <optional>

namespace {

using namespace ledgertest;
using ledgers::DocumentQueryFilter;
using ledgers::DocumentQueryKind;
using ledgers::Period;

const Period March({2024, 3, 1}, {2024, 3, 31});

class PartnerAnalysis : public LedgerTest
{
protected:
    // A partner whose balances are its openings, with a credit limit large enough for the
    // sales of the tests.
    void addPartner(const QString &dwbm, double ys, double yf, double limit = 1e7)
    {
        conn().execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, qcys, qcyf, qmys, qmyf, "
                                      "ysksx) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {dwbm, QStringLiteral("单位") + dwbm, ys, yf, ys, yf, limit});
    }
    // A sale of `je` (pencils at 100) to `dwbm`, `sfje` received.
    qint64 sale(const QString &dwbm, double je, double sfje = 0, int djlx = 4)
    {
        return save(djlx, {goods(AVG, je / 100, 100, 5)}, sfje, dwbm);
    }
    const ledgers::PartnerDealings *dealings(const std::vector<ledgers::PartnerDealings> &all,
                                             const QString &dwbm)
    {
        for (const auto &d : all) {
            if (d.dwbm == dwbm)
                return &d;
        }
        return nullptr;
    }
};

// Overdue: open sales whose collection date is before the business date; not one due on
// it, not a reversed one, not one paid in full. A sale whose partner was removed stays.
TEST_F(PartnerAnalysis, OverdueSales)
{
    on({2024, 3, 1});
    Document due = make(4, {goods(AVG, 10, 100, 5)}, 300);
    due.header.extra.insert(QStringLiteral("skrq"), QDate(2024, 3, 9));
    const qint64 overdue = checkAndSave(due);
    Document today = make(4, {goods(AVG, 1, 100, 5)});
    today.header.extra.insert(QStringLiteral("skrq"), QDate(2024, 3, 10));
    const qint64 dueToday = checkAndSave(today);
    const qint64 paid = save(4, {goods(AVG, 1, 100, 5)}, 100);
    const qint64 reversed = save(4, {goods(AVG, 2, 100, 5)});
    reverse(reversed);

    const auto rows = ledgers::readOverdueSales(conn(), {2024, 3, 10});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, overdue);
    EXPECT_EQ(rows[0].dwmc, QStringLiteral("甲公司"));
    EXPECT_DOUBLE_EQ(rows[0].je, 1000);
    EXPECT_DOUBLE_EQ(rows[0].ysje, 300);
    EXPECT_DOUBLE_EQ(rows[0].ye, 700);
    EXPECT_EQ(rows[0].skrq, QDate(2024, 3, 9));

    const auto later = ledgers::readOverdueSales(conn(), {2024, 3, 11});
    QList<qint64> ids;
    for (const auto &r : later)
        ids << r.id;
    EXPECT_EQ(ids, (QList<qint64>{overdue, dueToday}));
    EXPECT_FALSE(ids.contains(paid));
    EXPECT_TRUE(ledgers::readOverdueSales(conn(), {2024, 3, 9}).empty());
}

// Sales less returns and money received in the period; the balance at the end is today's
// rolled back by every document dated after it, also one entered before the period's
// documents (a post-dated one); no documents in the period still shows the balance.
TEST_F(PartnerAnalysis, DealingsAtThePeriodEnd)
{
    addPartner(QStringLiteral("W1"), 300, 0);  // + an open sale of 200 after the period
    addPartner(QStringLiteral("W2"), 0, 100);  // owed 100, nothing after
    addPartner(QStringLiteral("W3"), 0, 0);
    addPartner(QStringLiteral("W9"), 50, 0);
    conn().execute(QStringLiteral("UPDATE wldwbm SET zz = 1 WHERE dwbm = 'W9'"));

    // Entered first, dated after the end: a low id.
    on({2024, 4, 10});
    const qint64 postDated = sale(QStringLiteral("W3"), 400);
    on({2024, 3, 2});
    sale(QStringLiteral("W3"), 1000, 300);
    save(5, {goods(AVG, 1, 100, 5)}, 100, QStringLiteral("W3"));
    save(6, {}, 500, QStringLiteral("W3"));
    save(7, {goods(AVG, 1, 50, 5)}, 50, QStringLiteral("W3"));
    on({2024, 4, 5});
    sale(QStringLiteral("W1"), 200);
    sale(QStringLiteral("W3"), 100, 100);
    EXPECT_LT(postDated, conn().scalar(QStringLiteral("SELECT min(id) FROM prindx WHERE "
                                                      "rq >= ? AND rq <= ?"),
                                       {March.start(), March.end()})
                             .toLongLong());

    const auto all = ledgers::readPartnerDealings(conn(), March);
    EXPECT_FALSE(dealings(all, QStringLiteral("W9")));
    struct Case
    {
        const char *dwbm;
        double xsje, hkje, ysk, yfk;
    };
    const Case cases[] = {
        {"W1", 0, 0, 300, 0},
        {"W2", 0, 0, 0, 100},
        // 1000 - 100 + 50 sold; 300 - 100 + 500 + 50 received; 1000 - 300 - 100 + 100 - 500
        // owed at the end (today 600 + 400 post-dated, less those 400 and the paid sale).
        {"W3", 950, 750, 200, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dwbm);
        const auto *d = dealings(all, QString::fromLatin1(c.dwbm));
        ASSERT_TRUE(d);
        EXPECT_DOUBLE_EQ(d->xsje, c.xsje);
        EXPECT_DOUBLE_EQ(d->hkje, c.hkje);
        EXPECT_DOUBLE_EQ(d->ysk, c.ysk);
        EXPECT_DOUBLE_EQ(d->yfk, c.yfk);
        EXPECT_FALSE(d->overLimit);
        // The same balance as the partner ledger's closing.
        ledgers::PartnerLedger l;
        l.load(conn(), d->dwbm, ledgers::BalanceSide::Receivable, ledgers::StatementKind::Detail,
               March);
        EXPECT_DOUBLE_EQ(l.closing(), c.ysk - c.yfk);
    }

    // A later period: the amounts are its own; a period without any document still shows
    // the balance at its end.
    const auto april = ledgers::readPartnerDealings(conn(), Period({2024, 4, 1}, {2024, 4, 30}));
    EXPECT_DOUBLE_EQ(dealings(april, QStringLiteral("W3"))->xsje, 500);
    EXPECT_DOUBLE_EQ(dealings(april, QStringLiteral("W3"))->hkje, 100);
    EXPECT_DOUBLE_EQ(dealings(april, QStringLiteral("W3"))->ysk, 600);
    const auto empty = ledgers::readPartnerDealings(conn(), Period({2024, 2, 1}, {2024, 2, 28}));
    EXPECT_DOUBLE_EQ(dealings(empty, QStringLiteral("W3"))->xsje, 0);
    EXPECT_DOUBLE_EQ(dealings(empty, QStringLiteral("W3"))->ysk, 0);
    EXPECT_DOUBLE_EQ(dealings(empty, QStringLiteral("W1"))->ysk, 300);
    EXPECT_DOUBLE_EQ(dealings(empty, QStringLiteral("W2"))->yfk, 100);
}

// The same figures whether the period reaches back over most of the documents (January:
// every document dated from its start on) or only a few (March: three of sixteen): reversals
// in the period and after it, a partner with documents after the period only, and a
// document whose partner code is stored in another case.
TEST_F(PartnerAnalysis, DealingsOfEarlyAndLatePeriods)
{
    addPartner(QStringLiteral("P1"), 0, 0);
    addPartner(QStringLiteral("P2"), 0, 0);
    addPartner(QStringLiteral("P3"), 0, 0);
    on({2024, 1, 10});
    const qint64 paidInPart = sale(QStringLiteral("P1"), 1000, 200);
    save(5, {goods(AVG, 1, 100, 5)}, 0, QStringLiteral("P1"));
    on({2024, 1, 12});
    reverse(sale(QStringLiteral("P1"), 500));
    save(6, {}, 300, QStringLiteral("P1"));
    const qint64 lowerCase = sale(QStringLiteral("P2"), 400);
    conn().execute(QStringLiteral("UPDATE prindx SET dwbm = 'p2' WHERE id = ?"), {lowerCase});
    save(1, {goods(AVG, 2.5, 100, 5)}, 0, QStringLiteral("P2"));
    for (int i = 0; i < 6; ++i)
        sale(CT2, 100);
    on({2024, 3, 5});
    sale(QStringLiteral("P1"), 600);
    reverse(paidInPart);
    sale(QStringLiteral("P3"), 700);
    ASSERT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 16);

    const Period january({2024, 1, 1}, {2024, 1, 31});
    const struct
    {
        Period period;
        const char *dwbm;
        double xsje, hkje, ysk, yfk;
    } cases[] = {
        // 1000 - 100 + 500 - 500 sold, 200 + 300 received; owed 1000 - 200 - 100 - 300.
        {january, "P1", 900, 500, 400, 0},
        {january, "P2", 400, 0, 150, 0},
        {january, "P3", 0, 0, 0, 0},
        // 600 sold and the January sale of 1000 (200 received) taken back.
        {March, "P1", -400, -200, 200, 0},
        {March, "P2", 0, 0, 150, 0},
        {March, "P3", 700, 0, 700, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.period.start().toString(Qt::ISODate).toStdString() + " " + c.dwbm);
        const auto all = ledgers::readPartnerDealings(conn(), c.period);
        const auto *d = dealings(all, QString::fromLatin1(c.dwbm));
        ASSERT_TRUE(d);
        EXPECT_DOUBLE_EQ(d->xsje, c.xsje);
        EXPECT_DOUBLE_EQ(d->hkje, c.hkje);
        EXPECT_DOUBLE_EQ(d->ysk, c.ysk);
        EXPECT_DOUBLE_EQ(d->yfk, c.yfk);
        ledgers::PartnerLedger l;
        l.load(conn(), d->dwbm, ledgers::BalanceSide::Receivable, ledgers::StatementKind::Detail,
               c.period);
        EXPECT_DOUBLE_EQ(l.closing(), c.ysk - c.yfk);
    }
}

// The credit limit flags a receivable above a positive limit, compared in cents.
TEST_F(PartnerAnalysis, CreditLimit)
{
    struct Case
    {
        double ysk, limit;
        bool flag;
    };
    const Case cases[] = {{1000.01, 1000, true}, {1000, 1000, false}, {1000.004, 1000, false},
                          {0.1 + 0.2, 0.3, false}, {5000, 0, false},  {5000, -1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ysk);
        EXPECT_EQ(ledgers::overCreditLimit(c.ysk, c.limit), c.flag);
    }
    addPartner(QStringLiteral("L1"), 1000.01, 0, 1000);
    addPartner(QStringLiteral("L2"), 1000, 0, 1000);
    addPartner(QStringLiteral("L3"), 1000.01, 0, 0);
    const auto all = ledgers::readPartnerDealings(conn(), March);
    EXPECT_TRUE(dealings(all, QStringLiteral("L1"))->overLimit);
    EXPECT_FALSE(dealings(all, QStringLiteral("L2"))->overLimit);
    EXPECT_FALSE(dealings(all, QStringLiteral("L3"))->overLimit);
}

// The settlement and invoicing lists: their types, documents without a partner kept, the
// handler's name, and the client filters.
TEST_F(PartnerAnalysis, SettlementAndInvoicingLists)
{
    conn().execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc) VALUES ('YG1', '王经理')"));
    on({2024, 3, 2});
    Document d = make(4, {goods(AVG, 10, 100, 5)}, 1000);  // paid in full
    d.header.jsr = QStringLiteral("YG1");
    const qint64 paid = checkAndSave(d);
    const qint64 open = save(4, {goods(AVG, 5, 100, 5)}, 200);
    const qint64 bought = save(1, {goods(AVG, 1, 50, 5)});
    // A retail document whose partner is not on the list (an imported one, say).
    const qint64 retail = save(7, {goods(AVG, 1, 80, 5)}, 80);
    conn().execute(QStringLiteral("UPDATE prindx SET dwbm = NULL WHERE id = ?"), {retail});
    const qint64 receipt = save(6, {}, 100);
    const qint64 toReverse = save(5, {goods(AVG, 1, 100, 5)});
    on({2024, 3, 3});
    const qint64 reversal = reverse(toReverse);
    conn().execute(QStringLiteral("UPDATE prindx SET kpje = 600 WHERE id = ?"), {open});
    conn().execute(QStringLiteral("UPDATE prindx SET kpje = 1000 WHERE id = ?"), {paid});
    on({2024, 4, 2});
    save(4, {goods(AVG, 1, 100, 5)});  // after the period

    const auto settlement = ledgers::readQueryDocuments(conn(), DocumentQueryKind::Settlement, March);
    const auto invoicing = ledgers::readQueryDocuments(conn(), DocumentQueryKind::Invoicing, March);
    const auto ids = [](const std::vector<ledgers::QueryDocument> &docs,
                        const DocumentQueryFilter &f, DocumentQueryKind kind) {
        QList<qint64> out;
        for (const auto &doc : docs) {
            if (f.matches(kind, doc))
                out << doc.id;
        }
        return out;
    };
    const auto S = DocumentQueryKind::Settlement;
    const auto I = DocumentQueryKind::Invoicing;
    using Open = DocumentQueryFilter::Open;
    using Rev = DocumentQueryFilter::Reversal;
    EXPECT_EQ(ids(settlement, {}, S), (QList<qint64>{paid, open, bought, toReverse, reversal}));
    EXPECT_EQ(ids(invoicing, {}, I), (QList<qint64>{paid, open, retail, toReverse, reversal}));
    EXPECT_FALSE(ids(settlement, {}, S).contains(receipt));
    EXPECT_EQ(settlement[0].ygmc, QStringLiteral("王经理"));
    EXPECT_EQ(invoicing[2].dwmc, QString());

    struct Case
    {
        DocumentQueryKind kind;
        DocumentQueryFilter filter;
        QList<qint64> want;
    };
    const Case cases[] = {
        {S, {1, {}, Open::All, Rev::All}, {bought}},
        {S, {0, {}, Open::Closed, Rev::All}, {paid}},
        {S, {0, {}, Open::Open, Rev::All}, {open, bought, toReverse, reversal}},
        {S, {0, {}, Open::All, Rev::Reversed}, {toReverse, reversal}},
        {S, {0, {}, Open::All, Rev::NotReversed}, {paid, open, bought}},
        {S, {4, QStringLiteral("ct001"), Open::Open, Rev::NotReversed}, {open}},
        {S, {0, QStringLiteral("CT002"), Open::All, Rev::All}, {}},
        // Invoiced more than the amount is still not fully invoiced.
        {I, {0, {}, Open::Open, Rev::All}, {open, retail, toReverse, reversal}},
        {I, {0, {}, Open::Closed, Rev::All}, {paid}},
    };
    conn().execute(QStringLiteral("UPDATE prindx SET kpje = 700 WHERE id = ?"), {open});
    const auto again = ledgers::readQueryDocuments(conn(), I, March);
    EXPECT_DOUBLE_EQ(again[1].wkpje, -200);
    for (const Case &c : cases) {
        SCOPED_TRACE(int(&c - cases));
        EXPECT_EQ(ids(c.kind == S ? settlement : again, c.filter, c.kind), c.want);
    }
}

// ---------------------------------------------------------------------------------------

// Day counts typed and the labels they give; the dates of the buckets.
TEST_F(PartnerAnalysis, AgeingBuckets)
{
    // A whole count beyond 10,000 is refused (nullopt), never taken as another count.
    struct Typed
    {
        const char *text;
        std::optional<int> days;
    };
    for (const Typed &t : {Typed{"30", 30}, Typed{"0", 0}, Typed{"", 1}, Typed{"-5", 1},
                           Typed{"20000", std::nullopt}, Typed{"10000", 10000},
                           Typed{"10001", std::nullopt}, Typed{"1234567", std::nullopt},
                           Typed{"99999999999", std::nullopt}, Typed{"1.5", 1},
                           Typed{"abc", 1}}) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(ledgers::ageingDayCount(QString::fromLatin1(t.text)), t.days);
    }

    std::vector<ledgers::AgeingBucket> buckets = ledgers::readAgeingBuckets(conn());
    ASSERT_EQ(buckets.size(), 8u);
    for (int id = 1; id <= 8; ++id)
        ledgers::setAgeingDayCount(buckets, id, 30);
    QStringList labels;
    for (const auto &b : buckets)
        labels << b.mc;
    EXPECT_EQ(labels, (QStringList{"1至30天", "31至60天", "61至90天", "91至120天", "121至150天",
                                   "151至180天", "181至210天", "211天以上"}));
    // Bucket 1 at 0: it reads 1至0天 and bucket 2 starts again at 1; bucket 3 on from its
    // edit only.
    buckets[2].mc = QStringLiteral("kept");
    ledgers::setAgeingDayCount(buckets, 1, 0);
    EXPECT_EQ(buckets[0].mc, QStringLiteral("1至0天"));
    EXPECT_EQ(buckets[1].mc, QStringLiteral("1至30天"));
    EXPECT_EQ(buckets[7].mc, QStringLiteral("181天以上"));
    buckets[0].mc = QStringLiteral("old");
    ledgers::setAgeingDayCount(buckets, 2, 10);
    EXPECT_EQ(buckets[0].mc, QStringLiteral("old"));
    EXPECT_EQ(buckets[1].mc, QStringLiteral("1至10天"));
    EXPECT_EQ(buckets[2].mc, QStringLiteral("11至40天"));
    ledgers::saveAgeingBuckets(conn(), buckets);
    const auto stored = ledgers::readAgeingBuckets(conn());
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_EQ(stored[0].mc, QStringLiteral("old"));
    EXPECT_EQ(stored[0].ts, 0);
    EXPECT_EQ(stored[2].mc, QStringLiteral("11至40天"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM fxqj")).toInt(), 8);

    const auto dates = ledgers::ageingDates({2024, 3, 31}, {30, 30, 30, 30, 30, 30, 30});
    EXPECT_EQ(dates.lower[1], QDate(2024, 3, 1));
    EXPECT_EQ(dates.upper[1], QDate(2024, 3, 31));
    EXPECT_EQ(dates.lower[2], QDate(2024, 1, 30));
    EXPECT_EQ(dates.upper[2], QDate(2024, 2, 29));
    EXPECT_EQ(dates.bucketOf({2024, 4, 1}), 0);
    EXPECT_EQ(dates.bucketOf({2024, 3, 1}), 1);
    EXPECT_EQ(dates.bucketOf({2024, 2, 29}), 2);
    EXPECT_EQ(dates.bucketOf(dates.lower[7]), 7);
    EXPECT_EQ(dates.bucketOf(dates.lower[7].addDays(-1)), -1);
}

// The allocation: newest increases first, the rest in bucket 8, the mirror for a balance
// in the partner's favour.
TEST_F(PartnerAnalysis, AgeingAllocation)
{
    struct Case
    {
        const char *what;
        double qmys;
        std::array<double, 9> in;
        std::array<double, 9> out;
    };
    const Case cases[] = {
        {"600 and 700 explain 1000", 1000, {0, 600, 0, 700}, {0, 600, 0, 400, 0, 0, 0, 0, 0}},
        {"nothing in the buckets", 1000, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1000}},
        {"after the cut-off first", 1200, {200, 600, 0, 700}, {200, 600, 0, 400, 0, 0, 0, 0, 0}},
        {"owes nothing", 0, {0, 600, -100}, {}},
        {"payments skipped", 500, {0, -300, 200, 100}, {0, 0, 200, 100, 0, 0, 0, 0, 200}},
        {"owed: credits", -500, {0, 100, -300, -400}, {0, 0, -300, -200, 0, 0, 0, 0, 0}},
        {"cents", 0.3, {0, 0.1 + 0.2}, {0, 0.3, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ledgers::AgeingRow row;
        row.qmys = c.qmys;
        row.ys = c.in;
        ledgers::allocateAgeing(row);
        for (int k = 1; k <= 8; ++k)
            EXPECT_DOUBLE_EQ(row.ys[size_t(k)], c.out[size_t(k)]) << k;
        EXPECT_DOUBLE_EQ(row.total(), core::roundTo(c.qmys - c.in[0], 2));
    }
}

// The ageing read from the documents: buckets by date, what follows the cut-off taken out
// first, a document in bucket 7's first days counted there, a post-dated document with a
// low id counted; payments and retail documents as their receivable moves.
TEST_F(PartnerAnalysis, AgeingFromDocuments)
{
    addPartner(QStringLiteral("A1"), 0, 0);
    addPartner(QStringLiteral("A2"), 0, 0);
    const std::array<int, 7> days{30, 30, 30, 30, 30, 30, 30};
    const auto dates = ledgers::ageingDates({2024, 9, 30}, days);
    // Entered first: dated after the cut-off (a low id).
    on({2024, 10, 5});
    sale(QStringLiteral("A1"), 300);
    on(dates.lower[7].addDays(2));  // bucket 7's first days
    sale(QStringLiteral("A1"), 100);
    on(dates.lower[7].addDays(-3));  // before the buckets
    sale(QStringLiteral("A1"), 50);
    on({2024, 8, 15});  // bucket 2
    sale(QStringLiteral("A1"), 700, 200);
    on({2024, 9, 10});  // bucket 1
    sale(QStringLiteral("A1"), 600);
    save(6, {}, 450, QStringLiteral("A1"));
    save(7, {goods(AVG, 1, 70, 5)}, 70, QStringLiteral("A1"));
    // A2 is owed money: a purchase left open.
    on({2024, 9, 20});
    save(1, {goods(AVG, 2, 100, 5)}, 0, QStringLiteral("A2"));

    const auto rows = ledgers::readReceivableAgeing(
        conn(), {2024, 9, 30}, days,
        {QStringLiteral("A2"), QStringLiteral("A1"), QStringLiteral("NONE")});
    ASSERT_EQ(rows.size(), 2u);
    const ledgers::AgeingRow &a1 = rows[0];
    EXPECT_EQ(a1.dwbm, QStringLiteral("A1"));
    EXPECT_DOUBLE_EQ(a1.qmys, 1100);
    EXPECT_DOUBLE_EQ(a1.ys[0], 300);
    // At the cut-off 800: 600 - 450 received in bucket 1, 500 in bucket 2, 100 in bucket 7,
    // the rest older.
    EXPECT_DOUBLE_EQ(a1.ys[1], 150);
    EXPECT_DOUBLE_EQ(a1.ys[2], 500);
    EXPECT_DOUBLE_EQ(a1.ys[7], 100);
    EXPECT_DOUBLE_EQ(a1.ys[8], 50);
    EXPECT_DOUBLE_EQ(a1.total(), 800);
    const ledgers::AgeingRow &a2 = rows[1];
    EXPECT_DOUBLE_EQ(a2.ys[1], -200);
    EXPECT_DOUBLE_EQ(a2.total(), -200);

    // The ledger's closing at the cut-off agrees.
    for (const auto &r : rows) {
        ledgers::PartnerLedger l;
        l.load(conn(), r.dwbm, ledgers::BalanceSide::Receivable, ledgers::StatementKind::Detail,
               Period({2024, 1, 1}, {2024, 9, 30}));
        EXPECT_DOUBLE_EQ(l.closing(), r.total()) << r.dwbm.toStdString();
    }
    EXPECT_TRUE(ledgers::readReceivableAgeing(conn(), {2024, 9, 30}, days, {}).empty());
    EXPECT_TRUE(ledgers::readReceivableAgeing(conn(), {2024, 9, 30}, days,
                                              {QStringLiteral("A1' OR '1'='1")})
                    .empty());
}

// Day counts far beyond a bucket's bounds, stored by whatever wrote the table: read as
// their bounds with the labels made anew from them on, and the ageing answers on both
// backends, with every old sale in the long bucket.
TEST_F(PartnerAnalysis, AgeingBucketsOfFarDayCounts)
{
    addPartner(QStringLiteral("A1"), 0, 0);
    on({2001, 5, 1});
    sale(QStringLiteral("A1"), 300);
    on({2024, 9, 20});
    sale(QStringLiteral("A1"), 200);
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    struct Case
    {
        qint64 stored;
        int read;
        const char *label;
    };
    const Case cases[] = {
        {3000000, 10000, "1至10000天"},
        {most, 10000, "1至10000天"},
        {least, 0, "1至0天"},
        {-5, 0, "1至0天"},
        {10000, 10000, "stored"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        conn().execute(QStringLiteral("UPDATE fxqj SET ts = ?, mc = 'stored' WHERE id = 1"),
                       {c.stored});
        conn().execute(QStringLiteral("UPDATE fxqj SET ts = 30, mc = 'kept' WHERE id > 1"));
        const std::vector<ledgers::AgeingBucket> buckets = ledgers::readAgeingBuckets(conn());
        ASSERT_EQ(buckets.size(), 8u);
        EXPECT_EQ(buckets[0].ts, c.read);
        EXPECT_EQ(buckets[0].mc, QString::fromUtf8(c.label));
        // The later labels follow a bucket read anew; a stored count in bounds keeps them.
        EXPECT_EQ(buckets[1].mc, c.read == 10000 && c.stored == 10000
                                     ? QStringLiteral("kept")
                                     : QStringLiteral("%1至%2天").arg(c.read + 1).arg(c.read + 30));
    }

    // The counts handed to the ageing itself are bounded too, and no bucket begins before
    // the first year, whatever the cut-off.
    for (const int days : {3000000, most, least}) {
        SCOPED_TRACE(days);
        const std::array<int, 7> all{days, days, days, days, days, days, days};
        const auto rows = ledgers::readReceivableAgeing(conn(), {2024, 9, 30}, all,
                                                        {QStringLiteral("A1")});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(rows[0].ys[1], days > 0 ? 500 : 0);
        EXPECT_DOUBLE_EQ(rows[0].total(), 500);
        const auto early = ledgers::ageingDates({100, 1, 1}, all);
        for (int k = 1; k <= 7; ++k)
            EXPECT_GE(early.lower[size_t(k)], QDate(1, 1, 1)) << k;
        EXPECT_NO_THROW(ledgers::readReceivableAgeing(conn(), {100, 1, 1}, all,
                                                      {QStringLiteral("A1")}));
    }
    // Bucket 4 would begin before the first year: it holds the days from then on, and the
    // buckets after it none.
    const auto first = ledgers::ageingDates({100, 1, 1}, {20000, 10000, 10000, 10000, 30, 30, 30});
    EXPECT_EQ(first.lower[1], QDate(72, 8, 15));
    EXPECT_EQ(first.lower[3], QDate(17, 11, 10));
    EXPECT_EQ(first.lower[4], QDate(1, 1, 1));
    EXPECT_EQ(first.lower[5], QDate(1, 1, 1));
    EXPECT_EQ(first.bucketOf({10, 1, 1}), 4);
    EXPECT_EQ(first.bucketOf({1, 1, 1}), 4);
}

// What the bucket table cannot hold is refused with the house's message before anything is
// written: a label longer than its column or with a character no database stores, a day
// count beyond its bounds.
TEST_F(PartnerAnalysis, AgeingBucketsRefusedBeforeWriting)
{
    const std::vector<ledgers::AgeingBucket> stored = ledgers::readAgeingBuckets(conn());
    ASSERT_EQ(stored.size(), 8u);
    const auto labels = [&] {
        QStringList out;
        for (const ledgers::AgeingBucket &b : ledgers::readAgeingBuckets(conn()))
            out << QStringLiteral("%1/%2").arg(b.mc).arg(b.ts);
        return out;
    };
    const QStringList before = labels();
    struct Case
    {
        const char *what;
        int bucket;
        QString mc;
        int ts;
        QString message;
    };
    const Case cases[] = {
        {"a label of 10,000 characters", 3, QString(10000, QChar(u'天')), 30,
         QStringLiteral("分析期间最多20个字符。   ")},
        {"a label of 21 characters", 8, QString(21, QLatin1Char('x')), 30,
         QStringLiteral("分析期间最多20个字符。   ")},
        {"a label with U+0000", 1, QStringLiteral("1至30") + QChar(0) + QStringLiteral("天"), 30,
         QStringLiteral("分析期间含有不能保存的字符：第5个字符是空字符。   ")},
        {"3,000,000 days", 2, QStringLiteral("31至60天"), 3000000,
         QStringLiteral("天数超出可以保存的范围。  ")},
        {"days below 0", 2, QStringLiteral("31至60天"), -1,
         QStringLiteral("天数超出可以保存的范围。  ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ledgers::AgeingBucket> buckets = stored;
        buckets[0].mc = QStringLiteral("new");
        buckets[size_t(c.bucket - 1)].mc = c.mc;
        buckets[size_t(c.bucket - 1)].ts = c.ts;
        std::optional<QString> refused;
        EXPECT_NO_THROW(refused = ledgers::saveAgeingBuckets(conn(), buckets));
        EXPECT_EQ(refused.value_or(QStringLiteral("saved")), c.message);
        EXPECT_EQ(labels(), before);
    }
    // Twenty characters and 10,000 days fit.
    std::vector<ledgers::AgeingBucket> buckets = stored;
    buckets[2].mc = QString(20, QChar(u'天'));
    buckets[2].ts = 10000;
    EXPECT_EQ(ledgers::saveAgeingBuckets(conn(), buckets).value_or(QStringLiteral("saved")),
              QStringLiteral("saved"));
    EXPECT_EQ(labels().at(2), QString(20, QChar(u'天')) + QStringLiteral("/10000"));
}

} // namespace
