#include "support/account_fixture.h"

#include "db/account_template.h"

#include <QDir>
#include <QFile>

namespace testsupport {

namespace {

// The template is built once per test program and copied for each test.
QString templatePath()
{
    static QTemporaryDir dir;
    static const QString path = db::ensureTemplate(dir.path());
    return path;
}

} // namespace

AccountSet::AccountSet()
{
    m_path = QDir(m_dir.path()).filePath(QStringLiteral("TEST.db"));
    if (!QFile::copy(templatePath(), m_path))
        throw std::runtime_error("cannot copy the account-set template");
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    m_conn = db::Connection::openSqlite(m_path);
}

std::unique_ptr<db::Connection> AccountSet::openAnother() const
{
    return db::Connection::openSqlite(m_path);
}

} // namespace testsupport
