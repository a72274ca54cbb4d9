#include "db/concurrent_reads.h"

#include "db/connection.h"
#include "db/server_pipeline.h"

#include <QRegularExpression>
#include <QSqlDatabase>

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace db {

namespace {

// The connections a server has free for a workstation: its most, less those reserved for
// superusers (and, from version 16, for roles granted them), less the client connections
// open now.
QByteArray freeConnectionsSql()
{
    return "current_setting('max_connections')::int"
           " - current_setting('superuser_reserved_connections')::int"
           " - coalesce(nullif(current_setting('reserved_connections', true), ''), '0')::int"
           " - (SELECT count(*) FROM pg_stat_activity"
           "    WHERE coalesce(backend_type, 'client backend') = 'client backend')::int";
}

std::mutex freeCountMutex;
std::function<int()> freeCountStandIn;

// `counted`, the free connections as the server counted them, or what a test stands in.
int freeConnections(int counted)
{
    std::lock_guard<std::mutex> lock(freeCountMutex);
    return freeCountStandIn ? freeCountStandIn() : counted;
}

} // namespace

// Extra connections to the server of a connection, for the statements of its reads that
// run at once. They exist only while reads use them: each is idle again once its statement
// is done and is closed after a short idle, so that the reads of one window share them and
// a workstation that has finished reading holds its own connection only. A new one is
// opened only while the server keeps more connections free than those left for logins
// with it open; when it has no more, the idle ones are closed at once: a workstation never
// takes the connection another needs to log in.
class ServerHelpers
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ServerHelpers(const QSqlDatabase &db)
    {
        const auto add = [&](const QString &key, const QString &value) {
            if (value.isEmpty())
                return;
            m_keys.push_back(key.toUtf8());
            m_values.push_back(value.toUtf8());
        };
        add(QStringLiteral("host"), db.hostName());
        add(QStringLiteral("port"), db.port() > 0 ? QString::number(db.port()) : QString());
        add(QStringLiteral("user"), db.userName());
        add(QStringLiteral("password"), db.password());
        add(QStringLiteral("dbname"), db.databaseName());
        // The connection's own options: its timeout and its TLS mode and root certificate.
        for (const auto &option : connectOptionsOf(db))
            add(option.first, option.second);
    }
    ~ServerHelpers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_closer.joinable())
            m_closer.join();
        for (Helper &h : m_helpers)
            PQfinish(h.conn);
    }
    ServerHelpers(const ServerHelpers &) = delete;
    ServerHelpers &operator=(const ServerHelpers &) = delete;

    // How many idle helpers there are now.
    int idle()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const Helper &h : m_helpers)
            n += h.busy ? 0 : 1;
        return n;
    }

    // Up to `wanted` helpers, connected, idle and now busy: the idle ones first, then new
    // ones while `mayOpen` and the server keeps more than KeptForLogins of its `free`
    // connections free after each, counted again by each new connection once it is open
    // (a colleague may have logged in since `free` was counted): one that finds too few
    // left is closed at once. When `free` is KeptForLogins or fewer the idle ones are
    // closed and none is handed out. After a refused connection none is opened for a
    // minute.
    std::vector<PGconn *> take(int wanted, int free, bool mayOpen)
    {
        std::vector<PGconn *> out;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (free <= ConcurrentReads::KeptForLogins) {
            closeIdleLocked(Clock::time_point::max());
            return out;
        }
        for (auto it = m_helpers.begin(); it != m_helpers.end() && int(out.size()) < wanted;) {
            if (it->busy) {
                ++it;
                continue;
            }
            if (PQstatus(it->conn) == CONNECTION_OK
                && PQtransactionStatus(it->conn) == PQTRANS_IDLE
                && PQpipelineStatus(it->conn) == PQ_PIPELINE_OFF) {
                it->busy = true;
                out.push_back(it->conn);
                ++it;
            } else {
                PQfinish(it->conn);
                it = m_helpers.erase(it);
            }
        }
        const Clock::time_point now = Clock::now();
        if (!mayOpen || (m_refusedAt && now - *m_refusedAt < RetryAfter))
            return out;
        m_refusedAt.reset();
        while (int(out.size()) < wanted && free - 1 > ConcurrentReads::KeptForLogins) {
            // Connecting takes a round trip or more: the closer must not wait for it.
            lock.unlock();
            int freeAfter = 0;
            PGconn *c = connect(&freeAfter);
            lock.lock();
            if (!c) {
                m_refusedAt = now;
                break;
            }
            if (freeAfter <= ConcurrentReads::KeptForLogins) {
                PQfinish(c);
                break;
            }
            free = freeAfter;
            m_helpers.push_back({c, true, now});
            out.push_back(c);
            if (!m_closer.joinable())
                m_closer = std::thread([this] { closeWhenIdle(); });
        }
        return out;
    }

    // `c` is done with its statement: idle from now, closed when it stays idle.
    void giveBack(PGconn *c)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (Helper &h : m_helpers) {
                if (h.conn == c) {
                    h.busy = false;
                    h.idleSince = Clock::now();
                }
            }
        }
        m_wake.notify_all();
    }

private:
    struct Helper
    {
        PGconn *conn;
        bool busy;
        Clock::time_point idleSince;
    };

    static constexpr auto RetryAfter = std::chrono::minutes(1);

    // A new connection with the session's settings, and in `freeAfter` the connections the
    // server has free for logins with it open; null when the server refuses it.
    PGconn *connect(int *freeAfter) const
    {
        std::vector<const char *> keys, values;
        for (size_t k = 0; k < m_keys.size(); ++k) {
            keys.push_back(m_keys[k].constData());
            values.push_back(m_values[k].constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        PGconn *c = PQconnectdbParams(keys.data(), values.data(), 0);
        bool ready = PQstatus(c) == CONNECTION_OK;
        if (ready) {
            PGresult *r = PQexec(c, serverSessionSql().toUtf8().constData());
            ready = PQresultStatus(r) == PGRES_TUPLES_OK;
            PQclear(r);
        }
        if (ready) {
            PGresult *r = PQexec(c, ("SELECT " + freeConnectionsSql()).constData());
            ready = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
            if (ready)
                *freeAfter = freeConnections(QByteArray(PQgetvalue(r, 0, 0)).toInt());
            PQclear(r);
        }
        if (!ready) {
            PQfinish(c);
            return nullptr;
        }
        return c;
    }

    // Closes the helpers idle since `since` or earlier.
    void closeIdleLocked(Clock::time_point since)
    {
        for (auto it = m_helpers.begin(); it != m_helpers.end();) {
            if (!it->busy && it->idleSince <= since) {
                PQfinish(it->conn);
                it = m_helpers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The closer: wakes when a helper has been idle for the linger time and closes it.
    void closeWhenIdle()
    {
        const auto linger = std::chrono::milliseconds(ConcurrentReads::HelperLingerMs);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            std::optional<Clock::time_point> due;
            for (const Helper &h : m_helpers) {
                if (!h.busy && (!due || h.idleSince + linger < *due))
                    due = h.idleSince + linger;
            }
            if (!due)
                m_wake.wait(lock);
            else if (m_wake.wait_until(lock, *due) == std::cv_status::timeout)
                closeIdleLocked(Clock::now() - linger);
        }
    }

    std::vector<QByteArray> m_keys;
    std::vector<QByteArray> m_values;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_closer;
    bool m_stopping = false;
    std::vector<Helper> m_helpers;
    std::optional<Clock::time_point> m_refusedAt;
};

namespace {

// The lock that workstations take in turn to count the server's free connections and open
// extra ones, so that two of them never both take the same free connections ("jxchelpr").
constexpr qint64 OpeningLockKey = 0x6a786368656c7072;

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

// What an extra connection answered for its piece: the statement's result, or none when
// the connection was lost or a step before the statement failed.
struct Piece
{
    PGresult *result = nullptr;
};

// Reads everything an extra connection answers for its piece (begin, snapshot, settings,
// statement, commit, end of the pipeline) and leaves it idle, out of any transaction.
Piece takePiece(PGconn *c)
{
    constexpr int StatementStep = 3;
    constexpr int Steps = 5;
    Piece piece;
    bool failedBefore = false;
    for (int step = 0; step < Steps && PQstatus(c) == CONNECTION_OK; ++step) {
        while (PGresult *r = PQgetResult(c)) {
            const ExecStatusType status = PQresultStatus(r);
            const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
            if (step < StatementStep && failed)
                failedBefore = true;
            if (step == StatementStep && !failedBefore && !piece.result
                && status != PGRES_PIPELINE_ABORTED) {
                piece.result = r;
                continue;
            }
            PQclear(r);
        }
    }
    bool synced = false;
    while (!synced && PQstatus(c) == CONNECTION_OK) {
        PGresult *r = PQgetResult(c);
        if (!r)
            break;
        synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
    }
    if (PQstatus(c) != CONNECTION_OK) {
        PQclear(piece.result);
        piece.result = nullptr;
    }
    PQexitPipelineMode(c);
    // A statement that failed leaves its transaction aborted, the commit unrun.
    if (PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) != PQTRANS_IDLE)
        command(c, "ROLLBACK");
    return piece;
}

// Ends a pipeline whose sending failed part way: what was sent is answered and discarded.
void endPipeline(PGconn *c)
{
    PQpipelineSync(c);
    PQclear(takePiece(c).result);
}

// What the server tells a read about to start on extra connections, in one round trip.
struct ServerState
{
    bool answered = false;
    bool locked = false;   // the caller's connection holds the opening lock
    int free = 0;          // connections the server has free for a workstation's login
    QByteArray snapshot;   // the caller's snapshot, exported
    QByteArray planMode;   // the caller's planner settings
    QByteArray workers;
    QString error;
    QString code;  // the failure's SQLSTATE
};

// The list of sessions is read afresh: the server keeps it as first read in a transaction.
ServerState askServer(PGconn *own, bool lockToOpen)
{
    QByteArray sql;
    if (lockToOpen) {
        // A lock left behind by a read that failed after taking it goes first.
        sql += "SELECT pg_advisory_unlock_all(); SELECT pg_try_advisory_lock("
               + QByteArray::number(OpeningLockKey) + "); ";
    }
    sql += "SELECT pg_stat_clear_snapshot(); SELECT " + freeConnectionsSql()
           + ", pg_export_snapshot(), current_setting('plan_cache_mode'), "
           "current_setting('max_parallel_workers_per_gather')";
    ServerState s;
    if (!PQsendQuery(own, sql.constData())) {
        s.error = QString::fromUtf8(PQerrorMessage(own));
        if (s.error.trimmed().isEmpty())
            s.error = QStringLiteral("no answer");
        return s;
    }
    int index = 0;
    while (PGresult *r = PQgetResult(own)) {
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            if (s.error.isEmpty()) {
                s.error = QString::fromUtf8(PQresultErrorMessage(r));
                s.code = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
                if (s.error.trimmed().isEmpty())
                    s.error = QStringLiteral("no answer");
            }
        } else if (lockToOpen && index == 1) {
            s.locked = PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't';
        } else if (PQnfields(r) == 4 && PQntuples(r) == 1) {
            s.free = freeConnections(QByteArray(PQgetvalue(r, 0, 0)).toInt());
            s.snapshot = PQgetvalue(r, 0, 1);
            s.planMode = PQgetvalue(r, 0, 2);
            s.workers = PQgetvalue(r, 0, 3);
            s.answered = true;
        }
        ++index;
        PQclear(r);
    }
    if (!s.error.isEmpty())
        s.answered = false;
    else if (!s.answered)
        s.error = QString::fromUtf8(PQerrorMessage(own));  // a connection lost on the way
    return s;
}

} // namespace

void ConcurrentReads::countFreeConnectionsWith(std::function<int()> count)
{
    std::lock_guard<std::mutex> lock(freeCountMutex);
    freeCountStandIn = std::move(count);
}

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
    PGconn *own = serverHandle(conn.database());
    if (!own)
        return;
    if (!conn.serverHelpers())
        conn.serverHelpers() = std::make_shared<ServerHelpers>(conn.database());
    m_helpers = conn.serverHelpers();
    ServerHelpers &helpers = *m_helpers;
    const int wanted = std::min(int(m_statements.size()), MostAtOnce) - 1;
    conn.sendDeferred();
    drain(own);
    // The free connections counted, the snapshot exported with the planner settings (so
    // that a statement runs on the plan it would have had on the caller's connection, a
    // ledger's generic plan), and, when more extra connections are wanted than are idle,
    // the lock for opening them: one round trip.
    const ServerState server = askServer(own, helpers.idle() < wanted);
    std::vector<PGconn *> taken;
    if (server.answered)
        taken = helpers.take(wanted, server.free, server.locked);
    if (server.locked)
        PQclear(PQexec(own, ("SELECT pg_advisory_unlock(" + QByteArray::number(OpeningLockKey)
                             + ")")
                                .constData()));
    if (!server.answered)
        throw serverFailure(own, server.error, QStringLiteral("pg_export_snapshot()"),
                            server.code);
    // The snapshot's name is the server's own ("00000003-0000001B-1"); anything else is
    // not put into a statement.
    static const QRegularExpression name(QStringLiteral("^[0-9A-Fa-f-]+$"));
    if (!name.match(QString::fromLatin1(server.snapshot)).hasMatch()) {
        for (PGconn *c : taken)
            helpers.giveBack(c);
        return;
    }
    const QByteArray importSnapshot = "SET TRANSACTION SNAPSHOT '" + server.snapshot + "'";
    const char *const settings[] = {server.planMode.constData(), server.workers.constData()};
    const int resultFormat = m_format == RowStream::Format::Binary ? 1 : 0;
    size_t next = 1;
    for (PGconn *c : taken) {
        // The transaction begun in the snapshot, the settings, the statement and the end of
        // the transaction go in one round trip, every extra connection's at the same time;
        // a step that fails shows when the statement's rows are taken.
        bool sent = next < m_statements.size() && PQenterPipelineMode(c) == 1;
        if (sent) {
            const ServerStatement st(conn, m_statements[next].sql, m_statements[next].params);
            const auto plain = [c](const char *sql) {
                return PQsendQueryParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
            };
            sent = plain("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                   && plain(importSnapshot.constData())
                   && PQsendQueryParams(c,
                                        "SELECT set_config('plan_cache_mode', $1, true), "
                                        "set_config('max_parallel_workers_per_gather', $2, true)",
                                        2, nullptr, settings, nullptr, nullptr, 0)
                          == 1
                   && PQsendQueryParams(c, st.text.constData(), st.count(), nullptr,
                                        st.values(), nullptr, nullptr, resultFormat)
                          == 1
                   && plain("COMMIT") && PQpipelineSync(c) == 1;
            if (!sent)
                endPipeline(c);
        }
        if (!sent) {
            helpers.giveBack(c);
            continue;
        }
        m_pending[next++] = c;
        ++m_elsewhere;
    }
    if (m_elsewhere == 0)
        return;
    // The first statement at the same time, on the caller's own connection: a whole result
    // too, so that it runs on the same plan as the others (a cursor is planned for its
    // values).
    const ServerStatement first(conn, m_statements[0].sql, m_statements[0].params);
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
        PQclear(takePiece(c).result);
        m_helpers->giveBack(c);
    }
}

RowStream ConcurrentReads::rows(int i)
{
    const Statement &st = m_statements.at(size_t(i));
    PGconn *c = m_pending.at(size_t(i));
    if (!c)
        return RowStream(m_conn, st.sql, st.params, m_format);
    m_pending[size_t(i)] = nullptr;
    if (i == 0) {
        PGresult *result = PQgetResult(c);
        drain(c);
        if (!result || PQstatus(c) != CONNECTION_OK) {
            // The caller's own lost connection fails here.
            PQclear(result);
            return RowStream(m_conn, st.sql, st.params, m_format);
        }
        return RowStream::fromResult(c, result, st.sql, m_format);
    }
    const Piece piece = takePiece(c);
    // An extra connection is idle again once its whole result is here (a lost one is
    // replaced when next needed).
    if (!piece.result) {
        m_helpers->giveBack(c);
        // The connection was lost, or the snapshot or the settings were refused before the
        // statement ran: the statement runs here, in the same snapshot.
        return RowStream(m_conn, st.sql, st.params, m_format);
    }
    // Its rows, or the error the statement met.
    try {
        RowStream rows = RowStream::fromResult(c, piece.result, st.sql, m_format);
        m_helpers->giveBack(c);
        return rows;
    } catch (...) {
        m_helpers->giveBack(c);
        throw;
    }
}

} // namespace db
