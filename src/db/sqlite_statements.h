#pragma once

#include <QByteArray>

#include <cstddef>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace db {

// The SQLite statements of RowStream kept prepared between reads, keyed by their SQL text,
// as Connection keeps the statements it runs itself: a read repeated for every goods item
// or every refresh of a window (a statement of two dozen branches takes longer to prepare
// than a small goods item's ledger takes to read) is prepared once. A statement serves one
// stream at a time: a second stream of the same text while the first reads prepares its
// own. The connection lets them go before its database closes; a stream still reading then
// holds the cache until it gives its statement back.
class SqliteStatements
{
public:
    static constexpr std::size_t Kept = 32;

    // `kept`: how many free statements are kept at most.
    explicit SqliteStatements(std::size_t kept = Kept) : m_kept(kept) {}
    ~SqliteStatements();
    SqliteStatements(const SqliteStatements &) = delete;
    SqliteStatements &operator=(const SqliteStatements &) = delete;

    // A kept statement of `sql`, now the caller's; null when none is free.
    sqlite3_stmt *take(const QByteArray &sql);
    // `st` back after its read: reset, so that it holds no read of the database; the least
    // recently used beyond those kept is finalized.
    void giveBack(QByteArray sql, sqlite3_stmt *st);

private:
    std::size_t m_kept;
    std::vector<std::pair<QByteArray, sqlite3_stmt *>> m_free;  // most recently used last
};

} // namespace db
