#include "db/file_replacement.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/sqlite_functions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether the name `path` still leads to the file open as `fd`.
bool sameFile(int fd, const QByteArray &path)
{
    struct stat open{};
    struct stat named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0
        && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Puts what was written to `path` (a file or a folder) on disk.
void syncToDisk(const QString &path, int flags)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        throw DbError(QStringLiteral("文件“%1”不能打开：%2").arg(path, systemError(errno)));
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // A file system that keeps no folders on disk of its own says so with EINVAL.
    if (synced != 0 && !(error == EINVAL && (flags & O_DIRECTORY)))
        throw DbError(QStringLiteral("文件“%1”不能写到磁盘上：%2").arg(path, systemError(error)));
}

void syncFolderOf(const QString &path)
{
    syncToDisk(QFileInfo(path).absolutePath(), O_DIRECTORY);
}

const QString Wal = QStringLiteral("-wal");
const QString Journal = QStringLiteral("-journal");

// Folds a log that SQLite left beside `target` (a writer killed before it folded its last
// transactions in) back into the target, or removes it where no target is: a file put in
// place under this name would otherwise be read through the log of the one before.
void settleLogOf(const QString &target)
{
    // An empty log holds nothing of the file (a reader that could not remove it left it).
    const auto holds = [](const QString &log) {
        const QFileInfo info(log);
        return info.exists() && info.size() > 0;
    };
    if ((!holds(target + Wal) && !holds(target + Journal)) || !QFileInfo::exists(target)) {
        QFile::remove(target + Wal);
        QFile::remove(target + Journal);
        return;
    }
    sqlite3 *h = openSqliteFile(target, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(h, 1000);
    // Leaving the write-ahead log folds it in; the first read rolls a rollback journal back.
    char *error = nullptr;
    const int rc = sqlite3_exec(h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &error);
    const QString why = QString::fromUtf8(error ? error : sqlite3_errmsg(h));
    sqlite3_free(error);
    sqlite3_close(h);
    if (rc != SQLITE_OK || QFileInfo::exists(target + Wal) || QFileInfo::exists(target + Journal))
        throw DbError(QStringLiteral("文件“%1”的日志正在使用中，不能替换：%2").arg(target, why));
}

// Removes the working file `path` when no writer holds it.
void removeWhenLeft(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    // Removed while locked, so that no writer takes the name meanwhile.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, native))
        removeSqliteFiles(path);
    ::close(fd);
}

} // namespace

WorkingFile::WorkingFile(const QString &folder, const QString &name)
{
    for (int attempt = 0; attempt < 4 && m_lock < 0; ++attempt) {
        const QString path = QDir(folder).filePath(
            name + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128)
            + QStringLiteral(".tmp"));
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw DbError(QStringLiteral("文件“%1”不能写入：%2").arg(path, systemError(errno)));
        }
        // A cleanup that found the file between its making and its lock has removed it:
        // another name then.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, native)) {
            m_path = path;
            m_lock = fd;
        } else {
            ::close(fd);
        }
    }
    if (m_lock < 0)
        throw DbError(QStringLiteral("文件夹“%1”中不能建立“%2”的工作文件。").arg(folder, name));
}

WorkingFile::~WorkingFile()
{
    if (!m_placed)
        removeSqliteFiles(m_path);
    ::close(m_lock);
}

void WorkingFile::replace(const QString &target)
{
    // The file's own log would stay behind under the old name: whoever wrote it is done.
    if (QFileInfo::exists(m_path + Wal) || QFileInfo::exists(m_path + Journal))
        throw DbError(QStringLiteral("文件“%1”仍在写入中。").arg(m_path));
    QFile::remove(m_path + QStringLiteral("-shm"));
    QFile::remove(m_path + UpgradeLockSuffix);
    syncToDisk(m_path, 0);
    settleLogOf(target);
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(target);
    if (::rename(from.constData(), to.constData()) != 0)
        throw DbError(QStringLiteral("文件“%1”不能写入：%2").arg(target, systemError(errno)));
    m_placed = true;
    syncFolderOf(target);
}

void replaceFileWith(const QString &file, const std::function<void(const QString &tmp)> &write)
{
    const QFileInfo info(file);
    removeLeftWorkingFiles(info.absolutePath());
    WorkingFile work(info.absolutePath(), info.fileName());
    write(work.path());
    // Account sets and backups hold password hashes and all business data.
    QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner);
    work.replace(info.absoluteFilePath());
}

bool commitReplacement(QSaveFile &file)
{
    // Settings, exports and data files hold the shop's business: nobody else reads them.
    if (file.isOpen() && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    try {
        syncFolderOf(file.fileName());
    } catch (const DbError &) {
        return false;
    }
    return true;
}

bool makePrivateFolder(const QString &path)
{
    return QDir().mkpath(path)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void removeLeftWorkingFiles(const QString &folder, const QString &prefix)
{
    static const QRegularExpression own(
        QStringLiteral("^(.+\\.[0-9a-f]{32}\\.tmp)(-journal|-wal|-shm|-upgrade)?$"));
    const QDir dir(folder);
    const QStringList names = dir.entryList(
        {prefix + QStringLiteral("*.tmp*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = own.match(name);
        if (!m.hasMatch())
            continue;
        const QString base = dir.filePath(m.captured(1));
        if (m.captured(2).isEmpty())
            removeWhenLeft(base);
        else if (!QFileInfo::exists(base))
            QFile::remove(dir.filePath(name));  // the file went, this companion stayed
    }
}

void removeSqliteFiles(const QString &path)
{
    QFile::remove(path + Journal);
    QFile::remove(path + Wal);
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + UpgradeLockSuffix);
    QFile::remove(path);
}

bool copyPrivately(const QString &from, const QString &to)
{
    QFile in(from);
    if (!createPrivateFile(to) || !in.open(QIODevice::ReadOnly))
        return false;
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk;
    do {
        chunk = in.read(1 << 20);
        if (out.write(chunk) != chunk.size())
            return false;
    } while (!chunk.isEmpty());
    return in.error() == QFileDevice::NoError && out.flush();
}

} // namespace db
