#pragma once

#include "db/account_set_store.h"
#include "db/embedded_store.h"
#include "db/server_store.h"
#include "support/account_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dbtest {

// The stores whose restores one rule binds, with the embedded one beside a server.
struct Restores
{
    std::vector<db::AccountSetStore *> stores;
    std::unique_ptr<db::EmbeddedStore> local;
    const char *name(const db::AccountSetStore *s) const
    {
        return s == local.get() ? "embedded beside the server" : "this run's store";
    }
};

// The same account-set life on this computer's folder and on the test server.
class AccountStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<db::AccountSetStore> store;
    QString master;
    QString prefix;

    void SetUp() override
    {
        if (!testsupport::testBackendAvailable())
            GTEST_SKIP() << "no PostgreSQL test server configured";
        if (testsupport::testBackend() == db::Backend::Sqlite) {
            store = std::make_unique<db::EmbeddedStore>(QDir(dir.path()).filePath("data"));
            return;
        }
        static int counter = 0;
        const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
        master = QStringLiteral("jxct_master_") + tag;
        prefix = QStringLiteral("jxct_") + tag + QLatin1Char('_');
        store = std::make_unique<db::ServerStore>(testsupport::testServer(), master, prefix);
    }

    void TearDown() override
    {
        store.reset();
        if (master.isEmpty())
            return;
        auto admin = db::Connection::openPostgres(testsupport::testServer(), "postgres");
        db::Rows q = admin->exec("SELECT datname FROM pg_database WHERE datname LIKE ? OR datname = ?",
                                  {prefix + "%", master});
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        for (const QString &n : names)
            admin->execute("DROP DATABASE IF EXISTS " + db::quotedIdentifier(n) + " WITH (FORCE)");
    }
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // The store as a child process opens it (support/file_step_child.cpp).
    QString childStore() const
    {
        return master.isEmpty() ? QStringLiteral("embedded:") + file(QStringLiteral("data"))
                                : QStringLiteral("server:%1:%2").arg(master, prefix);
    }

    void createListed(const QString &code, const QString &name)
    {
        createListedIn(*store, code, name);
    }
    // An embedded set ZT01 in a folder of its own beside the store, for a move between
    // the backends; `fill` writes its rows before it is backed up into `bak`.
    void backUpEmbeddedSet(const QString &bak, const std::function<void(db::Connection &)> &fill)
    {
        db::EmbeddedStore local(QDir(dir.path()).filePath("local"));
        local.createList();
        local.createDatabase("ZT01");
        auto conn = local.openSet("ZT01");
        fill(*conn);
        local.backup(*conn, "ZT01", bak);
    }
    // The restores that one rule binds: this run's store, and beside a server the embedded
    // store too (in the folder "local"), each with set ZT01 listed.
    Restores bothRestores()
    {
        Restores both;
        both.stores.push_back(store.get());
        if (testsupport::testBackend() == db::Backend::Postgres) {
            both.local = std::make_unique<db::EmbeddedStore>(file(QStringLiteral("local")));
            both.stores.push_back(both.local.get());
        }
        for (db::AccountSetStore *s : both.stores) {
            s->createList();
            createListedIn(*s, QStringLiteral("ZT01"), QStringLiteral("一"));
        }
        return both;
    }
    static void createListedIn(db::AccountSetStore &s, const QString &code, const QString &name)
    {
        s.createDatabase(code);
        s.addToList(code, name);
    }
    // A copy of backup `good` named `name` with `statements` applied.
    QString changedCopy(const QString &good, const QString &name, const QStringList &statements)
    {
        const QString f = file(name);
        EXPECT_TRUE(QFile::copy(good, f));
        auto conn = db::Connection::openSqlite(f);
        conn->executeScript(statements);
        conn->scalar("PRAGMA journal_mode=DELETE");
        return f;
    }
    // Lists set ZT01 in the store and restores `bak` over it.
    void restoreListed(const QString &bak)
    {
        store->createList();
        createListed("ZT01", "一");
        store->restore("ZT01", bak);
    }
};

// The tables, indexes, triggers and views of an SQLite file with the statements that make
// them, sorted.
inline std::vector<std::string> schemaObjects(db::Connection &conn)
{
    db::Rows q = conn.exec("SELECT type, name, tbl_name, sql FROM sqlite_master "
                            "WHERE name NOT LIKE 'sqlite_%'");
    std::vector<std::string> out;
    while (q.next()) {
        out.push_back(QStringList{q.value(0).toString(), q.value(1).toString(),
                                  q.value(2).toString(), q.value(3).toString()}
                          .join(" | ")
                          .toStdString());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace dbtest
