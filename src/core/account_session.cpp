/*
 * Keeps the program's one AccountSession: the account-set store, the connection to the set in use,
 * a listener told of each connection change, and static handlers run when a different set is
 * opened. instance() wires the listener to the data module once. Free functions choose the store:
 * a local server name gives the embedded store beside the program, and any other name goes to an
 * installed opener or to a PostgreSQL store built from "host" or "host:port".
 */
#include "core/account_session.h"

#include "core/data_module.h"
#include "core/program_folder.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/embedded_store.h"
#include "db/server_store.h"

#include <vector>

namespace core {

namespace {

ServerStoreOpener &serverOpener()
{
    // Empty by default; openAccountSetStore falls back to openServerStore while it is empty.
    static ServerStoreOpener opener;
    return opener;
}

std::vector<std::function<void()>> &setChangeHandlers()
{
    static std::vector<std::function<void()>> handlers;
    return handlers;
}

} // namespace

void AccountSession::addSetChangeHandler(std::function<void()> handler)
{
    setChangeHandlers().push_back(std::move(handler));
}

AccountSession &AccountSession::instance()
{
    static AccountSession session;
    // The data module's services run on the program's set connection.
    static const bool wired = [] {
        session.setConnectionListener([](db::Connection *conn) { dm1().setConnection(conn); });
        return true;
    }();
    Q_UNUSED(wired)
    return session;
}

AccountSession::AccountSession() = default;

AccountSession::~AccountSession()
{
    // The connection is released before the store it was opened from.
    m_connection.reset();
    m_store.reset();
}

void AccountSession::setStore(std::unique_ptr<db::AccountSetStore> store)
{
    closeSet();
    m_store = std::move(store);
}

void AccountSession::openSet(const QString &code)
{
    // Closing first means that when there is no store, or m_store->openSet throws, the session is
    // left closed with an empty code, and the listener has already been given nullptr.
    closeSet();
    if (!m_store)
        throw db::DbError(QStringLiteral("还没有连接数据库服务器，请先设置数据库链接。"));
    m_connection = m_store->openSet(code);
    m_code = code;
    changed();
    // m_lastOpened is not cleared by closeSet, and it compares without case. Closing "A01" and
    // then opening "a01" therefore runs no handlers, while opening "B02" does. The handlers run
    // after the listener has moved the data module to the new connection.
    if (code.compare(m_lastOpened, Qt::CaseInsensitive) != 0) {
        m_lastOpened = code;
        for (const auto &handler : setChangeHandlers())
            handler();
    }
}

void AccountSession::closeSet()
{
    if (!m_connection)
        return;
    // Those who work on the connection let go of it before it goes.
    std::unique_ptr<db::Connection> old = std::move(m_connection);
    m_code.clear();
    changed();
    // The old connection is destroyed only after the listener has been told nullptr.
    old.reset();
}

void AccountSession::setConnectionListener(ConnectionListener listener)
{
    m_listener = std::move(listener);
    changed();
}

void AccountSession::changed()
{
    if (m_listener)
        m_listener(m_connection.get());
}

QString embeddedDataFolder()
{
    return besideProgram(QStringLiteral("data"));
}

std::unique_ptr<db::AccountSetStore> openServerStore(const ServerSettings &server)
{
    // A server name is "host" or "host:port" of a PostgreSQL server.
    db::ServerParams params;
    const QString name = server.name.trimmed();
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    // "db1:6543": colon 3, port 6543, host "db1". "db1": colon -1, port 5432, host "db1". "db1:x":
    // toInt fails, so the whole "db1:x" stays the host, with 5432. With a leading ':' (colon 0) no
    // port is read.
    const int port = colon > 0 ? name.mid(colon + 1).toInt(&portOk) : 0;
    params.host = portOk ? name.left(colon) : name;
    params.port = portOk ? port : 5432;
    params.user = server.user;
    params.password = server.password;
    params.sslMode = server.sslMode;
    params.sslRootCert = server.sslRootCert;
    return std::make_unique<db::ServerStore>(params);
}

bool isLocalServerName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.compare(IniSettings::LocalServer, Qt::CaseInsensitive) == 0)
        return true;
    // The connection windows offer this computer's own name for the local server; saved
    // unchanged, it must lead back to the same sets.
    const QString computer = IniSettings::localComputerName();
    // An empty computer name never matches, so a blank name is local only through the LocalServer
    // comparison.
    return !computer.isEmpty() && n.compare(computer, Qt::CaseInsensitive) == 0;
}

std::unique_ptr<db::AccountSetStore> openAccountSetStore(const ServerSettings &server)
{
    if (isLocalServerName(server.name))
        return std::make_unique<db::EmbeddedStore>(embeddedDataFolder());
    // An installed opener replaces openServerStore entirely; a null result from either becomes a
    // DbError naming the server.
    auto store = serverOpener() ? serverOpener()(server) : openServerStore(server);
    if (!store)
        throw db::DbError(QStringLiteral("连接不上数据库服务器“%1”。").arg(server.name));
    return store;
}

void setServerStoreOpener(ServerStoreOpener opener)
{
    serverOpener() = std::move(opener);
}

QString connectBaseText(const QString &provider, const ServerSettings &server)
{
    return QStringLiteral("Provider=") + provider
           + QStringLiteral(";Persist Security Info=True;User ID=") + server.user
           + QStringLiteral(";Data Source=") + server.name + QStringLiteral(";Initial Catalog=");
}

} // namespace core
