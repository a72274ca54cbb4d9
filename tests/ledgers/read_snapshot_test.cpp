#include "ledgers/read_snapshot.h"
#include "support/account_fixture.h"

namespace {

class ReadSnapshotTest : public testsupport::AccountTest
{
protected:
    int warehouses() { return conn().scalar(QStringLiteral("SELECT count(*) FROM ckbm")).toInt(); }
};

// A computation sees the set as it was at its first read, through every statement and every
// computation nested in it, while another workstation saves; the saved row shows once the
// outermost computation has ended. No write starts on the connection meanwhile.
TEST_F(ReadSnapshotTest, NestedReadsShareOneSnapshot)
{
    auto other = accountSet().openAnother();
    const int before = warehouses();
    {
        const ledgers::ReadSnapshot outer(conn());
        EXPECT_EQ(warehouses(), before);
        other->execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK9', '新仓')"));
        {
            const ledgers::ReadSnapshot inner(conn());
            EXPECT_EQ(warehouses(), before);
        }
        EXPECT_EQ(warehouses(), before);
        EXPECT_TRUE(conn().inReadSnapshot());
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_THROW(db::Transaction write(conn()), db::DbError);
    }
    EXPECT_FALSE(conn().inReadSnapshot());
    EXPECT_EQ(warehouses(), before + 1);
    db::Transaction write(conn());
    conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK8', '旧仓')"));
    write.commit();
    EXPECT_EQ(warehouses(), before + 2);
}

// Inside a save, a computation reads what the save has written so far and leaves the
// save's transaction to it; a failed statement inside a computation leaves the connection
// fit for the next one.
TEST_F(ReadSnapshotTest, InsideASaveAndAfterAFailure)
{
    const int before = warehouses();
    {
        db::Transaction write(conn());
        conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK9', '新仓')"));
        {
            const ledgers::ReadSnapshot snapshot(conn());
            EXPECT_FALSE(conn().inReadSnapshot());
            EXPECT_EQ(warehouses(), before + 1);
        }
        EXPECT_TRUE(conn().inTransaction());
        write.commit();
    }
    {
        const ledgers::ReadSnapshot snapshot(conn());
        EXPECT_THROW(conn().scalar(QStringLiteral("SELECT nothing FROM nowhere")), db::DbError);
    }
    EXPECT_EQ(warehouses(), before + 1);
    db::Transaction write(conn());
    conn().execute(QStringLiteral("DELETE FROM ckbm WHERE ckbm = 'CK9'"));
    write.commit();
    EXPECT_EQ(warehouses(), before);
}

} // namespace
