#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace core {

// Text is Unicode inside the program; GBK (code page 936) only where bytes leave or
// enter it: the POS settings file, POS data files and receipts.

// `text` as GBK bytes; a character GBK cannot hold becomes '?'.
QByteArray toGbk(const QString &text);
// GBK bytes as text. Bytes that are not GBK are replaced, and a character cut off at
// the very end is dropped.
QString fromGbk(const QByteArray &bytes);
// The converters toGbk and fromGbk use, each call on its own (stateless), for a caller that
// converts many small texts.
QStringEncoder gbkEncoder();
QStringDecoder gbkDecoder();

} // namespace core
