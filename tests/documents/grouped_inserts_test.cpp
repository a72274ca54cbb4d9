#include "documents/grouped_inserts.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/schema.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

using testsupport::AccountTest;

namespace {

class GroupedInsertsTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (!IsSkipped() && conn().backend() != db::Backend::Postgres)
            GTEST_SKIP() << "rows go to SQLite one statement at a time";
    }

    // Origin rows `from` … `to` of site MD01, by their number; `wide`: the one numbered so
    // has a document number longer than its column takes.
    static void addOrigins(documents::GroupedInserts &rows, int from, int to, int wide = 0)
    {
        static const db::TableDef &origins = *db::findAccountTable(QStringLiteral("djly"));
        static const std::vector<int> columns{origins.columnIndex(u"zdbh"),
                                              origins.columnIndex(u"yid"),
                                              origins.columnIndex(u"id"),
                                              origins.columnIndex(u"ydjbh")};
        for (int n = from; n <= to; ++n) {
            const QString number = n == wide ? QString(30, QLatin1Char('X'))
                                             : QStringLiteral("XS-%1").arg(n);
            rows.add(origins, columns, {QStringLiteral("MD01"), qlonglong(n), qlonglong(n), number});
        }
    }

    QStringList storedOrigins()
    {
        QStringList out;
        db::Rows q = conn().exec(QStringLiteral("SELECT yid, id, ydjbh FROM djly ORDER BY yid"));
        while (q.next()) {
            out << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(),
                                                  q.value(2).toString());
        }
        return out;
    }
};

// Rows of one table go by COPY while more are prepared: the COPY is begun once there are
// enough of them and takes them once the server is ready. A read of the transaction in
// between, whether it comes before the rows were handed to the COPY or after, sees every
// row added before it, and the transaction stores each row once, as it was given.
TEST_F(GroupedInsertsTest, ARowAddedBeforeAReadIsSeenByItWhereverItsCopyStood)
{
    using documents::GroupedInserts;
    constexpr int Total = 300;
    const int first = int(GroupedInserts::FirstShippedRows);
    // Rows added before the read: none; as many as begin the COPY (the server not asked for
    // its readiness yet); a few more (the rows handed over where the server was ready);
    // many more.
    for (const int before : {0, first, first + int(GroupedInserts::ShipAskRows) + 3, 200}) {
        SCOPED_TRACE(before);
        conn().exec(QStringLiteral("DELETE FROM djly"));
        QStringList wanted;
        for (int n = 1; n <= Total; ++n)
            wanted << QStringLiteral("%1|%1|XS-%1").arg(n);
        {
            db::Transaction tx(conn());
            // Begun on the server, as a chunk's transaction is by its lock: a COPY goes on
            // its own only then.
            conn().scalar(QStringLiteral("SELECT 1"));
            GroupedInserts rows(conn());
            addOrigins(rows, 1, before);
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM djly")).toInt(), before);
            addOrigins(rows, before + 1, Total);
            tx.commit();
        }
        EXPECT_EQ(storedOrigins(), wanted);
    }
}

// A row the server refuses among rows handed to a COPY begun while more were prepared: the
// refusal is thrown by the time the transaction would commit, nothing of it is stored, and
// the connection serves on.
TEST_F(GroupedInsertsTest, ARowRefusedInACopyBegunEarlyUndoesTheTransaction)
{
    using documents::GroupedInserts;
    const int first = int(GroupedInserts::FirstShippedRows);
    // Among the rows that begin the COPY, among those handed to it later, among the last.
    for (const int wide : {3, first + 20, 290}) {
        SCOPED_TRACE(wide);
        try {
            db::Transaction tx(conn());
            conn().scalar(QStringLiteral("SELECT 1"));
            GroupedInserts rows(conn());
            addOrigins(rows, 1, 300, wide);
            tx.commit();
            ADD_FAILURE() << "the refused row was let go";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.sql().startsWith(QStringLiteral("COPY djly"))) << e.sql().toStdString();
        }
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM djly")).toInt(), 0);
    }
}

// The server's session ended while a COPY begun for rows waits for them: the loss is thrown
// where the rows go or the transaction would commit, nothing of the transaction is stored,
// and the connection, opened again, serves the next one.
TEST_F(GroupedInsertsTest, ASessionEndedWhileACopyWaitsForItsRowsStoresNothing)
{
    using documents::GroupedInserts;
    const auto other = accountSet().openAnother();
    try {
        db::Transaction tx(conn());
        conn().scalar(QStringLiteral("SELECT 1"));
        GroupedInserts rows(conn());
        // Exactly as many as begin the COPY: it waits for them.
        addOrigins(rows, 1, int(GroupedInserts::FirstShippedRows));
        ASSERT_TRUE(testsupport::endServerSession(conn(), *other));
        addOrigins(rows, int(GroupedInserts::FirstShippedRows) + 1, 300);
        tx.commit();
        ADD_FAILURE() << "the transaction passed for stored";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM djly")).toInt(), 0);
    {
        db::Transaction tx(conn());
        GroupedInserts rows(conn());
        addOrigins(rows, 1, 100);
        tx.commit();
    }
    EXPECT_EQ(storedOrigins().size(), 100);
}

} // namespace
