#pragma once

#include "db/row_stream.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

struct pg_conn;

namespace db {

class Connection;
class ServerHelpers;

// Several SELECTs read at once. On a server each statement after the first goes to an extra
// connection of the caller's that reads the snapshot of the caller's connection, exported
// to it: the statements see exactly what one statement on the caller's connection would
// have seen, with its planner settings (a generic plan), and the server works on them all
// at the same time: the first on the caller's own connection. Each result arrives whole. Statements that no extra connection
// can take run on the caller's connection, forward-only, when their rows are taken.
//
// The server's connections are shared by every workstation: extra connections exist only
// while reads use them (closed after HelperLingerMs idle, and with the caller's
// connection), and one is opened only while the server keeps more than KeptForLogins
// connections free for logins with it open, counted as it opens; when it has no more
// free, the idle ones are closed at once. A read that gets no extra connection, or whose
// extra connection is refused, runs on the caller's connection alone and answers the same.
//
// Where nothing can run at once (SQLite, a write transaction, whose writes only its own
// connection sees) every statement runs on the caller's connection in turn: the same rows.
//
// Take the rows of one statement at a time: read them to the end, or drop them, before
// taking the next, and run nothing else on the connection while this lives.
class ConcurrentReads
{
public:
    struct Statement
    {
        QString sql;
        QVariantList params;
    };

    // The most statements that run at once: the caller's connection and three more.
    static constexpr int MostAtOnce = 4;
    // The server's free connections that extra connections leave to workstations logging in.
    static constexpr int KeptForLogins = 3;
    // How long an extra connection stays open idle after a read, for the next read of the
    // same window.
    static constexpr int HelperLingerMs = 3000;
    // How many statements a large read should be cut into on `conn`: MostAtOnce on a
    // server outside a write transaction, else 1.
    static int pieces(const Connection &conn);
    // Stands in `count` for the server's count of its connections free for logins, wherever
    // the reads count them, until called again with none (tests of the borrowing).
    static void countFreeConnectionsWith(std::function<int()> count);

    // How many parts a large read that the program adds up itself may be cut into on
    // `conn`: on an SQLite file in WAL mode outside a write transaction MostAtOnce, which
    // readInParts reads at once, else 1.
    static int parts(Connection &conn);
    // Reads every statement and hands its rows to visit(part, statement, rows), `part` being
    // the reader that reads it (0 … parts(conn) - 1; 0 is the caller's connection): each
    // part adds the rows it is handed into a result of its own, which the caller adds up
    // afterwards. Returns, per part, whether its result counts.
    //
    // On an SQLite file the parts read at once, each in a thread of its own: the caller's
    // connection in the caller's thread (its read snapshot begun here when none is open)
    // and the file's read-only readers (db::SqliteReaders) in theirs, each in a read
    // transaction of its own. When something was committed to the file after the caller's
    // snapshot began and before every reader had begun, the readers would read a later
    // state than the caller's: their results do not count, and the caller's connection
    // reads their statements again, so that the whole answer is always the caller's one
    // state. A reader that fails is handled the same way (a statement that fails there
    // fails again on the caller's connection). Anywhere else (a server, a write
    // transaction, a database in memory) part 0 reads every statement, in turn, at once on
    // a server as rows() reads them.
    //
    // visit runs in several threads at once: it touches only what belongs to its part. A
    // part whose result does not count may have been handed rows of any statement.
    using PartVisit = std::function<void(int part, int statement, RowStream &rows)>;
    static std::vector<bool> readInParts(Connection &conn, std::vector<Statement> statements,
                                         const PartVisit &visit,
                                         RowStream::Format format = RowStream::Format::Text);
    // Runs `act` on the caller's thread while readInParts' readers begin their reads, until
    // called again with none (tests of a write landing then).
    static void whileReadersBegin(std::function<void()> act);

    ConcurrentReads(Connection &conn, std::vector<Statement> statements,
                    RowStream::Format format = RowStream::Format::Text);
    ~ConcurrentReads();
    ConcurrentReads(const ConcurrentReads &) = delete;
    ConcurrentReads &operator=(const ConcurrentReads &) = delete;

    int size() const { return int(m_statements.size()); }
    // The rows of statement `i`; each statement's rows are taken once.
    RowStream rows(int i);
    // How many of the statements ran on extra connections (for tests).
    int ranElsewhere() const { return m_elsewhere; }

private:
    // Exports the snapshot and sends the statements that run on extra connections.
    void start();
    void cancelPending() noexcept;

    Connection &m_conn;
    std::vector<Statement> m_statements;
    RowStream::Format m_format;
    std::shared_ptr<ServerHelpers> m_helpers;
    std::vector<pg_conn *> m_pending;  // per statement: the connection running it
    bool m_ownSnapshot = false;
    int m_elsewhere = 0;
};

} // namespace db
