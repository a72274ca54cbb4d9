// Saves whose answer the server sent but the workstation never got.
#include "document_fixture.h"

#include "db/answer_wait.h"
#include "support/answer_cutter_fixture.h"
#include "support/limits_change.h"

#include <QScopeGuard>

#include <functional>

namespace {

class SaveAnswerLost : public testsupport::ThroughCutter<testsupport::DocumentTest>
{
protected:
    documents::SaveResult saveHeldBack(const QByteArray &pattern, QStringList *told);
};

// The answer to a save's first round trip (the one that takes the id lock) is lost while the
// server's session goes on, holding the lock, as after a network cut the server has not
// noticed: the save begins again on a new session only once the old one is ended, and is
// saved once. Sent again beside it, it would wait on the old session's lock.
TEST_F(SaveAnswerLost, AFirstRoundTripSentAgainEndsTheOldSessionFirst)
{
    // A wait on the old session's lock fails within seconds rather than for good.
    testsupport::LimitsChange limits([](db::ServerLimits &l) { l.tableLockWaitMs = 5000; });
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

// What a connection of the waiting thread says when it is used while a save's wait is told.
const QString AtWork = QStringLiteral("正在等候数据库服务器的回答，请等这一步完成后再做。");

// A save whose answer to the round trip carrying `pattern` (its mark: the COMMIT's; "LOCK
// TABLE": the first one's) is held back on its way, the connection left open and silent,
// with the answer limit short. With `told`, the wait is told on this thread, as the program
// does on its own: the answers are then read on a thread of their own, and the notice, as
// whatever it lets run might, tries the connection in several ways at the start of each
// told wait; `told` receives what each try said, then the operation named and "end".
documents::SaveResult SaveAnswerLost::saveHeldBack(const QByteArray &pattern, QStringList *told)
{
    testsupport::LimitsChange limits([](db::ServerLimits &l) { l.saveAnswerWaitMs = 1000; });
    const auto reset = qScopeGuard([this] {
        db::setAnswerWaitNotice(nullptr);
        conn().setCommitHook({});
    });
    if (told) {
        db::setAnswerWaitNotice([this, told, tried = false](const QString &operation,
                                                           int waitedMs) mutable {
            // Each wait tells a copy of the notice taken as it begins: tried once a wait.
            if (!tried) {
                tried = true;
                db::Connection &c = conn();
                const std::function<void()> uses[] = {
                    [&] { c.scalar(QStringLiteral("SELECT 1")); },
                    [&] { c.scalar(QStringLiteral("SELECT CAST(? AS integer) + 2"), {1}); },
                    [&] { c.execute(QStringLiteral("UPDATE spbm SET kcsl = kcsl WHERE spbm = ?"),
                                    {QStringLiteral("SP01")}); },
                    [&] { c.runTogether({{QStringLiteral("SELECT 3"), {}, true}}); },
                };
                for (const auto &use : uses) {
                    try {
                        use();
                        *told << QStringLiteral("used");
                    } catch (const db::DbError &e) {
                        *told << e.message();
                    }
                }
            }
            const QString said = waitedMs < 0 ? QStringLiteral("end") : operation;
            if (told->isEmpty() || told->back() != said)
                *told << said;
        });
    }
    conn().setCommitHook([this, pattern](db::Connection::CommitStage stage) {
        if (stage == db::Connection::CommitStage::BeforeSend && pattern.isEmpty())
            cutter().holdAnswerTo(conn().saveMark().token.toUtf8());
    });
    if (!pattern.isEmpty())
        cutter().holdAnswerTo(pattern);
    documents::Document sale = document(4, {line(QStringLiteral("SP01"), 3, 9, 5)}, 27);
    return service().save(sale);
}

// The answer held back, to the COMMIT or to the round trip that takes the id lock, with the
// wait told or not: the save gives up waiting after the answer limit and takes the
// connection as lost. A COMMIT is settled by its mark, a first round trip sent again on a new
// session once the old one is ended: told saved, once, either way. A told wait names the
// save, and its end is told; the connection is refused to whatever runs meanwhile, before
// anything reaches the server or the save's transaction.
TEST_F(SaveAnswerLost, ASaveWhoseAnswerIsHeldBackGivesUpAndIsSavedOnce)
{
    const struct
    {
        const char *name;
        QByteArray pattern;  // empty: the save's own mark
        bool told;
    } cases[] = {
        // Each id lock case follows a COMMIT's: its give-up leaves a new session, on which the
        // lock's statement is prepared afresh, its text in the round trip held back.
        {"COMMIT, told", {}, true},
        {"id lock, told", "LOCK TABLE", true},
        {"COMMIT, untold", {}, false},
        {"id lock, untold", "LOCK TABLE", false},
    };
    int saved = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList told;
        const documents::SaveResult r = saveHeldBack(c.pattern, c.told ? &told : nullptr);
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        ++saved;
        EXPECT_TRUE(cutter().hasCut());
        if (c.told) {
            // The settling or the round trip sent again may wait long enough to be told too,
            // each told wait the same way.
            const QStringList wait{AtWork, AtWork, AtWork, AtWork, QStringLiteral("保存单据"),
                                   QStringLiteral("end")};
            EXPECT_FALSE(told.isEmpty());
            EXPECT_EQ(told.size() % wait.size(), 0) << told.join(QLatin1Char('|')).toStdString();
            for (int i = 0; i < told.size(); i += int(wait.size()))
                EXPECT_EQ(told.mid(i, wait.size()), wait)
                    << told.join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE id = ? AND djbh = ?"),
                           {r.id, r.djbh}),
                  1);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), saved);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")),
                  100 - 3 * saved);
    }
}

} // namespace
