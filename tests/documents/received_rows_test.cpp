#include "core/numeric.h"
#include "db/connection.h"
#include "documents/document_store.h"
#include "support/account_fixture.h"

#include <QDate>

#include <cmath>

using testsupport::AccountTest;

namespace {

class ReceivedRowsTest : public AccountTest {};

// A received document's numbers are stored as their columns keep them, rounded as every save
// rounds them, whether they come kept to those decimals already (as a file's reading gives
// them) or not: amounts to the cent, quantities and prices to their six places, halves and
// sums of binary residue alike, a negative nought as nought.
TEST_F(ReceivedRowsTest, NumbersAreStoredAsTheirColumnsKeepThem)
{
    const double amounts[] = {31.5,          0.1 + 0.2,   1.005,   2.675,  -0.0,     -31.499999999,
                              12345678901.125, 0.125,     1e13 + 0.25, -7.5, 0.3, 99999.995};
    const double quantities[] = {3,         0.1 + 0.2, 1.0000005, 2.0000004999, -0.0,  1e-7,
                                 123.456789, 0.5,      -2.25,     1e9 + 0.0000005, 7, 0.3};
    static_assert(std::size(amounts) == std::size(quantities));
    const QStringList headerColumns{"id", "djlx", "djbh", "rq", "ckbm", "je"};
    const QStringList lineColumns{"id", "hh", "spbm", "sl", "dj", "je"};
    {
        db::Transaction tx(conn());
        for (int i = 0; i < int(std::size(amounts)); ++i) {
            documents::ReceivedDocument doc{
                headerColumns,
                {qlonglong(900 + i), 4, QStringLiteral("X%1").arg(i), QDate(2026, 12, 1),
                 QStringLiteral("01"), amounts[i]},
                QStringLiteral("xsd"),
                lineColumns,
                {{qlonglong(900 + i), 1, QStringLiteral("G1"), quantities[i], quantities[i],
                  amounts[i]}}};
            documents::insertReceivedDocument(conn(), doc, 1000 + i, QStringLiteral("N%1").arg(i));
        }
        tx.commit();
    }
    for (int i = 0; i < int(std::size(amounts)); ++i) {
        SCOPED_TRACE(i);
        const QVariantList header =
            conn().firstRow("SELECT je FROM prindx WHERE id = ?", {1000 + i});
        const QVariantList line = conn().firstRow("SELECT sl, dj, je FROM xsd WHERE id = ?", {1000 + i});
        ASSERT_EQ(header.size(), 1);
        ASSERT_EQ(line.size(), 3);
        EXPECT_EQ(header.at(0).toDouble(), core::roundAmount(amounts[i]));
        EXPECT_EQ(line.at(0).toDouble(), core::roundQuantity(quantities[i]));
        EXPECT_EQ(line.at(1).toDouble(), core::roundQuantity(quantities[i]));
        EXPECT_EQ(line.at(2).toDouble(), core::roundAmount(amounts[i]));
        if (amounts[i] == 0) {
            EXPECT_FALSE(std::signbit(header.at(0).toDouble()));
        }
    }
}

} // namespace
