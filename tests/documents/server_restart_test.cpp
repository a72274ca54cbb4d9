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

} // namespace
