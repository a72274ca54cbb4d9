#include "core/account_session.h"
#include "core/program_folder.h"
#include "db/account_set_store.h"
#include "db/embedded_store.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"
#include "support/account_fixture.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opening the till from the main window gives it a fresh data module on a connection of its
// own: the previous one goes with its held invoices, and while the till is open the set
// counts as in use, so that nobody deletes or restores it under the till.
TEST(PosDataModuleLifetime, RecreatedOnEveryOpeningAndHoldsTheSetInUse)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "embedded backend only";
    QTemporaryDir dir;
    core::setProgramFolder(dir.path());
    const auto putBack = qScopeGuard([] {
        pos::freePosDataModule();
        core::setProgramFolder(QString());
    });
    auto store = std::make_unique<db::EmbeddedStore>(QDir(dir.path()).filePath("data"));
    store->createList();
    store->createDatabase("AA");
    db::AccountSetStore *stores = store.get();

    core::AccountSession session;
    // No set open: the module exists, and its first statement says why it cannot work.
    pos::PosDataModule &closed = pos::recreatePosDataModule(session);
    EXPECT_FALSE(closed.isOpen());
    EXPECT_THROW(closed.engine().NewInvoice(), db::DbError);

    session.setStore(std::move(store));
    session.openSet("AA");
    pos::PosDataModule &first = pos::recreatePosDataModule(session);
    ASSERT_TRUE(first.isOpen());
    EXPECT_NE(&first.connection(), session.connection());
    first.connection().execute(
        QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', 'a')"));
    first.connection().execute(QStringLiteral(
        "INSERT INTO spbm (spbm, spmc, sptm, lsj, kcsl, cbsf) VALUES ('A', 'a', '1', 2, 5, ?)"),
        {QStringLiteral("加权平均法")});
    first.connection().execute(
        QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl) VALUES ('CK001', 'A', 5)"));
    pos::PosSaleEngine &engine = first.engine();
    engine.NewInvoice();
    ASSERT_TRUE(engine.AddByBarcode(QStringLiteral("1")));
    ASSERT_TRUE(engine.HoldInvoice());

    pos::PosDataModule &second = pos::recreatePosDataModule(session);
    EXPECT_EQ(pos::posDataModule(), &second);
    EXPECT_FALSE(second.engine().HasHeldInvoices());

    // The till's connection keeps the set in use after the back office has left it.
    session.closeSet();
    EXPECT_THROW(stores->dropDatabase("AA"), db::SetInUseError);
    pos::freePosDataModule();
    EXPECT_EQ(pos::posDataModule(), nullptr);
    EXPECT_NO_THROW(stores->dropDatabase("AA"));
}

} // namespace
