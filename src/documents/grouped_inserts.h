#pragma once

#include "db/connection.h"

#include <QString>
#include <QVariantList>

#include <string>
#include <vector>

namespace db {
struct TableDef;
}

namespace documents {

// The rows a receiving transaction adds on a server, held back and sent as one statement per
// table when the connection next sends its deferred writes (before any statement that could
// read them, before any other deferred write, and with the commit:
// db::Connection::setGatherWrites): a COPY of the rows in its text form where they are many
// (CopyRows or more), else one INSERT (one array of values per column, unnested), which
// rides with the next round trip where a COPY takes round trips of its own. Rows that grow
// many meanwhile go by COPY at once while the server is free (FirstShippedRows), so that
// the server takes them while the next documents are prepared. A chunk of a till's history
// is thousands of rows: the server plans and runs a few statements for them, and the
// triggers that work once per statement (the day's document counts) work a few times per
// table, where one statement per row and document had them work once per document. The
// rows arrive at each table in the order they were added, exactly as one statement after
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
    // The same for one value per column given where it is (a number in the form its column
    // keeps where `value` is null).
    void add(const db::TableDef &table, const std::vector<int> &columns,
             const db::Connection::BoundValue *values);
    // Rows of one table from which they go by COPY: fewer go with the next round trip.
    static constexpr qsizetype CopyRows = 8;
    // Rows of one table that go by COPY at once, while the server is free, instead of
    // waiting for the next round trip: the server takes them while the caller prepares
    // the next. Each time twice as many, so that a table takes a few statements only. Few
    // the first time: until then the server has nothing of the transaction to do.
    static constexpr qsizetype FirstShippedRows = 32;
    // Past that many, whether the server is free is asked again after this many rows more.
    static constexpr qsizetype ShipAskRows = 8;
    // Hands the rows held to the connection's deferred writes.
    void send();
    // Rows of `table` never go at once (FirstShippedRows): they wait for the next round trip,
    // in as few statements as their columns allow. For a table whose triggers work once per
    // statement (the headers' day counts), where every statement more costs the server that
    // work again.
    void holdUntilSent(const db::TableDef &table) { m_heldUntilSent.push_back(&table); }

private:
    // Rows of one table, one after another, in one statement.
    struct Group
    {
        const db::TableDef *table = nullptr;
        std::vector<int> columns;          // places in the table
        std::vector<int> placeOf;          // per place in the table, in columns; -1: none
        std::vector<QVariantList> values;  // per column, row after row, while they are few
        std::string copyRows;              // the rows in COPY's text form, once they are many
        bool copied = false;               // ... which they are
        qsizetype shipAt = FirstShippedRows;  // rows held by which they go at once
        qsizetype rows = 0;
        QString copyStatement;  // the COPY that sends them, once made (empty: not yet)
        quint64 opened = 0;     // the COPY opened for them, waiting for them (0: none)
        bool alone = false;  // a row of bytes: no other joins it
    };
    // Adds the row m_row holds (converted) for `columns`.
    void addRow(const db::TableDef &table, const std::vector<int> &columns);
    // The row `values` gives its columns `columns` (places in the group), in COPY's text form.
    static void appendCopyRow(Group &g, const std::vector<int> &columns, const QVariant *values);
    // Sends the rows of `g` (held in COPY's form) at once when they are many, the server is
    // free and no rows of its table wait before them: opens a COPY then, and hands it the
    // rows held by the time the server is ready for them.
    void shipIfMany(Group &g);
    static QString copySql(const Group &g);

    db::Connection &m_conn;
    std::vector<QVariant> m_row;  // the row being added, converted for the server
    std::vector<Group> m_groups;
    std::vector<const db::TableDef *> m_heldUntilSent;  // tables whose rows go only when sent
    int m_exceptions = 0;
};

} // namespace documents
