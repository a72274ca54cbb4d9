#include "db/backup_source.h"

#include "db/account_set_store.h"
#include "db/account_template.h"
#include "db/backup_file.h"
#include "db/backup_values.h"
#include "db/connection.h"
#include "db/schema_upgrade.h"

#include <sqlite3.h>

namespace db {

namespace {

// Drops every trigger of the file `conn`: the upgrade of a backup changes its rows, and what
// a backup's own triggers would do then would come over with them. The upgrade makes the
// triggers it needs itself; the restored set gets the schema's.
void dropTriggers(Connection &conn)
{
    Transaction tx(conn);
    QStringList names;
    {
        KeptRows q = conn.rows(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'"), {});
        while (q.next())
            names << q.value(0).toString();
    }
    for (const QString &name : names)
        conn.exec(QStringLiteral("DROP TRIGGER \"%1\"")
                      .arg(QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))));
    tx.commit();
}

} // namespace

BackupSource::BackupSource(const QString &file, const QString &code, const QString &workFolder,
                           const QString &workName, const CopyProgressReport &progress)
    : m_file(file)
    , m_code(code)
    , m_opened(std::make_unique<BackupFile>(file))
{
    // The file opened here is the one checked, copied and read, whatever takes its name.
    AccountSetStore::requireBackupOf(*m_opened, code, progress);
    if (m_opened->schemaVersion() != AccountSchemaVersion) {
        m_upgraded = std::make_unique<WorkingFile>(workFolder, workName);
        if (!m_opened->copyTo(m_upgraded->path()))
            throw DbError(cannotCopyMessage(file));
        // The copy is checked again: what is restored is what was checked.
        AccountSetStore::requireBackupOf(m_upgraded->path(), code, progress);
        {
            auto conn = Connection::openSqlite(m_upgraded->path());
            dropTriggers(*conn);
            upgradeAccountSchema(*conn);
            conn->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            conn->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        // The copy brought up to date is read as the backup is: through one handle.
        m_opened = std::make_unique<BackupFile>(m_upgraded->path());
    }
    m_path = m_opened->uri();
    m_reader = std::make_unique<SqliteReader>(m_path);
    // No value is read whole that is longer than any the program writes.
    sqlite3_limit(m_reader->handle(), SQLITE_LIMIT_LENGTH, int(MostValueBytes));
    m_reader->beginSnapshot();
    requireSameIn(m_reader->handle(), QStringLiteral("main"));
}

void BackupSource::requireSameIn(sqlite3 *db, const QString &schema) const
{
    // Schema names come from the program, never from input.
    if (firstText(db, QStringLiteral("PRAGMA %1.user_version").arg(schema))
        != QString::number(AccountSchemaVersion))
        throw BackupRefusedError(BackupCheck::OtherVersion,
                                 QStringLiteral("文件“%1”在读取时被更改了。").arg(m_file));
    if (firstText(db, QStringLiteral("SELECT code FROM %1.ztxx").arg(schema))
            .compare(m_code, Qt::CaseInsensitive)
        != 0)
        throw BackupRefusedError(BackupCheck::OtherSet,
                                 QStringLiteral("文件“%1”在读取时被更改了。").arg(m_file));
}

BackupSource::~BackupSource()
{
    // The reader goes before its file.
    m_reader.reset();
    m_opened.reset();
}

} // namespace db
