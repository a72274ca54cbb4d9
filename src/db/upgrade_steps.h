/*
 * Declares the schema upgrade steps, each a function that changes the open set through its
 * Connection, with its step number beside it. addListPrintTemplates carries two numbers, 14 and
 * 20; the second run fills only the print keys that still have no template.
 */
#pragma once

namespace db {

// Declared only, since every step takes the connection by reference.
class Connection;

// The upgrade steps, one file each (see upgradeSteps()).
void widenBatchNumbers(Connection &conn);          // 4
void addLedgerIndexes(Connection &conn);           // 5
void addDefaultPrintTemplates(Connection &conn);   // 6
void tightenOptionColumns(Connection &conn);       // 7
void addDocumentOrigins(Connection &conn);         // 8
void checkTextWidths(Connection &conn);            // 9
void addBillNumberCounters(Connection &conn);      // 10
// A column whose stored text already overruns its width keeps its rows and gets no check; the
// operation log lists those rows.
void addTextWidthChecks(Connection &conn);         // 11
void addDocumentNumberIndex(Connection &conn);     // 12
void addMovementSummary(Connection &conn);         // 13
void addListPrintTemplates(Connection &conn);      // 14, 20
void addOriginNumbers(Connection &conn);           // 15
void addSummaryDiscounts(Connection &conn);        // 16
void addPeriodIdIndex(Connection &conn);           // 17
void addMonthEndBalances(Connection &conn);        // 18
void addOriginSets(Connection &conn);              // 19
void addSetLives(Connection &conn);                // 21
void addOriginLineDigests(Connection &conn);       // 22
void addSiteSets(Connection &conn);                // 23
void addSharedLives(Connection &conn);             // 24
void addOriginContentDigests(Connection &conn);    // 26
void addImportedContents(Connection &conn);        // 27
void unplanDigests(Connection &conn);              // 28

} // namespace db
