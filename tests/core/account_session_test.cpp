#include "core/account_session.h"
#include "db/embedded_store.h"
#include "support/account_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Windows keep queries and filters of the set they were opened in; they are told when
// another set is opened, and only then.
TEST(AccountSession, SetChangeHandlersRunWhenAnotherSetOpens)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "embedded backend only";
    QTemporaryDir dir;
    auto store = std::make_unique<db::EmbeddedStore>(QDir(dir.path()).filePath("data"));
    store->createList();
    store->createDatabase("AA");
    store->createDatabase("BB");

    // Handlers stay registered for the whole program: the counter is shared, not borrowed.
    const auto counter = std::make_shared<int>(0);
    core::AccountSession::addSetChangeHandler([counter] { ++*counter; });
    const int &calls = *counter;
    {
        core::AccountSession session;
        session.setStore(std::move(store));
        session.openSet("AA");
        EXPECT_EQ(calls, 1);
        session.closeSet();
        session.openSet("aa");  // the same set again, as after a restore
        EXPECT_EQ(calls, 1);
        session.openSet("BB");
        EXPECT_EQ(calls, 2);
        session.openSet("AA");
        EXPECT_EQ(calls, 3);
    }
}

} // namespace
