#include "db/embedded_store.h"

#include "db/account_template.h"
#include "db/db_error.h"
#include "db/schema.h"
#include "db/sqlite_functions.h"
#include "db/schema_upgrade.h"
#include "db/set_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace db {

namespace {

sqlite3 *handleOf(Connection &conn)
{
    const QVariant v = conn.database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("not an SQLite connection"));
    sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
    if (!h)
        throw DbError(QStringLiteral("connection is closed"));
    return h;
}

// Copies database `src` into `dest` page by page, as one transaction on `dest`: readers of
// `dest` see either all of the old or all of the new content. `progress` hears the pages
// copied after each slice of them.
void copyDatabase(sqlite3 *src, sqlite3 *dest, const CopyProgressReport &progress)
{
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", src, "main");
    if (!b)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(dest)));
    // Slices of 16 MB at 4 KB a page: the copy stays one transaction however it is sliced,
    // since both databases are held by this copy alone until it ends.
    const int slice = progress ? 4096 : -1;
    int step;
    do {
        step = sqlite3_backup_step(b, slice);
        if (progress && (step == SQLITE_OK || step == SQLITE_DONE)) {
            CopyProgress p;
            p.step = CopyProgress::Step::Pages;
            p.total = sqlite3_backup_pagecount(b);
            p.done = p.total - sqlite3_backup_remaining(b);
            progress(p);
        }
    } while (step == SQLITE_OK);
    const int finish = sqlite3_backup_finish(b);
    if (step != SQLITE_DONE || finish != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(dest)));
}

void runOn(sqlite3 *h, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        throw DbError(msg, QString::fromUtf8(sql));
    }
}

// Makes an SQLite file made by an older version, with its log and shared memory, readable
// and writable by its owner only.
void keepPrivate(const QString &path)
{
    for (const QString &f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(f))
            QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Replaces the triggers of a set by those of the schema: a backup brings their names, never
// what they do.
void renewTriggers(Connection &conn)
{
    Transaction tx(conn);
    QStringList names;
    {
        KeptRows q = conn.rows(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'"), {});
        while (q.next())
            names << q.value(0).toString();
    }
    for (const QString &name : names)
        conn.exec(QStringLiteral("DROP TRIGGER \"%1\"")
                      .arg(QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))));
    for (const QString &sql : renderAccountSchema(conn.dialect())) {
        if (sql.startsWith(QLatin1String("CREATE TRIGGER ")))
            conn.exec(sql);
    }
    tx.commit();
}

struct RawDb
{
    sqlite3 *h = nullptr;
    explicit RawDb(const QString &path, int flags) : h(openSqliteFile(path, flags))
    {
        sqlite3_busy_timeout(h, 10000);
    }
    ~RawDb() { sqlite3_close(h); }
    void exec(const char *sql) { runOn(h, sql); }
};

} // namespace

EmbeddedStore::EmbeddedStore(const QString &dataDir)
    : m_dataDir(QDir(dataDir).absolutePath())
{
    QDir().mkpath(m_dataDir);
    // The sets hold every operator's password hash and all business data: the folder and
    // its files are the program's account's alone, also where an older version left them
    // open to others.
    QFile::setPermissions(m_dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString master = QDir(m_dataDir).filePath(QStringLiteral("master.db"));
    keepPrivate(master);
    m_master = Connection::openSqlite(master);
}

namespace {

// A code names a file in the data folder and nothing else: no folder separators, no way up,
// no control characters.
QString fileStem(const QString &code)
{
    const QString stem = code.trimmed().toUpper();
    bool ok = !stem.isEmpty() && !stem.startsWith(QLatin1Char('.'));
    for (const QChar c : stem) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            ok = false;
    }
    if (!ok)
        throw DbError(QStringLiteral("%1 cannot be the code of an account set").arg(code));
    return stem;
}

} // namespace

QString EmbeddedStore::setPath(const QString &code) const
{
    // Codes are upper case by rule; the file name follows, whatever case is asked for.
    return QDir(m_dataDir).filePath(fileStem(code) + QStringLiteral(".db"));
}

QString EmbeddedStore::lockPath(const QString &code) const
{
    return QDir(m_dataDir).filePath(fileStem(code) + QStringLiteral(".lock"));
}

void EmbeddedStore::createDatabase(const QString &code)
{
    auto lock = SetLock::tryAcquire(lockPath(code), SetLock::Mode::Exclusive);
    if (!lock)
        throw SetInUseError(QStringLiteral("account set %1 is in use").arg(code));
    const QString templ = ensureTemplate(m_dataDir);
    const QString path = setPath(code);
    removeSqliteFiles(path);
    replaceFileWith(path, [&](const QString &tmp) {
        if (!copyPrivately(templ, tmp))
            throw DbError(QStringLiteral("cannot copy the template to %1").arg(tmp));
        auto conn = Connection::openSqlite(tmp);
        stampAccountSet(*conn, code);
        conn->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    });
}

void EmbeddedStore::dropDatabase(const QString &code)
{
    auto lock = SetLock::tryAcquire(lockPath(code), SetLock::Mode::Exclusive);
    if (!lock)
        throw SetInUseError(QStringLiteral("account set %1 is in use").arg(code));
    const QString path = setPath(code);
    removeSqliteFiles(path);
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("cannot remove %1").arg(path));
    // The lock file goes with the set, removed while still held so that nobody opens the
    // set in between.
    QFile::remove(lockPath(code));
}

std::unique_ptr<Connection> EmbeddedStore::openSet(const QString &code)
{
    std::shared_ptr<SetLock> lock = SetLock::tryAcquire(lockPath(code), SetLock::Mode::Shared);
    if (!lock)
        throw SetInUseError(QStringLiteral("account set %1 is being restored or deleted").arg(code));
    const QString path = setPath(code);
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("account set %1 has no database").arg(code));
    keepPrivate(path);
    auto conn = Connection::openSqlite(path);
    conn->holdUntilClosed(lock);
    // A set made or restored by an older program is brought up to date on its first opening.
    upgradeAccountSchema(*conn);
    return conn;
}

void EmbeddedStore::backup(Connection &conn, const QString &code, const QString &file,
                           const CopyProgressReport &progress)
{
    Q_UNUSED(code)
    replaceFileWith(file, [&](const QString &tmp) {
        RawDb dest(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3 *src = handleOf(conn);
        // One snapshot of the set for every slice of the copy: a write of another program
        // between two slices would otherwise start the copy over.
        const bool ownSnapshot = sqlite3_get_autocommit(src) != 0;
        if (ownSnapshot) {
            runOn(src, "BEGIN");
            runOn(src, "SELECT count(*) FROM sqlite_master");
        }
        try {
            copyDatabase(src, dest.h, progress);
        } catch (...) {
            if (ownSnapshot)
                sqlite3_exec(src, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        if (ownSnapshot)
            runOn(src, "COMMIT");
        // A backup is one self-contained file.
        dest.exec("PRAGMA journal_mode=DELETE");
    });
}

void EmbeddedStore::restore(const QString &code, const QString &file,
                            const CopyProgressReport &progress)
{
    // The backup is checked and prepared on a private copy: the file checked is the file
    // restored, and the set gets no object of the backup but its rows and the schema's own.
    QTemporaryDir work(QDir(m_dataDir).filePath(QStringLiteral("restore-XXXXXX")));
    if (!work.isValid())
        throw DbError(QStringLiteral("no temporary folder for the restore"));
    const QString copy = work.filePath(QStringLiteral("restore.db"));
    if (!copyPrivately(file, copy)) {
        requireBackupOf(file, code);  // a file that cannot be read is refused as such
        throw DbError(QStringLiteral("cannot copy %1").arg(file));
    }
    requireBackupOf(copy, code);
    auto lock = SetLock::tryAcquire(lockPath(code), SetLock::Mode::Exclusive);
    if (!lock)
        throw SetInUseError(QStringLiteral("account set %1 is in use").arg(code));
    {
        auto prepared = Connection::openSqlite(copy);
        upgradeAccountSchema(*prepared);
        renewTriggers(*prepared);
        // A life of its own from here: what it makes now never passes for what was made
        // after the backup, nor for what another set restored from it makes.
        renewAccountSetIdentity(*prepared);
        prepared->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        prepared->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    RawDb src(copy, SQLITE_OPEN_READONLY);
    RawDb dest(setPath(code), SQLITE_OPEN_READWRITE);
    copyDatabase(src.h, dest.h, progress);
    dest.exec("PRAGMA journal_mode=WAL");
}

} // namespace db
