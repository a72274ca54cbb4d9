/*
 * Tests the numbering and id helpers for document headers. NewBillNo builds "<type
 * prefix><yyyy-MM-dd>-<n>", where n is one more than the count of that day's headers of that type
 * in prindx, with reversals (hcd 1) left out. NewOrderNo does the same for orders in prindxdd. The
 * per-day count is kept in djbhjs, and one test checks it against the headers after each kind of
 * change. NextBillId, NextOrderId and NextHeldBillId return one above their table's highest id and
 * demand an open transaction. GetBillIdRange writes the highest and lowest id of a period into
 * shared().OpenId and MinBillId.
 */
#include "core/bill_numbering.h"

#include "core/document_types.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/dialect.h"
#include "support/account_fixture.h"

#include <QDate>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using testsupport::AccountTest;

namespace {

// A fixed day, so every expected number reads "...-2008-03-05-n".
const QDate Day(2008, 3, 5);

class BillNumberingTest : public AccountTest
{
protected:
    // Inserts the header straight into prindx. djbh defaults to empty, so the expected counts do
    // not depend on the number text stored.
    void addBill(qint64 id, int djlx, const QDate &rq, int hcd = 0, const QString &djbh = {})
    {
        conn().execute("INSERT INTO prindx (id, djlx, djbh, rq, hcd) VALUES (?, ?, ?, ?, ?)",
                       {id, djlx, djbh, rq, hcd});
    }
    void addOrder(qint64 id, int djlx, const QDate &rq)
    {
        conn().execute("INSERT INTO prindxdd (id, djlx, rq) VALUES (?, ?, ?)", {id, djlx, rq});
    }
};

TEST_F(BillNumberingTest, SaleNumberCountsTheDaysSalesButNotReversals)
{
    // With no headers yet the day's first sale gets n = 1.
    EXPECT_EQ(core::NewBillNo(conn(), 4, Day), "XS-2008-03-05-1");
    addBill(1, 4, Day, 0, "XS-2008-03-05-1");
    addBill(2, 4, Day, 0, "XS-2008-03-05-2");
    // The reversal of the first sale keeps its number and is not counted.
    addBill(3, 4, Day, 1, "XS-2008-03-05-1");
    // Other days and other types are not counted either.
    addBill(4, 4, Day.addDays(-1));
    addBill(5, 5, Day);
    addBill(6, 1, Day);
    // Traced: ids 1 and 2 are type-4 sales on Day; id 3 is a reversal and id 4 is on another day,
    // so the count is 2 and n is 3. Type 5 has only id 5, giving XT-...-2. The next day has none,
    // giving -1.
    EXPECT_EQ(core::NewBillNo(conn(), 4, Day), "XS-2008-03-05-3");
    EXPECT_EQ(core::NewBillNo(conn(), 5, Day), "XT-2008-03-05-2");
    EXPECT_EQ(core::NewBillNo(conn(), 4, Day.addDays(1)), "XS-2008-03-06-1");
}

// The day's count that numbers a document is kept beside the documents: every way a header
// row comes, goes or changes its type, date or reversal flag (in one statement or many,
// committed or rolled back) leaves it equal to the count itself.
TEST_F(BillNumberingTest, TheKeptCountFollowsEveryChangeOfTheHeaders)
{
    db::Connection &c = conn();
    // For each (djlx, rq) this compares the count of dated non-reversal headers with js in djbhjs.
    // Rows whose js is 0 are ignored, and both sides are rendered as sorted "type date count"
    // strings.
    const auto keptMatchesCount = [&c] {
        const auto rows = [&c](const QString &sql) {
            QStringList out;
            db::Rows q = c.exec(sql);
            while (q.next())
                out << QStringLiteral("%1 %2 %3").arg(q.value(0).toInt())
                           .arg(db::toDate(q.value(1)).toString(Qt::ISODate))
                           .arg(q.value(2).toLongLong());
            return out;
        };
        return rows("SELECT djlx, rq, count(*) FROM prindx WHERE hcd <> 1 AND rq IS NOT NULL "
                    "GROUP BY djlx, rq ORDER BY djlx, rq")
            == rows("SELECT djlx, rq, js FROM djbhjs WHERE js <> 0 ORDER BY djlx, rq");
    };
    // The steps run in order on shared data, and each is checked right after it runs. Later steps
    // depend on rows the earlier ones left.
    const struct Step
    {
        const char *what;
        std::function<void()> run;
    } steps[] = {
        {"documents added", [&] {
             for (int id = 1; id <= 6; ++id)
                 addBill(id, id <= 4 ? 4 : 1, Day);
         }},
        {"a reversal added", [&] { addBill(7, 4, Day, 1); }},
        {"a document without a date", [&] { addBill(8, 4, QDate(), 0); }},
        {"one deleted", [&] { c.execute("DELETE FROM prindx WHERE id = ?", {2}); }},
        {"several deleted at once", [&] { c.execute("DELETE FROM prindx WHERE djlx = ?", {1}); }},
        {"a date changed", [&] { c.execute("UPDATE prindx SET rq = ? WHERE id = ?", {Day.addDays(1), 3}); }},
        {"a type changed", [&] { c.execute("UPDATE prindx SET djlx = ? WHERE id = ?", {5, 4}); }},
        {"flagged a reversal", [&] { c.execute("UPDATE prindx SET hcd = 1 WHERE id = ?", {1}); }},
        {"other columns changed", [&] { c.execute("UPDATE prindx SET hcbz = 1, zy = ? WHERE id > ?", {"x", 0}); }},
        {"a rolled-back addition", [&] {
             try {
                 db::runInWriteTransaction(c, [&] {
                     addBill(20, 4, Day);
                     // The throw makes runInWriteTransaction roll back the insert of id 20, so the
                     // kept count must not include it.
                     throw db::DbError("stop");
                     return true;
                 });
             } catch (const db::DbError &) {
             }
         }},
        {"all deleted", [&] { c.execute("DELETE FROM prindx"); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_TRUE(keptMatchesCount());
    }
    // A number deleted is given again.
    addBill(30, 4, Day, 0, "XS-2008-03-05-1");
    addBill(31, 4, Day, 0, "XS-2008-03-05-2");
    c.execute("DELETE FROM prindx WHERE id = ?", {31});
    EXPECT_EQ(core::NewBillNo(c, 4, Day), "XS-2008-03-05-2");
}

TEST_F(BillNumberingTest, EveryTypeNumbersWithItsPrefix)
{
    // Written out here, not taken from the type table, so that a wrong prefix there shows.
    const QStringList prefixes = {
        "JH-",  "JT-",  "FK-",  "XS-", "XT-",  "SK-",  "LS-",  "LT-",  "LL-",  "TL-", "CC-",
        "BS-",  "BY-",  "YK-",  "TJ-", "ZC-",  "JJ-",  "JJH-", "JC-",  "JCH-", "FY-", "SR-",
        "YX-",  "YFZ-", "YFJ-", "YSZ-", "YSJ-", "WF-", "WJ-",  "WT-",  "WTJ-",
    };
    // Indexing below relies on exactly one prefix for each type 1 to 31.
    ASSERT_EQ(prefixes.size(), 31);
    // The header id equals djlx, so each type gains exactly one row: n goes from 1 to 2.
    for (int djlx = 1; djlx <= 31; ++djlx) {
        const QString prefix = prefixes.at(djlx - 1);
        EXPECT_EQ(core::NewBillNo(conn(), djlx, Day), prefix + "2008-03-05-1") << djlx;
        addBill(djlx, djlx, Day);
        EXPECT_EQ(core::NewBillNo(conn(), djlx, Day), prefix + "2008-03-05-2") << djlx;
    }
    EXPECT_EQ(core::NewBillNo(conn(), 16, Day), "ZC-2008-03-05-2");
    EXPECT_EQ(core::NewBillNo(conn(), 31, Day), "WTJ-2008-03-05-2");
    // Types outside 1 to 31 have no prefix and throw.
    EXPECT_THROW(core::NewBillNo(conn(), 0, Day), db::DbError);
    EXPECT_THROW(core::NewBillNo(conn(), 32, Day), db::DbError);
}

TEST_F(BillNumberingTest, OrderNumbersCountOrdersOfTheirKind)
{
    // Order type 1 uses JHD- and type 2 uses XSD-. Type 3 has no prefix and throws.
    EXPECT_EQ(core::NewOrderNo(conn(), 1, Day), "JHD-2008-03-05-1");
    addOrder(1, 1, Day);
    addOrder(2, 2, Day);
    addOrder(3, 2, Day);
    // A purchase receipt of the day is no purchase order.
    addBill(1, 1, Day);
    // The type-1 bill in prindx is not counted, so only the one type-1 order counts.
    EXPECT_EQ(core::NewOrderNo(conn(), 1, Day), "JHD-2008-03-05-2");
    EXPECT_EQ(core::NewOrderNo(conn(), 2, Day), "XSD-2008-03-05-3");
    EXPECT_THROW(core::NewOrderNo(conn(), 3, Day), db::DbError);
}

// A number needs its date: without one it would read "XS--1" and be given again and again.
TEST_F(BillNumberingTest, NumbersWithoutADateAreRefused)
{
    // A null date and the invalid 2008-02-30 are both refused, for bills and orders alike, even
    // with an undated header present.
    addBill(1, 4, QDate());
    for (const QDate &date : {QDate(), QDate(2008, 2, 30)}) {
        EXPECT_THROW(core::NewBillNo(conn(), 4, date), db::DbError);
        EXPECT_THROW(core::NewOrderNo(conn(), 2, date), db::DbError);
    }
}

TEST_F(BillNumberingTest, IdsAreOneAboveTheHighestOfTheirTable)
{
    {
        // The transaction is held only for this block; empty tables give id 1.
        db::Transaction tx(conn());
        EXPECT_EQ(core::NextBillId(conn()), 1);
        EXPECT_EQ(core::NextOrderId(conn()), 1);
        EXPECT_EQ(core::NextHeldBillId(conn()), 1);
    }
    addBill(1, 4, Day);
    addBill(2, 4, Day);
    addBill(7, 4, Day);
    addOrder(3, 1, Day);
    conn().execute("INSERT INTO prindxcg (id, djlx) VALUES (11, 7)");
    // Traced: prindx's highest id is 7, giving 8 (the gaps 3 to 6 do not matter); prindxdd's is 3,
    // giving 4; prindxcg's is 11, giving 12.
    db::Transaction tx(conn());
    EXPECT_EQ(core::NextBillId(conn()), 8);
    EXPECT_EQ(core::NextOrderId(conn()), 4);
    EXPECT_EQ(core::NextHeldBillId(conn()), 12);
}

// Outside a transaction the lock would end with the statement: two savers could read the
// same maximum.
TEST_F(BillNumberingTest, IdsAreRefusedOutsideATransaction)
{
    // No transaction is open here, so each call throws instead of reading the maximum.
    EXPECT_THROW(core::NextBillId(conn()), db::DbError);
    EXPECT_THROW(core::NextOrderId(conn()), db::DbError);
    EXPECT_THROW(core::NextHeldBillId(conn()), db::DbError);
}

// Two workstations saving a sale of the same day: the second waits at its id until the
// first has committed, so ids and numbers both differ.
TEST_F(BillNumberingTest, TwoSaversGetDistinctIdsAndNumbers)
{
    // The first saver raises firstHoldsLock after its insert, sleeps 300 ms, then records whether
    // the second had finished. Expecting false shows that the second was blocked until the first
    // committed.
    std::atomic<bool> firstHoldsLock{false};
    std::atomic<bool> secondDone{false};
    bool secondFinishedBeforeFirstCommit = true;
    qint64 ids[2] = {0, 0};
    QString numbers[2];

    std::atomic<int> failures{0};
    auto save = [&](int who) {
        try {
            // Each thread opens its own connection, acting as a separate workstation.
            auto c = accountSet().openAnother();
            db::Transaction tx(*c);
            ids[who] = core::NextBillId(*c);
            numbers[who] = core::NewBillNo(*c, 4, Day);
            c->execute("INSERT INTO prindx (id, djlx, djbh, rq) VALUES (?, 4, ?, ?)",
                       {ids[who], numbers[who], Day});
            if (who == 0) {
                firstHoldsLock = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                secondFinishedBeforeFirstCommit = secondDone.load();
            }
            tx.commit();
        } catch (const db::DbError &) {
            ++failures;
            // Raising the flag on failure ends the second thread's wait loop, so the test cannot
            // hang.
            firstHoldsLock = true;
        }
    };
    std::thread first([&] { save(0); });
    std::thread second([&] {
        while (!firstHoldsLock)
            std::this_thread::yield();
        save(1);
        secondDone = true;
    });
    first.join();
    second.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(secondFinishedBeforeFirstCommit);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(numbers[0], "XS-2008-03-05-1");
    EXPECT_EQ(numbers[1], "XS-2008-03-05-2");
}

TEST_F(BillNumberingTest, IdRangeOfAPeriod)
{
    // Non-zero values are set first, so the test shows that an empty period resets both to 0 while
    // still returning true.
    core::shared().OpenId = 99;
    core::shared().MinBillId = 98;
    EXPECT_TRUE(core::GetBillIdRange(conn(), QDate(2008, 3, 1), QDate(2008, 3, 31)));
    EXPECT_EQ(core::shared().OpenId, 0);
    EXPECT_EQ(core::shared().MinBillId, 0);

    addBill(3, 4, QDate(2008, 3, 1));
    addBill(5, 4, QDate(2008, 3, 5));
    addBill(9, 1, QDate(2008, 3, 10));
    addBill(12, 4, QDate(2008, 4, 1));
    // Traced: from 3/2 to 3/10 only ids 5 and 9 fall inside, so OpenId is 9 (highest) and
    // MinBillId is 5 (lowest). billIdRange over the whole year returns 12 and 3.
    EXPECT_TRUE(core::GetBillIdRange(conn(), QDate(2008, 3, 2), QDate(2008, 3, 10)));
    EXPECT_EQ(core::shared().OpenId, 9);
    EXPECT_EQ(core::shared().MinBillId, 5);
    const core::BillIdRange all = core::billIdRange(conn(), QDate(2008, 1, 1), QDate(2008, 12, 31));
    EXPECT_EQ(all.maxId, 12);
    EXPECT_EQ(all.minId, 3);

    // The period as the date dialogs hand it over: texts, both ends inclusive.
    EXPECT_TRUE(core::GetBillIdRange(conn(), QString("2008-03-01"), QString("2008-03-05")));
    EXPECT_EQ(core::shared().OpenId, 5);
    EXPECT_EQ(core::shared().MinBillId, 3);
    EXPECT_TRUE(core::GetBillIdRange(conn(), "2008-03-11", "2008-03-31"));
    EXPECT_EQ(core::shared().OpenId, 0);
    EXPECT_EQ(core::shared().MinBillId, 0);
    // After a malformed or empty date text throws, OpenId still holds 42, so a failed call leaves
    // the shared values untouched.
    core::shared().OpenId = 42;
    EXPECT_THROW(core::GetBillIdRange(conn(), "2008-03-01", "2008-3-5'"), db::DbError);
    EXPECT_THROW(core::GetBillIdRange(conn(), "", "2008-03-05"), db::DbError);
    EXPECT_EQ(core::shared().OpenId, 42);
}

} // namespace
