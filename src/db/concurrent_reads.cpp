#include "db/concurrent_reads.h"

#include "db/connection.h"
#include "db/server_pipeline.h"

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
    try {
        start();
    } catch (...) {
        // No destructor runs for a constructor that throws: nothing is left running and
        // the snapshot begun here ends.
        cancelPending();
        if (m_ownSnapshot)
            conn.endReadSnapshot();
        throw;
    }
}

void ConcurrentReads::start()
{
    Connection &conn = m_conn;
    // The snapshot's name is the server's own ("00000003-0000001B-1"); anything else is
    // not put into a statement. The planner settings go with it, so that a statement runs
    // on the plan it would have had on the caller's connection (a ledger's generic plan).
    const QVariantList exported = conn.firstRow(
        QStringLiteral("SELECT pg_export_snapshot(), current_setting('plan_cache_mode'), "
                       "current_setting('max_parallel_workers_per_gather')"));
    static const QRegularExpression name(QStringLiteral("^[0-9A-Fa-f-]+$"));
    if (exported.size() < 3 || !name.match(exported.at(0).toString()).hasMatch())
        return;
    PGconn *own = serverHandle(conn.database());
    if (!own)
        return;
    if (!conn.serverHelpers())
        conn.serverHelpers() = std::make_shared<ServerHelpers>(conn.database());
    ServerHelpers &helpers = *conn.serverHelpers();
    const QByteArray importSnapshot =
        "SET TRANSACTION SNAPSHOT '" + exported.at(0).toString().toLatin1() + "'";
    const QByteArray planMode = exported.at(1).toString().toUtf8();
    const QByteArray workers = exported.at(2).toString().toUtf8();
    const char *const settings[] = {planMode.constData(), workers.constData()};
    const int resultFormat = m_format == RowStream::Format::Binary ? 1 : 0;
    for (size_t i = 1; i < m_statements.size() && int(i) < MostAtOnce; ++i) {
        PGconn *c = helpers.get(int(i) - 1);
        if (!c)
            break;
        if (!command(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
            break;
        const ServerStatement st(conn, m_statements[i].sql, m_statements[i].params);
        PGresult *set = nullptr;
        const bool ready =
            command(c, importSnapshot)
            && (set = PQexecParams(c,
                                   "SELECT set_config('plan_cache_mode', $1, true), "
                                   "set_config('max_parallel_workers_per_gather', $2, true)",
                                   2, nullptr, settings, nullptr, nullptr, 0),
                PQresultStatus(set) == PGRES_TUPLES_OK)
            && PQsendQueryParams(c, st.text.constData(), st.count(), nullptr, st.values(),
                                 nullptr, nullptr, resultFormat);
        PQclear(set);
        if (!ready) {
            command(c, "ROLLBACK");
            break;
        }
        m_pending[i] = c;
        ++m_elsewhere;
    }
    if (m_elsewhere == 0)
        return;
    // The first statement at the same time, on the caller's own connection: a whole result
    // too, so that it runs on the same plan as the others (a cursor is planned for its
    // values).
    const ServerStatement first(conn, m_statements[0].sql, m_statements[0].params);
    conn.sendDeferred();
    drain(own);
    if (PQsendQueryParams(own, first.text.constData(), first.count(), nullptr, first.values(),
                          nullptr, nullptr, resultFormat))
        m_pending[0] = own;
}

ConcurrentReads::~ConcurrentReads()
{
    cancelPending();
    if (m_ownSnapshot)
        m_conn.endReadSnapshot();
}

void ConcurrentReads::cancelPending() noexcept
{
    for (size_t i = 0; i < m_pending.size(); ++i) {
        PGconn *c = m_pending[i];
        if (!c)
            continue;
        m_pending[i] = nullptr;
        // The first statement runs in the caller's own transaction, which a cancelled
        // statement would abort: it is waited for. The others' transactions are their own.
        if (i == 0) {
            drain(c);
            continue;
        }
        if (PGcancel *cancel = PQgetCancel(c)) {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
        }
        drain(c);
        command(c, "ROLLBACK");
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
        // runs here, in the same snapshot. (The caller's own lost connection fails there.)
        PQclear(result);
        return RowStream(m_conn, st.sql, st.params, m_format);
    }
    if (i > 0)
        command(c, "COMMIT");
    return RowStream::fromResult(c, result, st.sql, m_format);
}

} // namespace db
