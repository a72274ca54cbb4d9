#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace app {

// The file that holds the program's pictures and its OEM texts. It must lie in the
// working directory.
inline const QString ResourceLibraryName = QStringLiteral("Resuorce.dll");

// A failure to read the resource library; its text goes into the fatal message.
class ResourceError : public std::runtime_error
{
public:
    explicit ResourceError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// What the resource library gave, kept for the whole run: the splash and login pictures
// and the OEM text, whose lines are "key=value".
struct ResourceHolders
{
    QImage SplashBitmap;
    QImage LoginBitmap;
    QStringList OemInfoLines;

    // The value of `key` in the OEM text: the text after the first "=" of the first line
    // whose part before it equals `key` without regard to case; empty when none.
    QString oemValue(const QString &key) const;
    // The application title: SoftName followed directly by Ver.
    QString title() const;
};

// The holders of the running program (empty until LoadResourceLibrary has run).
ResourceHolders &resources();

// Reads "Resuorce.dll" from `folder` into resources(): both pictures and the OEM text.
// The file is open only during the call. Every failure throws ResourceError with the text
// that the fatal message shows; the holders are then left empty.
bool LoadResourceLibrary(const QString &folder);

// The whole content of one resource of the open library, e.g. ("OEMINFO", "TEXT"), taken
// byte for byte. Throws ResourceError when it is missing or empty.
QByteArray LoadResourceText(const QString &root, const QString &name, const QString &type);

// Splits a text at CR LF, LF or CR.
QStringList splitLines(const QString &text);
// The value of `key` in "key=value" lines (see ResourceHolders::oemValue).
QString valueOf(const QStringList &lines, const QString &key);

// "致命错误(34)："<text>", 程序将退出！"
QString fatalErrorText(const QString &text);

} // namespace app
