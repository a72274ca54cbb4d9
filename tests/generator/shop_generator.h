#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <functional>

namespace db {
class Connection;
}

namespace testsupport {

// The two calendar years the generated documents are dated in.
inline const QDate ShopFirstDay{2024, 1, 1};
inline const QDate ShopLastDay{2025, 12, 31};

// How many masters a generated shop has; shopShapeFor scales them with the lines asked
// for, up to 5,000 goods and 300 partners.
struct ShopShape
{
    qint64 lines = 0;  // document lines wanted (rows of every document line table)
    int goods = 0;
    int partners = 0;
    int warehouses = 0;
    int employees = 0;
};
ShopShape shopShapeFor(qint64 lines);

// What a generation saved.
struct ShopReport
{
    qint64 documents = 0;  // headers in prindx, reversals included
    qint64 lines = 0;      // rows of the document line tables, reversals included
    qint64 reversals = 0;
    qint64 orders = 0;
    qint64 backDated = 0;  // dated before the day they were saved on
    qint64 postDated = 0;  // dated after it
    std::array<qint64, 32> perType{};  // documents per djlx, reversals included
    double seconds = 0;
};

// Fills an empty account set (fresh from the template) with a shop of two years: masters
// (goods with a category tree and skewed popularity, some costed by batch; partners with a
// region tree; warehouses; a department tree; employees, some of whom leave; cash and bank
// accounts; income and expense items; member cards), openings, and documents of every type
// 1 to 31 saved through the document layer, with red reversal pairs of each type, orders
// and their deliveries, and some documents dated before or after the day they were saved
// on, so that ids do not follow dates. The running balances are the openings plus the
// documents. The same `lines` and `seed` give the same set. Registers the stock, loan,
// consignment and money policies. `progress` (may be empty) hears the lines saved so far.
// Throws std::runtime_error when the document layer refuses a document.
ShopReport generateShop(db::Connection &conn, qint64 lines, quint32 seed = 29,
                        const std::function<void(qint64)> &progress = {});

} // namespace testsupport
