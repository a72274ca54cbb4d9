#pragma once

#include <QString>
#include <QVariantList>

#include <vector>

namespace db {
class Connection;
struct TableDef;
}

namespace documents {

// The rows a receiving transaction adds on a server, held back and sent as one INSERT per
// table (one array of values per column, unnested) when the connection next sends its
// deferred writes: before any statement that could read them, before any other deferred
// write, and with the commit (db::Connection::setGatherWrites). A chunk of a till's history
// is thousands of rows: the server plans and runs a few statements for them, and the
// triggers that work once per statement (the day's document counts) work once per table,
// where one statement per row and document had them work once per document. The rows
// arrive at each table in the order they were added, exactly as one statement after
// another would have put them.
//
// Lives inside the write transaction. Rows still held when it ends go to the connection's
// deferred writes then, unless it ends by an exception, which leaves the transaction to be
// rolled back.
class GroupedInserts
{
public:
    explicit GroupedInserts(db::Connection &conn);
    ~GroupedInserts();
    GroupedInserts(const GroupedInserts &) = delete;
    GroupedInserts &operator=(const GroupedInserts &) = delete;

    // A row of `table` that gives `columns` (places in the table) the values `values`, as
    // their columns store them; converted for the server here, so that a value the server
    // cannot take is refused at once, as a deferred write refuses it.
    void add(const db::TableDef &table, const std::vector<int> &columns,
             const QVariantList &values);
    // Hands the rows held to the connection's deferred writes.
    void send();

private:
    // Rows of one table, one after another, in one statement.
    struct Group
    {
        const db::TableDef *table = nullptr;
        std::vector<int> columns;          // places in the table
        std::vector<int> placeOf;          // per place in the table, in columns; -1: none
        std::vector<QVariantList> values;  // per column, row after row
        qsizetype rows = 0;
        bool alone = false;  // a row of bytes: no other joins it
    };

    db::Connection &m_conn;
    std::vector<Group> m_groups;
    int m_exceptions = 0;
};

} // namespace documents
