#pragma once

#include "db/db_error.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct pg_conn;

namespace db {

// The server library's connection behind a Qt PostgreSQL connection; nullptr for any other.
pg_conn *serverHandle(const QSqlDatabase &database);
// The socket of that connection; -1 for any other.
int serverSocket(const QSqlDatabase &database);

// The failure of a statement on the server connection `conn` (db::databaseFailure): with the
// server's SQLSTATE `code`, or, when there is none and the client library has found the
// connection gone, the SQLSTATE of a lost connection.
DbError serverFailure(pg_conn *conn, const QString &text, const QString &sql = {},
                      const QString &code = {});

// '?' placeholders as the server numbers them ($1, $2, ...); a '?' inside a quoted text or
// name stays.
QByteArray numberedPlaceholders(const QString &sql);

// `values` (as the dialect stores them) as the text of one array parameter of a server
// statement ("{1.5,NULL,\"SP01\"}"): numbers as a statement's number is sent, dates as ISO
// dates, texts quoted, a null as NULL. For statements that take many rows' values at once.
QString arrayParameter(const QVariantList &values);

// `value` (as the dialect stores it) as one field of a row in COPY's text form, as
// arrayParameter writes it for an array: the server reads the same value from either. A null
// is \N, a text has COPY's escapes (db::appendCopyText).
void appendCopyValue(std::string &row, const QVariant &value);

// A statement text's hash for the prepared statements' lookup, taken on its length and its
// first and last characters: texts run to a few hundred characters and are looked up for
// every statement sent. Texts that share both ends and the length (inserts of different
// columns of one table, say) fall on one hash and are told apart by comparing them whole,
// which costs time only.
struct SqlTextHash
{
    std::size_t operator()(const QString &sql) const noexcept;
};

// One statement with its bound values ('?' placeholders), as handed to a pipeline.
struct PipelinedStatement
{
    PipelinedStatement() = default;
    PipelinedStatement(QString text, QVariantList values = {}, bool rows = false,
                       std::shared_ptr<const std::string> copy = {})
        : sql(std::move(text)), params(std::move(values)), wantsRows(rows), copyRows(std::move(copy))
    {}

    QString sql;
    QVariantList params;
    bool wantsRows = false;  // its rows are read back; otherwise only its success counts
    // A COPY ... FROM STDIN (`sql`, no parameters): the rows it sends, in COPY's text form,
    // each ending in a newline. None for any other statement.
    std::shared_ptr<const std::string> copyRows;
};

// Statements sent to a PostgreSQL server together and answered together: one round trip
// for all of them, through libpq's pipeline mode on the connection that Qt's driver holds.
// The statements run on the server one after another, in order, exactly as if sent one at
// a time; the first that fails makes the server skip the rest, and run() throws its error
// (the transaction it ran in is then aborted).
//
// Each distinct statement text is prepared on the server once per connection (in the same
// round trip as its first run) and kept by name.
//
// A COPY among them (PipelinedStatement::copyRows) cannot ride in a pipeline: the statements
// before it are sent and answered first, then the COPY with its rows, then those after it,
// each part only once those before succeeded.
class ServerPipeline
{
public:
    // True when `database` is a PostgreSQL connection whose libpq handle can be reached.
    static bool available(const QSqlDatabase &database);

    explicit ServerPipeline(const QSqlDatabase &database);

    // Runs the statements; for each, the rows it returned (empty unless wantsRows).
    // `commandTags` receives each statement's command tag ("COMMIT", "ROLLBACK", ...).
    // `afterSend` runs once everything is sent, before the first answer is read.
    std::vector<std::vector<QVariantList>> run(const std::vector<PipelinedStatement> &statements,
                                               std::vector<QByteArray> *commandTags = nullptr,
                                               const std::function<void()> &afterSend = {});

    // Forgets the statements prepared so far (the server has dropped them: reconnected).
    void forgetPrepared() { m_prepared.clear(); }
    // Drops the statements prepared so far on the server too, so that each is prepared and
    // planned afresh at its next run. Throws the server's failure.
    void dropPrepared();

    // A COPY whose rows go without waiting for the server to take them, in two steps, the
    // caller going on between them: openCopy() sends the COPY's statement (and returns a
    // number that names the COPY), feedOpenedCopy() its rows once the server is ready to take
    // them (false, the rows left as they are, while it is not yet, or when the COPY is not
    // open any more; `wait`: waits for it to be ready instead). So the caller never waits for
    // the server to begin the COPY. finishCopy() reads its answer, as run() does before
    // anything; anything else that needs the connection first closes an opened COPY with no
    // rows. Throws the server's refusal to begin it, at the latest where its rows are sent.
    quint64 openCopy(const QString &sql);
    bool feedOpenedCopy(quint64 opened, std::string &rows, bool wait = false);
    // Whether COPY `opened` still waits for its rows.
    bool copyOpen(quint64 opened) const { return opened == m_lastOpened && !m_copyOpening.isEmpty(); }
    // Whether a COPY started or opened so has not been answered yet; whether the server is
    // still taking its rows or waits for those of an opened one (asked without waiting).
    bool copyInFlight() const { return !m_copyInFlight.isEmpty() || !m_copyOpening.isEmpty(); }
    bool copyBusy();
    // Reads the answer of the COPY started, if any; throws its failure.
    void finishCopy();

private:
    // The connection with nothing left to read (a COPY's answer or what a statement before
    // left); throws where there is none or a COPY before failed.
    pg_conn *freeConnection();
    // The statements [from, to), none of them a COPY, in one pipeline.
    void runPipelined(pg_conn *conn, const std::vector<PipelinedStatement> &statements,
                      std::size_t from, std::size_t to, std::vector<std::vector<QVariantList>> &rows,
                      std::vector<QByteArray> *commandTags, const std::function<void()> &afterSend);
    // Sends `rows` to the opened COPY, which then waits for its answer as one started does.
    void sendOpenedRows(pg_conn *conn, const std::string &rows);

    QSqlDatabase m_db;
    QString m_copyInFlight;  // the COPY started and not answered yet
    QString m_copyOpening;   // the COPY opened, its rows not sent yet
    quint64 m_lastOpened = 0;
    std::unordered_map<QString, QByteArray, SqlTextHash> m_prepared;  // statement text -> server name
    int m_nextName = 0;
};

} // namespace db
