/*
 * Opens or creates the lock file, owner-only, and takes a whole-file flock on it; SetLock owns the
 * descriptor, and its destructor closes it, which releases the lock. tryAcquire gives up at once
 * when the lock is held the other way, while acquire waits.
 */
#include "db/set_lock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace db {

std::unique_ptr<SetLock> SetLock::tryAcquire(const QString &path, Mode mode)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // LOCK_NB makes flock fail at once instead of waiting for the holder.
    const int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (::flock(fd, op) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SetLock>(new SetLock(fd));
}

std::unique_ptr<SetLock> SetLock::acquire(const QString &path, Mode mode)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    const int op = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
    int rc = 0;
    // A signal ends the wait with EINTR, so the wait is taken up again; any other error gives up.
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SetLock>(new SetLock(fd));
}

SetLock::~SetLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace db
