#pragma once

#include "db/account_set_store.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// Account sets kept as one installation of the program keeps them, in a store of the test
// backend (a data folder, or databases of their own on the test server, dropped
// afterwards): for the tests that back a set up and restore it. Two of these are two
// installations, whose sets may share a code.
class StoredSets
{
public:
    StoredSets();
    ~StoredSets();
    StoredSets(const StoredSets &) = delete;
    StoredSets &operator=(const StoredSets &) = delete;

    db::AccountSetStore &store() { return *m_store; }
    // Creates set `code` and opens it.
    std::unique_ptr<db::Connection> create(const QString &code);
    // Backs set `code`, open as `conn`, up into a file of its own: its path.
    QString backup(db::Connection &conn, const QString &code);
    // Restores set `code` from `file` (the set closed first: `conn` is let go) and opens it
    // again.
    std::unique_ptr<db::Connection> restore(std::unique_ptr<db::Connection> conn,
                                            const QString &code, const QString &file);

private:
    QTemporaryDir m_dir;
    QString m_master, m_prefix;  // the server's, when the sets are there
    std::unique_ptr<db::AccountSetStore> m_store;
    int m_backups = 0;
};

} // namespace testsupport
