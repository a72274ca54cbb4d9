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

private:
    QString lockPath(const QString &code) const;

    QString m_dataDir;
    std::unique_ptr<Connection> m_master;
};

} // namespace db
