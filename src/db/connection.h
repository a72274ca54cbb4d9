#pragma once

#include "db/db_error.h"
#include "db/dialect.h"
#include "db/failure_text.h"
#include "db/save_mark.h"
#include "db/answer_wait.h"
#include "db/server_pipeline.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Connection;
class ServerHelpers;
class SqliteReaders;
class SqliteStatements;
class SqliteValues;

// The rows of a statement run on its kept statement (Connection::rows): read them with
// next() and value(); the statement is finished when this goes, so that it holds no read
// snapshot (SQLite) or result (server) afterwards. On SQLite the statement is one of the
// database library's own, read without Qt's driver: that driver describes every column of
// the result again at every run, which cost more than the reads of a document's opening.
class KeptRows
{
public:
    KeptRows(QSqlQuery &query, Connection &conn) : m_query(&query), m_conn(&conn) {}
    KeptRows(sqlite3_stmt *statement, QByteArray sql, std::shared_ptr<SqliteStatements> kept,
             Connection &conn)
        : m_statement(statement), m_sql(std::move(sql)), m_kept(std::move(kept)), m_conn(&conn)
    {}
    KeptRows(KeptRows &&other) noexcept
        : m_query(other.m_query), m_statement(other.m_statement), m_sql(std::move(other.m_sql)),
          m_kept(std::move(other.m_kept)), m_conn(other.m_conn), m_done(other.m_done)
    {
        other.m_query = nullptr;
        other.m_statement = nullptr;
    }
    KeptRows(const KeptRows &) = delete;
    KeptRows &operator=(const KeptRows &) = delete;
    KeptRows &operator=(KeptRows &&) = delete;
    ~KeptRows();

    // The next row; false after the last. A read that fails midway (a value the statement
    // cannot compute for a later row, a busy database) throws DbError, as any failed
    // statement does, rather than ending as if no rows were left.
    bool next();
    // A value as Qt's driver gives it (SQLite: a whole number, a double, a text or bytes as
    // stored, a null as a null text).
    QVariant value(int column) const;
    // The same as value(column).toDouble() and value(column).toString(), read on SQLite
    // without a QVariant where the stored value is a number or a text: a document's lines
    // are read value by value.
    double toDouble(int column) const;
    QString toString(int column) const;
    int columnCount() const;

private:
    // SQLite's type of the value in `column` of the library's own statement (SQLITE_TEXT, ...);
    // 0 for Qt's query or a column out of range.
    int storedType(int column) const;

    // Binds the values of the statement it took (sqliteStatement).
    friend class Connection;
    QSqlQuery *m_query = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QByteArray m_sql;
    std::shared_ptr<SqliteStatements> m_kept;
    Connection *m_conn;
    bool m_done = false;
};

// The rows of a statement run by Connection::exec, read with next() and value(). A read
// that fails midway (a value the statement cannot compute for a later row, a damaged page,
// a server that drops the connection) throws DbError from next() rather than ending as if
// no rows were left, so that part of a ledger or a total is never taken for the whole. It
// hands out no query of its own: its rows are walked through next() here and nowhere
// else.
class Rows
{
public:
    Rows(QSqlQuery query, Connection &conn) : m_query(std::move(query)), m_conn(&conn) {}
    Rows(Rows &&) = default;
    Rows &operator=(Rows &&) = default;
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    // The next row; false after the last, DbError when the statement failed on the way.
    bool next();
    QVariant value(int column) const { return m_query.value(column); }
    QVariant value(const QString &name) const { return m_query.value(name); }
    bool isNull(int column) const { return m_query.isNull(column); }
    QSqlRecord record() const { return m_query.record(); }
    int numRowsAffected() const { return m_query.numRowsAffected(); }
    void finish() { m_query.finish(); }

private:
    friend QVector<int> columnNumbers(const Rows &rows, const QStringList &names);
    QSqlQuery m_query;
    Connection *m_conn;
};

// The column numbers of `names` (compared without case) in the result of `query`. A loop
// over rows looks them up once before it starts and reads by number: a value read by name
// makes Qt's PostgreSQL driver build the whole result record again for every call. A name
// the result lacks throws DbError.
QVector<int> columnNumbers(const QSqlQuery &query, const QStringList &names);
QVector<int> columnNumbers(const Rows &rows, const QStringList &names);

// Creates `path` as an empty file that only its owner may read or write (0600), unless it
// exists; false when it could not be made. Account sets, backups and their temporary files
// are made so from the start, never readable by others even for a moment (SQLite gives a
// database's log and shared memory the database file's mode).
bool createPrivateFile(const QString &path);

// The statement that sets up a server session as every connection of the program reads.
QString serverSessionSql();

// How a server transaction whose COMMIT was cut off with the connection ended, as the
// server tells once it is reached again.
enum class CommitOutcome {
    Committed,   // the server committed it
    RolledBack,  // the server undid it, and never will commit it
    Unknown,     // the server cannot be asked now
};

// The word for a write outside a transaction whose answer the lost connection took with it
// where no mark can settle it.
inline const QString LostWriteMessage = QStringLiteral(
    "与数据库服务器的连接中断，无法确定刚才的改动是否已经保存。"
    "请等服务器恢复后先查看数据，确实没有保存再重做；如果服务器长时间不能恢复，请与系统管理员联系。");

// What the connection tells once it has settled a write outside a transaction whose answer
// was lost (CommitUnresolvedError with LostWriteMessage): it was stored, or it was not.
inline const QString CutWriteStoredMessage = QStringLiteral(
    "与数据库服务器的连接已经恢复：连接中断时的那次改动已经保存，不要再做一次。");
inline const QString CutWriteNotStoredMessage = QStringLiteral(
    "与数据库服务器的连接已经恢复：连接中断时的那次改动没有保存，需要的话请再做一次。");
// Where those words go: the program hands them to its message box (queued, so that no box
// opens in the middle of a statement); none, the default, drops them. One for the process.
void setCutWriteReport(std::function<void(const QString &)> report);

// How long the server keeps save marks and their stand-ins, and how long a workstation
// trusts a missing mark to mean that its save never reached the server: after that the
// mark may have been dropped for its age alone, and the settling says it cannot tell.
inline constexpr int SaveMarkKeptDays = 30;
inline constexpr int SaveMarkTrustedDays = SaveMarkKeptDays - 2;

// A COMMIT cut off with the connection to the server, whose outcome could not be found out:
// the server may have committed the transaction or undone it. mark() settles it later
// (Connection::markOutcome); an invalid mark where the database keeps none.
class CommitUnresolvedError : public DbError
{
public:
    CommitUnresolvedError(SaveMark mark, const DbError &lost, const QString &message = {});
    const SaveMark &mark() const { return m_mark; }

private:
    SaveMark m_mark;
};

// Where a PostgreSQL server is and who connects to it.
struct ServerParams
{
    QString host;
    int port = 5432;
    QString user;
    QString password;
    // How the connection uses TLS, as libpq's "sslmode" (empty: "prefer"), and the root
    // certificate that verify-ca and verify-full check the server's against.
    QString sslMode;
    QString sslRootCert;
};

// The libpq connection options of every connection to `server`, as "key=value" pairs: the
// connect timeout, the keep-alive probes and the time a sent statement may stay
// unacknowledged (so that a server host that has gone away is noticed in a minute, not after
// the system's quarter of an hour), and the TLS mode (with its root certificate when one is
// given). Throws DbError for a mode libpq does not know and a root certificate path that an
// options text cannot carry (a blank, ";", a quote or a backslash).
QList<QPair<QString, QString>> serverConnectOptions(const ServerParams &server);
// The options a connection was opened with (QSqlDatabase::connectOptions), as pairs.
QList<QPair<QString, QString>> connectOptionsOf(const QSqlDatabase &db);

// One database connection that knows its dialect. Every statement takes its outside
// values as bound parameters ('?' placeholders); a failure throws DbError.
//
// execute(), scalar() and firstRow() keep each statement with parameters prepared for the
// life of the connection, keyed by its SQL text, and bind new values at every call: a
// posting repeated for every line of every document is prepared once (on a server: one
// round trip per call instead of prepare, execute and deallocate). exec() prepares anew,
// since the caller keeps the query it returns. On SQLite the kept statements are the
// library's own, run without Qt's driver (which names every bound value anew and describes
// every result's columns again at each run), and execute(), scalar() and firstRow() keep
// the statements without parameters too (a save's BEGIN and COMMIT among them).
//
// A server connection that is lost (the server ended the session, was restarted, or cannot
// be reached) is opened again by the connection itself, with the same settings, the next
// time it is used outside a write transaction and a read snapshot: its session set up
// again (the lost one ended on the server first, should it still run), its kept statements
// prepared anew, the extra connections of its reads dropped. A read that failed so outside
// a transaction and a snapshot is run once more on the new session; a write outside a
// transaction runs in a transaction of its own that carries a save mark, so that a lost
// answer is settled by the mark and the write is never sent twice (execute()). A
// transaction or snapshot the loss cut fails as a whole (the server has undone it, or the
// mark says it committed), and the next one runs on a new session. Transactions and snapshots are begun
// through beginWrite() and beginReadSnapshot() (or Transaction), never by a statement of
// their text, so that the connection knows not to run a statement again in another one.
// While the server stays away each use says so at once: an attempt that waited for a
// server that did not answer is not repeated for ReopenPauseMs.
class Connection
{
public:
    // Opens (creating when missing, readable by its owner only) an SQLite database file in
    // WAL mode with a busy timeout, so that several connections of this program can share it.
    enum OpenMode { ReadWrite, ReadOnly };
    // What every SQLite connection reads with: a memory map of up to 1 GB of the file and
    // a page cache of 64 MB (a negative cache_size counts KiB).
    static constexpr qint64 SqliteMapBytes = 1024LL * 1024 * 1024;
    static constexpr int SqliteCacheKib = -65536;
    static std::unique_ptr<Connection> openSqlite(const QString &path, int busyTimeoutMs = 10000,
                                                  OpenMode mode = ReadWrite);

    // Connects to `database` on a PostgreSQL server.
    static std::unique_ptr<Connection> openPostgres(const ServerParams &server,
                                                    const QString &database);

    Connection(const QSqlDatabase &database, std::unique_ptr<Dialect> dialect);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const Dialect &dialect() const { return *m_dialect; }
    Backend backend() const { return m_dialect->backend(); }
    QSqlDatabase database() const { return m_db; }
    QString connectionName() const { return m_db.connectionName(); }
    // The database file (SQLite) or database name (server).
    QString databaseName() const { return m_db.databaseName(); }

    // Runs a statement and returns its rows, positioned before the first.
    Rows exec(const QString &sql, const QVariantList &params = {});
    // Runs a statement and returns the number of rows it changed.
    int execute(const QString &sql, const QVariantList &params = {});
    // Runs a statement with parameters on its kept statement and hands its rows over: the
    // statements that open a document or read a list again and again, one round trip each.
    KeptRows rows(const QString &sql, const QVariantList &params);
    // First column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // The columns of the first row, or an empty list when there is no row.
    QVariantList firstRow(const QString &sql, const QVariantList &params = {});
    // A write whose only answer is success, inside a write transaction: on a server it is
    // sent with the next round trip (the next statement, runTogether or the commit), in
    // order before it, so that a save's many such writes cost no round trip each; a
    // failure then surfaces there and fails the transaction. Runs at once on an embedded
    // database and outside a transaction.
    void defer(const QString &sql, const QVariantList &params = {});
    // A value of defer() without a list made for it: a value the caller holds until the call
    // returns, or (`value` null) a number in the form its column keeps.
    struct BoundValue
    {
        const QVariant *value = nullptr;
        double number = 0;
    };
    // defer() of `count` such values: a write of many rows binds each from where it is.
    void deferValues(const QString &sql, const BoundValue *values, qsizetype count);
    // deferValues on SQLite of `count` values told ahead from the `from`-th of `told`
    // (SqliteValues, made on any thread), those told as given taken from `given`: the same
    // statement, the same values bound. Only on SQLite.
    void deferTold(const QString &sql, const SqliteValues &told, qsizetype from, qsizetype count,
                   const QVariant *const *given);
    // The same values as a list, for defer() and what takes its values.
    static QVariantList valueList(const BoundValue *values, qsizetype count);
    // Whether a write of many rows can go by COPY (deferCopy): a server connection whose
    // statements go through the pipeline, inside a write transaction.
    bool takesCopy() const { return m_pipeline && m_inTransaction; }
    // defer() of `copy` (a COPY ... FROM STDIN that names the table and its columns) with
    // `rows`, in COPY's text form, each ending in a newline: sent in its order among the
    // deferred writes, on a round trip of its own (a COPY cannot ride in a pipeline), its
    // failure surfacing where theirs does. Only where takesCopy().
    void deferCopy(const QString &copy, std::string rows);
    // The same sent at once, where nothing waits to go before it and the server is not still
    // taking a COPY sent so before: the server takes the rows while the caller prepares
    // more. In two steps, so that the caller goes on preparing rows while the server begins
    // the COPY: openCopyWhileFree() sends the statement `copy` (0 where it cannot go now,
    // else a number that names the COPY), feedOpenedCopy() the rows once the server is ready
    // for them (false, `rows` left as they are, while it is not, or where the COPY is not
    // open any more: whatever else needed the connection first closed it with no rows, as
    // copyOpen() tells). The answer is read before anything else is sent, where its failure
    // surfaces as a deferred write's does.
    quint64 openCopyWhileFree(const QString &copy);
    // `wait`: waits for the server to be ready instead (false only where it is not open).
    bool feedOpenedCopy(quint64 opened, std::string &rows, bool wait = false);
    bool copyOpen(quint64 opened) const;
    // The statements kept for statements sent together (runTogether, the deferred writes)
    // are prepared and planned afresh at their next run: for after the tables' statistics
    // were renewed. The server weighs a kept statement's generic plan against the plans
    // made for its values so far, on the tables as small as they were then, and would never
    // take it on tables grown since.
    void replanKeptStatements();
    // Runs the deferred writes and then `statements` in order, on a server in one round trip;
    // the rows of each statement that wants them. Inside a write transaction only.
    std::vector<std::vector<QVariantList>> runTogether(
        const std::vector<PipelinedStatement> &statements);
    // Reads `statements` (with '?' placeholders and bound values) in the write transaction's
    // next runTogether round trip to a server, after what it runs, and keeps their rows for
    // runTogether(), firstRow() or scalar() asking for exactly these statements, in this
    // order, before anything else runs on the connection: a save's checks and lookups ride
    // with the round trip that takes its id lock instead of taking one each. Whatever else
    // runs first drops what was read ahead, and the statements then run as asked. Nothing
    // on SQLite, where a read costs no round trip.
    void readAhead(std::vector<PipelinedStatement> statements);
    // Runs several statements without parameters (DDL scripts).
    void executeScript(const QStringList &statements);

    // Whether a write transaction is open (a read snapshot is not one).
    bool inTransaction() const { return m_inTransaction; }
    // Server: the mark the open write transaction commits with (an invalid one on SQLite,
    // outside a transaction and on a database that keeps no marks), and what it is to say
    // the transaction saved (a document's id and number); the note goes with the COMMIT.
    SaveMark saveMark() const;
    void setSaveNote(const QString &note) { m_markNote = note; }
    // Server: how the transaction that committed with `mark` ended, asked on this connection
    // (opened again when lost). The session that sent it is ended first when it still runs,
    // and a stand-in of the mark is stored when the mark is not there, so that the cut
    // transaction can never commit later: Committed (with its note in `note`), RolledBack,
    // or Unknown while the server cannot be asked. Each mark is asked once: a committed
    // one is dropped with the next commit.
    CommitOutcome markOutcome(const SaveMark &mark, QString *note = nullptr);
    // Looks up again whether this server session's database keeps save marks (a set of this
    // version does), after an upgrade made the table.
    void lookUpSaveMarks();
    // For tests: runs `hook` at each server COMMIT, before its round trip is sent and
    // again after it was sent, before the answer is read.
    enum class CommitStage { BeforeSend, AfterSend };
    void setCommitHook(std::function<void(CommitStage)> hook) { m_commitHook = std::move(hook); }
    // Runs `gather` first thing whenever a write is deferred and before anything is sent or
    // taken from what was read ahead, so that writes a caller holds back to send as one
    // (documents::GroupedInserts) join the deferred writes in their order, before any
    // statement that could read them and with the commit. None: nothing.
    void setGatherWrites(std::function<void()> gather) { m_gatherWrites = std::move(gather); }
    // Refused (DbError) while a read snapshot is open: a snapshot that only reads cannot
    // write, and on SQLite a write from an older snapshot fails anyway.
    void beginWrite();
    // Throws DbError (and rolls back) when a statement of the transaction failed, even
    // if its caller caught that failure: PostgreSQL has then discarded the whole
    // transaction, and on SQLite its work is incomplete. A save that did not happen is
    // never reported as done.
    //
    // Server: a COMMIT cut off with the connection may have been committed all the same.
    // The connection is then opened again and the transaction's mark looked up (its
    // session, when it still lingers, is ended first): a committed one returns as any
    // commit does, an undone one throws the loss; when the server cannot be asked,
    // CommitUnresolvedError is thrown, never a guess.
    void commit();
    void rollback();
    // A read-only transaction whose statements all see one snapshot of the database (see
    // ledgers::ReadSnapshot, which is how computations use it). Nested calls share the
    // outermost one; the snapshot ends with the last endReadSnapshot(). Inside a write
    // transaction nothing begins (its reads already see one state) and false is returned:
    // pair endReadSnapshot() only with a call that returned true.
    bool beginReadSnapshot();
    void endReadSnapshot() noexcept;
    bool inReadSnapshot() const { return m_readDepth > 0; }
    // Sends the writes waiting for the next round trip (and a transaction's BEGIN among them)
    // now: a read on the driver's handle itself (db::RowStream) must run after them, inside
    // their transaction.
    void sendDeferred() { flushDeferred(); }

    // Inside a write transaction: makes it the only one that may take new ids of
    // `table` until it ends (the max(id)+1 protocol).
    void lockTable(const QString &table);

    // Largest id + 1 of `table`.`column` (1 for an empty table). Call inside a write
    // transaction after lockTable when the id must stay unique across connections.
    qint64 nextId(const QString &table, const QString &column = QStringLiteral("id"));

    bool tableExists(const QString &table);

    // The extra connections to the same server that reads run at once on
    // (db::ConcurrentReads): none until a read needs them, closed after a short idle and
    // with this connection.
    std::shared_ptr<ServerHelpers> &serverHelpers() { return m_serverHelpers; }
    // SQLite: the read-only connections to the same file that reads run on in threads of
    // their own (db::ConcurrentReads::readInParts), and the watcher of the file's changes
    // that each read snapshot marks at its beginning; none for a database in memory or not
    // in WAL mode. Made at the first read snapshot.
    SqliteReaders *sqliteReaders();

    // The time an attempt to open a lost connection again waits for the server (libpq takes
    // no less than 2 seconds), and how long after an attempt that waited in vain every use
    // is told at once that the server cannot be reached.
    static constexpr int ReopenTimeoutSeconds = 3;
    static constexpr int ReopenPauseMs = 5000;
    // Server: whether the connection to the server was found gone.
    bool isLost() const;
    // Opens a lost server connection again, outside a write transaction and a read snapshot
    // (inside one, the loss fails the transaction); throws DbError, in the house's words,
    // when the server cannot be reached.
    void reopenIfLost();
    // Runs `run` (statements on this connection, on the driver's handle too) and, when it
    // fails because the connection was lost outside a write transaction and a read
    // snapshot, once more on the connection opened again (the lost session ended first):
    // a read, or `statement` (the SQL `run` sends) when it is harmless to send twice. A
    // write is never sent blind a second time: it may have been done before the answer was
    // lost, and the loss is thrown as a failure that says so (LostWriteMessage).
    template <typename Run>
    decltype(auto) retryIfLost(Run &&run, const QString *statement = nullptr)
    {
        refuseWhileAnswerWait();
        if (mayOpenAgain()) {
            // A connection the server or the network closed since the last statement is
            // made again before this one is sent, not by failing it.
            noticeHangUp();
            if (m_unsettledWrite)
                settleCutWrite();
        }
        reopenIfLost();
        if (!mayOpenAgain())
            return run();
        try {
            return run();
        } catch (const DbError &e) {
            if (statement && e.isConnectionLost() && !harmlessToRepeat(*statement))
                throw lostWrite(e);
            if (!openedAgainAfter(e))
                throw;
        }
        return run();
    }

    // Keeps `resource` (a lock, say) alive until this connection is closed.
    void holdUntilClosed(std::shared_ptr<void> resource) { m_held.push_back(std::move(resource)); }
    // SQLite: the statements RowStream keeps prepared on this connection.
    std::shared_ptr<SqliteStatements> sqliteStatements();

private:
    friend class KeptRows;
    friend class Rows;
    // The failure of a write outside a transaction whose connection was lost on the way:
    // the write may have been done.
    static DbError lostWrite(const DbError &lost);
    // Whether `sql` changes rows (a write never sent twice), and whether it is harmless to
    // send again after its answer was lost (a read, a setting of the session).
    static bool changesData(const QString &sql);
    static bool harmlessToRepeat(const QString &sql);
    // Runs `sql` on the driver as it is, outside the kept statements: the end of a
    // transaction or a snapshot. Its failure, or an invalid error.
    QSqlError sendOnDriver(const QString &sql);
    // The server connection's socket while a bound on answers is at work on this thread
    // (db::BoundedAnswers); -1 otherwise.
    int boundedSocket() const;
    // A new mark for the write transaction begun (none where the database keeps none).
    void startMark();
    // Settles the write outside a transaction whose COMMIT was cut (m_unsettledWrite) as
    // soon as the server answers: tells how it ended (setCutWriteReport) and forgets it.
    // Kept while the server cannot be asked.
    void settleCutWrite();
    // A data-changing statement outside a transaction on a server, run in a transaction of
    // its own that carries a save mark; the rows it changed.
    int writeOutsideTransaction(const QString &sql, const QVariantList &params);
    // The statement's rows changed inside the open transaction, with the deferred writes and
    // the BEGIN in the same round trip.
    int executeInTransaction(const QString &sql, const QVariantList &params);
    // Names the session `db` is on (its process id and a tag of ours as application_name)
    // and looks up whether its database keeps save marks; false, with the failure in
    // `error`, when that failed.
    bool identifySession(const QSqlDatabase &db, QSqlError *error);
    // Ends the server session `pid` tagged `tag` when it still runs (a session of a lost
    // connection, which may hold what it locked until the server notices); asked on `db`.
    static void endLostSession(const QSqlDatabase &db, int pid, const QString &tag);
    // The statements that go with a COMMIT: the transaction's mark, the marks settled since
    // the last commit, and once in a while the marks and stand-ins older than a day.
    void appendMarkStatements(std::vector<PipelinedStatement> &statements);
    // After a commit that carried the transaction's mark: the marks it dropped are gone.
    void committedWithMark();
    // The statements of exec() and runKept(), run once.
    Rows execOnce(const QString &sql, const QVariantList &params);
    QSqlQuery &runKeptOnce(const QString &sql, const QVariantList &params);
    // Whether a lost connection may be opened again now: a server connection outside a
    // write transaction and a read snapshot.
    bool mayOpenAgain() const
    {
        return backend() == Backend::Postgres && !m_inTransaction && m_readDepth == 0;
    }
    // After `failure`: opens the connection again when the failure is its loss and that is
    // allowed now; whether it did.
    bool openedAgainAfter(const DbError &failure);
    // Reads what the server has sent meanwhile, so that a session it has ended since the
    // last statement shows as lost before a transaction begins on it.
    void noticeHangUp();
    // Opens the server connection again with the same settings; throws when it cannot.
    void reopen();
    // Sends the deferred writes (one round trip); done before any other statement.
    void flushDeferred();
    // Reads the answer of a COPY sent by feedOpenedCopy, if any (one opened takes no rows);
    // throws its failure, which fails the transaction.
    void finishCopy();
    // After `e` on the server connection outside the driver: the connection is lost where
    // it says so, and the transaction, if any, failed.
    void noteServerFailure(const DbError &e);
    // What `step` (work on the server pipeline) returns; a failure it throws is noted so
    // (noteServerFailure) and thrown on.
    template<typename Step>
    auto notingServerFailure(Step &&step) -> decltype(step());
    std::vector<std::vector<QVariantList>> runPipeline(
        const std::vector<PipelinedStatement> &statements,
        std::vector<QByteArray> *commandTags = nullptr,
        const std::function<void()> &afterSend = {});
    // After a COMMIT cut off with the connection (`lost`): returns when the transaction's
    // mark says it committed, else throws `lost` (undone) or CommitUnresolvedError.
    void settleCutCommit(const DbError &lost, const SaveMark &mark);
    void prepareAndBind(QSqlQuery &q, const QString &sql, const QVariantList &params);
    // Runs `sql` on its kept statement; the caller reads what it needs and finishes it.
    QSqlQuery &runKept(const QString &sql, const QVariantList &params);
    // The exception for a failed statement; marks an open transaction as failed.
    DbError failure(const QSqlError &error, const QString &sql);
    // The same for a statement of SQLite's own library that returned `rc`.
    DbError sqliteFailure(int rc, const QByteArray &sql);
    // SQLite: `sql` run on a kept statement of the library's own with `params` bound.
    KeptRows sqliteRows(const QString &sql, const QVariantList &params);
    // The same for `count` values, the i-th of which `valueAt(i)` gives (a BoundValue);
    // `stepsAtOnce` for a statement the caller runs to its end before anything else.
    template<typename Value>
    KeptRows sqliteBound(const QString &sql, qsizetype count, const Value &valueAt,
                         bool stepsAtOnce = false);
    // The kept statement of `sql` (prepared where none is free), checked to take `count`
    // values, for the caller to bind.
    KeptRows sqliteStatement(const QString &sql, qsizetype count);

    QSqlDatabase m_db;
    // m_db's SQLite handle, asked of the driver once (each statement needs it).
    sqlite3 *sqliteDb();
    sqlite3 *m_sqliteHandle = nullptr;
    // A statement's text in UTF-8, for the few strings statements come from most.
    QByteArray sqliteText(const QString &sql);
    std::array<std::pair<QString, QByteArray>, 8> m_sqliteTexts;
    int m_nextSqliteText = 0;
    std::unique_ptr<Dialect> m_dialect;
    bool m_inTransaction = false;
    bool m_transactionFailed = false;
    // Server: the session's process id and tag (identifySession), whether its database
    // keeps save marks, the open transaction's mark and note, whether the transaction's
    // first round trip is still to be sent, the committed marks to drop with the next
    // commit and when the old marks were last dropped.
    int m_sessionPid = 0;
    QString m_sessionTag;
    bool m_saveMarks = false;
    QString m_markToken;
    QString m_markNote;
    bool m_firstRoundTrip = false;
    QStringList m_settledMarks;
    std::optional<std::chrono::steady_clock::time_point> m_marksPurgedAt;
    // A write outside a transaction whose COMMIT was cut and could not be settled: the same
    // statement with the same values sent next asks its mark first
    // (writeOutsideTransaction); any other statement settles it first (settleCutWrite).
    struct UnsettledWrite
    {
        QString sql;
        QVariantList params;
        SaveMark mark;
        int changed = 0;
    };
    std::optional<UnsettledWrite> m_unsettledWrite;
    std::function<void(CommitStage)> m_commitHook;
    std::function<void()> m_gatherWrites;
    void gatherWrites()
    {
        if (m_gatherWrites)
            m_gatherWrites();
    }
    int m_readDepth = 0;
    std::vector<std::shared_ptr<void>> m_held;
    std::shared_ptr<SqliteStatements> m_sqliteStatements;
    // SQLite: the statements rows(), execute(), scalar(), firstRow() and runTogether() keep.
    std::shared_ptr<SqliteStatements> m_sqliteKept;
    std::shared_ptr<ServerHelpers> m_serverHelpers;
    std::shared_ptr<SqliteReaders> m_sqliteReaders;
    bool m_sqliteReadersMade = false;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_kept;
    // Server only: the pipeline on the driver's connection, the writes waiting for the next
    // round trip, and whether BEGIN is among them (nothing of the transaction sent yet).
    std::unique_ptr<ServerPipeline> m_pipeline;
    std::vector<PipelinedStatement> m_deferred;
    bool m_beginDeferred = false;
    // Server only: reads to send with the next runTogether, and those read ahead, with
    // their rows, in the order they are to be asked for.
    struct ReadAhead
    {
        QString sql;
        QVariantList params;
        std::vector<QVariantList> rows;
    };
    // Server: whether the connection was found lost; an attempt that waited in vain until
    // when, and what it said.
    bool m_lost = false;
    std::chrono::steady_clock::time_point m_reopenPausedUntil;
    std::optional<DbError> m_reopenRefusal;
    // Lost sessions' driver connections with their kept statements, kept a while so that
    // rows a caller still holds of them read to a failure rather than into freed memory.
    struct Retired
    {
        QSqlDatabase db;
        std::unordered_map<QString, std::unique_ptr<QSqlQuery>> kept;
    };
    std::deque<Retired> m_retired;
    std::vector<PipelinedStatement> m_readAheadPending;
    std::vector<ReadAhead> m_readAhead;
    std::size_t m_readAheadNext = 0;
    void dropReadAhead()
    {
        m_readAheadPending.clear();
        m_readAhead.clear();
        m_readAheadNext = 0;
    }
    // The rows read ahead for `sql` with `params` when it is the next one kept.
    bool takeReadAhead(const QString &sql, const QVariantList &params,
                       std::vector<QVariantList> *rows);
};

// Rolls back on scope exit unless committed. Begins a write transaction.
class Transaction
{
public:
    explicit Transaction(Connection &conn);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Connection &m_conn;
    bool m_done = false;
};

// Begins a write transaction (SQLite: BEGIN IMMEDIATE), runs body, commits when body returns
// true and rolls back when it returns false (a refusal); returns what body returned. On a
// deadlock or serialization failure (PostgreSQL 40P01 / 40001) the whole transaction is rolled
// back and body runs again, up to `attempts` runs in all, then the error is thrown. Any other
// exception rolls back and is rethrown. Body must therefore be re-runnable: it keeps no state
// across runs except what it resets at its start. Refused (DbError) inside an open transaction.
bool runInWriteTransaction(Connection &conn, const std::function<bool()> &body, int attempts = 5);

} // namespace db
