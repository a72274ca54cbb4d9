/*
 * Builds a fresh account set for each test, on SQLite or on a PostgreSQL test server chosen
 * through environment variables, and drops it again afterwards. It also supplies helpers that
 * provoke failures: reads that fail on chosen rows, server sessions ended from another connection,
 * and a COMMIT whose answer is lost after the server committed. AccountSet either copies a SQLite
 * template built once per program or creates a uniquely named server database, or loads a
 * schema-version-4 snapshot instead. The waiting helpers poll a second connection every 5 ms, up
 * to 1000 times.
 */
#include "support/account_fixture.h"

#include "core/data_module.h"
#include "db/account_template.h"
#include "db/server_pipeline.h"
#include "db/server_store.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlRecord>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testsupport {

const core::RightsCache &administratorRights()
{
    // Built on the first call and kept until the program ends, so every caller shares one
    // instance.
    static const core::RightsCache rights(core::RightsCache::AdministratorId, {});
    return rights;
}

void logInAdministrator(db::Connection &conn)
{
    core::DataModule &dm = core::dm1();
    // With a connection already set, rights are read through it and `conn` goes unused; otherwise
    // `conn` is lent for the read only and taken back, so the data module keeps no pointer to it.
    if (dm.hasConnection()) {
        dm.LoadUserRights(core::RightsCache::AdministratorId);
        return;
    }
    dm.setConnection(&conn);
    dm.LoadUserRights(core::RightsCache::AdministratorId);
    dm.setConnection(nullptr);
}

namespace {

// The SQLite template is built once per test program and copied for each test.
QString templatePath()
{
    // Both statics live until exit, so the template outlives every test, and ensureTemplate runs
    // on the first call only.
    static QTemporaryDir dir;
    static const QString path = db::ensureTemplate(dir.path());
    return path;
}

std::unique_ptr<db::Connection> serverAdmin()
{
    return db::Connection::openPostgres(testServer(), QStringLiteral("postgres"));
}

// Runs a snapshot written by the databases' own dump tools: statements end at a line ending
// in ';' outside a quoted text.
void loadSnapshot(db::Connection &conn, const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.toStdString());
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // All statements run in one transaction that is committed only after the last one; an
    // exception thrown by exec leaves it uncommitted.
    db::Transaction tx(conn);
    QString statement;
    for (const QString &line : lines) {
        // Blank lines between statements are dropped, but those inside a statement are kept.
        if (statement.isEmpty() && line.trimmed().isEmpty())
            continue;
        statement += line;
        statement += QLatin1Char('\n');
        // Quote parity keeps a text spanning lines together: for "VALUES ('x;" then "y');", the
        // first line ends in ';' but holds one quote, so reading goes on until the second line
        // makes it two. A doubled quote inside a text adds two and keeps the parity.
        if (line.endsWith(QLatin1Char(';')) && statement.count(QLatin1Char('\'')) % 2 == 0) {
            conn.exec(statement);
            statement.clear();
        }
    }
    tx.commit();
}

} // namespace

db::Backend testBackend()
{
    // Any other value, or none, gives SQLite.
    return qgetenv("JXC_TEST_BACKEND") == "postgres" ? db::Backend::Postgres : db::Backend::Sqlite;
}

bool testBackendAvailable()
{
    return testBackend() == db::Backend::Sqlite || !qgetenv("JXC_PG_PORT").isEmpty();
}

db::ServerParams testServer()
{
    db::ServerParams p;
    p.host = qEnvironmentVariable("JXC_PG_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("JXC_PG_PORT");
    p.user = qEnvironmentVariable("JXC_PG_USER", QStringLiteral("postgres"));
    p.password = qEnvironmentVariable("JXC_PG_PASSWORD");
    return p;
}

AccountSet::AccountSet(Made made)
{
    // JXC_TEST_DATA_DIR is joined to the literal at compile time; %1 later becomes "sqlite" or
    // "postgres".
    const QString snapshot = QStringLiteral(JXC_TEST_DATA_DIR "/account_set_v4.%1.sql");
    if (testBackend() == db::Backend::Sqlite) {
        m_path = QDir(m_dir.path()).filePath(QStringLiteral("TEST.db"));
        if (made == Made::Version4) {
            m_conn = db::Connection::openSqlite(m_path);
            loadSnapshot(*m_conn, snapshot.arg(QStringLiteral("sqlite")));
            // Marks the file as schema version 4 in SQLite's user_version.
            m_conn->execute(QStringLiteral("PRAGMA user_version = 4"));
            return;
        }
        if (!QFile::copy(templatePath(), m_path))
            throw std::runtime_error("cannot copy the account-set template");
        // Gives the owner read and write, so the copy can be written whatever permissions it came
        // with.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        m_conn = db::Connection::openSqlite(m_path);
        return;
    }
    // Shared by every AccountSet in the process, so the third set of process 4321 is jxc_t_4321_2:
    // names differ between sets and between test programs sharing one server.
    static QAtomicInt counter;
    m_path = QStringLiteral("jxc_t_%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1));
    {
        // The administrative connection lives only in this block and is closed before the new
        // database is opened; the drop clears one left by an earlier process with the same pid.
        auto admin = serverAdmin();
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_path));
        db::createServerDatabase(*admin, m_path);
    }
    m_conn = db::Connection::openPostgres(testServer(), m_path);
    if (made == Made::Version4) {
        loadSnapshot(*m_conn, snapshot.arg(QStringLiteral("postgres")));
        // The snapshot's session settings end with the connection.
        m_conn = db::Connection::openPostgres(testServer(), m_path);
        return;
    }
    // On the server the current schema is created directly, since there is no template to copy.
    db::createAccountSchema(*m_conn);
}

namespace {

QString wholeTable(const QString &table)
{
    // For example "accounts" becomes "accounts_whole".
    return table + QStringLiteral("_whole");
}

} // namespace

FailingRows::FailingRows(db::Connection &conn, const QString &table, const QString &column,
                         const QString &condition)
    : m_conn(conn)
    , m_table(table)
{
    // No rows are read; the empty result only yields the column names in table order.
    const QSqlRecord record = conn.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table))
                                  .record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i) {
        // Only the named column, matched without regard to case, is wrapped; the others pass
        // through unchanged. Since length(...) * 0 is zero, the operand is always the smallest
        // 64-bit integer, evaluated on rows where the condition holds.
        const QString name = record.fieldName(i);
        // abs() of the smallest 64-bit integer overflows on both backends; its operand
        // depends on the row, so that it is computed for that row only, never ahead.
        columns << (name.compare(column, Qt::CaseInsensitive) == 0
                        ? QStringLiteral("CASE WHEN %1 THEN CASE WHEN abs(length(coalesce(CAST(%2 "
                                         "AS text), '')) * 0 - 9223372036854775807 - 1) > 0 "
                                         "THEN %2 END ELSE %2 END AS %2")
                              .arg(condition, name)
                        : name);
    }
    conn.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, wholeTable(table)));
    conn.execute(QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3")
                     .arg(table, columns.join(QStringLiteral(", ")), wholeTable(table)));
}

FailingRows::~FailingRows()
{
    // The view must go before the rename back, because it holds the table's name.
    m_conn.execute(QStringLiteral("DROP VIEW %1").arg(m_table));
    m_conn.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(wholeTable(m_table), m_table));
}

AccountSet::~AccountSet()
{
    // The connection is closed first, so the forced drop need not end this object's own session; a
    // SQLite file goes with m_dir, destroyed after this body.
    m_conn.reset();
    if (testBackend() == db::Backend::Postgres) {
        try {
            // Errors are swallowed so that the destructor never throws.
            serverAdmin()->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_path));
        } catch (...) {
            // A database left behind is removed with the test server.
        }
    }
}

std::unique_ptr<db::Connection> AccountSet::openAnother() const
{
    // Each call opens a new connection owned by the caller.
    if (testBackend() == db::Backend::Postgres)
        return db::Connection::openPostgres(testServer(), m_path);
    return db::Connection::openSqlite(m_path);
}

namespace {

// Ends the client sessions that `sessions` (a condition on pg_stat_activity) names, from
// `other`, and waits until they are gone.
bool endSessions(db::Connection &other, const QString &sessions, const QVariantList &params)
{
    // count() only makes the statement return one row; its value is ignored.
    other.scalar(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                "WHERE ")
                     + sessions,
                 params);
    // At most 1000 checks 5 ms apart: about five seconds plus query time.
    for (int i = 0; i < 1000; ++i) {
        if (other.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE ")
                             + sessions,
                         params)
                .toInt()
            == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

bool endServerSession(db::Connection &victim, db::Connection &other)
{
    // The pid is asked of the victim's own session, so the victim must still be connected.
    return endServerSession(victim.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong(),
                            other);
}

bool endServerSession(qint64 pid, db::Connection &other)
{
    return endSessions(other, QStringLiteral("pid = ?"), {pid});
}

bool waitUntilCommitted(db::Connection &other, const db::SaveMark &mark)
{
    // An invalid mark gives false at once, without asking the server.
    if (!mark.isValid())
        return false;
    for (int i = 0; i < 1000; ++i) {
        if (other.scalar(QStringLiteral("SELECT count(*) FROM jxc_save_mark WHERE token = ?"),
                         {mark.token})
                .toInt()
            > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void loseCommitAnswer(db::Connection &conn, db::Connection &witness, bool *cut,
                      std::function<bool()> then)
{
    *cut = false;
    // Shared by every copy of the hook, so only the first AfterSend acts; later commits pass
    // through untouched.
    auto fired = std::make_shared<bool>(false);
    // conn, witness and cut are held by reference or pointer and must outlive the hook.
    conn.setCommitHook([&conn, &witness, cut, then = std::move(then),
                        fired](db::Connection::CommitStage stage) {
        if (stage != db::Connection::CommitStage::AfterSend || *fired)
            return;
        *fired = true;
        // Cutting only after the witness sees the mark makes the commit certain on the server;
        // *cut stays false if it is not seen or if `then` returns false.
        const bool committed = waitUntilCommitted(witness, conn.saveMark());
        cutClientConnection(conn);
        *cut = committed && (!then || then());
    });
}

void cutClientConnection(db::Connection &conn)
{
    // The socket is put out of use under the client library: the connection's socket is
    // closed (the server sees it gone) and its number now names one that never connected.
    PGconn *h = db::serverHandle(conn.database());
    // Without a PostgreSQL handle or an open socket, nothing is done.
    if (!h || PQsocket(h) < 0)
        return;
    const int unconnected = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::dup2(unconnected, PQsocket(h));
    ::close(unconnected);
}

bool endOtherServerSessions(db::Connection &own)
{
    // Only client sessions on the same database, other than own's, are matched.
    return endSessions(own,
                       QStringLiteral("datname = current_database() AND pid <> pg_backend_pid() "
                                      "AND backend_type = 'client backend'"),
                       {});
}

} // namespace testsupport
