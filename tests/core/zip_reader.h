/*
 * Loads the whole archive into memory once in the constructor, leaving the buffer empty if the
 * file cannot be opened, and every later query scans that buffer afresh. Both names and read walk
 * the central directory through forEachEntry, whose visitor returns true to stop early; read hands
 * the first entry of a matching name to extract. All fields are read little-endian through u16 and
 * u32, which give 0 past the buffer, so a missing or truncated archive yields no entries.
 */
#pragma once

// A small reader of zip archives for tests: finds a member through the central directory
// and inflates it with zlib. Enough to look inside the workbooks the export writes.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <zlib.h>

#include <optional>

namespace testsupport {

class ZipReader
{
public:
    explicit ZipReader(const QString &path)
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            m_data = f.readAll();
    }

    QStringList names() const
    {
        QStringList out;
        forEachEntry([&](const Entry &e) {
            out << e.name;
            return false;
        });
        return out;
    }

    // The member's contents; nothing when it is missing or cannot be read.
    std::optional<QByteArray> read(const QString &name) const
    {
        std::optional<QByteArray> result;
        forEachEntry([&](const Entry &e) {
            if (e.name != name)
                return false;
            result = extract(e);
            return true;
        });
        return result;
    }

private:
    struct Entry
    {
        QString name;
        quint16 method = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localOffset = 0;
    };

    quint16 u16(qint64 at) const
    {
        // A zero result matches no signature, so any scan that runs off the end stops there.
        if (at < 0 || at + 2 > m_data.size())
            return 0;
        const auto *p = reinterpret_cast<const uchar *>(m_data.constData() + at);
        return quint16(p[0] | (p[1] << 8));
    }
    // Low half first: bytes 50 4b 05 06 give 0x06054b50.
    quint32 u32(qint64 at) const { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); }

    template<typename F>
    void forEachEntry(F visit) const
    {
        // End of central directory: signature 0x06054b50 within the last 64 KiB + 22 bytes.
        qint64 eocd = -1;
        // 65557 is the largest zip comment, 65535, plus the 22-byte record; scanning backwards
        // finds the last signature first.
        for (qint64 i = m_data.size() - 22; i >= 0 && i >= m_data.size() - 65557; --i) {
            if (u32(i) == 0x06054b50) {
                eocd = i;
                break;
            }
        }
        if (eocd < 0)
            return;
        // Offset 10 holds the total entry count and offset 16 the start of the central directory.
        const int count = u16(eocd + 10);
        qint64 at = u32(eocd + 16);
        for (int n = 0; n < count; ++n) {
            if (u32(at) != 0x02014b50)
                return;
            Entry e;
            e.method = u16(at + 10);
            e.compressedSize = u32(at + 20);
            e.size = u32(at + 24);
            const int nameLength = u16(at + 28);
            const int extraLength = u16(at + 30);
            const int commentLength = u16(at + 32);
            e.localOffset = u32(at + 42);
            e.name = QString::fromUtf8(m_data.mid(at + 46, nameLength));
            if (visit(e))
                return;
            // Each central header is 46 fixed bytes followed by its name, extra field and comment.
            at += 46 + nameLength + extraLength + commentLength;
        }
    }

    std::optional<QByteArray> extract(const Entry &e) const
    {
        const qint64 local = e.localOffset;
        if (u32(local) != 0x04034b50)
            return std::nullopt;
        // The local header's own name and extra lengths are used, since they may differ from the
        // central header's.
        const qint64 start = local + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray packed = m_data.mid(start, e.compressedSize);
        if (e.method == 0)
            return packed;
        if (e.method != 8)
            return std::nullopt;
        QByteArray out(int(e.size), Qt::Uninitialized);
        z_stream z{};
        // Negative window bits select raw deflate with no zlib header, as zip stores it.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return std::nullopt;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
        z.avail_in = uInt(packed.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        // One call inflates into a buffer of exactly the declared size; a short or unfinished
        // stream is rejected.
        if (rc != Z_STREAM_END || z.total_out != e.size)
            return std::nullopt;
        return out;
    }

    QByteArray m_data;
};

} // namespace testsupport
