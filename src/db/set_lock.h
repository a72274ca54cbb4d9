#pragma once

#include <QString>

#include <memory>

namespace db {

// A lock file beside an account set. Every connection to the set holds it shared; restore
// and delete need it exclusive, so they refuse while any program, this one included, still
// works in the set (the POS connection too). Locks belong to one open file each, so two
// holders in the same process exclude each other like two programs do.
class SetLock
{
public:
    enum class Mode { Shared, Exclusive };

    // Takes the lock without waiting; returns nullptr when it is held the other way.
    static std::unique_ptr<SetLock> tryAcquire(const QString &path, Mode mode);
    // Takes the lock, waiting for as long as it is held the other way; nullptr when the lock
    // file cannot be opened.
    static std::unique_ptr<SetLock> acquire(const QString &path, Mode mode);
    ~SetLock();
    SetLock(const SetLock &) = delete;
    SetLock &operator=(const SetLock &) = delete;

private:
    explicit SetLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace db
