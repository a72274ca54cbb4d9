#pragma once

#include <QStringList>

namespace db {

class Connection;

// Brings the server's planner statistics of `tables` (every account table the database
// holds when empty) up to date: after a restore, an upgrade that rewrote tables or a large
// import, so that the first report plans its reads on the rows there now rather than on the
// empty tables the server last saw (nested loops re-reading a year of lines thousands of
// times). May run inside a write transaction (its statistics then count the transaction's
// own rows; a failure fails the transaction); outside one a failure is let go, since what
// went before is saved and only speed is at stake. Nothing on SQLite, which plans such
// reads well without statistics and keeps none until asked. A table may be followed by the
// columns whose statistics are wanted, in brackets ("djly (id, yid)"): the server then
// samples its rows as for all of them and sorts only those. Table and column names come
// from the program, never from input.
// `sampleTarget`: the statistics target they are sampled and kept for (0: the server's own):
// a small one reads a few thousand rows, enough for look-ups to choose their indexes by, in
// a fraction of the time. Outside a transaction the statements the connection keeps for
// statements sent together are then planned afresh at their next run
// (Connection::replanKeptStatements).
void refreshPlannerStatistics(Connection &conn, const QStringList &tables = {},
                              int sampleTarget = 0);

} // namespace db
