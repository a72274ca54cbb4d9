#include "db/concurrent_reads.h"

#include "db/connection.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>

#include <libpq-fe.h>

namespace db {

// Extra connections to the server of a connection, opened as its reads need them and kept
// until it closes: a new server connection costs a round trip of authentication, and its
// first statements more than later ones.
class ServerHelpers
{
public:
    explicit ServerHelpers(const QSqlDatabase &db)
    {
        const auto add = [&](const char *key, const QString &value) {
            if (value.isEmpty())
                return;
            m_keys.push_back(key);
            m_values.push_back(value.toUtf8());
        };
        add("host", db.hostName());
        add("port", db.port() > 0 ? QString::number(db.port()) : QString());
        add("user", db.userName());
        add("password", db.password());
        add("dbname", db.databaseName());
        add("connect_timeout", QStringLiteral("10"));
    }
    ~ServerHelpers()
    {
        for (PGconn *c : m_conns)
            PQfinish(c);
    }
    ServerHelpers(const ServerHelpers &) = delete;
    ServerHelpers &operator=(const ServerHelpers &) = delete;

    // Helper `i`, connected and idle; nullptr when the server takes no more connections
    // (then none is tried again for a minute).
    PGconn *get(int i)
    {
        while (int(m_conns.size()) <= i)
            m_conns.push_back(nullptr);
        PGconn *&c = m_conns[size_t(i)];
        if (c && PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE)
            return c;
        if (c) {
            PQfinish(c);
            c = nullptr;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (m_failedAt && now - m_failedAt < RetryAfterMs)
            return nullptr;
        std::vector<const char *> keys, values;
        for (size_t k = 0; k < m_keys.size(); ++k) {
            keys.push_back(m_keys[k]);
            values.push_back(m_values[k].constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        c = PQconnectdbParams(keys.data(), values.data(), 0);
        bool ready = PQstatus(c) == CONNECTION_OK;
        if (ready) {
            PGresult *r = PQexec(c, serverSessionSql().toUtf8().constData());
            ready = PQresultStatus(r) == PGRES_TUPLES_OK;
            PQclear(r);
        }
        if (!ready) {
            PQfinish(c);
            c = nullptr;
            m_failedAt = now;
            return nullptr;
        }
        m_failedAt = 0;
        return c;
    }

private:
    static constexpr qint64 RetryAfterMs = 60000;
    std::vector<const char *> m_keys;
    std::vector<QByteArray> m_values;
    std::vector<PGconn *> m_conns;
    qint64 m_failedAt = 0;
};

namespace {

bool command(PGconn *c, const QByteArray &sql)
{
    PGresult *r = PQexec(c, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
}

// Waits for the statement running on `c` and discards what it answers.
void drain(PGconn *c)
{
    while (PGresult *r = PQgetResult(c))
        PQclear(r);
}

} // namespace

int ConcurrentReads::pieces(const Connection &conn)
{
    return conn.backend() == Backend::Postgres && !conn.inTransaction() ? MostAtOnce : 1;
}

ConcurrentReads::ConcurrentReads(Connection &conn, std::vector<Statement> statements,
                                 RowStream::Format format)
    : m_conn(conn)
    , m_statements(std::move(statements))
    , m_format(format)
    , m_pending(m_statements.size(), nullptr)
{
    if (m_statements.size() < 2 || pieces(conn) < 2)
        return;
    if (!conn.inReadSnapshot())
        m_ownSnapshot = conn.beginReadSnapshot();
    // The snapshot's name is the server's own ("00000003-0000001B-1"); anything else is
    // not put into a statement.
    const QString snapshot = conn.scalar(QStringLiteral("SELECT pg_export_snapshot()")).toString();
    static const QRegularExpression name(QStringLiteral("^[0-9A-Fa-f-]+$"));
    if (!name.match(snapshot).hasMatch())
        return;
    if (!conn.serverHelpers())
        conn.serverHelpers() = std::make_shared<ServerHelpers>(conn.database());
    ServerHelpers &helpers = *conn.serverHelpers();
    const QByteArray importSnapshot = "SET TRANSACTION SNAPSHOT '" + snapshot.toLatin1() + "'";
    const int resultFormat = m_format == RowStream::Format::Binary ? 1 : 0;
    for (size_t i = 1; i < m_statements.size() && int(i) < MostAtOnce; ++i) {
        PGconn *c = helpers.get(int(i) - 1);
        if (!c)
            break;
        if (!command(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
            break;
        const ServerStatement st(conn, m_statements[i].sql, m_statements[i].params);
        if (!command(c, importSnapshot)
            || !PQsendQueryParams(c, st.text.constData(), st.count(), nullptr, st.values(),
                                  nullptr, nullptr, resultFormat)) {
            command(c, "ROLLBACK");
            break;
        }
        m_pending[i] = c;
        ++m_elsewhere;
    }
}

ConcurrentReads::~ConcurrentReads()
{
    cancelPending();
    if (m_ownSnapshot)
        m_conn.endReadSnapshot();
}

void ConcurrentReads::cancelPending() noexcept
{
    for (PGconn *&c : m_pending) {
        if (!c)
            continue;
        if (PGcancel *cancel = PQgetCancel(c)) {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
        }
        drain(c);
        command(c, "ROLLBACK");
        c = nullptr;
    }
}

RowStream ConcurrentReads::rows(int i)
{
    const Statement &st = m_statements.at(size_t(i));
    PGconn *c = m_pending.at(size_t(i));
    if (!c)
        return RowStream(m_conn, st.sql, st.params, m_format);
    m_pending[size_t(i)] = nullptr;
    PGresult *result = PQgetResult(c);
    drain(c);
    if (!result || PQstatus(c) != CONNECTION_OK) {
        // The extra connection is lost (it is replaced when next needed): the statement
        // runs here, in the same snapshot.
        PQclear(result);
        return RowStream(m_conn, st.sql, st.params, m_format);
    }
    command(c, "COMMIT");
    return RowStream::fromResult(c, result, st.sql, m_format);
}

} // namespace db
