#include "document_fixture.h"

#include "support/own_server_fixture.h"

namespace {

// An account set on a server of the test's own, which the test stops and starts again.
class ServerRestart : public testsupport::OnOwnServer<testsupport::DocumentTest>
{
protected:
    // Saves `sale` twice, each failing with `message` and leaving the document as `entered`.
    void failsTwice(documents::Document &sale, const documents::Document &entered,
                    const QString &message)
    {
        for (int again = 0; again < 2; ++again) {
            SCOPED_TRACE(again);
            const documents::SaveResult r = service().save(sale);
            EXPECT_EQ(r.status, documents::SaveResult::Status::Failed);
            EXPECT_EQ(r.message, message);
            EXPECT_EQ(sale.header.id, entered.header.id);
            EXPECT_EQ(sale.header.djbh, entered.header.djbh);
            EXPECT_EQ(sale.lines.size(), entered.lines.size());
        }
    }
};

// A save that fails while the server is away leaves the document as it was entered, and the
// next save of that same document, once the server is back, saves it once.
TEST_F(ServerRestart, TheDocumentAWindowHoldsSavesOnceTheServerIsBack)
{
    documents::Document sale = document(4, {line(QStringLiteral("SP01"), 3, 9, 5)}, 27);
    const documents::Document entered = sale;
    ASSERT_TRUE(server().stop());
    failsTwice(sale, entered, documents::NotSavedMessage);
    ASSERT_TRUE(server().start()) << server().why().toStdString();
    const documents::SaveResult r = service().save(sale);
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE djlx = 4")), 1);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")), 97);
}

// A save whose COMMIT the server's stop cut off cannot be said saved or not while the server
// is away: the window is told so and keeps the document; saved again once the server is back,
// it is saved exactly once, whether that first COMMIT reached the server or not.
TEST_F(ServerRestart, ASaveCutAtItsCommitIsSavedOnceWhateverTheServerDidWithIt)
{
    using Stage = db::Connection::CommitStage;
    const struct
    {
        const char *name;
        Stage stage;
    } cases[] = {
        {"stopped after the server committed", Stage::AfterSend},
        {"stopped before the COMMIT was sent", Stage::BeforeSend},
    };
    int sales = 0;
    double stock = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        documents::Document sale = document(4, {line(QStringLiteral("SP01"), 3, 9, 5)}, 27);
        const documents::Document entered = sale;
        auto other = accountSet().openAnother();
        bool cut = false;
        conn().setCommitHook([&](Stage stage) {
            if (stage != c.stage || cut)
                return;
            cut = true;
            if (stage == Stage::AfterSend) {
                EXPECT_TRUE(testsupport::waitUntilCommitted(*other, conn().saveMark()));
                testsupport::cutClientConnection(conn());
            }
            EXPECT_TRUE(server().stop());
        });
        failsTwice(sale, entered, documents::UnsettledSaveMessage);
        conn().setCommitHook({});
        EXPECT_TRUE(cut);
        ASSERT_TRUE(server().start()) << server().why().toStdString();
        const documents::SaveResult r = service().save(sale);
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        EXPECT_EQ(sale.header.id, r.id);
        EXPECT_FALSE(sale.unsettled);
        ++sales;
        stock -= 3;
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE djlx = 4")), sales);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE id = ? AND djbh = ?"),
                           {r.id, r.djbh}),
                  1);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")), stock);
    }
}

// A sale cut at its COMMIT while the server was away, corrected before 保存 is pressed
// again: the earlier version is what was saved, under its number, and the clerk is told that
// the correction was not; the document is the stored version again.
TEST_F(ServerRestart, ACorrectionAfterACutSaveIsToldAndTheStoredSaleComesBack)
{
    documents::Document sale = document(4, {line(QStringLiteral("SP01"), 3, 9, 5)}, 27);
    auto other = accountSet().openAnother();
    bool cut = false;
    testsupport::loseCommitAnswer(conn(), *other, &cut, [&] { return server().stop(); });
    documents::SaveResult r = service().save(sale);
    conn().setCommitHook({});
    ASSERT_TRUE(cut);
    EXPECT_EQ(r.message, documents::UnsettledSaveMessage);
    ASSERT_TRUE(sale.unsettled);

    sale.lines[0].sl = 5;
    sale.header.je = 45;
    ASSERT_TRUE(server().start()) << server().why().toStdString();
    r = service().save(sale);
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_TRUE(r.earlier);
    EXPECT_EQ(r.message, documents::EarlierSaveKeptMessage.arg(r.djbh));
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE id = ? AND djbh = ?"),
                       {r.id, r.djbh}),
              1);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT sl FROM xsd WHERE id = ?"), {r.id}), 3);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")), 97);
    // The document is the one stored again, under its id and number: saving the correction
    // would be another sale, which only the operator's own choice makes.
    EXPECT_EQ(sale.lines[0].sl, 3);
    EXPECT_EQ(sale.header.je, 27);
    EXPECT_EQ(sale.header.id, r.id);
    EXPECT_EQ(sale.header.djbh, r.djbh);
    EXPECT_FALSE(sale.unsettled);
}

// An account set on a server of the test's own that keeps the server's own durability, whose
// server a test crashes.
class ServerCrash
    : public testsupport::OnOwnServer<testsupport::DocumentTest,
                                      testsupport::OwnServer::Durability::Durable>
{};

// The server crashes at the moment of a save's COMMIT (its process killed, or the whole
// server stopped at once and started again), before or right after the COMMIT is sent; other
// transactions follow, which a recovered server may give the lost transaction's id again.
// Whatever the crash took, the sale is never told saved without being in the books: it is
// either saved once under the number told, or told not saved and saved once by the next 保存.
TEST_F(ServerCrash, ASaleIsNeverToldSavedWithoutBeingThere)
{
    int sales = 0;
    int others = 0;
    for (const testsupport::CommitCrash &c : testsupport::CommitCrashes) {
        SCOPED_TRACE(c.name);
        documents::Document sale = document(4, {line(QStringLiteral("SP01"), 3, 9, 5)}, 27);
        bool crashed = false;
        testsupport::crashAtCommit(conn(), server(), c, &crashed);
        std::vector<documents::SaveResult> told{service().save(sale)};
        conn().setCommitHook({});
        ASSERT_TRUE(crashed) << server().why().toStdString();
        // Transactions of another workstation, on ids the lost transaction may have had.
        {
            auto other = accountSet().openAnother();
            for (int i = 0; i < 5; ++i) {
                other->execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)"),
                               {QStringLiteral("CKX%1").arg(++others), QStringLiteral("仓")});
            }
        }
        if (!told.back().saved()) {
            told.push_back(service().save(sale));
            ASSERT_TRUE(told.back().saved()) << told.back().message.toStdString();
        }
        ++sales;
        const documents::SaveResult &saved = told.back();
        EXPECT_FALSE(saved.earlier);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE id = ? AND djbh = ?"),
                           {saved.id, saved.djbh}),
                  1);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx WHERE djlx = 4")), sales);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")),
                  100 - 3 * sales);
    }
}

} // namespace
