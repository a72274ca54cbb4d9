#include "core/numeric.h"
#include "db/connection.h"
#include "documents/document_store.h"
#include "support/account_fixture.h"

#include <QDate>

#include <cmath>
#include <memory>

using testsupport::AccountTest;

namespace {

class ReceivedRowsTest : public AccountTest
{
protected:
    // The row of `table` under `id` as it is stored: on SQLite each value with its kind.
    QStringList storedRow(const QString &table, qint64 id, const QStringList &columns)
    {
        QStringList parts;
        for (const QString &c : columns) {
            parts << (conn().backend() == db::Backend::Sqlite
                          ? QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(c)
                          : QStringLiteral("CAST(%1 AS TEXT)").arg(c));
        }
        const QVariantList row = conn().firstRow(
            QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(parts.join(", "), table), {id});
        QStringList values;
        for (const QVariant &v : row)
            values << (v.isNull() ? QStringLiteral("(null)") : v.toString());
        return values;
    }
};

const QStringList HeaderColumns{"id", "djlx", "djbh", "rq", "dwbm", "ckbm", "zy", "je", "jsr", "hcd"};
const QStringList LineColumns{"id", "hh", "spbm", "sl", "dj", "je", "bz"};

// Received documents of every kind of value a till's file gives: texts of ASCII and not, with
// blanks, empty and null, numbers beyond their columns' decimals and a negative nought,
// dates, values left out.
QVector<documents::ReceivedDocument> receivedKinds()
{
    const QVariant nullText{QMetaType(QMetaType::QString)};
    QVector<documents::ReceivedDocument> docs;
    const QVariantList texts{QStringLiteral("门店零售"), QStringLiteral(" Note "), QStringLiteral(""),
                             nullText, QVariant(), QStringLiteral("a\u00e9\U0001F600")};
    for (int i = 0; i < texts.size(); ++i) {
        const double amount = i % 2 ? 1.005 * i : -0.0;
        docs.push_back({HeaderColumns,
                        {qlonglong(900 + i), 4, QStringLiteral("X%1").arg(i), QDate(2026, 12, 1 + i),
                         QStringLiteral("C01"), QStringLiteral("01"), texts.at(i), amount,
                         i == 2 ? QVariant() : QVariant(QStringLiteral("收银员")), 0},
                        QStringLiteral("xsd"),
                        LineColumns,
                        {{qlonglong(900 + i), 1, QStringLiteral("G1"), 3, 3.5, 10.5, texts.at(i)},
                         {qlonglong(900 + i), 2, QStringLiteral("G2"), 0.1 + 0.2, 1.0000005,
                          amount, texts.at(texts.size() - 1 - i)}}});
    }
    return docs;
}

// A received document's rows made ready ahead (on the thread that reads a file) are stored as
// the storing makes them itself: the same columns, each value of the same kind and the same.
// Where the document's rows changed since they were made ready (a code given the set's
// spelling), what is stored is what the document holds then.
TEST_F(ReceivedRowsTest, RowsMadeReadyAheadAreStoredAsTheStoringMakesThem)
{
    const QVector<documents::ReceivedDocument> docs = receivedKinds();
    {
        db::Transaction tx(conn());
        for (int i = 0; i < docs.size(); ++i) {
            documents::ReceivedDocument ready = docs.at(i);
            ready.prepared = documents::PreparedRows::make(ready);
            ASSERT_TRUE(ready.prepared) << i;
            // Made ready for the rows as they were, then changed as a check changes them.
            documents::ReceivedDocument changed = ready;
            changed.header[5] = QStringLiteral("02");
            changed.lines[1][2] = QStringLiteral("G3");
            EXPECT_EQ(ready.prepared->store(conn(), ready, 2000 + i, QStringLiteral("R%1").arg(i)),
                      conn().backend() == db::Backend::Sqlite);
            if (conn().backend() != db::Backend::Sqlite)
                documents::insertReceivedDocument(conn(), ready, 2000 + i, QStringLiteral("R%1").arg(i));
            EXPECT_FALSE(ready.prepared->store(conn(), changed, 4000 + i, QStringLiteral("C%1").arg(i)));
            documents::insertReceivedDocument(conn(), changed, 3000 + i, QStringLiteral("C%1").arg(i));
            documents::insertReceivedDocument(conn(), docs.at(i), 1000 + i, QStringLiteral("R%1").arg(i));
        }
        tx.commit();
    }
    QStringList lineColumns = LineColumns;
    lineColumns.removeFirst();
    for (int i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(i);
        QStringList header = HeaderColumns;
        header.removeFirst();
        EXPECT_EQ(storedRow("prindx", 2000 + i, header), storedRow("prindx", 1000 + i, header));
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM xsd WHERE id = ?", {2000 + i}).toInt(), 2);
        const auto lineOf = [&](qint64 id, int hh) {
            QStringList parts;
            for (const QString &c : lineColumns) {
                parts << (conn().backend() == db::Backend::Sqlite
                              ? QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(c)
                              : QStringLiteral("CAST(%1 AS TEXT)").arg(c));
            }
            QStringList values;
            for (const QVariant &v :
                 conn().firstRow(QStringLiteral("SELECT %1 FROM xsd WHERE id = ? AND hh = ?")
                                     .arg(parts.join(", ")),
                                 {id, hh}))
                values << (v.isNull() ? QStringLiteral("(null)") : v.toString());
            return values;
        };
        for (const int hh : {1, 2})
            EXPECT_EQ(lineOf(2000 + i, hh), lineOf(1000 + i, hh));
        // The changed rows stored as changed, not as they were made ready.
        EXPECT_EQ(conn().scalar("SELECT ckbm FROM prindx WHERE id = ?", {3000 + i}).toString(), "02");
        EXPECT_EQ(conn().scalar("SELECT spbm FROM xsd WHERE id = ? AND hh = 2", {3000 + i}).toString(),
                  "G3");
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM prindx WHERE id = ?", {4000 + i}).toInt(), 0);
    }
}

// A document with a value the storing refuses is not made ready ahead: the storing refuses
// it as it did, before anything of it is written.
TEST_F(ReceivedRowsTest, AValueTheStoringRefusesIsNotMadeReadyAhead)
{
    const QString nought = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const struct
    {
        const char *what;
        int line;  // -1: the header
        int column;
        QVariant value;
    } cases[] = {{"an amount beyond its column", -1, 7, 1e300},
                 {"a quantity not finite", 1, 3, qQNaN()},
                 {"a text with a nought", 0, 6, nought},
                 {"a lone half of a pair", -1, 6, QString(QChar(0xD800))}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        documents::ReceivedDocument doc = receivedKinds().first();
        (c.line < 0 ? doc.header : doc.lines[c.line])[c.column] = c.value;
        EXPECT_FALSE(documents::PreparedRows::make(doc));
        db::Transaction tx(conn());
        EXPECT_ANY_THROW(documents::insertReceivedDocument(conn(), doc, 5000, QStringLiteral("B")));
    }
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM prindx WHERE id = 5000").toInt(), 0);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM xsd WHERE id = 5000").toInt(), 0);
}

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
