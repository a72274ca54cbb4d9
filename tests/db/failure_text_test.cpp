#include "db/connection.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "support/account_fixture.h"
#include "support/own_server.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using db::Backend;
using db::FailureKind;

bool saysChinese(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

// Failures as the server, libpq and SQLite word them, with the code each carries (none
// where the client library or a refused connection gives none).
struct Case
{
    Backend backend;
    const char *code;
    const char *text;
    FailureKind kind;
};

const Case Cases[] = {
    // A lost connection, a server stopped or unreachable.
    {Backend::Postgres, "",
     "server closed the connection unexpectedly\n\tThis probably means the server terminated "
     "abnormally\n\tbefore or while processing the request.",
     FailureKind::ServerGone},
    // The server ended a session left idle inside its transaction (a frozen workstation's).
    {Backend::Postgres, "25P03",
     "FATAL:  terminating connection due to idle-in-transaction timeout",
     FailureKind::ServerGone},
    {Backend::Postgres, "57P01", "FATAL:  terminating connection due to administrator command",
     FailureKind::ServerGone},
    {Backend::Postgres, "57P03", "FATAL:  the database system is starting up",
     FailureKind::ServerGone},
    {Backend::Postgres, "08006", "could not receive data from server: Connection reset by peer",
     FailureKind::ServerGone},
    {Backend::Postgres, "", "no connection to the server", FailureKind::ServerGone},
    {Backend::Postgres, "",
     "connection to server at \"127.0.0.1\", port 5447 failed: Connection refused\n\tIs the "
     "server running on that host and accepting TCP/IP connections?",
     FailureKind::ServerGone},
    {Backend::Postgres, "",
     "could not translate host name \"no-such-server\" to address: Name or service not known",
     FailureKind::ServerGone},
    {Backend::Postgres, "", "timeout expired", FailureKind::ServerGone},
    // The password or the user refused.
    {Backend::Postgres, "",
     "connection to server at \"10.0.0.1\", port 5432 failed: FATAL:  password authentication "
     "failed for user \"erp\"",
     FailureKind::LoginRefused},
    {Backend::Postgres, "28P01", "FATAL:  password authentication failed for user \"erp\"",
     FailureKind::LoginRefused},
    {Backend::Postgres, "", "fe_sendauth: no password supplied", FailureKind::LoginRefused},
    {Backend::Postgres, "28000", "FATAL:  role \"kasse\" does not exist",
     FailureKind::LoginRefused},
    {Backend::Postgres, "",
     "FATAL:  no pg_hba.conf entry for host \"10.0.0.7\", user \"erp\", database \"jxc_zt01\", "
     "SSL encryption",
     FailureKind::AccessRefused},
    // TLS or a certificate refused, by the server's rules or by the workstation's check.
    {Backend::Postgres, "",
     "FATAL:  no pg_hba.conf entry for host \"10.0.0.7\", user \"erp\", database \"jxc_zt01\", "
     "no encryption",
     FailureKind::TlsRefused},
    {Backend::Postgres, "", "server does not support SSL, but SSL was required",
     FailureKind::TlsRefused},
    {Backend::Postgres, "",
     "root certificate file \"/etc/jxc/root.crt\" does not exist\nEither provide the file or "
     "change sslmode to disable server certificate verification.",
     FailureKind::TlsRefused},
    {Backend::Postgres, "", "SSL error: certificate verify failed", FailureKind::TlsRefused},
    {Backend::Postgres, "",
     "server certificate for \"db.shop.lan\" does not match host name \"10.0.0.1\"",
     FailureKind::TlsRefused},
    // The set's database missing.
    {Backend::Postgres, "3D000", "FATAL:  database \"jxc_zt09\" does not exist",
     FailureKind::DatabaseMissing},
    {Backend::Postgres, "",
     "connection to server at \"10.0.0.1\", port 5432 failed: FATAL:  database \"jxc_zt09\" "
     "does not exist",
     FailureKind::DatabaseMissing},
    // A statement past the server's limit, a full disk, damaged data.
    {Backend::Postgres, "57014", "ERROR:  canceling statement due to statement timeout",
     FailureKind::StatementTimeout},
    {Backend::Postgres, "53100",
     "ERROR:  could not extend file \"base/16384/16385\": No space left on device",
     FailureKind::DiskFull},
    {Backend::Postgres, "XX001", "ERROR:  invalid page in block 7 of relation base/16384/16390",
     FailureKind::Damaged},
    // No connection left on the server.
    {Backend::Postgres, "53300", "FATAL:  sorry, too many clients already",
     FailureKind::OutOfConnections},
    {Backend::Postgres, "",
     "FATAL:  remaining connection slots are reserved for non-replication superuser "
     "connections",
     FailureKind::OutOfConnections},
    {Backend::Postgres, "40P01", "ERROR:  deadlock detected", FailureKind::Busy},
    {Backend::Postgres, "23505",
     "ERROR:  duplicate key value violates unique constraint \"spbm_pkey\"", FailureKind::Other},
    // SQLite, by its result codes, plain and extended, and by its words alone.
    {Backend::Sqlite, "11", "database disk image is malformed", FailureKind::Damaged},
    {Backend::Sqlite, "779", "database disk image is malformed", FailureKind::Damaged},
    {Backend::Sqlite, "26", "file is not a database", FailureKind::Damaged},
    {Backend::Sqlite, "", "database disk image is malformed", FailureKind::Damaged},
    {Backend::Sqlite, "13", "database or disk is full", FailureKind::DiskFull},
    {Backend::Sqlite, "", "database or disk is full", FailureKind::DiskFull},
    {Backend::Sqlite, "14", "unable to open database file", FailureKind::FileUnusable},
    {Backend::Sqlite, "8", "attempt to write a readonly database", FailureKind::FileUnusable},
    {Backend::Sqlite, "5", "database is locked", FailureKind::Busy},
    {Backend::Sqlite, "517", "database is locked", FailureKind::Busy},
    {Backend::Sqlite, "19", "UNIQUE constraint failed: spbm.spbm", FailureKind::Other},
};

// Each failure is told by its kind's sentence, with what the database said after it for the
// administrator (busy alone says all), and so told once however often it is passed on.
TEST(FailureText, EachFailureIsToldByItsKindsSentenceWithTheOriginalBelow)
{
    for (const Case &c : Cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString code = QString::fromLatin1(c.code);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(db::failureKind(c.backend, code, text), c.kind);
        const QString message = db::failureMessage(c.backend, code, text);
        const QStringList lines = message.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.first(), db::failureSentence(c.kind, c.backend));
        const QStringList below =
            c.kind == FailureKind::Busy ? QStringList() : QStringList{text.simplified()};
        EXPECT_EQ(lines.mid(1), below);
        EXPECT_EQ(db::failureMessage(c.backend, code, message), message);
        const db::DbError error = db::databaseFailure(c.backend, text, QStringLiteral("SELECT 1"),
                                                      code);
        EXPECT_EQ(error.message(), message);
        EXPECT_EQ(error.isConnectionLost(), c.kind == FailureKind::ServerGone);
    }
    // Qt's driver's note in the program's language does not make the database's words Chinese.
    const QString noted = QStringLiteral("ERROR:  SP03 is locked (P0001) (QPSQL: 无法创建查询)");
    EXPECT_EQ(db::failureMessage(Backend::Postgres, QStringLiteral("P0001"), noted),
              db::GeneralFailureSentence + QLatin1Char('\n') + noted.simplified());
    // The program's own refusal passed on as a failure says it already.
    const QString refusal = QStringLiteral("备份文件中表 spbm 的第 3 行的 spmc 有 61 个字，"
                                           "超过 60 个字，不能恢复到服务器。帐套没有改变。");
    EXPECT_EQ(db::failureMessage(Backend::Postgres, {}, refusal), refusal);
}

// What a box shows of a failure holds none of the database's own words, however the message
// was passed on and wrapped: they are set apart, whole, as its details. Busy stands alone,
// and the program's own messages are said whole.
TEST(FailureText, TheDatabasesOwnWordsAreSetApartFromWhatIsSaid)
{
    for (const Case &c : Cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(text.toStdString());
        const QString message = db::databaseFailure(c.backend, text, {},
                                                    QString::fromLatin1(c.code)).message();
        const QString sentence = db::failureSentence(c.kind, c.backend);
        const QString expectedDetails
            = c.kind == FailureKind::Busy ? QString() : text.simplified();
        const struct
        {
            QString wrapped;
            QString said;
        } forms[] = {
            {message, sentence},
            {QStringLiteral("恢复出错！\n") + message + QStringLiteral("\n帐套没有改变。"),
             QStringLiteral("恢复出错！\n") + sentence + QStringLiteral("\n帐套没有改变。")},
            {QStringLiteral("导入失败: ") + message, QStringLiteral("导入失败: ") + sentence},
        };
        for (const auto &f : forms) {
            const db::SplitMessage split = db::splitFailureMessage(f.wrapped);
            EXPECT_EQ(split.said, f.said);
            EXPECT_EQ(split.details, expectedDetails);
        }
    }
    const QString own = QStringLiteral("数据库连接失败！    \n请检查服务器名称。");
    EXPECT_EQ(db::splitFailureMessage(own).said, own);
    EXPECT_TRUE(db::splitFailureMessage(own).details.isEmpty());
}

// The house's words for the kinds that have them as they stand; every kind says a Chinese
// sentence of its own.
TEST(FailureText, EveryKindHasAChineseSentenceOfItsOwn)
{
    EXPECT_EQ(db::failureSentence(FailureKind::Damaged, Backend::Sqlite),
              QStringLiteral("帐套文件已损坏，请从备份恢复。"));
    EXPECT_EQ(db::failureSentence(FailureKind::Busy, Backend::Sqlite),
              QStringLiteral("数据正忙，请稍后再试。"));
    EXPECT_EQ(db::failureSentence(FailureKind::Other, Backend::Postgres),
              db::GeneralFailureSentence);
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        QSet<QString> seen;
        for (const Case &c : Cases)
            seen.insert(db::failureSentence(c.kind, backend));
        const FailureKind kinds[] = {FailureKind::Other,        FailureKind::ServerGone,
                                     FailureKind::LoginRefused, FailureKind::AccessRefused,
                                     FailureKind::TlsRefused,   FailureKind::DatabaseMissing,
                                     FailureKind::StatementTimeout, FailureKind::DiskFull,
                                     FailureKind::Damaged,      FailureKind::FileUnusable,
                                     FailureKind::OutOfConnections, FailureKind::Busy};
        QSet<QString> sentences;
        for (const FailureKind kind : kinds) {
            const QString sentence = db::failureSentence(kind, backend);
            EXPECT_TRUE(saysChinese(sentence)) << sentence.toStdString();
            sentences.insert(sentence);
        }
        EXPECT_EQ(sentences.size(), int(std::size(kinds)));
        // The table above tries every kind.
        EXPECT_EQ(seen, sentences);
    }
}

// No failure can be made to say nothing: an empty or blank text becomes the general
// sentence, with the code when there is one.
TEST(FailureText, NoErrorSaysNothing)
{
    const struct
    {
        const char *message;
        const char *code;
        const char *expected;
    } cases[] = {
        {"", "", "数据库出错，操作没有完成。"},
        {"  \n", "08006", "数据库出错，操作没有完成。（代码 08006）"},
        {"保存没有完成。", "", "保存没有完成。"},
    };
    for (const auto &c : cases) {
        const db::DbError error(QString::fromUtf8(c.message), {}, QString::fromLatin1(c.code));
        EXPECT_EQ(error.message(), QString::fromUtf8(c.expected));
        EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(db::failureMessage(Backend::Postgres, {}, {}), db::GeneralFailureSentence);
    EXPECT_EQ(db::databaseFailure(Backend::Postgres, {}).message(), db::GeneralFailureSentence);
}

// An SQLite set file of `rows` rows of 200 characters, closed.
QString setFile(const QString &path, int rows)
{
    auto c = db::Connection::openSqlite(path);
    c->execute("CREATE TABLE t (x TEXT)");
    c->execute("INSERT INTO t SELECT printf('%0200d', i) FROM (WITH RECURSIVE n(i) AS "
               "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i FROM n)",
               {rows});
    return path;
}

// Writes `bytes` of 0xAB into `path` at `offset`.
void scribble(const QString &path, qint64 offset, qint64 bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(QByteArray(bytes, char(0xAB))), bytes);
}

// Failures met for real, on a damaged, a full and an unopenable set file and, with the
// test server, on servers unreachable, refusing TLS, without the set's database and past a
// time limit: each is told by its kind's sentence.
TEST(FailureText, FailuresMetForRealAreToldByTheirKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Real
    {
        const char *name;
        Backend backend;
        FailureKind kind;
        std::function<void()> act;
    };
    std::vector<Real> cases{
        {"damaged page", Backend::Sqlite, FailureKind::Damaged,
         [&] {
             const QString path = setFile(dir.filePath("damaged.db"), 3000);
             scribble(path, 20 * 4096, 8 * 4096);
             db::Connection::openSqlite(path)->scalar("SELECT sum(length(x)) FROM t");
         }},
        {"not a set file", Backend::Sqlite, FailureKind::Damaged,
         [&] {
             const QString path = dir.filePath("garbage.db");
             scribble(path, 0, 8192);
             db::Connection::openSqlite(path);
         }},
        {"disk full", Backend::Sqlite, FailureKind::DiskFull,
         [&] {
             auto c = db::Connection::openSqlite(setFile(dir.filePath("full.db"), 10));
             c->scalar("PRAGMA max_page_count = 30");
             c->execute("INSERT INTO t SELECT hex(randomblob(2000)) FROM t, t AS u");
         }},
        {"no such folder", Backend::Sqlite, FailureKind::FileUnusable,
         [&] {
             db::Connection::openSqlite(dir.filePath("gone/set.db"), 1000,
                                        db::Connection::ReadOnly);
         }},
    };
    const db::ServerParams server = testsupport::testServer();
    if (testsupport::testBackend() == Backend::Postgres && testsupport::testBackendAvailable()) {
        cases.push_back({"server unreachable", Backend::Postgres, FailureKind::ServerGone, [&] {
                             db::ServerParams away = server;
                             away.port = testsupport::freePort();
                             db::Connection::openPostgres(away, QStringLiteral("postgres"));
                         }});
        cases.push_back({"TLS refused", Backend::Postgres, FailureKind::TlsRefused, [&] {
                             db::ServerParams tls = server;
                             tls.sslMode = QStringLiteral("require");
                             db::Connection::openPostgres(tls, QStringLiteral("postgres"));
                         }});
        cases.push_back({"set's database missing", Backend::Postgres,
                         FailureKind::DatabaseMissing, [&] {
                             db::Connection::openPostgres(server, QStringLiteral("jxc_no_set"));
                         }});
        cases.push_back({"time limit", Backend::Postgres, FailureKind::StatementTimeout, [&] {
                             auto c = db::Connection::openPostgres(server,
                                                                   QStringLiteral("postgres"));
                             c->scalar("SELECT set_config('statement_timeout', '50', false)");
                             c->scalar("SELECT pg_sleep(5)");
                         }});
    }
    for (const Real &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.act();
            ADD_FAILURE() << "no failure";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.message().section(QLatin1Char('\n'), 0, 0),
                      db::failureSentence(c.kind, c.backend))
                << e.message().toStdString();
            EXPECT_FALSE(e.message().section(QLatin1Char('\n'), 1).isEmpty());
        }
    }
}

} // namespace
