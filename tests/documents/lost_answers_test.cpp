// Saves whose answer the server sent but the workstation never got.
#include "document_fixture.h"

#include "support/answer_cutter_fixture.h"

namespace {

using SaveAnswerLost = testsupport::ThroughCutter<testsupport::DocumentTest>;

// The answer to a save's first round trip (the one that takes the id lock) is lost while the
// server's session goes on, holding the lock, as after a network cut the server has not
// noticed: the save begins again on a new session only once the old one is ended, and is
// saved once. Sent again beside it, it would wait on the old session's lock.
TEST_F(SaveAnswerLost, AFirstRoundTripSentAgainEndsTheOldSessionFirst)
{
    // A wait on the old session's lock fails within seconds rather than for good.
    conn().execute(QStringLiteral("ALTER DATABASE %1 SET lock_timeout = '5s'")
                       .arg(accountSet().path()));
    documents::Document sale = document(4, {line(QStringLiteral("SP01"), 3, 9, 5)}, 27);
    cutter().cutAnswerTo("LOCK TABLE", true);
    const documents::SaveResult r = service().save(sale);
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_TRUE(cutter().hasCut());
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE id = ? AND djbh = ?"),
                       {r.id, r.djbh}),
              1);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 1);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")), 97);
}

// The answer to a save's COMMIT is lost after the server committed: the save's mark says it
// is saved; it is told saved, under its number, and nothing is saved twice.
TEST_F(SaveAnswerLost, ASaveWhoseCommitAnswerWasLostIsToldSavedOnce)
{
    conn().setCommitHook([this](db::Connection::CommitStage stage) {
        if (stage == db::Connection::CommitStage::BeforeSend)
            cutter().cutAnswerTo(conn().saveMark().token.toUtf8());
    });
    documents::Document sale = document(4, {line(QStringLiteral("SP01"), 3, 9, 5)}, 27);
    const documents::SaveResult r = service().save(sale);
    conn().setCommitHook({});
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_TRUE(cutter().hasCut());
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE id = ? AND djbh = ?"),
                       {r.id, r.djbh}),
              1);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 1);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")), 97);
}

} // namespace
