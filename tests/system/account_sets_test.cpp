/*
 * Covers the life of an account set through core::AccountSession and its store. This includes the
 * first-start list with its demo set, creation with its refusals and code rules, operator login,
 * backup, restore and deletion, and the choice between the embedded SQLite store and a PostgreSQL
 * server store. The fixture points the program folder at a temporary directory. For the server
 * backend it gives each test its own master database and name prefix, and TearDown drops every
 * database matching them. Messages are read back from ScriptedPrompts, which also supplies the
 * yes/no answers deletion asks for. After each refusal the tests check that xtpz.DWQC still holds
 * the value written before.
 */
#include "core/account_session.h"
#include "system/account_set_code.h"
#include "system/account_sets.h"
#include "system/login.h"
#include "system/operators.h"
#include "system/password_hash.h"
#include "core/program_folder.h"
#include "core/rights_cache.h"
#include "core/shared_state.h"
#include "db/account_template.h"
#include "db/embedded_store.h"
#include "db/server_store.h"
#include "support/account_fixture.h"
#include "support/scripted_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using core::DeleteOutcome;
using core::NewSetOutcome;

// The account-set life over a temporary folder (SQLite) or on the test server.
class AccountSetsTest : public ::testing::Test
{
protected:
    // Holds the program folder for the test, so the embedded data, the bak folder and the files
    // the tests write all go away with the fixture.
    QTemporaryDir dir;
    core::AccountSession session;
    testsupport::ScriptedPrompts prompts;
    // Left empty for SQLite runs; TearDown uses that to know there are no server databases to
    // drop.
    QString master;
    QString prefix;

    void SetUp() override
    {
        if (!testsupport::testBackendAvailable())
            GTEST_SKIP() << "no PostgreSQL test server configured";
        core::setProgramFolder(dir.path());
        if (testsupport::testBackend() == db::Backend::Sqlite) {
            session.setStore(std::make_unique<db::EmbeddedStore>(core::embeddedDataFolder()));
            return;
        }
        // Static so every test in the process gets a fresh number. With the process id this keeps
        // names apart across tests and parallel runs, e.g. pid 4242 on its third test gives master
        // jxcl_master_4242_2 and prefix jxcl_4242_2_.
        static int counter = 0;
        const QString tag
            = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
        master = QStringLiteral("jxcl_master_") + tag;
        prefix = QStringLiteral("jxcl_") + tag + QLatin1Char('_');
        session.setStore(
            std::make_unique<db::ServerStore>(testsupport::testServer(), master, prefix));
    }

    void TearDown() override
    {
        // The store is released first so the session's own connections are gone before the
        // databases are dropped and the program folder is cleared.
        session.setStore(nullptr);
        core::setProgramFolder(QString());
        if (master.isEmpty())
            return;
        auto admin = db::Connection::openPostgres(testsupport::testServer(), "postgres");
        // The prefix pattern catches every set database this test created, and the master is
        // matched by its exact name.
        db::Rows q
            = admin->exec("SELECT datname FROM pg_database WHERE datname LIKE ? OR datname = ?",
                          {prefix + "%", master});
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        // Names are gathered before any DROP runs, so the query result is fully read first; WITH
        // (FORCE) also ends sessions still connected to a database.
        for (const QString &n : names)
            admin->execute("DROP DATABASE IF EXISTS " + db::quotedIdentifier(n) + " WITH (FORCE)");
    }

    // Dereferences without a check; valid only after SetUp has given the session a store.
    db::AccountSetStore &store() { return *session.store(); }
    QStringList codes()
    {
        QStringList out;
        for (const db::AccountSetInfo &i : store().listSets())
            out << i.code;
        return out;
    }
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // The administrator login on `conn` with `typed`, as the delete asks for it.
    static bool administratorLogin(db::Connection &conn, const QString &typed)
    {
        const QVector<core::OperatorRow> ops = core::listOperators(conn, true);
        // With no operator listed, nullptr is passed instead of indexing into an empty vector.
        return core::checkOperatorPassword(ops.isEmpty() ? nullptr : &ops.first(), typed);
    }
};

TEST_F(AccountSetsTest, FirstStartCreatesTheListAndTheDemoSetWhichComesBack)
{
    // On a fresh folder or a fresh master database there is no list yet; preparing it must create
    // the list and exactly the demo set.
    ASSERT_FALSE(store().listExists());
    ASSERT_TRUE(core::prepareAccountSetList(store()));
    ASSERT_EQ(store().listSets().size(), 1);
    EXPECT_EQ(store().listSets().first().code, QStringLiteral("YS888888"));
    EXPECT_EQ(store().listSets().first().name, QStringLiteral("演示数据库"));
    session.openSet("YS888888");
    EXPECT_EQ(session.connection()->scalar("SELECT name FROM czyxx WHERE id = 1").toString(),
              QStringLiteral("管理员"));

    // A second start changes nothing.
    ASSERT_TRUE(core::prepareAccountSetList(store()));
    EXPECT_EQ(codes(), QStringList{"YS888888"});

    // Deleted, the demo set is back at the next start, as a fresh set.
    session.connection()->execute("UPDATE xtpz SET DWQC = 'old'");
    session.connection()->execute("UPDATE czyxx SET mm = ? WHERE id = 1",
                                  {core::password::hash("demo", 1000)});
    session.closeSet();
    // Answers the delete's confirmation question with yes.
    prompts.answer(true);
    ASSERT_EQ(
        core::deleteAccountSet(session, "YS888888", QString(),
                               [](db::Connection &c) { return administratorLogin(c, "demo"); }),
        DeleteOutcome::Deleted);
    EXPECT_TRUE(codes().isEmpty());
    ASSERT_TRUE(core::prepareAccountSetList(store()));
    EXPECT_EQ(codes(), QStringList{"YS888888"});
    session.openSet("YS888888");
    EXPECT_TRUE(session.connection()->scalar("SELECT DWQC FROM xtpz").toString().isEmpty());
    // The whole round must show no message containing 错误; on failure all prompt texts are printed,
    // joined by '|'.
    EXPECT_TRUE(prompts.texts().filter("错误").isEmpty())
        << prompts.texts().join('|').toStdString();
}

// Each row checks one refusal and the exact single message it shows, trailing spaces included. The
// order is visible in the rows: a blank code wins over a blank name ("   " with ""), a blank name
// wins over the code rules ("AB" with "  "), and the code rules come before the in-use check.
// "ys888888" is refused as in use against YS888888, so that check ignores case. A 21-character
// code passes every rule and only fails when the set is built.
TEST_F(AccountSetsTest, NewSetRefusalsInTheirOrder)
{
    ASSERT_TRUE(core::prepareAccountSetList(store()));
    struct Case
    {
        QString code;
        QString name;
        NewSetOutcome outcome;
        QString message;
    };
    const Case cases[] = {
        {"", "名称", NewSetOutcome::EmptyCode, "请输入帐套代号。   "},
        {"   ", "", NewSetOutcome::EmptyCode, "请输入帐套代号。   "},
        {"AB", "  ", NewSetOutcome::EmptyName, "请输入帐套名称。   "},
        {"1AB", "名称", NewSetOutcome::BadCode, "帐套代号第一位不能用数字"},
        {"AB中", "名称", NewSetOutcome::BadCode, "注意：帐套代码不能用汉字  "},
        {"中AB", "名称", NewSetOutcome::BadCode, "注意：帐套代码不能用汉字  "},
        {"A B", "名称", NewSetOutcome::BadCode, "注意：帐套代码不能用汉字  "},
        {"ys888888", "名称", NewSetOutcome::CodeInUse, "帐套代码已经使用。   "},
        {"A23456789012345678901", "名称", NewSetOutcome::CreateFailed,
         "建立帐套出现错误，请重新输入一个新的帐套代码再试。   "},
    };
    for (const Case &c : cases) {
        // Cleared for each case so the comparison sees only that case's messages.
        prompts.clear();
        EXPECT_EQ(core::createAccountSet(store(), c.code, c.name), c.outcome)
            << c.code.toStdString();
        EXPECT_EQ(prompts.texts(), QStringList{c.message}) << c.code.toStdString();
    }
    // No refused attempt may leave a listed set behind.
    EXPECT_EQ(codes(), QStringList{"YS888888"}) << "no refused set was listed";
}

TEST_F(AccountSetsTest, CodeRules)
{
    using P = core::AccountSetCodeProblem;
    // Letters, digits, '-' and '\'' pass at the end or alone. A leading digit is its own problem
    // even for the single character "9". A hyphen between letters ("A-B"), a slash or backslash,
    // and Chinese characters anywhere are NotAllowed.
    const std::pair<const char *, P> cases[] = {
        {"AB12", P::None},       {"AB-", P::None},        {"-", P::None},
        {"A'", P::None},         {"X", P::None},          {"1AB", P::LeadingDigit},
        {"9", P::LeadingDigit},  {"AB中", P::NotAllowed}, {"中", P::NotAllowed},
        {"A中B", P::NotAllowed}, {"A-B", P::NotAllowed},  {"A/", P::NotAllowed},
        {"/", P::NotAllowed},    {"A\\", P::NotAllowed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::checkAccountSetCode(QString::fromUtf8(c.first)), c.second) << c.first;
}

TEST_F(AccountSetsTest, CodesAndNamesWithQuotesAreStoredLiterally)
{
    ASSERT_TRUE(core::prepareAccountSetList(store()));
    // A name shaped like SQL must come back byte for byte, which shows it is passed as data and
    // not spliced into a statement.
    const QString name = QStringLiteral("x'); DROP TABLE erp_ztmc; --");
    EXPECT_EQ(core::createAccountSet(store(), "ab'", name), NewSetOutcome::Created);
    EXPECT_EQ(core::createAccountSet(store(), "ab-", "连字符"), NewSetOutcome::Created);
    const QVector<db::AccountSetInfo> sets = store().listSets();
    // Listed in creation order after the demo set, so index 1 is the quoted code and index 2 the
    // hyphenated one.
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets[1].code, QStringLiteral("AB'")) << "typed in lower case, stored in upper case";
    EXPECT_EQ(sets[1].name, name);
    EXPECT_EQ(sets[2].code, QStringLiteral("AB-"));
    // A quote in the code must not break opening the set's database either.
    EXPECT_NO_THROW(session.openSet("AB'"));
}

TEST_F(AccountSetsTest, WholeLifeOfAnAccountSet)
{
    ASSERT_TRUE(core::prepareAccountSetList(store()));

    // Create: the set is listed and made, but not opened for work.
    prompts.clear();
    ASSERT_EQ(core::createAccountSet(store(), "zt01", "一号帐套"), NewSetOutcome::Created);
    EXPECT_EQ(prompts.texts(), QStringList{"成功完成！   "});
    EXPECT_EQ(codes(), (QStringList{"YS888888", "ZT01"}));
    // Creating a set lists and builds it but leaves the session without an open connection.
    EXPECT_EQ(session.connection(), nullptr);

    // Choose and log in.
    session.openSet("ZT01");
    db::Connection &conn = *session.connection();
    // Gives the new set's administrator a known password so both the wrong and the right login can
    // be tried.
    conn.execute("UPDATE czyxx SET mm = ? WHERE id = 1", {core::password::hash("adm", 1000)});
    const QVector<core::OperatorRow> ops = core::listOperators(conn);
    ASSERT_FALSE(ops.isEmpty());
    core::SharedState state;
    core::RightsCache rights;
    // Login is handed this callback to load the operator's rights into the cache.
    auto load = [&](int id) { rights.load(conn, id); };
    prompts.clear();
    EXPECT_EQ(core::loginOperator(&ops.first(), "wrong", QDate(2008, 1, 31), load, state),
              core::LoginOutcome::WrongPassword);
    EXPECT_EQ(prompts.texts(), QStringList{"密码错误！        "});
    // A refused login must leave the shared state without an operator name.
    EXPECT_TRUE(state.OperatorName.isEmpty());
    ASSERT_EQ(core::loginOperator(&ops.first(), "adm", QDate(2008, 1, 31), load, state),
              core::LoginOutcome::LoggedIn);
    EXPECT_EQ(state.OperatorName, QStringLiteral("管理员"));
    EXPECT_EQ(state.LoginResult, QStringLiteral("1"));

    // Back up under the proposed name, change the data, restore.
    const QString bak = core::proposedBackupPath("ZT01", QDate(2008, 3, 5));
    // The proposed name is the bak folder under the program folder plus code and date with month
    // and day unpadded: 5 March 2008 gives ZT01-2008-3-5.bak.
    EXPECT_EQ(bak, QDir(dir.path()).filePath("bak/ZT01-2008-3-5.bak"));
    // The backup folder is created here before the backup is written.
    QDir().mkpath(core::backupFolder());
    ASSERT_TRUE(core::backupAccountSet(store(), conn, "ZT01", bak));
    conn.execute("UPDATE xtpz SET DWQC = ?", {QStringLiteral("变更后")});
    ASSERT_TRUE(core::restoreAccountSet(session, bak));
    ASSERT_NE(session.connection(), nullptr) << "reopened after the restore";
    // The restore reopens the set, and DWQC is back to the empty value it had when the backup was
    // taken.
    EXPECT_TRUE(session.connection()->scalar("SELECT DWQC FROM xtpz").toString().isEmpty());

    // Another set's backup is refused; the open set keeps working with its data.
    session.connection()->execute("UPDATE xtpz SET DWQC = ?", {QStringLiteral("保留")});
    const QString other = file("demo.bak");
    {
        // Scoped so the demo set's connection closes once its backup is written.
        auto demo = store().openSet("YS888888");
        ASSERT_TRUE(core::backupAccountSet(store(), *demo, "YS888888", other));
    }
    EXPECT_FALSE(core::restoreAccountSet(session, other));
    ASSERT_NE(session.connection(), nullptr);
    EXPECT_EQ(session.connection()->scalar("SELECT DWQC FROM xtpz").toString(),
              QStringLiteral("保留"));
    // A refused restore must also leave the session on ZT01, not on the set named in the file.
    EXPECT_EQ(session.connectionCode(), QStringLiteral("ZT01"));

    // A file that is no backup at all is refused the same way.
    {
        QFile f(file("note.bak"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a backup");
    }
    EXPECT_FALSE(core::restoreAccountSet(session, file("note.bak")));
    EXPECT_EQ(session.connection()->scalar("SELECT DWQC FROM xtpz").toString(),
              QStringLiteral("保留"));

    // The open set cannot be deleted here.
    prompts.clear();
    EXPECT_EQ(
        core::deleteAccountSet(session, "ZT01", "ZT01", [](db::Connection &) { return true; }),
        DeleteOutcome::OpenSet);
    EXPECT_EQ(prompts.texts(), QStringList{"正在打开的帐套不能在这里删除！    "});

    // A set that another program or connection uses is not deleted.
    session.closeSet();
    // A second connection holding ZT01 makes the drop fail even after the user confirmed and gave
    // the right password.
    auto user = store().openSet("ZT01");
    prompts.clear();
    prompts.answer(true);
    EXPECT_EQ(
        core::deleteAccountSet(session, "ZT01", "YS888888",
                               [](db::Connection &c) { return administratorLogin(c, "adm"); }),
        DeleteOutcome::DropFailed);
    EXPECT_EQ(prompts.texts().last(), QStringLiteral("删除出错！    "));
    EXPECT_TRUE(codes().contains("ZT01"));
    // Releasing the other connection lets the later delete drop the set.
    user.reset();

    // The administrator's password of that set decides; No and a wrong password keep it.
    prompts.clear();
    // "No" stops the delete, and the first prompt shown is the confirmation question.
    prompts.answer(false);
    EXPECT_EQ(
        core::deleteAccountSet(session, "ZT01", "YS888888", [](db::Connection &) { return true; }),
        DeleteOutcome::NotConfirmed);
    EXPECT_EQ(prompts.entries().first().text, QStringLiteral("确实要删除吗?    "));
    prompts.answer(true);
    // Confirmed, but the callback checks "x" against the password "adm" set earlier, so the set
    // stays.
    EXPECT_EQ(core::deleteAccountSet(session, "ZT01", "YS888888",
                                     [](db::Connection &c) { return administratorLogin(c, "x"); }),
              DeleteOutcome::NotAuthorised);
    EXPECT_TRUE(codes().contains("ZT01"));
    prompts.answer(true);
    EXPECT_EQ(
        core::deleteAccountSet(session, "ZT01", "YS888888",
                               [](db::Connection &c) { return administratorLogin(c, "adm"); }),
        DeleteOutcome::Deleted);
    EXPECT_EQ(codes(), QStringList{"YS888888"});
    // Once deleted, the set's database can no longer be opened.
    EXPECT_THROW(store().openSet("ZT01"), db::DbError);
}

TEST_F(AccountSetsTest, NewSetsAdministratorHasNoPassword)
{
    ASSERT_TRUE(core::prepareAccountSetList(store()));
    ASSERT_EQ(core::createAccountSet(store(), "ZT02", "二号"), NewSetOutcome::Created);
    for (const QString &code : {QStringLiteral("YS888888"), QStringLiteral("ZT02")}) {
        // Both the demo set and a new set must hold a single operator whose password is empty, not
        // NULL, so that an empty entry is accepted silently.
        session.openSet(code);
        const QVector<core::OperatorRow> ops = core::listOperators(*session.connection(), true);
        ASSERT_EQ(ops.size(), 1);
        EXPECT_FALSE(ops.first().mm.isNull())
            << "an empty password, not NULL (which matches nothing)";
        prompts.clear();
        EXPECT_TRUE(core::checkOperatorPassword(&ops.first(), QString())) << code.toStdString();
        EXPECT_TRUE(prompts.texts().isEmpty());
    }
}

TEST_F(AccountSetsTest, RestoreRefusedWhileAnotherConnectionUsesTheSet)
{
    // The server keeps its own sessions, so this refusal is checked only against the embedded
    // store.
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "the server refuses through its own sessions";
    ASSERT_TRUE(core::prepareAccountSetList(store()));
    session.openSet("YS888888");
    const QString bak = file("ys.bak");
    ASSERT_TRUE(core::backupAccountSet(store(), *session.connection(), "YS888888", bak));
    session.connection()->execute("UPDATE xtpz SET DWQC = 'kept'");
    // A second open connection to the same set must make the restore refuse and keep the 'kept'
    // value.
    auto pos = store().openSet("YS888888"); // the point of sale, say
    EXPECT_FALSE(core::restoreAccountSet(session, bak));
    EXPECT_EQ(session.connection()->scalar("SELECT DWQC FROM xtpz").toString(),
              QStringLiteral("kept"));
}

// A backup never replaces a file of this computer's sets, whichever store is open: a set's
// file (listed or not), the list or the template is refused by name or through a link, in
// words, and stays as it was.
TEST_F(AccountSetsTest, BackupRefusesTheFilesOfTheSets)
{
    ASSERT_TRUE(core::prepareAccountSetList(store()));
    session.openSet("YS888888");
    // The sets of this computer, beside those of a server.
    db::EmbeddedStore local(core::embeddedDataFolder());
    // On SQLite the session has already made the list in this folder, so it is created only when
    // absent.
    if (!local.listExists())
        local.createList();
    local.createDatabase("ZT01");
    const QDir data(core::embeddedDataFolder());
    const QString templ = db::ensureTemplate(data.path());
    const QString elsewhere = file("links");
    QDir().mkpath(elsewhere);
    // A symbolic link to a set file and a hard link to the list file: both must be recognised as
    // the same files under another name.
    ASSERT_TRUE(QFile::link(data.filePath("ZT01.db"), QDir(elsewhere).filePath("soft.bak")));
    ASSERT_EQ(::link(QFile::encodeName(data.filePath("master.db")).constData(),
                     QFile::encodeName(QDir(elsewhere).filePath("hard.bak")).constData()),
              0);
    // The lock other openers of the set hold, and what a restore works in.
    ASSERT_TRUE(QFileInfo::exists(data.filePath("ZT01.lock")));
    // A restore working folder, created so that a file inside it can be targeted.
    QDir().mkpath(data.filePath("restore-Ab12Cd"));
    ASSERT_TRUE(QFile::link(data.filePath("ZT01.lock"), QDir(elsewhere).filePath("lock.bak")));
    ASSERT_EQ(::link(QFile::encodeName(data.filePath("ZT01.lock")).constData(),
                     QFile::encodeName(QDir(elsewhere).filePath("hard-lock.bak")).constData()),
              0);
    const QString refusal = QStringLiteral("所选文件是帐套的数据文件，不能用作备份文件。");
    // Targets include an unlisted set name in lower case, the WAL side file, a path through "..",
    // a .bak inside the data folder, the lock file and links to it. Files that do not exist read
    // as empty and must still not appear.
    for (const QString &target :
         {data.filePath("ZT01.db"), data.filePath("master.db"), templ, data.filePath("zt02.db"),
          data.filePath("ZT01.db-wal"), data.filePath("../data/ZT01.db"),
          QDir(elsewhere).filePath("soft.bak"), QDir(elsewhere).filePath("hard.bak"),
          data.filePath("ZT01.lock"), data.filePath("zt01.bak"),
          data.filePath("restore-Ab12Cd/restore.db"), QDir(elsewhere).filePath("lock.bak"),
          QDir(elsewhere).filePath("hard-lock.bak")}) {
        SCOPED_TRACE(target.toStdString());
        QFile before(target);
        const QByteArray bytes = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
        // Preset to a non-empty value so the test shows the call writes the reason; on success it
        // must come back empty.
        QString why = "unset";
        EXPECT_FALSE(
            core::backupAccountSet(store(), *session.connection(), "YS888888", target, &why));
        EXPECT_EQ(why, refusal);
        QFile after(target);
        EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), bytes);
    }
    // Beside them, in a folder of its own, it goes.
    QString why = "unset";
    EXPECT_TRUE(core::backupAccountSet(store(), *session.connection(), "YS888888",
                                       QDir(elsewhere).filePath("ys.bak"), &why));
    EXPECT_EQ(why, QString());
}

// A restore refused for the file offered says why: the set's own file (by its name or a link
// to it) is a data file, a backup with a log not merged into it beside it is not whole. The
// set keeps its data.
TEST_F(AccountSetsTest, RestoreSaysWhyAFileIsNoBackup)
{
    ASSERT_TRUE(core::prepareAccountSetList(store()));
    session.openSet("YS888888");
    db::EmbeddedStore local(core::embeddedDataFolder());
    const QDir data(core::embeddedDataFolder());
    // Beside a server, a set of this computer of the same code.
    if (!QFileInfo::exists(data.filePath("YS888888.db")))
        local.createDatabase("YS888888");
    const QString link = file("live.bak");
    ASSERT_TRUE(QFile::link(data.filePath("YS888888.db"), link));
    // A backup in WAL mode, copied with its log while a change was still in the log.
    const QString bak = file("ys.bak");
    ASSERT_TRUE(core::backupAccountSet(store(), *session.connection(), "YS888888", bak));
    const QString logged = file("logged.bak");
    {
        auto conn = db::Connection::openSqlite(bak);
        // Switching the backup to WAL with automatic checkpoints off keeps the following update
        // only in the -wal file.
        conn->scalar("PRAGMA journal_mode=WAL");
        conn->scalar("PRAGMA wal_autocheckpoint=0");
        conn->execute("UPDATE xtpz SET DWQC = 'in the log'");
        // Both files are copied while the connection is still open, before closing could merge the
        // log into the main file, so logged.bak has an unmerged log beside it.
        ASSERT_TRUE(QFile::copy(bak, logged));
        ASSERT_TRUE(QFile::copy(bak + "-wal", logged + "-wal"));
    }
    session.connection()->execute("UPDATE xtpz SET DWQC = 'kept'");
    const struct
    {
        QString file;
        QString why;
    } cases[] = {
        {data.filePath("YS888888.db"), db::EmbeddedStore::DataFileMessage},
        {link, db::EmbeddedStore::DataFileMessage},
        {logged, QStringLiteral("备份文件旁有未合并的日志文件“%1-wal”，这样的备份不完整，不能恢复。"
                                "请重新用“数据备份”做一个备份，再用它恢复。帐套没有改变。")
                     .arg(logged)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QString why;
        EXPECT_FALSE(core::restoreAccountSet(session, c.file, &why));
        EXPECT_EQ(why, c.why);
        // The session must still have its connection after each refusal.
        ASSERT_TRUE(session.connection());
        EXPECT_EQ(session.connection()->scalar("SELECT DWQC FROM xtpz").toString(),
                  QStringLiteral("kept"));
    }
}

// A backup with a value no set holds is refused with the message that names it, and the set
// keeps its data.
TEST_F(AccountSetsTest, RestoreOfABadValueSaysWhich)
{
    ASSERT_TRUE(core::prepareAccountSetList(store()));
    session.openSet("YS888888");
    const QString bak = file("ys.bak");
    ASSERT_TRUE(core::backupAccountSet(store(), *session.connection(), "YS888888", bak));
    {
        auto conn = db::Connection::openSqlite(bak);
        // Lets the UPDATE write a value that CHECK constraints would otherwise reject.
        conn->execute("PRAGMA ignore_check_constraints = ON");
        // 300 repeats of one character, a value no set would hold.
        conn->execute("UPDATE xtpz SET DWQC = ?", {QString(300, QChar(0x5546))});
        // Back to DELETE journal mode so no log file is left beside the backup, and the refusal
        // can come only from the value itself.
        conn->scalar("PRAGMA journal_mode=DELETE");
    }
    session.connection()->execute("UPDATE xtpz SET DWQC = 'kept'");
    QString why;
    EXPECT_FALSE(core::restoreAccountSet(session, bak, &why));
    // The reason names table xtpz and row 1, and ends by saying the set was not changed.
    EXPECT_TRUE(why.startsWith(QStringLiteral("备份文件中表 xtpz 的第 1 行"))) << why.toStdString();
    EXPECT_TRUE(why.endsWith(QStringLiteral("，不能恢复。帐套没有改变。"))) << why.toStdString();
    EXPECT_EQ(session.connection()->scalar("SELECT DWQC FROM xtpz").toString(),
              QStringLiteral("kept"));
}

TEST(AccountSetStoreChoice, ThisComputersNameIsTheLocalServer)
{
    QTemporaryDir dir;
    core::setProgramFolder(dir.path());
    int serverOpened = 0;
    // The server opener is replaced by a counter returning no store, so any attempt to reach a
    // server shows up in serverOpened.
    core::setServerStoreOpener([&](const core::ServerSettings &) {
        ++serverOpened;
        return std::unique_ptr<db::AccountSetStore>();
    });
    // Restores the opener and the program folder even when an assertion ends the test early.
    const auto putBack = qScopeGuard([] {
        core::setServerStoreOpener(nullptr);
        core::setProgramFolder(QString());
    });
    // The connection windows show this computer's name for the local server; saved as it
    // stands, it leads to the same sets as "(LOCAL)".
    const QString computer = core::IniSettings::localComputerName();
    ASSERT_FALSE(computer.isEmpty());
    // "(LOCAL)" in any case and with surrounding spaces, and the computer name in any case, must
    // all give the embedded store without calling the server opener.
    for (const QString &name : {QStringLiteral("(LOCAL)"), QStringLiteral(" (local) "), computer,
                                computer.toUpper(), computer.toLower()}) {
        core::ServerSettings server;
        server.name = name;
        server.user = QStringLiteral("sa");
        std::unique_ptr<db::AccountSetStore> store;
        EXPECT_NO_THROW(store = core::openAccountSetStore(server)) << name.toStdString();
        EXPECT_NE(dynamic_cast<db::EmbeddedStore *>(store.get()), nullptr) << name.toStdString();
    }
    EXPECT_EQ(serverOpened, 0);

    // Any other name is a server of its own.
    core::ServerSettings other;
    other.name = computer + QStringLiteral(".invalid");
    // Any other name goes to the server opener exactly once, and here the call throws DbError.
    EXPECT_THROW(core::openAccountSetStore(other), db::DbError);
    EXPECT_EQ(serverOpened, 1);
}

} // namespace
