#pragma once

#include "db/concurrent_reads.h"
#include "ledgers/grouped_read.h"

#include <QString>

#include <vector>

namespace db {
class Connection;
class RowStream;
}

namespace ledgers {

// The lines of the sales-side documents (sales 4, sales returns 5, retail sales 7, retail
// returns 8, consignment settlements 29) of a range of document ids, each with its amount
// (zkje; a settlement's je) and its cost (quantity x cost price, rounded to the cent before
// any sum). What the sales cost list and the business statistics add up per document.
//
// On a server the range is read in pieces at once (db::ConcurrentReads, in the caller's
// snapshot), each piece one statement over the five tables, in binary: a year holds
// hundreds of thousands of lines, and writing and reading every number as text was a fifth
// of the program's time. A caller may put statements of its own before the pieces (the
// period's headers), so that they run at the same time:
//
//   std::vector<db::ConcurrentReads::Statement> st{headers};
//   const int first = int(st.size());
//   appendSalesLinePieces(conn, st, ids, goods);
//   db::ConcurrentReads reads(conn, std::move(st), db::RowStream::Format::Binary);
//   ... reads.rows(0) ...
//   for (int p = first; p < reads.size(); ++p) addSalesLines(reads.rows(p), visit);
struct SalesLine
{
    qint64 id = 0;
    int djlx = 0;
    double amount = 0;
    double cost = 0;  // round(sl x cbjj, 2)
};

// The sales-side types, in the order their tables are read.
const std::vector<int> &salesLineTypes();

// Appends the statements that read the lines of `ids` (of the goods `goods` only, when not
// empty), as many pieces as the connection reads at once less the statements already in
// `statements` (at least one).
void appendSalesLinePieces(const db::Connection &conn,
                           std::vector<db::ConcurrentReads::Statement> &statements,
                           const IdRange &ids, const QString &goods = {});

// Hands every line of one of those statements to `visit(const SalesLine &)`.
template <typename Visit>
void addSalesLines(db::RowStream &rows, Visit visit);

// The columns of a statement's row: type, id, amount, quantity x cost.
SalesLine salesLineOf(const db::RowStream &rows);

template <typename Visit>
void addSalesLines(db::RowStream &rows, Visit visit)
{
    while (rows.next())
        visit(salesLineOf(rows));
}

} // namespace ledgers
