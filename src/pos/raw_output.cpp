/*
 * Sends the till's raw bytes to one of two kinds of target and turns every failure into a line for
 * the cashier. Receipts go through the CUPS print system as one raw job on a named queue; drawer
 * codes are written straight to the character device that an LPT or COM name maps to. sendRaw
 * picks the path from the target's kind, and printReceiptBytes and openCashDrawer build that
 * target from PosSettings first. The same name rules (isPrinterName, portTarget) also decide what
 * printSettingProblems refuses, so a setting that passes that check is one the senders accept.
 * Each connection or descriptor is closed before returning, and every wait is capped by the two
 * constants below.
 */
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
    // Errors a cashier can act on (no device, no permission, busy, read/write error, not a device)
    // get fixed wording; any other errno shows its number and the strerror text in the local
    // encoding.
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

// Writes to a port's device: opened as it is (never created, never truncated) and used only
// when it is a character device, so that no setting can make the till write into a file.
QString writeToDevice(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = path.toLocal8Bit();
    // O_NONBLOCK keeps open and write from hanging on a port whose device does not answer,
    // O_NOCTTY keeps a serial port from becoming the controlling terminal, and without O_CREAT or
    // O_TRUNC a missing path fails with ENOENT instead of making a file.
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno);
    struct stat st{};
    // The type is checked on the open descriptor rather than the path, so it is the very file
    // about to be written; a regular file or directory is closed and refused.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("不是打印端口设备");
    }
    qsizetype done = 0;
    QString failure;
    // Loops until every byte is out: a short write moves `done` forward, e.g. 10 of 14 bytes
    // written leaves 4 for the next call.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The device's buffer is full: wait up to DeviceWaitMs for it to take more, and give up
        // when poll times out or fails.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, DeviceWaitMs) > 0)
                continue;
            failure = QStringLiteral("设备没有响应");
            break;
        }
        // A write that returns zero sets no errno, so it is reported as EIO.
        failure = systemError(n < 0 ? errno : EIO);
        break;
    }
    ::close(fd);
    return failure;
}

// Connects to the default CUPS server with a timeout, checks that the queue exists, then sends one
// job through create-job, start-document, write and finish-document; any failure comes back as the
// unreachable message followed by the CUPS error text.
QString sendToQueue(const QString &name, const QByteArray &bytes, const QString &title)
{
    const QByteArray queue = name.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                PrintSystemWaitMs, nullptr);
    if (http == nullptr)
        return printerUnreachableMessage(name);
    httpSetTimeout(http, PrintSystemWaitMs / 1000.0, nullptr, nullptr);
    // Looked up only to learn that the queue exists; the destination itself is freed right away.
    cups_dest_t *dest = cupsGetNamedDest(http, queue.constData(), nullptr);
    if (dest == nullptr) {
        httpClose(http);
        return printerUnreachableMessage(name);
    }
    cupsFreeDests(1, dest);

    QString failure;
    // CUPS_FORMAT_RAW keeps the print system from filtering the bytes, so printer control codes
    // reach the printer unchanged; the final 1 marks this document as the job's last.
    const int job = cupsCreateJob(http, queue.constData(), jobTitle.constData(), 0, nullptr);
    if (job <= 0) {
        failure = QString::fromUtf8(cupsLastErrorString());
    } else if (cupsStartDocument(http, queue.constData(), job, jobTitle.constData(),
                                 CUPS_FORMAT_RAW, 1)
               != HTTP_STATUS_CONTINUE) {
        failure = QString::fromUtf8(cupsLastErrorString());
        // A job that was created but could not start is cancelled so that it does not sit in the
        // queue.
        cupsCancelJob2(http, queue.constData(), job, 0);
    } else {
        const bool written = cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size()))
                             == HTTP_STATUS_CONTINUE;
        const ipp_status_t status = cupsFinishDocument(http, queue.constData());
        // Statuses up to IPP_STATUS_OK_CONFLICTING are successes, with or without changes by the
        // server; anything above counts as a failure.
        if (!written || status > IPP_STATUS_OK_CONFLICTING)
            failure = QString::fromUtf8(cupsLastErrorString());
    }
    httpClose(http);
    if (!failure.isEmpty())
        return printerUnreachableMessage(name) + QLatin1Char(' ') + failure;
    return {};
}

QString portProblem(const QString &port)
{
    return QStringLiteral("打印端口“%1”不是可选的端口（%2）")
        .arg(port, fixedPorts().join(QStringLiteral("、")));
}

} // namespace

// An unreachable server gives an empty list, which printSettingProblems reads as a print system
// that did not answer.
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
        // Instances are extra option sets under a queue's name; skipping them lists each queue
        // once.
        if (dests[i].instance == nullptr)
            names << QString::fromUtf8(dests[i].name);
    }
    cupsFreeDests(count, dests);
    httpClose(http);
    return names;
}

QStringList fixedPorts()
{
    return {QStringLiteral("LPT1"), QStringLiteral("COM1"), QStringLiteral("COM2"),
            QStringLiteral("COM3"), QStringLiteral("COM4")};
}

bool isPrinterName(const QString &name)
{
    // The print system's own rule for a queue name: printable, no blank, no "/" or "#".
    if (name.isEmpty() || name.toUtf8().size() > 127)
        return false;
    // Backslash and DEL are refused as well; the 127-byte limit counts UTF-8 bytes, so a name of
    // 43 Chinese characters (129 bytes) is refused.
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/')
            || c == QLatin1Char('#') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

RawTarget printerTarget(const QString &setting)
{
    const QString name = setting.trimmed();
    return {RawTarget::Kind::Queue, isPrinterName(name) ? name : QString()};
}

// One digit from 1 to 9, in either case: "com3" gives /dev/ttyS2 and "LPT1" /dev/lp0, while
// "LPT10", "COM0" or "/dev/lp0" give an empty name.
RawTarget portTarget(const QString &port)
{
    const QString name = port.trimmed();
    static const QRegularExpression numbered(QStringLiteral("^(LPT|COM)([1-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = numbered.match(name);
    if (!m.hasMatch())
        return {RawTarget::Kind::Device, QString()};
    const int n = m.captured(2).toInt() - 1;
    const bool parallel = m.captured(1).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
    return {RawTarget::Kind::Device, (parallel ? QStringLiteral("/dev/lp%1")
                                               : QStringLiteral("/dev/ttyS%1")).arg(n)};
}

QStringList printSettingProblems(const PosPrintSetting &print, const QStringList &printers)
{
    QStringList problems;
    const QString printer = print.Printer.trimmed();
    // A name the print system cannot hold is refused outright; one it could hold only when
    // the print system answered and does not know it.
    if (!printer.isEmpty()
        && (!isPrinterName(printer) || (!printers.isEmpty() && !printers.contains(printer))))
        problems << QStringLiteral("打印机“%1”不是本机的打印机").arg(printer);
    const QString port = print.Port.trimmed();
    // A port passes exactly when portTarget maps it to a device, the same test openCashDrawer
    // applies before writing.
    if (!port.isEmpty() && portTarget(port).name.isEmpty())
        problems << portProblem(port);
    return problems;
}

QString printerUnreachableMessage(const QString &name)
{
    return QStringLiteral("无法连接打印机\"%1\", 请检查打印机是否正常工作!").arg(name);
}

QString sendRaw(const RawTarget &target, const QByteArray &bytes, const QString &title)
{
    // An empty name means the setting was blank or refused; nothing is sent and the message
    // carries that empty name.
    if (target.name.isEmpty())
        return printerUnreachableMessage(target.name);
    if (target.kind == RawTarget::Kind::Queue)
        return sendToQueue(target.name, bytes, title);
    const QString failure = writeToDevice(target.name, bytes);
    return failure.isEmpty() ? QString()
                             : printerUnreachableMessage(target.name) + QLatin1Char(' ') + failure;
}

QString printReceiptBytes(const PosSettings &settings, const QByteArray &bytes)
{
    const RawTarget target = printerTarget(settings.print.Printer);
    // The name is empty when the setting is blank or could be no queue, so the message shows the
    // trimmed setting as written.
    if (target.name.isEmpty())
        return printerUnreachableMessage(settings.print.Printer.trimmed());
    return sendRaw(target, bytes, ReceiptJobTitle);
}

QString openCashDrawer(const PosSettings &settings)
{
    const QByteArray code = settings.drawerCode();
    // An empty drawer code returns before the port is looked at; only with a code does a blank or
    // unknown port become a message.
    if (code.isEmpty())
        return {};
    if (settings.print.Port.trimmed().isEmpty())
        return QStringLiteral("没有设置钱箱端口");
    const RawTarget target = portTarget(settings.print.Port);
    if (target.name.isEmpty())
        return portProblem(settings.print.Port.trimmed());
    const QString failure = writeToDevice(target.name, code);
    if (failure.isEmpty())
        return {};
    const QString port = settings.print.Port.trimmed();
    // Names the port as set and the device path it mapped to, e.g. "COM1" and /dev/ttyS0, then the
    // device's error, and points the cashier to the port box of the options.
    return QStringLiteral("无法打开钱箱端口“%1”（%2）：%3。请在参数设置（F3）的“打印端口”中选择钱箱所接的"
                          "端口，或者不启用钱箱。")
        .arg(port, target.name, failure);
}

} // namespace pos
