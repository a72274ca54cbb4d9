#pragma once

#include "core/rights_cache.h"
#include "db/connection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport {

// The backend the logic tests run on: SQLite unless JXC_TEST_BACKEND=postgres, in which
// case JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and JXC_PG_PASSWORD name the test server.
db::Backend testBackend();
// Whether the chosen backend can be used (a PostgreSQL run needs JXC_PG_PORT).
bool testBackendAvailable();
db::ServerParams testServer();

// The rights of the administrator, who may do everything: for the tests that are not about
// rights.
const core::RightsCache &administratorRights();
// Gives the program's data module the rights of the administrator, as his login does, for
// the window tests that are not about rights (the windows test the logged-in operator's
// rights). Read through the data module's connection, else through `conn`.
void logInAdministrator(db::Connection &conn);

// A fresh account set made from the template: an SQLite file in a temporary folder, or a
// new database on the test server that is dropped again afterwards.
class AccountSet
{
public:
    // Current: made from this program's template. Version4: as the program of schema
    // version 4 left a new set (its schema and seed rows, loaded from a snapshot), for the
    // upgrade tests; nothing is upgraded until the test asks for it.
    enum class Made { Current, Version4 };

    explicit AccountSet(Made made = Made::Current);
    ~AccountSet();

    db::Connection &conn() { return *m_conn; }
    // SQLite: the file; PostgreSQL: the database name.
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    // A second, independent connection to the same account set.
    std::unique_ptr<db::Connection> openAnother() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<db::Connection> m_conn;
};

// Makes reads of `table` fail on the rows where `condition` (an SQL condition over its
// columns) holds, as a damaged page, a dropped server connection or a value a statement
// cannot compute would midway through a read, until this goes: the table is renamed and
// read through a view of its name whose `column` cannot be computed on those rows only.
// For reads: writes to the table fail meanwhile.
class FailingRows
{
public:
    FailingRows(db::Connection &conn, const QString &table, const QString &column,
                const QString &condition);
    ~FailingRows();
    FailingRows(const FailingRows &) = delete;
    FailingRows &operator=(const FailingRows &) = delete;

private:
    db::Connection &m_conn;
    QString m_table;
};

// Ends the server session of `victim` from `other`, another connection to the same server,
// as an administrator (or a server shutting down) does, and waits until it is gone. Returns
// false when the session was still there after a few seconds.
bool endServerSession(db::Connection &victim, db::Connection &other);
// The same for the session of process `pid` on the server.
bool endServerSession(qint64 pid, db::Connection &other);
// Cuts the connection of `conn` to the server on the workstation's side, as a network that
// fails does: the server's session goes on until it notices, what it sends is never read.
void cutClientConnection(db::Connection &conn);
// Waits, asking on `other`, until the server has committed the transaction that carries
// `mark` (db::Connection::saveMark); false when it did not within a few seconds.
bool waitUntilCommitted(db::Connection &other, const db::SaveMark &mark);
// Loses the answer to the next COMMIT of `conn`: once `witness` (another connection to the
// same database) sees it committed, the connection is cut on the workstation's side and
// `then` runs (a server stopped, say). *cut says whether all of it happened. Until the hook
// is taken off `conn` (setCommitHook({})).
void loseCommitAnswer(db::Connection &conn, db::Connection &witness, bool *cut,
                      std::function<bool()> then = {});
// The same for every other session on the database of `own` (those of a library that keeps
// its connections to itself, say).
bool endOtherServerSessions(db::Connection &own);

// GoogleTest fixture owning one fresh account set per test.
class AccountTest : public ::testing::Test
{
protected:
    db::Connection &conn() { return m_set->conn(); }
    AccountSet &accountSet() { return *m_set; }
    void SetUp() override
    {
        if (!testBackendAvailable())
            GTEST_SKIP() << "no PostgreSQL test server configured";
        m_set = std::make_unique<AccountSet>();
    }
    void TearDown() override { m_set.reset(); }

private:
    std::unique_ptr<AccountSet> m_set;
};

} // namespace testsupport
