#include "db/embedded_store.h"

#include "db/account_template.h"
#include "db/backup_source.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "db/schema.h"
#include "db/sqlite_functions.h"
#include "db/schema_upgrade.h"
#include "db/restored_set.h"
#include "db/set_identity.h"
#include "db/set_holders.h"
#include "db/set_lock.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>

#include <sqlite3.h>

#include <optional>

#include <sys/stat.h>

namespace db {

namespace {

sqlite3 *handleOf(Connection &conn)
{
    const QVariant v = conn.database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("这不是本机帐套的连接。"));
    sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
    if (!h)
        throw DbError(QStringLiteral("帐套的连接已经关闭。"));
    return h;
}

// Copies database `src` into `dest` page by page, as one transaction on `dest`: readers of
// `dest` see either all of the old or all of the new content. `progress` hears the pages
// copied after each slice of them.
void copyDatabase(sqlite3 *src, sqlite3 *dest, const CopyProgressReport &progress)
{
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", src, "main");
    if (!b)
        throw databaseFailure(Backend::Sqlite, QString::fromUtf8(sqlite3_errmsg(dest)), {},
                              QString::number(sqlite3_extended_errcode(dest)));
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
        throw databaseFailure(Backend::Sqlite, QString::fromUtf8(sqlite3_errmsg(dest)), {},
                              QString::number(step != SQLITE_DONE ? step : finish));
}

void runOn(sqlite3 *h, const char *sql)
{
    char *err = nullptr;
    if (const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err); rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        throw databaseFailure(Backend::Sqlite, msg, QString::fromUtf8(sql),
                              QString::number(sqlite3_extended_errcode(h)));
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

// Removes what killed writers left in the data folder: working files whose writer is gone,
// and the folders "restore-XXXXXX" in which older versions of the program restored, when
// nothing in them changed for half an hour.
void removeLeftWork(const QString &dataDir)
{
    removeLeftWorkingFiles(dataDir);
    static const QRegularExpression older(QStringLiteral("^restore-[A-Za-z0-9]{6}$"));
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-30 * 60);
    const QDir data(dataDir);
    for (const QString &name : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!older.match(name).hasMatch())
            continue;
        QDir folder(data.filePath(name));
        bool stale = true;
        for (const QFileInfo &f : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                       | QDir::Hidden)) {
            if (!f.isFile() || !f.fileName().startsWith(QLatin1String("restore.db"))
                || f.lastModified().toUTC() >= staleBefore)
                stale = false;
        }
        if (stale)
            folder.removeRecursively();
    }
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
    removeLeftWork(m_dataDir);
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
        throw DbError(QStringLiteral("“%1”不能作为帐套代码。").arg(code));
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
        throw SetInUseError(setInUseMessage(code, setHoldersHere(code), {}));
    const QString templ = ensureTemplate(m_dataDir);
    // A file that no list row names is replaced whole, never removed first.
    replaceFileWith(setPath(code), [&](const QString &tmp) {
        if (!copyPrivately(templ, tmp))
            throw DbError(QStringLiteral("帐套模板不能复制到“%1”。").arg(tmp));
        auto conn = Connection::openSqlite(tmp);
        stampAccountSet(*conn, code);
        conn->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    });
}

void EmbeddedStore::dropDatabase(const QString &code)
{
    auto lock = SetLock::tryAcquire(lockPath(code), SetLock::Mode::Exclusive);
    if (!lock)
        throw SetInUseError(setInUseMessage(code, setHoldersHere(code), {}));
    const QString path = setPath(code);
    removeSqliteFiles(path);
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("文件“%1”不能删除。").arg(path));
    // The lock file goes with the set, removed while still held so that nobody opens the
    // set in between.
    QFile::remove(lockPath(code));
}

std::unique_ptr<Connection> EmbeddedStore::openSet(const QString &code)
{
    std::shared_ptr<SetLock> lock = SetLock::tryAcquire(lockPath(code), SetLock::Mode::Shared);
    if (!lock)
        throw SetInUseError(QStringLiteral("帐套“%1”正在恢复或删除，现在不能打开。").arg(code));
    const QString path = setPath(code);
    if (!QFileInfo(path).isFile())
        throw DbError(failureSentence(FailureKind::DatabaseMissing, Backend::Sqlite)
                      + QLatin1Char('\n') + QDir::toNativeSeparators(path));
    keepPrivate(path);
    auto conn = Connection::openSqlite(path);
    conn->holdUntilClosed(lock);
    conn->holdUntilClosed(markSetHeld(code));
    // A set made or restored by an older program is brought up to date on its first opening.
    upgradeAccountSchema(*conn);
    return conn;
}

namespace {

// A file or folder as the system knows it, whatever name reaches it.
struct FileId
{
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId &o) const { return dev == o.dev && ino == o.ino; }
};

// The identity of what `path` names (through links when `follow`), none when it is missing.
std::optional<FileId> idOf(const QString &path, bool follow)
{
    struct stat st{};
    const QByteArray native = QFile::encodeName(path);
    if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The data folder as identities: the folder and every folder below it, every file there
// (the sets, their logs, shared memory, locks and upgrade locks, the list, the template, a
// restore's working files) and every link there, each as itself.
struct DataIdentities
{
    QVector<FileId> folders;
    QVector<FileId> files;
    bool holds(const std::optional<FileId> &id) const
    {
        return id && (folders.contains(*id) || files.contains(*id));
    }
};

DataIdentities dataIdentities(const QString &dataDir)
{
    DataIdentities ids;
    const std::optional<FileId> top = idOf(dataDir, true);
    if (!top)
        return ids;
    ids.folders << *top;
    QDirIterator it(dataDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st{};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        (S_ISDIR(st.st_mode) ? ids.folders : ids.files) << FileId{st.st_dev, st.st_ino};
    }
    return ids;
}

// Whether the folder `folder`, or any folder above it, is one of `ids`' folders: a name made
// there would be in the data folder. Judged on the folder as the system finds it, so that a
// link, a second mount or ".." lead nowhere else.
bool inDataFolder(const DataIdentities &ids, const QString &folder)
{
    QString at = QDir(folder).canonicalPath();
    if (at.isEmpty())
        at = QDir::cleanPath(QDir(folder).absolutePath());
    for (;;) {
        if (ids.holds(idOf(at, true)))
            return true;
        const QString up = QFileInfo(at).path();
        if (up == at || up.isEmpty())
            return false;
        at = up;
    }
}

} // namespace

bool EmbeddedStore::isDataFile(const QString &dataDir, const QString &file)
{
    const DataIdentities ids = dataIdentities(dataDir);
    if (ids.folders.isEmpty())
        return false;
    const QFileInfo named(file);
    const QString path = named.absoluteFilePath();
    // The name itself (a link there, a second name of a file there), and what it leads to.
    if (ids.holds(idOf(path, false)) || ids.holds(idOf(path, true)))
        return true;
    // The folder the name is in, where a new file would be made.
    if (inDataFolder(ids, named.absolutePath()))
        return true;
    // Through a link, however many: the folder of the file it leads to, made or not.
    if (named.isSymLink()) {
        const QString resolved = named.canonicalFilePath();
        const QString leadsTo = resolved.isEmpty() ? named.symLinkTarget() : resolved;
        if (!leadsTo.isEmpty() && inDataFolder(ids, QFileInfo(leadsTo).absolutePath()))
            return true;
    }
    return false;
}

void EmbeddedStore::backup(Connection &conn, const QString &code, const QString &file,
                           const CopyProgressReport &progress)
{
    Q_UNUSED(code)
    if (isDataFile(m_dataDir, file))
        throw BackupTargetError(DataFileMessage);
    replaceFileWith(file, [&](const QString &tmp) {
        // The working file is where the backup goes, whatever the names led to meanwhile:
        // it is judged again as made.
        if (isDataFile(m_dataDir, tmp))
            throw BackupTargetError(DataFileMessage);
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
    const QString path = setPath(code);
    // A file of the sets is no backup, even where it holds the set asked for: it is what
    // the restore replaces, or another set's in use.
    if (isDataFile(m_dataDir, file))
        throw BackupRefusedError(BackupCheck::DataFile, DataFileMessage);
    // An older backup is brought up to date on a working copy beside the sets, named after
    // the set; the next start clears it away when this restore was killed.
    BackupSource backup(file, code, m_dataDir, QFileInfo(path).fileName(), progress);
    auto lock = SetLock::tryAcquire(lockPath(code), SetLock::Mode::Exclusive);
    if (!lock)
        throw SetInUseError(setInUseMessage(code, setHoldersHere(code), {}));
    // Whose lives the backup's are: the set's own, or another set's that went on there.
    std::optional<QStringList> before;
    if (QFileInfo(path).isFile()) {
        try {
            before = lifeIdentitiesMadeHere(*Connection::openSqlite(path));
        } catch (const DbError &) {
            // A set that no longer opens tells nothing.
        }
    }
    // A new set made from the schema, with the backup's rows, in place of the old one.
    qint64 rows = 0;
    replaceFileWith(path, [&](const QString &tmp) {
        rows = writeRestoredSet(backup, tmp, progress);
        // A life of its own from here: what it makes now never passes for what was made
        // after the backup, nor for what another set restored from it makes.
        beginRestoredLife(*Connection::openSqlite(tmp), before);
    });
    reportCommitted(progress, rows);
}

} // namespace db
