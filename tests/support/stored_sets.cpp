/*
 * The constructor picks the store by the test backend and creates its list; the other methods hand
 * through to it, opening the set again where a connection is returned. On the server, every
 * database made here bears the master name or prefix, by which the destructor drops them.
 */
#include "support/stored_sets.h"

#include "db/embedded_store.h"
#include "db/server_store.h"
#include "support/account_fixture.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>

namespace testsupport {

StoredSets::StoredSets()
{
    if (testBackend() == db::Backend::Sqlite) {
        m_store = std::make_unique<db::EmbeddedStore>(QDir(m_dir.path()).filePath("data"));
    } else {
        // The counter is shared by every instance in the process; with the process id it keeps
        // names apart across programs and instances: pid 4242 and counter 0 give
        // jxcs_master_4242_0 and prefix jxcs_4242_0_.
        static QAtomicInt counter;
        const QString tag = QStringLiteral("%1_%2")
                                .arg(QCoreApplication::applicationPid())
                                .arg(counter.fetchAndAddRelaxed(1));
        m_master = QStringLiteral("jxcs_master_") + tag;
        m_prefix = QStringLiteral("jxcs_") + tag + QLatin1Char('_');
        m_store = std::make_unique<db::ServerStore>(testServer(), m_master, m_prefix);
    }
    m_store->createList();
}

StoredSets::~StoredSets()
{
    m_store.reset();
    if (m_master.isEmpty())
        return;
    try {
        auto admin = db::Connection::openPostgres(testServer(), QStringLiteral("postgres"));
        QStringList names;
        {
            // The names are read in a block of their own, so the result rows are let go before any
            // DROP runs.
            db::Rows q = admin->exec(
                QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ? OR datname = ?"),
                {m_prefix + QLatin1Char('%'), m_master});
            while (q.next())
                names << q.value(0).toString();
        }
        // WITH (FORCE) ends sessions still connected, which would otherwise block the drop.
        for (const QString &name : names)
            admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                               .arg(db::quotedIdentifier(name)));
    } catch (...) {
        // A database left behind is removed with the test server.
    }
}

std::unique_ptr<db::Connection> StoredSets::create(const QString &code)
{
    m_store->createDatabase(code);
    m_store->addToList(code, code);
    return m_store->openSet(code);
}

QString StoredSets::backup(db::Connection &conn, const QString &code)
{
    // The counter keeps two backups of one set apart: code A01 gives A01-1.bak, then A01-2.bak.
    const QString file =
        QDir(m_dir.path()).filePath(QStringLiteral("%1-%2.bak").arg(code).arg(++m_backups));
    m_store->backup(conn, code, file);
    return file;
}

std::unique_ptr<db::Connection> StoredSets::restore(std::unique_ptr<db::Connection> conn,
                                                    const QString &code, const QString &file)
{
    // The set's connection is closed before the store restores over it.
    conn.reset();
    m_store->restore(code, file);
    return m_store->openSet(code);
}

} // namespace testsupport
