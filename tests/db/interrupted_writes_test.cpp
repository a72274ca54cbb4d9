// What a kill leaves: a child process (support/file_step_child.cpp) writes a backup, a set,
// the template, an export or restores a set, and is killed before each call on the way by
// which files are put in place, and at reports of a copy's progress. Whatever the moment,
// the name holds the old file or the new one, whole, and the next start leaves no working
// copy behind.
#include "db/account_set_store.h"
#include "db/account_store_fixture.h"
#include "db/account_template.h"
#include "db/schema_upgrade.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ChildRun
{
    bool killed = false;
    int exitCode = 0;
    QString errors;
};

// Runs the child with `args`; `env` adds to the test's own environment.
ChildRun runChild(const QStringList &args, const QMap<QString, QString> &env)
{
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        e.insert(it.key(), it.value());
    child.setProcessEnvironment(e);
    child.start(QStringLiteral(JXC_FILE_STEP_CHILD), args);
    child.waitForFinished(180000);
    ChildRun run;
    run.killed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    run.errors = QString::fromLocal8Bit(child.readAllStandardError());
    return run;
}

// Runs the child with `args` killed before its first, second, ... call on a file of `folder`
// until it gets through, `check` after each run. Returns the kills.
int killAtEveryStep(const QStringList &args, const QString &folder,
                    const std::function<void(int step)> &check,
                    const QMap<QString, QString> &env = {})
{
    for (int step = 1; step < 400; ++step) {
        QMap<QString, QString> e = env;
        e.insert(QStringLiteral("JXC_WATCH_FOLDER"), QDir(folder).absolutePath());
        e.insert(QStringLiteral("JXC_KILL_AT_CALL"), QString::number(step));
        const ChildRun run = runChild(args, e);
        if (!run.killed && run.exitCode != 0) {
            ADD_FAILURE() << "the child failed: " << run.errors.toStdString();
            return step - 1;
        }
        SCOPED_TRACE(run.killed ? "killed before call " + std::to_string(step) : "done");
        check(step);
        if (!run.killed)
            return step - 1;
    }
    ADD_FAILURE() << "the child never got through";
    return 0;
}

// The calls on files of `folder` that one whole run of the child makes, in order.
QStringList callsOf(const QStringList &args, const QString &folder, const QString &log,
                    const QMap<QString, QString> &env = {})
{
    QFile::remove(log);
    QMap<QString, QString> e = env;
    e.insert(QStringLiteral("JXC_WATCH_FOLDER"), QDir(folder).absolutePath());
    e.insert(QStringLiteral("JXC_CALL_LOG"), log);
    const ChildRun run = runChild(args, e);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What is wrong with the way `calls` put `target` in place: anything but a rename over it
// of a file flushed before, with the folder flushed after; empty when nothing is.
QString replacementFault(const QStringList &calls, const QString &target)
{
    const QString folder = QFileInfo(target).absolutePath();
    int renamed = -1;
    for (int i = 0; i < calls.size(); ++i) {
        const QStringList parts = calls.at(i).split(QLatin1Char('\t'));
        if (parts.value(0) == QLatin1String("unlink") && parts.value(1) == target)
            return QStringLiteral("removed first: ") + calls.at(i);
        if (parts.value(0) == QLatin1String("rename") && parts.value(2) == target)
            renamed = i;
    }
    if (renamed < 0)
        return QStringLiteral("never renamed over: ") + calls.join(QLatin1String(" / "));
    // The file renamed, or the file it was linked from (a file written without a name).
    QStringList sources{calls.at(renamed).split(QLatin1Char('\t')).value(1)};
    for (int i = renamed - 1; i >= 0; --i) {
        const QStringList parts = calls.at(i).split(QLatin1Char('\t'));
        if (parts.value(0) == QLatin1String("link") && sources.contains(parts.value(2)))
            sources << parts.value(1);
    }
    bool flushed = false;
    for (int i = 0; i < renamed; ++i) {
        const QStringList parts = calls.at(i).split(QLatin1Char('\t'));
        flushed = flushed
            || (parts.value(0) == QLatin1String("fsync") && sources.contains(parts.value(1)));
    }
    if (!flushed)
        return QStringLiteral("renamed unflushed: ") + calls.join(QLatin1String(" / "));
    for (int i = renamed + 1; i < calls.size(); ++i) {
        if (calls.at(i) == QLatin1String("fsync\t") + folder)
            return {};
    }
    return QStringLiteral("folder not flushed after the rename: ") + calls.join(QLatin1String(" / "));
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The working files and folders left in `folder`, one text.
std::string leftIn(const QString &folder)
{
    QStringList left;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.contains(QLatin1String(".tmp")) || name.startsWith(QLatin1String("restore-")))
            left << name;
    }
    return left.join(QLatin1Char(' ')).toStdString();
}

class InterruptedWritesTest : public dbtest::AccountStoreTest
{
protected:
    // The name of goods CK01's warehouse in `conn`: the mark of which data it holds.
    static QString markOf(db::Connection &conn)
    {
        return conn.scalar(QStringLiteral("SELECT ckmc FROM ckbm WHERE ckbm = 'CK01'")).toString();
    }
    static QString markOfFile(const QString &file)
    {
        auto conn = db::Connection::openSqlite(file, 1000, db::Connection::ReadOnly);
        return markOf(*conn);
    }
    void setMark(const QString &code, const QString &mark)
    {
        auto conn = store->openSet(code);
        conn->execute(QStringLiteral("DELETE FROM ckbm WHERE ckbm = 'CK01'"));
        conn->execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK01', ?)"), {mark});
    }
    // Set ZT01, listed, marked `mark` and backed up into `bak`.
    void backUpMarked(const QString &mark, const QString &bak)
    {
        store->createList();
        createListed(QStringLiteral("ZT01"), QStringLiteral("一"));
        setMark(QStringLiteral("ZT01"), mark);
        auto conn = store->openSet(QStringLiteral("ZT01"));
        store->backup(*conn, QStringLiteral("ZT01"), bak);
    }
};

// A backup killed at any step leaves under its name the backup it replaces or the new one,
// each whole; never no file. The new one is flushed before its rename and the folder after.
TEST_F(InterruptedWritesTest, BackupKilledAtAnyStepLeavesTheOldOrTheNewBackup)
{
    const QString folder = file(QStringLiteral("bak"));
    QDir().mkpath(folder);
    const QString bak = QDir(folder).filePath(QStringLiteral("ZT01-2024-3-5.bak"));
    backUpMarked(QStringLiteral("旧备份"), bak);
    setMark(QStringLiteral("ZT01"), QStringLiteral("新备份"));
    const QStringList args{QStringLiteral("backup"), childStore(), QStringLiteral("ZT01"), bak};
    QSet<QString> seen;
    const int kills = killAtEveryStep(args, folder, [&](int) {
        ASSERT_EQ(db::AccountSetStore::checkBackup(bak, QStringLiteral("ZT01")),
                  db::BackupCheck::Backup);
        const QString mark = markOfFile(bak);
        EXPECT_TRUE(mark == QStringLiteral("旧备份") || mark == QStringLiteral("新备份"))
            << mark.toStdString();
        seen.insert(mark);
    });
    EXPECT_GT(kills, 2);
    EXPECT_EQ(markOfFile(bak), QStringLiteral("新备份"));
    EXPECT_EQ(seen.size(), 2);
    const QString log = file(QStringLiteral("calls.log"));
    EXPECT_EQ(replacementFault(callsOf(args, folder, log), bak).toStdString(), "");
    // What the killed ones left goes with the next backup into that folder.
    EXPECT_EQ(leftIn(folder), "");
}

// Every other file the program replaces goes in place the same way: a set made from the
// template over a file no list row names, the template itself, and the exports (a grid's,
// a print template's).
TEST_F(InterruptedWritesTest, SetsTemplateAndExportsAreReplacedWhole)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "files of this computer";
    const QString data = file(QStringLiteral("data"));
    store->createList();
    const QString stale = QDir(data).filePath(QStringLiteral("ZT09.db"));
    const QString templ = db::ensureTemplate(data);
    const QString out = file(QStringLiteral("out"));
    QDir().mkpath(out);
    // A whole account-set file of schema version `version`, set `code` when one is given.
    const auto isSet = [](const QString &path, int version, const QString &code = {}) {
        if (db::accountFileVersion(path) != version)
            return false;
        auto conn = db::Connection::openSqlite(path, 1000, db::Connection::ReadOnly);
        return conn->scalar(QStringLiteral("PRAGMA quick_check")).toString() == QLatin1String("ok")
            && (code.isEmpty()
                || conn->scalar(QStringLiteral("SELECT code FROM ztxx")).toString() == code);
    };
    struct Case
    {
        const char *name;
        QStringList args;
        QString target;
        std::function<void()> makeOld;
        std::function<bool()> isOld;
        std::function<bool()> isNew;
    };
    const QString text = QDir(out).filePath(QStringLiteral("list.txt"));
    const QString report = QDir(out).filePath(QStringLiteral("list.rep"));
    const QString book = QDir(out).filePath(QStringLiteral("list.xlsx"));
    const QByteArray oldBytes("前一次导出的文件");
    const auto writeOld = [oldBytes](const QString &path) {
        return [path, oldBytes] {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(oldBytes);
        };
    };
    const Case cases[] = {
        {"a set over a stale file",
         {QStringLiteral("create"), childStore(), QStringLiteral("ZT09")},
         stale,
         [&] {
             db::removeSqliteFiles(stale);
             ASSERT_TRUE(QFile::copy(templ, stale));
             auto conn = db::Connection::openSqlite(stale);
             conn->execute(QStringLiteral("PRAGMA user_version = 7"));
             conn->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
         },
         [&] { return isSet(stale, 7); },
         [&] { return isSet(stale, db::AccountSchemaVersion, QStringLiteral("ZT09")); }},
        {"the template",
         {QStringLiteral("template"), templ},
         templ,
         [&] {
             auto conn = db::Connection::openSqlite(templ);
             conn->execute(QStringLiteral("PRAGMA user_version = 7"));
             conn->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
         },
         [&] { return isSet(templ, 7); },
         [&] { return isSet(templ, db::AccountSchemaVersion); }},
        {"a text export", {QStringLiteral("export-text"), text}, text, writeOld(text),
         [&] { return contents(text) == oldBytes; },
         [&] { return contents(text).contains("\xe7\x94\xb2"); }},  // 甲
        {"a print template exported", {QStringLiteral("export-report"), report}, report,
         writeOld(report), [&] { return contents(report) == oldBytes; },
         [&] { return contents(report) == QByteArray("{\"report\": \"导出的模板\"}"); }},
        {"an Excel export", {QStringLiteral("export-xlsx"), book}, book, writeOld(book),
         [&] { return contents(book) == oldBytes; },
         [&] {
             const QByteArray b = contents(book);
             // A whole archive: its directory's end closes it.
             return b.startsWith("PK\x03\x04") && b.right(22).startsWith("PK\x05\x06");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QFileInfo(c.target).absolutePath();
        c.makeOld();
        ASSERT_TRUE(c.isOld());
        const int kills = killAtEveryStep(c.args, folder, [&](int) {
            EXPECT_TRUE(c.isOld() || c.isNew());
        });
        EXPECT_GT(kills, 0);
        EXPECT_TRUE(c.isNew());
        c.makeOld();
        EXPECT_EQ(replacementFault(callsOf(c.args, folder, file(QStringLiteral("calls.log"))),
                                   c.target)
                      .toStdString(),
                  "");
    }
}

// A restore killed midway, in the rows or on the way into place, leaves the set as it was
// or as the backup has it, whole; and the next start leaves no working copy of it behind,
// of a backup of this version or of one brought up to date first.
TEST_F(InterruptedWritesTest, RestoreKilledMidwayLeavesNoWorkingCopyAfterTheNextStart)
{
    const QString bak = file(QStringLiteral("ZT01.bak"));
    backUpMarked(QStringLiteral("备份时"), bak);
    // A backup of the version before, which the restore brings up to date on a copy first.
    const QString older = file(QStringLiteral("older.bak"));
    ASSERT_TRUE(QFile::copy(bak, older));
    {
        auto conn = db::Connection::openSqlite(older);
        conn->execute(QStringLiteral("PRAGMA user_version = %1").arg(db::AccountSchemaVersion - 1));
        conn->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    // Where the working copies may be: the data folder, and the temporary folder of the
    // child processes.
    const QString data = file(QStringLiteral("data"));
    const QString temp = file(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    const QMap<QString, QString> env{{QStringLiteral("TMPDIR"), temp}};
    const QString watched
        = testsupport::testBackend() == db::Backend::Sqlite ? data : temp;
    for (const QString &backup : {bak, older}) {
        SCOPED_TRACE(backup.toStdString());
        setMark(QStringLiteral("ZT01"), QStringLiteral("恢复前"));
        const QStringList args{QStringLiteral("restore"), childStore(), QStringLiteral("ZT01"),
                               backup};
        const auto afterAStart = [&] {
            const ChildRun start = runChild({QStringLiteral("start"), childStore()}, env);
            ASSERT_EQ(start.exitCode, 0) << start.errors.toStdString();
            if (testsupport::testBackend() == db::Backend::Sqlite) {
                EXPECT_EQ(leftIn(data), "");
            }
            // The child processes' own temporary folder: nothing there stays.
            EXPECT_EQ(QDir(temp)
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                          .join(QLatin1Char(' '))
                          .toStdString(),
                      "");
            auto conn = store->openSet(QStringLiteral("ZT01"));
            const QString mark = markOf(*conn);
            EXPECT_TRUE(mark == QStringLiteral("恢复前") || mark == QStringLiteral("备份时"))
                << mark.toStdString();
            EXPECT_EQ(db::storedSchemaVersion(*conn), db::AccountSchemaVersion);
        };
        // Killed in the rows: at the first reports of the copy's progress.
        for (int report : {1, 2, 5}) {
            SCOPED_TRACE("killed at report " + std::to_string(report));
            QMap<QString, QString> e = env;
            e.insert(QStringLiteral("JXC_KILL_AT_REPORT"), QString::number(report));
            const ChildRun run = runChild(args, e);
            EXPECT_TRUE(run.killed) << run.exitCode << " " << run.errors.toStdString();
            afterAStart();
        }
        // Killed at each step by which files are made, flushed, renamed or removed.
        killAtEveryStep(args, watched, [&](int) { afterAStart(); }, env);
        auto conn = store->openSet(QStringLiteral("ZT01"));
        EXPECT_EQ(markOf(*conn), QStringLiteral("备份时"));
    }
}

// A set whose last program was killed before it folded its log into the file is restored
// whole: the restored set is the backup's, not the backup's read through the old log.
TEST_F(InterruptedWritesTest, RestoreOverASetWithTheLogOfAKilledProgram)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "the log of a set file";
    const QString bak = file(QStringLiteral("ZT01.bak"));
    backUpMarked(QStringLiteral("备份时"), bak);
    const ChildRun killed
        = runChild({QStringLiteral("write-and-die"), childStore(), QStringLiteral("ZT01")}, {});
    ASSERT_TRUE(killed.killed) << killed.errors.toStdString();
    const QString set = QDir(file(QStringLiteral("data"))).filePath(QStringLiteral("ZT01.db"));
    ASSERT_TRUE(QFileInfo::exists(set + QStringLiteral("-wal")));

    store->restore(QStringLiteral("ZT01"), bak);
    auto conn = store->openSet(QStringLiteral("ZT01"));
    EXPECT_EQ(conn->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
    EXPECT_EQ(markOf(*conn), QStringLiteral("备份时"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM ckbm WHERE ckbm = 'KILLED'")).toInt(),
              0);
}

} // namespace
