#include "pos/raw_output.h"

#include "pos/pos_settings.h"

#include <QRegularExpression>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pos {

namespace {

// How long a device or the print system may keep the till waiting.
constexpr int DeviceWaitMs = 3000;
constexpr int PrintSystemWaitMs = 5000;

// What went wrong with a device or file, in the cashier's words; the system's own text
// only for what a cashier rarely meets.
QString systemError(int code)
{
    switch (code) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return QStringLiteral("设备不存在或没有连接");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("没有使用这个设备的权限");
    case EBUSY:
        return QStringLiteral("设备正被其他程序使用");
    case EIO:
        return QStringLiteral("设备读写出错");
    case EISDIR:
    case ENOTDIR:
        return QStringLiteral("这不是一个设备");
    default:
        return QStringLiteral("系统错误 %1（%2）")
            .arg(code)
            .arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

QString writeToPath(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = path.toLocal8Bit();
    // A device that is missing must not turn into a file of that name.
    const bool device = path.startsWith(QLatin1String("/dev/"));
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!device)
        flags |= O_CREAT;
    const int fd = ::open(native.constData(), flags, 0644);
    if (fd < 0)
        return systemError(errno);
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        return systemError(e);
    }
    qsizetype done = 0;
    QString failure;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, DeviceWaitMs) > 0)
                continue;
            failure = QStringLiteral("设备没有响应");
            break;
        }
        failure = systemError(n < 0 ? errno : EIO);
        break;
    }
    ::close(fd);
    return failure;
}

QString sendToQueue(const QString &name, const QByteArray &bytes, const QString &title)
{
    const QByteArray queue = name.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                PrintSystemWaitMs, nullptr);
    if (http == nullptr)
        return printerUnreachableMessage(name);
    httpSetTimeout(http, PrintSystemWaitMs / 1000.0, nullptr, nullptr);
    cups_dest_t *dest = cupsGetNamedDest(http, queue.constData(), nullptr);
    if (dest == nullptr) {
        httpClose(http);
        return printerUnreachableMessage(name);
    }
    cupsFreeDests(1, dest);

    QString failure;
    const int job = cupsCreateJob(http, queue.constData(), jobTitle.constData(), 0, nullptr);
    if (job <= 0) {
        failure = QString::fromUtf8(cupsLastErrorString());
    } else if (cupsStartDocument(http, queue.constData(), job, jobTitle.constData(),
                                 CUPS_FORMAT_RAW, 1)
               != HTTP_STATUS_CONTINUE) {
        failure = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(http, queue.constData(), job, 0);
    } else {
        const bool written = cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size()))
                             == HTTP_STATUS_CONTINUE;
        const ipp_status_t status = cupsFinishDocument(http, queue.constData());
        if (!written || status > IPP_STATUS_OK_CONFLICTING)
            failure = QString::fromUtf8(cupsLastErrorString());
    }
    httpClose(http);
    if (!failure.isEmpty())
        return printerUnreachableMessage(name) + QLatin1Char(' ') + failure;
    return {};
}

} // namespace

QStringList printerQueues()
{
    QStringList names;
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                PrintSystemWaitMs, nullptr);
    if (http == nullptr)
        return names;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance == nullptr)
            names << QString::fromUtf8(dests[i].name);
    }
    cupsFreeDests(count, dests);
    httpClose(http);
    return names;
}

RawTarget printerTarget(const QString &setting)
{
    const QString name = setting.trimmed();
    if (name.startsWith(QLatin1Char('/')))
        return {RawTarget::Kind::Path, name};
    return {RawTarget::Kind::Queue, name};
}

RawTarget portTarget(const QString &port)
{
    const QString name = port.trimmed();
    static const QRegularExpression numbered(QStringLiteral("^(LPT|COM)([1-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = numbered.match(name);
    if (m.hasMatch()) {
        const int n = m.captured(2).toInt() - 1;
        const bool parallel = m.captured(1).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
        return {RawTarget::Kind::Path, (parallel ? QStringLiteral("/dev/lp%1")
                                                 : QStringLiteral("/dev/ttyS%1")).arg(n)};
    }
    return printerTarget(name);
}

QString printerUnreachableMessage(const QString &name)
{
    return QStringLiteral("无法连接打印机\"%1\", 请检查打印机是否正常工作!").arg(name);
}

QString sendRaw(const RawTarget &target, const QByteArray &bytes, const QString &title)
{
    if (target.name.isEmpty())
        return printerUnreachableMessage(target.name);
    if (target.kind == RawTarget::Kind::Queue)
        return sendToQueue(target.name, bytes, title);
    const QString failure = writeToPath(target.name, bytes);
    return failure.isEmpty() ? QString()
                             : printerUnreachableMessage(target.name) + QLatin1Char(' ') + failure;
}

QString printReceiptBytes(const PosSettings &settings, const QByteArray &bytes)
{
    return sendRaw(printerTarget(settings.print.Printer), bytes, ReceiptJobTitle);
}

QString openCashDrawer(const PosSettings &settings)
{
    const QByteArray code = settings.drawerCode();
    if (code.isEmpty())
        return {};
    const RawTarget target = portTarget(settings.print.Port);
    if (target.name.isEmpty())
        return QStringLiteral("没有设置钱箱端口");
    const QString failure = target.kind == RawTarget::Kind::Queue
                                ? sendToQueue(target.name, code, QStringLiteral("cash drawer"))
                                : writeToPath(target.name, code);
    if (failure.isEmpty())
        return {};
    if (target.kind == RawTarget::Kind::Queue)
        return failure;
    const QString port = settings.print.Port.trimmed();
    const QString where = port == target.name ? QStringLiteral("“%1”").arg(port)
                                              : QStringLiteral("“%1”（%2）").arg(port, target.name);
    return QStringLiteral("无法打开钱箱端口%1：%2。请在参数设置（F3）的“打印端口”中选择钱箱所接的端口，"
                          "或者不启用钱箱。")
        .arg(where, failure);
}

} // namespace pos
