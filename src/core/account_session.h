#pragma once

#include "core/ini_settings.h"

#include <QString>

#include <functional>
#include <memory>

namespace db {
class AccountSetStore;
class Connection;
} // namespace db

namespace core {

// The program's two connections: the account-set store with its master connection (the
// list of account sets), open from the start-up step to the end of the run, and the
// connection to the account set in use, which the chooser, the new-set dialog, delete,
// restore and the change of account set close and open again.
class AccountSession
{
public:
    // The one session of the program.
    static AccountSession &instance();

    AccountSession();
    ~AccountSession();
    AccountSession(const AccountSession &) = delete;
    AccountSession &operator=(const AccountSession &) = delete;

    db::AccountSetStore *store() const { return m_store.get(); }
    // Replaces the store; the set connection is closed first.
    void setStore(std::unique_ptr<db::AccountSetStore> store);

    // The connection to the account set in use, or nullptr while none is open.
    db::Connection *connection() const { return m_connection.get(); }
    // The code of the set that connection() is on (empty while closed).
    QString connectionCode() const { return m_code; }

    // Closes the set connection and opens one on set `code`. Throws db::DbError; the set
    // connection is then closed.
    void openSet(const QString &code);
    void closeSet();

    // Called with the new set connection (nullptr when closed) every time it changes, so
    // that the data module's services run on it.
    using ConnectionListener = std::function<void(db::Connection *)>;
    void setConnectionListener(ConnectionListener listener);

    // Runs `handler` each time a set other than the one opened last is opened, so that
    // windows forget what they kept of the previous set (queries, filters, choices).
    static void addSetChangeHandler(std::function<void()> handler);

private:
    void changed();

    std::unique_ptr<db::AccountSetStore> m_store;
    std::unique_ptr<db::Connection> m_connection;
    QString m_code;
    QString m_lastOpened;
    ConnectionListener m_listener;
};

// The folder of the embedded account sets: `data/` beside the program.
QString embeddedDataFolder();

// Whether a server name stands for the local server: "(LOCAL)" or this computer's own name
// (the name the connection windows show for it), in any letter case.
bool isLocalServerName(const QString &name);

// Opens the account-set store that a server name stands for: the local server
// (isLocalServerName) is the embedded store in embeddedDataFolder(); any other name is a
// PostgreSQL server, "host" or "host:port", opened through the installed server opener or
// else openServerStore. Throws db::DbError when the store cannot be reached.
std::unique_ptr<db::AccountSetStore> openAccountSetStore(const ServerSettings &server);

// The PostgreSQL store of a server name "host" or "host:port" (port 5432 by default).
std::unique_ptr<db::AccountSetStore> openServerStore(const ServerSettings &server);

using ServerStoreOpener
    = std::function<std::unique_ptr<db::AccountSetStore>(const ServerSettings &)>;
void setServerStoreOpener(ServerStoreOpener opener);

// The server connection text of the shared state: provider, user and server, without the
// database name and without the password (connections are opened through the store).
QString connectBaseText(const QString &provider, const ServerSettings &server);

} // namespace core
