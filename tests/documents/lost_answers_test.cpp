// Saves whose answer the server sent but the workstation never got.
#include "document_fixture.h"

#include "db/answer_wait.h"
#include "support/answer_cutter_fixture.h"
#include "support/limits_change.h"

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

// The answer to a save's COMMIT is held back on its way, the connection left open and
// silent: the save gives up waiting after the answer limit, takes the connection as lost,
// and is settled by its mark: told saved, once. Meanwhile the wait is told, by the save's
// name, and its end.
TEST_F(SaveAnswerLost, ASaveWhoseCommitAnswerIsHeldBackGivesUpAndIsSettled)
{
    testsupport::LimitsChange limits([](db::ServerLimits &l) { l.saveAnswerWaitMs = 1000; });
    QStringList told;
    db::setAnswerWaitNotice([&told](const QString &operation, int waitedMs) {
        const QString said = waitedMs < 0 ? QStringLiteral("end") : operation;
        if (told.isEmpty() || told.back() != said)
            told << said;
    });
    conn().setCommitHook([this](db::Connection::CommitStage stage) {
        if (stage == db::Connection::CommitStage::BeforeSend)
            cutter().holdAnswerTo(conn().saveMark().token.toUtf8());
    });
    documents::Document sale = document(4, {line(QStringLiteral("SP01"), 3, 9, 5)}, 27);
    const documents::SaveResult r = service().save(sale);
    conn().setCommitHook({});
    db::setAnswerWaitNotice(nullptr);
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_TRUE(cutter().hasCut());
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.contains(QStringLiteral("保存单据"))) << told.join(' ').toStdString();
    EXPECT_EQ(told.back(), QStringLiteral("end"));
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE id = ? AND djbh = ?"),
                       {r.id, r.djbh}),
              1);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 1);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")), 97);
}

} // namespace
