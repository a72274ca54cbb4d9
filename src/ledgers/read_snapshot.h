#pragma once

namespace db {
class Connection;
}

namespace ledgers {

// While it lives, every statement on the connection reads one snapshot of the account set:
// a computation that reads today's balances and the movements after a date in separate
// statements gets the two from the same moment, however busily other workstations save.
// On PostgreSQL a REPEATABLE READ READ ONLY transaction, on SQLite a deferred read
// transaction (WAL keeps the state of its first read). Every ledger and statistics
// computation opens one at its entry; one opened inside another (a statistic built on a
// ledger reading) shares the outer snapshot. Inside a write transaction it does nothing:
// the writer's own reads already see one state. No writer may run while one is open on
// the same connection (Connection::beginWrite refuses); writers keep their own short
// transactions outside any computation.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(db::Connection &conn);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    db::Connection &m_conn;
    bool m_open;
};

} // namespace ledgers
