// Saves that wait for another workstation's save: the wait has a limit, and past it the
// save is refused with a word that says why, storing nothing and keeping what was entered.
#include "document_fixture.h"

#include "support/limits_change.h"

#include <memory>

namespace {

using BusySave = testsupport::DocumentTest;

TEST_F(BusySave, ASaveWaitingLongerThanTheLimitForTheIdLockIsRefused)
{
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "the server's lock wait (an embedded set waits its busy time-out)";
    testsupport::LimitsChange limits([](db::ServerLimits &l) { l.tableLockWaitMs = 300; });
    // Another workstation's save, holding the id lock while it runs.
    auto other = accountSet().openAnother();
    auto otherSave = std::make_unique<db::Transaction>(*other);
    other->lockTable(QStringLiteral("prindx"));
    other->sendDeferred();

    auto mine = accountSet().openAnother();
    documents::DocumentService service(*mine, settings());
    documents::Document sale = document(4, {line(QStringLiteral("SP01"), 3, 9, 5)}, 27);
    const documents::Document entered = sale;
    const documents::SaveResult r = service.save(sale);
    EXPECT_EQ(r.status, documents::SaveResult::Status::Failed);
    EXPECT_EQ(r.message, documents::BusySaveMessage);
    EXPECT_EQ(sale.header.id, entered.header.id);
    EXPECT_EQ(sale.header.djbh, entered.header.djbh);
    ASSERT_EQ(sale.lines.size(), entered.lines.size());
    EXPECT_EQ(sale.lines.at(0).spbm, QStringLiteral("SP01"));
    EXPECT_EQ(sale.lines.at(0).sl, 3);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 0);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")), 100);

    // Once the other save is done, the same entries save.
    otherSave.reset();
    const documents::SaveResult again = service.save(sale);
    ASSERT_TRUE(again.saved()) << again.message.toStdString();
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 1);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")), 97);
}

} // namespace
