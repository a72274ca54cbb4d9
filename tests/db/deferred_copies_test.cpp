#include "db/connection.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::AccountTest;

namespace {

class DeferredCopiesTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (!IsSkipped() && conn().backend() != db::Backend::Postgres)
            GTEST_SKIP() << "COPY is a server's";
    }

    static QString copySql() { return QStringLiteral("COPY djly (zdbh, yid, id, ydjbh) FROM STDIN"); }

    // Origin rows `from` … `to` of site MD01 in COPY's text form; `wide`: the one numbered so
    // has a document number longer than its column takes.
    static std::string rows(int from, int to, int wide = 0)
    {
        std::string out;
        for (int n = from; n <= to; ++n) {
            const std::string number = n == wide ? std::string(30, 'X') : "XS-" + std::to_string(n);
            out += "MD01\t" + std::to_string(n) + '\t' + std::to_string(n) + '\t' + number + '\n';
        }
        return out;
    }

    QStringList stored()
    {
        QStringList out;
        db::Rows q = conn().exec(QStringLiteral("SELECT yid, ydjbh FROM djly ORDER BY yid"));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return out;
    }
};

// Rows deferred by COPY one after another, with a write between some of them, go in their
// order with the commit; one the server refuses in any of them stores nothing of the
// transaction, throws with that COPY's statement, and the connection serves on.
TEST_F(DeferredCopiesTest, CopiesInARowGoInTheirOrderAndARefusalStopsThem)
{
    // 0: nothing refused; else the COPY (1, 2, 3) that holds the refused row.
    for (const int refusedIn : {0, 1, 2, 3}) {
        SCOPED_TRACE(refusedIn);
        conn().exec(QStringLiteral("DELETE FROM djly"));
        try {
            db::Transaction tx(conn());
            conn().scalar(QStringLiteral("SELECT 1"));
            conn().deferCopy(copySql(), rows(1, 40, refusedIn == 1 ? 7 : 0));
            conn().deferCopy(copySql(), rows(41, 60, refusedIn == 2 ? 60 : 0));
            conn().defer(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("MD01"), 61, 61, QStringLiteral("XS-61")});
            conn().deferCopy(copySql(), rows(62, 70, refusedIn == 3 ? 62 : 0));
            conn().deferCopy(copySql(), rows(71, 90));
            tx.commit();
            EXPECT_EQ(refusedIn, 0) << "the refused row was let go";
        } catch (const db::DbError &e) {
            EXPECT_NE(refusedIn, 0) << e.what();
            EXPECT_EQ(e.sql(), copySql());
        }
        EXPECT_FALSE(conn().inTransaction());
        QStringList wanted;
        for (int n = 1; refusedIn == 0 && n <= 90; ++n)
            wanted << QStringLiteral("%1|XS-%1").arg(n);
        EXPECT_EQ(stored(), wanted);
    }
}

} // namespace
