#include "app/resource_library.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QVector>

#include <atomic>

namespace app {

namespace {

// Each load maps the library under a root of its own, so that a failed or repeated load
// never sees an earlier one.
QString freshRoot()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("/jxc-resource-library-%1").arg(++counter);
}

// Whether `b` is a sound binary resource file: a header, and a tree of names whose every
// node, name and data block lies inside the file, with no node reached twice. Qt's own
// lookup trusts these offsets and can loop forever over a damaged tree.
bool isSoundResourceFile(const QByteArray &b)
{
    const qint64 size = b.size();
    const auto u16 = [&](qint64 pos, quint32 *out) {
        if (pos < 0 || pos + 2 > size)
            return false;
        *out = (quint32(quint8(b[pos])) << 8) | quint32(quint8(b[pos + 1]));
        return true;
    };
    const auto u32 = [&](qint64 pos, quint32 *out) {
        if (pos < 0 || pos + 4 > size)
            return false;
        *out = (quint32(quint8(b[pos])) << 24) | (quint32(quint8(b[pos + 1])) << 16)
            | (quint32(quint8(b[pos + 2])) << 8) | quint32(quint8(b[pos + 3]));
        return true;
    };
    quint32 version = 0, tree = 0, data = 0, names = 0;
    if (!b.startsWith("qres") || !u32(4, &version) || !u32(8, &tree) || !u32(12, &data)
        || !u32(16, &names) || version < 1 || version > 3)
        return false;
    const qint64 nodeSize = version >= 2 ? 22 : 14;
    constexpr quint32 Directory = 0x02;
    constexpr int MaxNodes = 100000;

    QSet<quint32> seen;
    QVector<quint32> pending{0};
    while (!pending.isEmpty()) {
        const quint32 index = pending.takeLast();
        if (seen.contains(index) || seen.size() >= MaxNodes)
            return false;
        seen.insert(index);
        const qint64 node = qint64(tree) + qint64(index) * nodeSize;
        if (node + nodeSize > size)
            return false;
        quint32 nameOffset = 0, flags = 0;
        if (!u32(node, &nameOffset) || !u16(node + 4, &flags))
            return false;
        if (index != 0) {
            quint32 length = 0;
            const qint64 name = qint64(names) + nameOffset;
            if (!u16(name, &length) || name + 6 + qint64(length) * 2 > size)
                return false;
        }
        if (flags & Directory) {
            quint32 count = 0, first = 0;
            if (!u32(node + 6, &count) || !u32(node + 10, &first) || count > MaxNodes)
                return false;
            for (quint32 i = 0; i < count; ++i)
                pending << first + i;
        } else {
            quint32 offset = 0, length = 0;
            const qint64 block = qint64(data);
            if (!u32(node + 10, &offset) || !u32(block + offset, &length)
                || block + offset + 4 + qint64(length) > size)
                return false;
        }
    }
    return true;
}

// Unmaps the library when the load ends, however it ends.
class MappedLibrary
{
public:
    // An empty root maps nothing.
    MappedLibrary(const QString &file, const QString &root) : m_file(file), m_root(root)
    {
        m_ok = !root.isEmpty() && QResource::registerResource(file, root);
    }
    ~MappedLibrary()
    {
        if (m_ok)
            QResource::unregisterResource(m_file, m_root);
    }
    bool ok() const { return m_ok; }

private:
    QString m_file;
    QString m_root;
    bool m_ok = false;
};

// The bytes of one resource, copied out of the mapped file: find it, read its size,
// load it. Each step that yields nothing fails with its own text.
QByteArray resourceBytes(const QString &root, const QString &name, const QString &type)
{
    const QResource res(QStringLiteral(":%1/%2/%3").arg(root, type, name));
    if (!res.isValid())
        throw ResourceError(QStringLiteral("找不到资源 %1 (类型 %2)。").arg(name, type));
    if (res.uncompressedSize() <= 0)
        throw ResourceError(QStringLiteral("资源 %1 (类型 %2) 的大小为零。").arg(name, type));
    const QByteArray data = res.uncompressedData();
    if (data.isEmpty())
        throw ResourceError(QStringLiteral("不能装入资源 %1 (类型 %2)。").arg(name, type));
    // A deep copy: the mapped file goes away when the load ends.
    return QByteArray(data.constData(), data.size());
}

QImage loadBitmap(const QString &root, const QString &name)
{
    const QString path = QStringLiteral(":%1/BITMAP/%2").arg(root, name);
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        throw ResourceError(QStringLiteral("位图 %1: %2").arg(name, reader.errorString()));
    return image;
}

} // namespace

ResourceHolders &resources()
{
    static ResourceHolders holders;
    return holders;
}

QString ResourceHolders::oemValue(const QString &key) const
{
    return valueOf(OemInfoLines, key);
}

QString ResourceHolders::title() const
{
    return oemValue(QStringLiteral("SoftName")) + oemValue(QStringLiteral("Ver"));
}

QStringList splitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    // A final line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString valueOf(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

QString fatalErrorText(const QString &text)
{
    return QStringLiteral("致命错误(34)：\"%1\", 程序将退出！").arg(text);
}

QByteArray LoadResourceText(const QString &root, const QString &name, const QString &type)
{
    return resourceBytes(root, name, type);
}

bool LoadResourceLibrary(const QString &folder)
{
    ResourceHolders &holders = resources();
    holders = ResourceHolders();

    const QString file = QDir(folder).filePath(ResourceLibraryName);
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) {
        throw ResourceError(
            QStringLiteral("程序依赖的文件: \"%1\" 没有找到").arg(ResourceLibraryName));
    }

    QFile raw(info.absoluteFilePath());
    const bool sound = raw.open(QIODevice::ReadOnly) && isSoundResourceFile(raw.readAll());
    raw.close();
    const QString root = freshRoot();
    MappedLibrary library(info.absoluteFilePath(), sound ? root : QString());
    if (!sound || !library.ok()) {
        throw ResourceError(
            QStringLiteral("不能加载文件: \"%1\", 可能文件已经损坏").arg(ResourceLibraryName));
    }

    ResourceHolders loaded;
    loaded.SplashBitmap = loadBitmap(root, QStringLiteral("BMPSPLASH"));
    loaded.LoginBitmap = loadBitmap(root, QStringLiteral("BMPLOGIN"));
    const QByteArray oem = LoadResourceText(root, QStringLiteral("OEMINFO"),
                                            QStringLiteral("TEXT"));
    QString text = QString::fromUtf8(oem);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    loaded.OemInfoLines = splitLines(text);
    holders = loaded;
    return true;
}

} // namespace app
