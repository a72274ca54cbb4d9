#pragma once

#include <QString>

class QSettings;

namespace core {

// The server settings as the ini file and the password file hold them.
struct ServerSettings
{
    QString name; // server name; "(LOCAL)" is the embedded database beside the program
    QString user;
    QString password;
    QString provider;
    // The server connection's TLS mode (`sslmode`, empty: "prefer") and the root
    // certificate verify-ca and verify-full check against (`sslrootcert`).
    QString sslMode;
    QString sslRootCert;
};

// The ini file named after the program file (x reads x.ini beside the program), section
// `servers`: `name`, `user`, `Provider`, `sslmode`, `sslrootcert`. The password is not kept
// in the ini: it lives in a file of its own beside it (x.pass), one line
// "server:user:password" per server and user ("\:" and "\\" for a colon and a backslash
// inside a field), or, written by hand, the password alone on the file's one line, for the
// ini's server and user. Only its owner may read or write it (mode 0600), the way
// PostgreSQL's password file works; a password file that others can read is not used, and
// the reader is told so through the prompt port. A `mm` key left in the ini by an older
// version is moved into the password file at the first reading (unless that has an entry
// of its own) and taken out of the ini, with a notice. A missing or unreadable ini gives the
// defaults.
class IniSettings
{
public:
    static inline const QString LocalServer = QStringLiteral("(LOCAL)");
    static inline const QString LocalMarker = QStringLiteral("#local#");
    static inline const QString DefaultUser = QStringLiteral("sa");
    static inline const QString DefaultProvider = QStringLiteral("SQLOLEDB.1");

    // The files beside the program (programFolder()).
    IniSettings();
    IniSettings(const QString &iniPath, const QString &passwordPath);

    QString iniPath() const { return m_iniPath; }
    QString passwordPath() const { return m_passwordPath; }

    // As the start-up step reads them: server "(LOCAL)", user "sa", no password by default.
    ServerSettings readForStartup() const;
    // As the connection windows show them: a missing server name reads "#local#", which is
    // shown as this computer's name; the provider defaults to "SQLOLEDB.1".
    ServerSettings readForDialog() const;

    // Writes `name` and `user` to the ini and the password to the password file. Returns
    // false when either file could not be written, and writes nothing when one of the
    // three holds a line break (a line of the password file could not keep it).
    bool write(const QString &name, const QString &user, const QString &password);

    // The computer's own network name, shown in place of "#local#".
    static QString localComputerName();

private:
    ServerSettings read(const QString &defaultName) const;
    QString storedPassword(const QString &server, const QString &user, bool *found) const;
    bool writePassword(const QString &server, const QString &user,
                       const QString &password) const;
    // Moves a password an older version kept in the ini (`mm`) into the password file and
    // takes it out of the ini, with a notice.
    void moveIniPassword(QSettings &ini, const QString &server, const QString &user) const;
    // Makes the ini its owner's alone.
    void keepIniPrivate() const;

    QString m_iniPath;
    QString m_passwordPath;
};

// Splits one line of the password file into its fields at unescaped ':' and undoes the
// backslash escapes; and the reverse.
QStringList splitPasswordLine(const QString &line);
QString joinPasswordLine(const QStringList &fields);

} // namespace core
