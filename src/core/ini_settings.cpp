#include "core/ini_settings.h"

#include "core/program_folder.h"
#include "core/prompt_port.h"
#include "db/connection.h"
#include "db/file_replacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QSysInfo>
#include <QTextStream>

#include <sys/stat.h>

namespace core {

namespace {

QString programBaseName()
{
    const QString exe = QCoreApplication::applicationFilePath();
    const QString base = exe.isEmpty() ? QString() : QFileInfo(exe).completeBaseName();
    return base.isEmpty() ? QStringLiteral("jxc") : base;
}

const QString Section = QStringLiteral("servers/");

// Only the owner may read or write the password file; anything wider and it is not used.
bool privateFile(const QString &path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (QFile::permissions(path) & others) == 0;
}

// Whether nobody but the owner may change the file: its entries can then be trusted and
// kept when it is written again, even if others could read it.
bool ownerWritesOnly(const QString &path)
{
    const QFileDevice::Permissions others = QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (QFile::permissions(path) & others) == 0;
}

// The file's permission bits as "chmod" takes them, "0644".
QString modeText(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("?");
    return QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// Whether the reader has been told already, in this run, that the password file `path` is
// not used: the start-up, the connection dialog and its 连接 each read the settings, and the
// notice is one piece of news.
bool toldOfWidePasswordFile(const QString &path)
{
    static QSet<QString> told;
    const QString key = QFileInfo(path).absoluteFilePath();
    if (told.contains(key))
        return true;
    told.insert(key);
    return false;
}

bool holdsLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

} // namespace

QStringList splitPasswordLine(const QString &line)
{
    QStringList fields;
    QString current;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            current += line.at(++i);
        } else if (c == QLatin1Char(':')) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    return fields;
}

QString joinPasswordLine(const QStringList &fields)
{
    QStringList escaped;
    for (QString f : fields) {
        f.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        f.replace(QLatin1Char(':'), QStringLiteral("\\:"));
        f.replace(QLatin1Char('\n'), QLatin1Char(' '));
        f.replace(QLatin1Char('\r'), QLatin1Char(' '));
        escaped << f;
    }
    return escaped.join(QLatin1Char(':'));
}

IniSettings::IniSettings()
    : IniSettings(besideProgram(programBaseName() + QStringLiteral(".ini")),
                  besideProgram(programBaseName() + QStringLiteral(".pass")))
{}

IniSettings::IniSettings(const QString &iniPath, const QString &passwordPath)
    : m_iniPath(iniPath)
    , m_passwordPath(passwordPath)
{}

ServerSettings IniSettings::read(const QString &defaultName) const
{
    QSettings ini(m_iniPath, QSettings::IniFormat);
    ServerSettings s;
    s.name = ini.value(Section + QStringLiteral("name"), defaultName).toString();
    s.user = ini.value(Section + QStringLiteral("user"), DefaultUser).toString();
    s.provider = ini.value(Section + QStringLiteral("Provider"), DefaultProvider).toString();
    s.sslMode = ini.value(Section + QStringLiteral("sslmode"), QString()).toString().trimmed();
    s.sslRootCert
        = ini.value(Section + QStringLiteral("sslrootcert"), QString()).toString().trimmed();
    moveIniPassword(ini, s.name, s.user);
    if (QFile::exists(m_passwordPath) && !privateFile(m_passwordPath)) {
        if (toldOfWidePasswordFile(m_passwordPath))
            return s;
        prompts().message(QStringLiteral("提示"),
                          QStringLiteral("密码文件“%1”的权限是%2，其他用户也能读取，程序不使用"
                                         "其中的密码。请把它的权限改为0600（只有本账户可以读写）。")
                              .arg(QDir::toNativeSeparators(m_passwordPath),
                                   modeText(m_passwordPath)),
                          PromptPort::Icon::Warning);
        return s;
    }
    bool found = false;
    s.password = storedPassword(s.name, s.user, &found);
    return s;
}

void IniSettings::keepIniPrivate() const
{
    // Which server and login the program uses is the shop's business too; a file an older
    // version left open to others is closed to them.
    if (QFileInfo::exists(m_iniPath))
        QFile::setPermissions(m_iniPath, QFile::ReadOwner | QFile::WriteOwner);
}

void IniSettings::moveIniPassword(QSettings &ini, const QString &server, const QString &user) const
{
    const QString key = Section + QStringLiteral("mm");
    if (!ini.contains(key))
        return;
    const QString password = ini.value(key).toString();
    bool found = false;
    if (privateFile(m_passwordPath))
        storedPassword(server, user, &found);
    // The password file's own entry wins; the ini's is moved only where there is none, and
    // stays where it is when it cannot be moved.
    if (!password.isEmpty() && !found && !writePassword(server, user, password))
        return;
    ini.remove(key);
    ini.sync();
    keepIniPrivate();
    if (password.isEmpty() || ini.status() != QSettings::NoError)
        return;
    prompts().message(QStringLiteral("提示"),
                      QStringLiteral("服务器密码已从“%1”移到“%2”，该文件只有本账户可以读写。")
                          .arg(QDir::toNativeSeparators(m_iniPath),
                               QDir::toNativeSeparators(m_passwordPath)),
                      PromptPort::Icon::Information);
}

ServerSettings IniSettings::readForStartup() const
{
    return read(LocalServer);
}

ServerSettings IniSettings::readForDialog() const
{
    return read(LocalMarker);
}

QString IniSettings::storedPassword(const QString &server, const QString &user, bool *found) const
{
    *found = false;
    QFile f(m_passwordPath);
    if (!f.exists() || !privateFile(m_passwordPath)
        || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&f);
    QStringList lines;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QStringList fields = splitPasswordLine(line);
        if (fields.size() == 3 && fields[0] == server && fields[1] == user) {
            *found = true;
            return fields[2];
        }
        if (!line.isEmpty())
            lines << line;
    }
    // A file an administrator wrote by hand with the password alone on its one line: the
    // password of the ini's server and user, as it stands. A line of three fields is an entry
    // for a server and a user, never a password.
    if (lines.size() == 1 && splitPasswordLine(lines.first()).size() != 3) {
        *found = true;
        return lines.first();
    }
    return QString();
}

bool IniSettings::writePassword(const QString &server, const QString &user,
                                const QString &password) const
{
    QStringList lines;
    {
        QFile old(m_passwordPath);
        // A file that others could read is made private again below, but keeps the other
        // servers' entries.
        if (old.exists() && ownerWritesOnly(m_passwordPath)
            && old.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&old);
            while (!in.atEnd()) {
                const QString line = in.readLine();
                const QStringList fields = splitPasswordLine(line);
                if (fields.size() == 3 && fields[0] == server && fields[1] == user)
                    continue;
                if (!line.isEmpty())
                    lines << line;
            }
        }
    }
    if (!password.isEmpty())
        lines << joinPasswordLine({server, user, password});

    QSaveFile out(m_passwordPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Private before a single byte of it is written.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.cancelWriting();
        return false;
    }
    QTextStream ts(&out);
    for (const QString &l : lines)
        ts << l << '\n';
    ts.flush();
    return db::commitReplacement(out);
}

bool IniSettings::write(const QString &name, const QString &user, const QString &password)
{
    if (holdsLineBreak(name) || holdsLineBreak(user) || holdsLineBreak(password))
        return false;
    // Made its owner's alone before the first setting goes in; each write keeps that.
    db::createPrivateFile(m_iniPath);
    QSettings ini(m_iniPath, QSettings::IniFormat);
    ini.setValue(Section + QStringLiteral("name"), name);
    ini.setValue(Section + QStringLiteral("user"), user);
    ini.remove(Section + QStringLiteral("mm"));
    ini.sync();
    keepIniPrivate();
    const bool iniOk = ini.status() == QSettings::NoError;
    const bool passOk = writePassword(name, user, password);
    return iniOk && passOk;
}

QString IniSettings::localComputerName()
{
    return QSysInfo::machineHostName();
}

} // namespace core
