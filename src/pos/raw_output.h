#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pos {

class PosSettings;

// Where the till's raw bytes (receipts, cash-drawer codes) go: a printer queue of the print
// system by name, or a device or file opened for writing.
struct RawTarget
{
    enum class Kind { Queue, Path };
    Kind kind = Kind::Queue;
    QString name;   // queue name or absolute path
};

// The receipt printer setting: an absolute path ("/dev/usb/lp0", a file) is written
// directly, anything else names a printer queue.
RawTarget printerTarget(const QString &setting);
// The drawer port setting: "LPT1".."LPT9" are the parallel ports /dev/lp0.., "COM1".. the
// serial ports /dev/ttyS0..; an absolute path is used as it is; anything else names a
// printer queue (a drawer that hangs on the receipt printer opens through it).
RawTarget portTarget(const QString &port);

// "无法连接打印机"name", 请检查打印机是否正常工作!"
QString printerUnreachableMessage(const QString &name);

// Sends `bytes` unchanged as one raw job titled `title` to a queue, or writes them to the
// path (a regular file is replaced, a device is written as it is; a device path that does
// not exist is never created). Never waits more than a few seconds for a device or the
// print system. Returns an empty text when everything was sent, else what went wrong.
QString sendRaw(const RawTarget &target, const QByteArray &bytes, const QString &title);

// The printer queues the print system knows, empty when there is none (or no print system).
QStringList printerQueues();

// The receipt job's title.
inline const QString ReceiptJobTitle = QStringLiteral("zelto POS Printer");

// Prints receipt bytes on the printer of the settings; the message when that failed.
QString printReceiptBytes(const PosSettings &settings, const QByteArray &bytes);
// Sends the drawer code of the settings' printer type to the drawer port; nothing when the
// code is empty. The message when that failed.
QString openCashDrawer(const PosSettings &settings);

} // namespace pos
