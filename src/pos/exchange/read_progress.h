#pragma once

#include <QFile>
#include <QIODevice>

#include <functional>
#include <unistd.h>

namespace pos::detail {

// How far the reading of `file` has come: its bytes read so far, from the descriptor's own
// position, which whichever thread reads the file moves (the reading thread may be another
// one than the one asking).
inline qint64 bytesReadOf(const QFile &file)
{
    const int fd = const_cast<QFile &>(file).handle();
    const off_t at = fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : 0;
    return at > 0 ? qint64(at) : 0;
}

// A device read through another, `tick` called after each piece read from it: the reading
// thread tells its progress between pieces.
class TickingDevice : public QIODevice
{
public:
    TickingDevice(QIODevice &in, std::function<void()> tick) : m_in(in), m_tick(std::move(tick))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = m_in.read(data, maxSize);
        if (m_tick)
            m_tick();
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_in;
    std::function<void()> m_tick;
};

} // namespace pos::detail
