#include "core/ini_settings.h"
#include "support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The permission bits of `path`, as ls shows them.
int fileMode(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class IniSettingsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString ini() const { return QDir(dir.path()).filePath("jxc.ini"); }
    QString pass() const { return QDir(dir.path()).filePath("jxc.pass"); }
    QByteArray read(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(IniSettingsTest, MissingIniGivesTheDefaults)
{
    core::IniSettings s(ini(), pass());
    const core::ServerSettings start = s.readForStartup();
    EXPECT_EQ(start.name, QStringLiteral("(LOCAL)"));
    EXPECT_EQ(start.user, QStringLiteral("sa"));
    EXPECT_TRUE(start.password.isEmpty());
    const core::ServerSettings dialog = s.readForDialog();
    EXPECT_EQ(dialog.name, QStringLiteral("#local#"));
    EXPECT_EQ(dialog.provider, QStringLiteral("SQLOLEDB.1"));
    EXPECT_FALSE(QFile::exists(ini())) << "reading writes nothing";
}

TEST_F(IniSettingsTest, UnreadableIniGivesTheDefaults)
{
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x00\xff\xfe garbage [[[\n=== \n", 20);
    }
    core::IniSettings s(ini(), pass());
    EXPECT_EQ(s.readForStartup().name, QStringLiteral("(LOCAL)"));
    EXPECT_EQ(s.readForStartup().user, QStringLiteral("sa"));
}

TEST_F(IniSettingsTest, PasswordStaysOutOfTheIniInAPrivateFile)
{
    core::IniSettings s(ini(), pass());
    ASSERT_TRUE(
        s.write(QStringLiteral("db.example"), QStringLiteral("erp"), QStringLiteral("s3:cr\\t")));
    EXPECT_FALSE(read(ini()).contains("s3")) << "no password in the ini";
    {
        QSettings q(ini(), QSettings::IniFormat);
        EXPECT_EQ(q.value("servers/name").toString(), QStringLiteral("db.example"));
        EXPECT_EQ(q.value("servers/user").toString(), QStringLiteral("erp"));
        EXPECT_FALSE(q.contains("servers/mm"));
    }
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(pass()) & (others | QFile::ExeOwner), QFile::Permissions());
    EXPECT_TRUE(QFile::permissions(pass()) & QFile::ReadOwner);
    const core::ServerSettings back = s.readForStartup();
    EXPECT_EQ(back.name, QStringLiteral("db.example"));
    EXPECT_EQ(back.password, QStringLiteral("s3:cr\\t"));

    // The password file holds one entry per server and user.
    ASSERT_TRUE(s.write(QStringLiteral("other"), QStringLiteral("erp"), QStringLiteral("two")));
    EXPECT_EQ(s.readForStartup().password, QStringLiteral("two"));
    ASSERT_TRUE(
        s.write(QStringLiteral("db.example"), QStringLiteral("erp"), QStringLiteral("three")));
    EXPECT_EQ(s.readForStartup().password, QStringLiteral("three"));
    EXPECT_EQ(read(pass()).count('\n'), 2);
}

// The ini names the server and its login: only the program's account reads it, whatever the
// umask, also where an older version left it open to others.
TEST_F(IniSettingsTest, IniIsItsOwnersAlone)
{
    const mode_t oldMask = ::umask(022);
    const auto putMaskBack = qScopeGuard([oldMask] { ::umask(oldMask); });
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    core::IniSettings s(ini(), pass());
    ASSERT_TRUE(s.write(QStringLiteral("db.example"), QStringLiteral("erp"), QString()));
    EXPECT_EQ(fileMode(ini()), 0600);
    ASSERT_TRUE(QFile::setPermissions(ini(), ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(s.write(QStringLiteral("db.example"), QStringLiteral("erp2"), QString()));
    EXPECT_EQ(fileMode(ini()), 0600);
}

// A workstation prepared by hand as the README shows, without the connection dialog: the
// ini names the server and the user, the private password file holds the password alone or
// in the full form. Lines that are no password of this server and user are not used.
TEST_F(IniSettingsTest, PasswordFileWrittenByHandIsUsed)
{
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[servers]\nname=db.shop\nuser=erp\n");
    }
    const struct
    {
        const char *file;
        const char *password;
    } cases[] = {
        {"the-password\n", "the-password"},
        {"pa ss:w0rd\n", "pa ss:w0rd"},
        {"db.shop:erp:the-password\n", "the-password"},
        {"other:erp:x\ndb.shop:erp:a\\:b\\:c\n", "a:b:c"},
        {"other:erp:x\n", ""},
        {"db.shop:sa:x\n", ""},
        {"one\ntwo\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QFile::remove(pass());
        {
            QFile f(pass());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
            f.write(c.file);
        }
        testsupport::ScriptedPrompts prompts;
        const core::ServerSettings s = core::IniSettings(ini(), pass()).readForStartup();
        EXPECT_EQ(s.name, QStringLiteral("db.shop"));
        EXPECT_EQ(s.user, QStringLiteral("erp"));
        EXPECT_EQ(s.password, QString::fromUtf8(c.password));
        EXPECT_TRUE(prompts.texts().isEmpty());
    }
}

TEST_F(IniSettingsTest, PasswordFileReadableByOthersIsIgnored)
{
    core::IniSettings s(ini(), pass());
    ASSERT_TRUE(s.write(QStringLiteral("srv"), QStringLiteral("u"), QStringLiteral("pw")));
    QFile::setPermissions(pass(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    testsupport::ScriptedPrompts prompts;
    EXPECT_TRUE(s.readForStartup().password.isEmpty());
    // The start-up, the connection dialog and its 连接 each read the settings again: the
    // reader is told once.
    EXPECT_TRUE(s.readForDialog().password.isEmpty());
    EXPECT_TRUE(core::IniSettings(ini(), pass()).readForDialog().password.isEmpty());
    // The reader is told which file and why, not left to wonder why the login fails.
    EXPECT_EQ(prompts.texts(),
              QStringList{QStringLiteral("密码文件“%1”的权限是0604，其他用户也能读取，程序不使用"
                                         "其中的密码。请把它的权限改为0600（只有本账户可以读写）。")
                              .arg(pass())});
}

// Rewriting a password file that others could read makes it private again and keeps the
// entries of the other servers.
TEST_F(IniSettingsTest, RewritingAWidenedPasswordFileKeepsTheOtherServers)
{
    core::IniSettings s(ini(), pass());
    ASSERT_TRUE(s.write(QStringLiteral("first"), QStringLiteral("u"), QStringLiteral("one")));
    QFile::setPermissions(pass(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ASSERT_TRUE(s.write(QStringLiteral("second"), QStringLiteral("u"), QStringLiteral("two")));
    EXPECT_FALSE(QFile::permissions(pass()) & QFile::ReadOther);
    ASSERT_TRUE(s.write(QStringLiteral("first"), QStringLiteral("u"), QStringLiteral("one")));
    EXPECT_EQ(read(pass()).count('\n'), 2) << read(pass()).constData();
    EXPECT_EQ(s.readForStartup().password, QStringLiteral("one"));
}

// A line break cannot be kept in a line of the password file: the settings are refused
// as a whole, never saved changed.
TEST_F(IniSettingsTest, LineBreaksAreRefusedNotChanged)
{
    core::IniSettings s(ini(), pass());
    ASSERT_TRUE(s.write(QStringLiteral("srv"), QStringLiteral("u"), QStringLiteral("old")));
    const QStringList broken{QStringLiteral("pa\nss"), QStringLiteral("pa\rss")};
    for (const QString &b : broken) {
        EXPECT_FALSE(s.write(QStringLiteral("srv"), QStringLiteral("u"), b));
        EXPECT_FALSE(s.write(QStringLiteral("srv"), b, QStringLiteral("pw")));
        EXPECT_FALSE(s.write(b, QStringLiteral("u"), QStringLiteral("pw")));
    }
    const core::ServerSettings kept = s.readForStartup();
    EXPECT_EQ(kept.name, QStringLiteral("srv"));
    EXPECT_EQ(kept.user, QStringLiteral("u"));
    EXPECT_EQ(kept.password, QStringLiteral("old"));
}

TEST_F(IniSettingsTest, OldIniPasswordIsReadThenMovedOut)
{
    {
        QSettings q(ini(), QSettings::IniFormat);
        q.setValue("servers/name", "srv");
        q.setValue("servers/user", "u");
        q.setValue("servers/mm", "legacy");
        q.setValue("servers/Provider", "PG");
    }
    core::IniSettings s(ini(), pass());
    EXPECT_EQ(s.readForStartup().password, QStringLiteral("legacy"));
    EXPECT_EQ(s.readForDialog().provider, QStringLiteral("PG"));
    ASSERT_TRUE(s.write(QStringLiteral("srv"), QStringLiteral("u"), QStringLiteral("legacy")));
    EXPECT_FALSE(read(ini()).contains("legacy"));
    EXPECT_EQ(s.readForStartup().password, QStringLiteral("legacy"));
    QSettings q(ini(), QSettings::IniFormat);
    EXPECT_EQ(q.value("servers/Provider").toString(), QStringLiteral("PG")) << "Provider is kept";
}

// A password an older version kept in the ini is moved into the private password file at
// the first reading, with a notice, and is never in the ini again; an entry the password
// file has already wins.
TEST_F(IniSettingsTest, IniPasswordMovesIntoThePrivatePasswordFile)
{
    const auto legacyIni = [&](const QString &password) {
        QSettings q(ini(), QSettings::IniFormat);
        q.setValue("servers/name", "srv");
        q.setValue("servers/user", "u");
        q.setValue("servers/mm", password);
    };
    legacyIni(QStringLiteral("legacy"));
    core::IniSettings s(ini(), pass());
    testsupport::ScriptedPrompts prompts;
    EXPECT_EQ(s.readForDialog().password, QStringLiteral("legacy"));
    EXPECT_FALSE(read(ini()).contains("legacy"));
    EXPECT_FALSE(read(ini()).contains("mm"));
    EXPECT_TRUE(read(pass()).contains("legacy"));
    EXPECT_EQ(QFile::permissions(pass()) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(prompts.texts(),
              QStringList{QStringLiteral("服务器密码已从“%1”移到“%2”，该文件只有本账户可以读写。")
                              .arg(ini(), pass())});
    prompts.clear();
    EXPECT_EQ(s.readForStartup().password, QStringLiteral("legacy"));
    EXPECT_TRUE(prompts.texts().isEmpty());

    // An old ini coming back beside a password file of its own: the file's entry stays.
    legacyIni(QStringLiteral("stale"));
    EXPECT_EQ(s.readForStartup().password, QStringLiteral("legacy"));
    EXPECT_FALSE(read(ini()).contains("stale"));
    EXPECT_FALSE(read(pass()).contains("stale"));
}

TEST_F(IniSettingsTest, TlsModeAndRootCertificateComeFromTheIni)
{
    core::IniSettings s(ini(), pass());
    EXPECT_EQ(s.readForStartup().sslMode, QString());
    {
        QSettings q(ini(), QSettings::IniFormat);
        q.setValue("servers/name", "db.example");
        q.setValue("servers/sslmode", "verify-full");
        q.setValue("servers/sslrootcert", "/etc/jxc/root.crt");
    }
    const core::ServerSettings server = s.readForStartup();
    EXPECT_EQ(server.sslMode, QStringLiteral("verify-full"));
    EXPECT_EQ(server.sslRootCert, QStringLiteral("/etc/jxc/root.crt"));
    // Saving the connection keeps them.
    ASSERT_TRUE(s.write(QStringLiteral("db.example"), QStringLiteral("erp"), QStringLiteral("pw")));
    EXPECT_EQ(s.readForStartup().sslMode, QStringLiteral("verify-full"));
}

TEST(PasswordLine, EscapesRoundTrip)
{
    const QStringList fields{QStringLiteral("a:b"), QStringLiteral("c\\d"), QStringLiteral("")};
    EXPECT_EQ(core::splitPasswordLine(core::joinPasswordLine(fields)), fields);
}

} // namespace
