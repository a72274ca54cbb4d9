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

    // Whether `file` is in the data folder `dataDir`, which no backup may replace and no
    // restore read as a backup: the list master.db, the template SampleData, an account
    // set's file (any "<code>.db", listed or not), its logs, shared memory, lock and upgrade
    // lock, the working files and folders of restores, or anything else there, or the folder
    // itself. Judged by what the files and folders are (their device and inode), not by
    // their names: the file named, what a link leads to, and the folder a new file of that
    // name would go into, reached by whatever name (a link, a second mount of a folder, a
    // hard link).
    static bool isDataFile(const QString &dataDir, const QString &file);
    // What a person is told when a backup or a restore is asked to use such a file.
    static inline const QString DataFileMessage =
        QStringLiteral("所选文件是帐套的数据文件，不能用作备份文件。");

private:
    QString lockPath(const QString &code) const;

    QString m_dataDir;
    std::unique_ptr<Connection> m_master;
};

} // namespace db
