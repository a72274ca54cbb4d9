#pragma once

#include "db/account_set_store.h"

namespace db {

// Account sets on a PostgreSQL server: the list lives in a database of the program's own
// (the master database), each set in a database named after its code. Backups are files
// of the embedded format, so a set moves between the two backends by backup and restore.
class ServerStore : public AccountSetStore
{
public:
    static inline const QString DefaultMasterDatabase = QStringLiteral("jxc_master");
    // Set databases carry a prefix, so that no code can name a database of the server's own
    // ("postgres", "template1") or of another program.
    static inline const QString DefaultDatabasePrefix = QStringLiteral("jxc_");

    // Connects to the master database, creating it when missing. Throws when the server
    // cannot be reached.
    explicit ServerStore(const ServerParams &server,
                         const QString &masterDatabase = DefaultMasterDatabase,
                         const QString &databasePrefix = DefaultDatabasePrefix);

    Connection &master() override { return *m_master; }
    void createDatabase(const QString &code) override;
    void dropDatabase(const QString &code) override;
    std::unique_ptr<Connection> openSet(const QString &code) override;
    void backup(Connection &conn, const QString &code, const QString &file,
                const CopyProgressReport &progress = {}) override;
    void restore(const QString &code, const QString &file,
                 const CopyProgressReport &progress = {}) override;

    // The server database that holds set `code`.
    QString databaseName(const QString &code) const;

private:
    std::unique_ptr<Connection> admin() const;
    bool databaseExists(Connection &admin, const QString &name) const;
    // Other sessions connected to database `name`.
    int sessionsOn(Connection &admin, const QString &name) const;

    ServerParams m_server;
    QString m_prefix;
    std::unique_ptr<Connection> m_master;
};

// A database or table name quoted for PostgreSQL.
QString quotedIdentifier(const QString &name);

// Creates database `name` on the server of `admin` as every database of the program is
// made: UTF-8, its letters told apart as the embedded database tells them, so that text keys
// compare alike on both backends: ASCII letters without regard to case, every other
// character as it is ("ÄÖ7" and "äö7" are two codes on either).
void createServerDatabase(Connection &admin, const QString &name);

} // namespace db
