#include "db/backup_file.h"

#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/connection_driver.h"
#include "db/dialect.h"
#include "db/failure_text.h"
#include "db/sqlite_functions.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

// The SQLite file system through which a backup is read: a file of it is a handle the
// program opened ("/<fd>"), read with pread, never written, never locked (nothing else
// writes a backup in place: the program replaces files whole). A name is never followed
// through links nor opened again: what SQLite reads is the file the handle is.
const char HandleVfs[] = "jxc-handle";

struct HandleFile
{
    sqlite3_file base;
    int fd;
};

int handleClose(sqlite3_file *)
{
    // The handle is the BackupFile's, closed with it.
    return SQLITE_OK;
}

int handleRead(sqlite3_file *file, void *out, int amount, sqlite3_int64 offset)
{
    const int fd = reinterpret_cast<HandleFile *>(file)->fd;
    auto *to = static_cast<char *>(out);
    int done = 0;
    while (done < amount) {
        const ssize_t got = ::pread(fd, to + done, std::size_t(amount - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SQLITE_IOERR_READ;
        if (got == 0)
            break;
        done += int(got);
    }
    if (done < amount) {
        // SQLite takes a short read as zeros past the end.
        std::memset(to + done, 0, std::size_t(amount - done));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int handleWrite(sqlite3_file *, const void *, int, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int handleTruncate(sqlite3_file *, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int handleSync(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int handleSize(sqlite3_file *file, sqlite3_int64 *size)
{
    struct stat st{};
    if (::fstat(reinterpret_cast<HandleFile *>(file)->fd, &st) != 0)
        return SQLITE_IOERR_FSTAT;
    *size = sqlite3_int64(st.st_size);
    return SQLITE_OK;
}

int handleLock(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int handleReserved(sqlite3_file *, int *reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

int handleControl(sqlite3_file *, int, void *)
{
    return SQLITE_NOTFOUND;
}

int handleSectorSize(sqlite3_file *)
{
    return 4096;
}

int handleCharacteristics(sqlite3_file *)
{
    return SQLITE_IOCAP_IMMUTABLE;
}

const sqlite3_io_methods HandleMethods = {
    1,
    handleClose,
    handleRead,
    handleWrite,
    handleTruncate,
    handleSync,
    handleSize,
    handleLock,
    handleLock,
    handleReserved,
    handleControl,
    handleSectorSize,
    handleCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int handleOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *f = reinterpret_cast<HandleFile *>(file);
    f->base.pMethods = nullptr;
    // Only the main database, by the handle's number; SQLite asks for nothing else of an
    // immutable file, and gets nothing else. Asked to write it (an attachment inherits its
    // connection's flags), it is opened for reading alone, as SQLite takes a read-only file.
    if (!name || name[0] != '/' || !(flags & SQLITE_OPEN_MAIN_DB))
        return SQLITE_CANTOPEN;
    char *end = nullptr;
    const long fd = std::strtol(name + 1, &end, 10);
    struct stat st{};
    if (end == name + 1 || *end != '\0' || fd < 0 || ::fstat(int(fd), &st) != 0
        || !S_ISREG(st.st_mode))
        return SQLITE_CANTOPEN;
    f->fd = int(fd);
    f->base.pMethods = &HandleMethods;
    if (outFlags)
        *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int handleDelete(sqlite3_vfs *, const char *, int)
{
    return SQLITE_IOERR_DELETE;
}

int handleAccess(sqlite3_vfs *, const char *, int, int *found)
{
    // No log or journal beside a handle.
    *found = 0;
    return SQLITE_OK;
}

int handleFullName(sqlite3_vfs *, const char *path, int size, char *out)
{
    const std::size_t n = std::strlen(path);
    if (n + 1 > std::size_t(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, path, n + 1);
    return SQLITE_OK;
}

int handleRandomness(sqlite3_vfs *, int bytes, char *out)
{
    sqlite3_vfs *system = sqlite3_vfs_find(nullptr);
    return system->xRandomness(system, bytes, out);
}

int handleSleep(sqlite3_vfs *, int micro)
{
    sqlite3_vfs *system = sqlite3_vfs_find(nullptr);
    return system->xSleep(system, micro);
}

int handleTime(sqlite3_vfs *, double *now)
{
    sqlite3_vfs *system = sqlite3_vfs_find(nullptr);
    return system->xCurrentTime(system, now);
}

int handleLastError(sqlite3_vfs *, int, char *)
{
    return 0;
}

void registerHandleVfs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static sqlite3_vfs vfs = {
            1,
            int(sizeof(HandleFile)),
            512,
            nullptr,
            HandleVfs,
            nullptr,
            handleOpen,
            handleDelete,
            handleAccess,
            handleFullName,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            handleRandomness,
            handleSleep,
            handleTime,
            handleLastError,
            nullptr, nullptr, nullptr, nullptr,
        };
        sqlite3_vfs_register(&vfs, 0);
    });
}

// What a file that is not an ordinary one is, in the words a person is told.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("文件夹");
    if (S_ISFIFO(mode))
        return QStringLiteral("管道");
    if (S_ISSOCK(mode))
        return QStringLiteral("套接字");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("设备");
    return QStringLiteral("特殊文件");
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

BackupRefusedError unreadable(const QString &file, int error)
{
    return BackupRefusedError(BackupCheck::Unreadable,
                              QStringLiteral("备份文件“%1”不能读取：%2").arg(file, systemError(error)));
}

// Whether `log` holds changes that are not in the file beside it: a write-ahead log with
// anything in it, a rollback journal whose header was not cleared.
bool holdsChanges(const QString &log, bool journal)
{
    QFile f(log);
    if (f.size() <= 0)
        return false;
    if (!journal)
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = f.read(1);
    return head.isEmpty() || head.at(0) != '\0';
}

} // namespace

QString BackupFile::notAFileMessage(const QString &file, const QString &kind)
{
    return QStringLiteral("所选的不是普通文件：“%1”是%2，不能用作备份文件。帐套没有改变。")
        .arg(file, kind);
}

BackupFile::BackupFile(const QString &file)
    : m_name(file)
{
    const QByteArray native = QFile::encodeName(file);
    struct stat st{};
    // Judged before it is opened: opening a pipe or a device may wait, or act.
    if (::stat(native.constData(), &st) != 0)
        throw unreadable(file, errno);
    if (!S_ISREG(st.st_mode))
        throw BackupRefusedError(BackupCheck::NotAFile, notAFileMessage(file, kindOf(st.st_mode)));
    m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        throw unreadable(file, errno);
    // What was opened is what counts: another file may have taken the name in between.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        const mode_t mode = st.st_mode;
        ::close(m_fd);
        m_fd = -1;
        if (S_ISREG(mode))
            throw unreadable(file, error);
        throw BackupRefusedError(BackupCheck::NotAFile, notAFileMessage(file, kindOf(mode)));
    }
    m_size = qint64(st.st_size);
}

BackupFile::~BackupFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString BackupFile::uri() const
{
    registerHandleVfs();
    // Immutable: read without locks or logs, and nothing made beside it.
    return QStringLiteral("file:/%1?immutable=1&vfs=%2")
        .arg(m_fd)
        .arg(QLatin1String(HandleVfs));
}

QByteArray BackupFile::read(qint64 offset, qint64 bytes) const
{
    QByteArray out(int(bytes), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(m_fd, out.data() + done, std::size_t(bytes - done),
                                    off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    out.truncate(int(done));
    return out;
}

bool BackupFile::copyTo(const QString &to) const
{
    if (!createPrivateFile(to))
        return false;
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr qint64 Chunk = 1 << 20;
    for (qint64 at = 0;; at += Chunk) {
        const QByteArray chunk = read(at, Chunk);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size())
            return false;
    }
    return out.flush();
}

QString BackupFile::logBeside() const
{
    QStringList names{QFileInfo(m_name).absoluteFilePath()};
    // The name the system knows the opened file by, every link followed; none once it was
    // removed.
    const QString found = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(m_fd));
    if (!found.isEmpty() && !found.endsWith(QLatin1String(" (deleted)")) && !names.contains(found))
        names << found;
    for (const QString &name : names) {
        if (holdsChanges(name + QStringLiteral("-wal"), false))
            return name + QStringLiteral("-wal");
        if (holdsChanges(name + QStringLiteral("-journal"), true))
            return name + QStringLiteral("-journal");
    }
    return {};
}

int BackupFile::schemaVersion() const
{
    // SQLite's header keeps the user version at bytes 60 to 63, the most significant first.
    const QByteArray head = read(60, 4);
    if (head.size() != 4)
        return -1;
    const auto *b = reinterpret_cast<const unsigned char *>(head.constData());
    return int((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]);
}

std::unique_ptr<Connection> BackupFile::open() const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), detail::uniqueConnectionName());
    db.setDatabaseName(uri());
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=1000"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw databaseFailure(Backend::Sqlite,
                              QStringLiteral("%1: %2").arg(m_name, error.text()), {},
                              error.nativeErrorCode());
    }
    auto conn = std::make_unique<Connection>(db, makeDialect(Backend::Sqlite));
    // The connection alone holds it.
    db = QSqlDatabase();
    return conn;
}

sqlite3 *BackupFile::openRaw(int flags) const
{
    return openSqliteFile(uri(), flags | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

} // namespace db
