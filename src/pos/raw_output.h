#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pos {

class PosSettings;
struct PosPrintSetting;

// Where the till's raw bytes (receipts, cash-drawer codes) go: a printer queue of the print
// system by name, or the device of a port. Never a file: an empty name is a target that
// takes nothing.
struct RawTarget
{
    enum class Kind { Queue, Device };
    Kind kind = Kind::Queue;
    QString name;   // queue name or device path
};

// The ports the drawer can hang on, as the options offer them.
QStringList fixedPorts();
// Whether `name` can be the name of a print system queue (never a path).
bool isPrinterName(const QString &name);

// The receipt printer setting names a printer queue; a name no queue can have gives an
// empty target.
RawTarget printerTarget(const QString &setting);
// The drawer port setting: "LPT1".."LPT9" are the parallel ports /dev/lp0.., "COM1".. the
// serial ports /dev/ttyS0..; anything else gives an empty target.
RawTarget portTarget(const QString &port);

// What keeps the print settings from being used: a printer that no queue can be named (a
// path) or, when the print system answered with `printers`, one not among them; a port that
// is not one of the fixed ports. One line each; empty when both may be used (an empty
// setting included: nothing is sent then).
QStringList printSettingProblems(const PosPrintSetting &print, const QStringList &printers);

// "无法连接打印机"name", 请检查打印机是否正常工作!"
QString printerUnreachableMessage(const QString &name);

// Sends `bytes` unchanged as one raw job titled `title` to a queue, or writes them to the
// device (opened as it is, never created or truncated, and only when it is a character
// device). Never waits more than a few seconds for a device or the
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
