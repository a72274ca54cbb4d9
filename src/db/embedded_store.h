#pragma once

#include "db/account_set_store.h"

namespace db {

// Account sets on this computer: the folder `dataDir` holds master.db (the list), the
// template SampleData and one SQLite file per set, named by its code.
class EmbeddedStore : public AccountSetStore
{
public:
    explicit EmbeddedStore(const QString &dataDir);

    Connection &master() override { return *m_master; }
    void createDatabase(const QString &code) override;
    void dropDatabase(const QString &code) override;
    std::unique_ptr<Connection> openSet(const QString &code) override;
    void backup(Connection &conn, const QString &code, const QString &file,
                const CopyProgressReport &progress = {}) override;
    void restore(const QString &code, const QString &file,
                 const CopyProgressReport &progress = {}) override;

    QString setPath(const QString &code) const;
    QString dataDir() const { return m_dataDir; }

    // Whether `file` is one of the files of the data folder `dataDir` that a backup must never
    // replace: the list master.db, the template SampleData or an account set's file (any
    // "<code>.db", listed or not), or a log of one of them; by its name or through a link.
    static bool isDataFile(const QString &dataDir, const QString &file);

private:
    QString lockPath(const QString &code) const;

    QString m_dataDir;
    std::unique_ptr<Connection> m_master;
};

} // namespace db
