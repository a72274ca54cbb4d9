#pragma once

#include "core/document_types.h"
#include "ledgers/grouped_read.h"
#include "ledgers/period.h"
#include "ledgers/sql_condition.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

enum class Direction { In, Out };

// How an amount of a line is worked out from its columns.
enum class LineAmount {
    Je,                 // the line's je
    Zkje,               // the line's zkje (discounted amount)
    QuantityTimesPrice, // round(sl x the kind's price column, 2)
    QuantityTimesCost,  // round(sl x cbjj, 2)
};

// One of the 23 ways goods move into or out of a warehouse: 12 in, 11 out. A transfer
// moves out of ckbm at its recorded cost cbjj (chyk1) and into ckbm2 at dj (chyk2); a cost adjustment moves out at the old
// cost (chtj1) and in at the new one (chtj2); assembly lines go out of ckbm (rkckbz "0",
// zzcx1) or into ckbm2 (rkckbz "1", zzcx2). Consignment settlements (wtjs) move no stock.
struct StockMovementKind
{
    QString key;              // "jhd", "chyk1", ...: also the statistics column name
    QString caption;          // "进货", "移库出库", ...
    QString lineTable;        // the line table, joined to prindx by id
    core::DocumentType type;
    Direction direction;
    QString warehouseColumn;  // the header column of the warehouse moved: ckbm or ckbm2
    QString rkckbz;           // the assembly direction the lines must have; empty: any
    QString priceColumn;      // the stock ledger's price of the row: zkdj, cbjj or dj
    LineAmount ledgerAmount;  // the stock ledger's amount of the row
    LineAmount statisticsAmount;  // the movement statistics' amount of the row

    int sign() const { return direction == Direction::In ? 1 : -1; }
};

// The 23 kinds in the order the ledgers read and list them (jhd, jhthd, xsd, xsthd, lsd,
// lsthd, lld, tld, ccprk, bsd, byd, chyk1, chyk2, chtj1, chtj2, zzcx1, zzcx2, jjd, jjhcd,
// jcd, jchrd, wtfh, wtth).
const std::vector<StockMovementKind> &stockMovementKinds();
// The index of the kind `key` in stockMovementKinds(); -1 when none.
int stockMovementKindIndex(const QString &key);

// One batch of a goods item: the lines of a batch are those at its unit cost (the kind's
// price column, the cost the line moved the batch at), with its number and production date.
struct MovementBatch
{
    double cost = 0;  // matched within half a unit of the sixth decimal (costs are kept to 6)
    QString ph;
    QDate scrq;       // invalid: the lines without a production date
};

// What a movement read covers.
struct MovementScope
{
    QString goods;      // one goods code (a.spbm); empty: all goods
    QString warehouse;  // one warehouse (the kind's warehouse column); empty: all
    // Dates of the headers: from `from` on (included) and, when valid, before `before`.
    QDate from;
    QDate before;
    // The kinds to read, as indexes of stockMovementKinds(); empty: all 23.
    std::vector<int> kinds;
    // One batch only; none: every line of the goods.
    std::optional<MovementBatch> batch;
    // The ids of the documents dated from `from` to before `before` (periodIdRange), when
    // known: the lines are narrowed to them on their own index before their headers are
    // read, so that a goods item's lines of other periods cost nothing.
    std::optional<IdRange> ids;
};

// One line of a movement read. Amounts are signed as the line is (a reversal's negative),
// not by direction.
struct MovementLine
{
    int kind = -1;  // index in stockMovementKinds()
    qint64 id = 0;
    int hh = 0;
    QString spbm;
    QString ckbm;   // the warehouse the kind moves
    double sl = 0;
    double price = 0;            // the kind's price column
    double ledgerAmount = 0;     // by the kind's ledgerAmount, rounded to 2
    double statisticsAmount = 0; // by the kind's statisticsAmount, rounded to 2
    double cbjj = 0;             // the line's recorded cost (0 where the table has none)
    QDate rq;
    int djlx = 0;
    bool hcbz = false;
    bool hcd = false;
    QString djbh;
    QString zy;

    const StockMovementKind &movementKind() const { return stockMovementKinds().at(size_t(kind)); }
    // sl signed by the kind's direction: + into the warehouse, - out of it.
    double signedQuantity() const;
};

// The lines of the chosen kinds as one UNION ALL statement (each kind's lines joined to
// their headers), forward-only, read by column number, in no order (readMovementLines sorts
// them).
struct MovementQuery
{
    QString sql;
    QVariantList values;
};
// The columns a movement statement reads: Lines those of readMovementLines (ordered);
// Totals only kind, spbm, sl, price, je, zkje, cbjj and rq, in no order, for the sums.
enum class MovementColumns { Lines, Totals };
MovementQuery movementQuery(const MovementScope &scope, MovementColumns columns);
// The Lines statement as readMovementLines runs it on `conn`: on PostgreSQL the kinds' lines
// are gathered first and joined to their headers once, the imported documents left out as
// one set built once per read; the columns are the same.
MovementQuery movementLinesQuery(const db::Connection &conn, const MovementScope &scope);
// How many movement lines the goods item `goods` has in all (every kind, warehouse and
// date), counted up to `most` and no further: a cheap look at whether a ledger of the goods
// is worth narrowing to a period's documents and reading in pieces.
int countMovementLines(db::Connection &conn, const QString &goods, int most);
// Runs on the connection's kept statement: a ledger read again and again is planned once.
// The lines come ordered by document id, kind and line number (the order the stock ledger
// lists).
std::vector<MovementLine> readMovementLines(db::Connection &conn, const MovementScope &scope);

// The sums of each kind's lines in the scope (quantity and the ledger amount), added up by
// the database: what rolls a ledger back over the lines it does not list. A scope open at
// its end and not of one batch reads the whole months from the movement summary and only
// the lines of the partial month at its start.
struct KindSums
{
    double sl = 0;
    double ledgerAmount = 0;
};
// Indexed like stockMovementKinds(); kinds without lines hold 0.
std::vector<KindSums> readMovementSums(db::Connection &conn, const MovementScope &scope);

// A line's amount by `how` from its quantity, the kind's price column and its je, zkje and
// cbjj.
double lineAmount(LineAmount how, double sl, double price, double je, double zkje, double cbjj);

} // namespace ledgers
