#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace db {
class Connection;
struct PipelinedStatement;
}

namespace core {

// Numbers and ids of documents, orders and held retail bills. Windows pass the account-set
// connection, dm1().connection(), on which their save transaction runs.
//
// A save takes its id first (NextBillId and its kin lock the header table for the rest of
// the save transaction, so that a second workstation saving the same kind of header waits
// until the first has committed) and its number after that, inside the same transaction:
// the day's count then includes every document saved before.

// The number of a new posted document of `djlx` (1 to 31) dated `date`: the type's prefix,
// the date as yyyy-MM-dd, "-", and one more than the count of that day's documents of the
// type that are not red-reversal documents (XS-2008-03-05-1); a number is given again after
// a document was deleted. The count is read from djbhjs, which the database keeps. Throws
// db::DbError for a type outside 1..31 and for a null or invalid date.
QString NewBillNo(db::Connection &conn, int djlx, const QDate &date);
// The read of the day's count that NewBillNo makes, for a save to read it ahead
// (db::Connection::readAhead).
db::PipelinedStatement billCountRead(int djlx, const QDate &date);

// NewBillNo, unless a document of the type that is no red reversal holds that number
// already (one that came from another site under it): then the next count that is free.
// Inside the caller's write transaction, after its id lock, so that the number stays free.
QString FreeBillNo(db::Connection &conn, int djlx, const QDate &date);

// FreeBillNo for many headers inserted one after another in one write transaction, after
// its id lock: each type and day's count read once, and whether the numbers after it are
// held asked for `ahead` numbers at once, where FreeBillNo asks once or more per document.
// Told of every header inserted meanwhile (stored()), it gives what FreeBillNo would give
// at that point of the transaction.
class FreeBillNumbers
{
public:
    FreeBillNumbers(db::Connection &conn, int ahead);
    QString next(int djlx, const QDate &date);
    // A header of type `djlx` dated `date` with red-reversal flag `hcd` was inserted under
    // `djbh`: it counts towards its day (as the counter's triggers count it) and holds its
    // number.
    void stored(int djlx, const QDate &date, qint64 hcd, const QString &djbh);
    // The day's count of type `djlx` and `date` as this knows it now (the counter's, with
    // the headers stored since it was read); nothing for a day not asked about.
    std::optional<qint64> countOf(int djlx, const QDate &date) const;
    // The read next() makes first for a day of type `djlx` and `date` whose count is
    // `count`, in one of `ahead` (for a save to read it ahead: db::Connection::readAhead);
    // an empty statement for a type or date that gives no numbers.
    static db::PipelinedStatement heldNumbersAfter(const db::Connection &conn, int djlx,
                                                   const QDate &date, qint64 count, int ahead);

private:
    // The numbers a day gives are its stem and a serial (the count before it and one): the
    // numbers held that are among them are kept as their serials, without a string each.
    struct Day
    {
        int djlx = 0;
        QDate date;
        QString stem;          // the type's prefix, the day and '-'
        qint64 count = 0;      // the day's count as the counter holds it now
        qint64 checkedTo = 0;  // counts up to which the held serials are known
        QSet<qint64> serials;  // of the numbers held that the day gives
        // Numbers held of other than ASCII, in lower case: as they compare, one could be a
        // number the day gives in another spelling.
        QSet<QString> others;
    };
    static void hold(Day &day, const QString &djbh);
    db::Connection &m_conn;
    int m_ahead;
    // The days asked about, few in a transaction: looked through in a row, where every
    // header stored walked a hash's empty buckets.
    std::vector<Day> m_days;
};

// The number of a new order of kind `djlx` (1 purchase "JHD-", 2 sales "XSD-"), counted
// like NewBillNo over the day's orders of the kind. Throws db::DbError for another kind and
// for a null or invalid date.
QString NewOrderNo(db::Connection &conn, int djlx, const QDate &date);

// The next id of `prindx`, `prindxdd` and `prindxcg`: max(id) + 1, 1 for an empty table.
// Must be called inside the caller's write transaction (throws db::DbError otherwise): the
// header table stays locked against other savers until that transaction ends.
qint64 NextBillId(db::Connection &conn);
qint64 NextOrderId(db::Connection &conn);
qint64 NextHeldBillId(db::Connection &conn);

// Takes the header-table lock of a save without taking an id, for a write that changes the
// lines of a saved document (a batch re-assignment, a line split): it then waits for, and is
// waited for by, every save and every other such write, so what it read stays as read.
void LockBillHeaders(db::Connection &conn);

// Highest and lowest `prindx` id of the documents dated from `start` to `end`, both 0
// when the period has none. Ledgers and statistics narrow their queries to this range.
struct BillIdRange
{
    qint64 maxId = 0;
    qint64 minId = 0;
};
BillIdRange billIdRange(db::Connection &conn, const QDate &start, const QDate &end);

// billIdRange for windows: leaves the range in the shared state (`OpenId` the highest,
// `MinBillId` the lowest id) and returns true.
bool GetBillIdRange(db::Connection &conn, const QDate &start, const QDate &end);
// The same for a period given as texts "yyyy-MM-dd" (as the period dialogs return it).
// A text that is no such date throws db::DbError and leaves the shared state alone.
bool GetBillIdRange(db::Connection &conn, const QString &start, const QString &end);

} // namespace core
