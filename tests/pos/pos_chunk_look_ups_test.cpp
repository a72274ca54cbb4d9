#include "pos/exchange/chunked_origin_store.h"
#include "pos/exchange/received_checks.h"
#include "pos/exchange/transfer_documents.h"

#include "db/connection.h"
#include "db/schema.h"
#include "pos_test_documents.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

namespace {

// What a chunk of received documents reads of the set before it stores them, read together
// for the chunk: it answers exactly as a look-up per document would.
class PosChunkLookUps : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (!IsSkipped())
            postest::insertMasters(conn());
    }

    // The till's sales of ids `ids`, stored by the central set as one chunk: what it found
    // held and what it stored.
    pos::OriginImport storeChunk(const QVector<qint64> &ids)
    {
        QVector<pos::TransferDocument> chunk;
        for (const qint64 id : ids) {
            for (const pos::TransferDocument &d : m_docs) {
                if (d.id() == id)
                    chunk << d;
            }
        }
        EXPECT_EQ(chunk.size(), ids.size());
        pos::ChunkedOriginStore store(conn(), QStringLiteral("MD01"), 250);
        for (const pos::TransferDocument &d : chunk)
            EXPECT_EQ(store.add(d).toStdString(), "");
        EXPECT_EQ(store.finish().toStdString(), "");
        return store.result();
    }

    // `localSales` sales saved here (the day's count), then each number `held` names first
    // changed to the second, past the count: the numbers five of the till's sales, stored
    // as one chunk, took (no number twice).
    QString numbersTakenPast(int localSales, const QList<std::pair<QString, QString>> &held)
    {
        for (int i = 1; i <= localSales; ++i)
            postest::localSale(conn(), QStringLiteral("本店 %1").arg(i));
        for (const auto &[from, to] : held)
            conn().execute(QStringLiteral("UPDATE prindx SET djbh = ? WHERE djbh = ?"), {to, from});
        testsupport::AccountSet till;
        for (qint64 id = 1; id <= 5; ++id)
            postest::insertSale(till.conn(), id);
        m_docs = pos::readTransferDocuments(till.conn(), QStringLiteral("1 = 1"));
        EXPECT_EQ(m_docs.size(), 5);
        EXPECT_EQ(storeChunk({1, 2, 3, 4, 5}).inserted, 5);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM (SELECT djbh FROM prindx "
                                               "WHERE hcd = 0 GROUP BY djlx, rq, djbh "
                                               "HAVING count(*) > 1) t"))
                      .toInt(),
                  0);
        QStringList numbers;
        db::Rows q = conn().exec(QStringLiteral(
            "SELECT p.djbh FROM prindx p JOIN djly o ON o.id = p.id AND o.yid > 0 ORDER BY p.id"));
        while (q.next())
            numbers << q.value(0).toString();
        return numbers.join(' ');
    }

    QVector<pos::TransferDocument> m_docs;
};

// A chunk's ids one after another are read as one stretch of ids, ids far apart one by one:
// either way each held sale is found held, the first and the last of the chunk too, and a
// sale the set holds between them that the chunk does not carry changes nothing.
TEST_F(PosChunkLookUps, OriginsReadTogetherFindEachHeldSaleAndNoOther)
{
    testsupport::AccountSet till;
    for (qint64 id = 1; id <= 40; ++id)
        postest::insertSale(till.conn(), id);
    m_docs = pos::readTransferDocuments(till.conn(), QStringLiteral("1 = 1"));
    ASSERT_EQ(m_docs.size(), 40);

    const pos::OriginImport first = storeChunk({10, 12, 13, 14, 40});
    EXPECT_EQ(first.inserted, 5);
    EXPECT_EQ(first.present, 0);

    // One stretch of ids (10 to 14), held at both ends; 13 is held and not in the chunk.
    const pos::OriginImport stretch = storeChunk({10, 11, 12, 14});
    EXPECT_EQ(stretch.present, 3);
    EXPECT_EQ(stretch.inserted, 1);
    // The held ones under the ids they were stored under before.
    EXPECT_EQ(stretch.localIds,
              (QVector<qint64>{first.localIds.at(0), stretch.localIds.at(1), first.localIds.at(1),
                               first.localIds.at(3)}));

    // Ids far apart (1 and 40): each looked up by itself.
    const pos::OriginImport apart = storeChunk({1, 40});
    EXPECT_EQ(apart.present, 1);
    EXPECT_EQ(apart.inserted, 1);
    ASSERT_EQ(apart.localIds.size(), 2);
    EXPECT_EQ(apart.localIds.at(1), first.localIds.at(4));

    // Every sale once, under its origin.
    EXPECT_EQ(postest::rowCount(conn(), QStringLiteral("prindx")), 7);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(DISTINCT yid) FROM djly WHERE yid > 0"))
                  .toInt(),
              7);
    EXPECT_EQ(postest::numberFaults(conn()), QStringList());
}

// The numbers a chunk's sales would take next are read together, one stretch of the day's
// numbers for each count of digits, where the serials go from one digit to two (8 to 9 and
// 10 to 13: as texts "10" comes before "9"). Each number held there is passed over, whatever
// its case; a number in a stretch that is none of them ("100") takes nothing away; the sales
// take the free ones in turn.
TEST_F(PosChunkLookUps, NumbersReadTogetherPassOverEachHeldNumber)
{
    EXPECT_EQ(numbersTakenPast(7, {{QStringLiteral("XS-2026-12-01-2"), QStringLiteral("XS-2026-12-01-8")},
                                   {QStringLiteral("XS-2026-12-01-4"), QStringLiteral("xs-2026-12-01-10")},
                                   {QStringLiteral("XS-2026-12-01-6"), QStringLiteral("XS-2026-12-01-12")},
                                   {QStringLiteral("XS-2026-12-01-1"), QStringLiteral("XS-2026-12-01-100")}})
                  .toStdString(),
              "XS-2026-12-01-9 XS-2026-12-01-11 XS-2026-12-01-13 XS-2026-12-01-14 "
              "XS-2026-12-01-15");
}

// The numbers a chunk's first sale takes are read with the round trip that takes the lock,
// for the day's count the chunk before left. Between two chunks another workstation saves a
// sale of that day (its count moves on) and a number past the count comes to be held: the
// next chunk passes over both, and every chunk of many takes the free numbers in turn.
TEST_F(PosChunkLookUps, NumbersSavedBetweenChunksAreNotTakenAgain)
{
    testsupport::AccountSet till;
    for (qint64 id = 1; id <= 12; ++id)
        postest::insertSale(till.conn(), id);
    m_docs = pos::readTransferDocuments(till.conn(), QStringLiteral("1 = 1"));
    ASSERT_EQ(m_docs.size(), 12);

    const auto other = accountSet().openAnother();
    pos::ChunkedOriginStore store(conn(), QStringLiteral("MD01"), 4);
    store.setAfterChunk([&](const QVector<pos::TransferDocument> &, int chunks) {
        if (chunks != 1)
            return;
        // The day's count goes from 4 to 6 (numbers 5 and 6), and the sale of number 6
        // comes to hold number 7, the one the count gives next.
        postest::localSale(*other, QStringLiteral("本店"));
        postest::localSale(*other, QStringLiteral("本店 2"));
        other->execute(QStringLiteral("UPDATE prindx SET djbh = ? WHERE djbh = ?"),
                       {QStringLiteral("XS-2026-12-01-7"), QStringLiteral("XS-2026-12-01-6")});
    });
    for (const pos::TransferDocument &d : m_docs)
        ASSERT_EQ(store.add(d).toStdString(), "");
    ASSERT_EQ(store.finish().toStdString(), "");
    EXPECT_EQ(store.result().inserted, 12);

    QStringList numbers;
    db::Rows q = conn().exec(QStringLiteral(
        "SELECT p.djbh FROM prindx p JOIN djly o ON o.id = p.id AND o.yid > 0 ORDER BY p.id"));
    while (q.next())
        numbers << q.value(0).toString().remove(QStringLiteral("XS-2026-12-01-"));
    EXPECT_EQ(numbers.join(' ').toStdString(), "1 2 3 4 8 9 10 11 12 13 14 15");
    // No number twice (the day's count stays behind the number held past it, as set up).
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM (SELECT djbh FROM prindx "
                                           "WHERE hcd = 0 GROUP BY djlx, rq, djbh "
                                           "HAVING count(*) > 1) t"))
                  .toInt(),
              0);
}

// Where the numbers a chunk's sales would take next have as many digits (11 to 16), they are
// read together as the one stretch of the day's numbers between the first and the last: each
// number held there is passed over whatever its case, and one in the stretch that is none of
// them ("110") takes nothing away.
TEST_F(PosChunkLookUps, NumbersOfOneWidthReadTogetherPassOverEachHeldNumber)
{
    EXPECT_EQ(numbersTakenPast(10, {{QStringLiteral("XS-2026-12-01-2"), QStringLiteral("xs-2026-12-01-12")},
                                    {QStringLiteral("XS-2026-12-01-4"), QStringLiteral("XS-2026-12-01-14")},
                                    {QStringLiteral("XS-2026-12-01-6"), QStringLiteral("XS-2026-12-01-110")}})
                  .toStdString(),
              "XS-2026-12-01-11 XS-2026-12-01-13 XS-2026-12-01-15 XS-2026-12-01-16 "
              "XS-2026-12-01-17");
}

// The checks of a chunk give each goods code of a line the set's spelling, whatever the lines
// of the documents before named at the same place: the same code, its other spelling,
// another code, none.
TEST_F(PosChunkLookUps, EachLineTakesTheSpellingOfItsOwnCode)
{
    testsupport::AccountSet till;
    const QList<QStringList> written{{"g1", "G2"}, {"G1", "g2"}, {"g2", "g1"}, {"g2", "G1"},
                                     {"G1", "G2"}, {"g1", "G2"}};
    for (qint64 id = 1; id <= written.size(); ++id) {
        postest::insertSale(till.conn(), id);
        for (int hh = 1; hh <= 2; ++hh) {
            till.conn().execute(QStringLiteral("UPDATE xsd SET spbm = ? WHERE id = ? AND hh = ?"),
                                {written.at(id - 1).at(hh - 1), id, hh});
        }
    }
    QVector<pos::TransferDocument> docs = pos::readTransferDocuments(till.conn(), QStringLiteral("1 = 1"));
    ASSERT_EQ(docs.size(), written.size());
    static const int spbm = pos::lineTableDef().columnIndex(u"spbm");
    pos::KnownCodes known;
    for (int i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pos::codesProblem(conn(), docs[i], known).toStdString(), "");
        for (int hh = 0; hh < 2; ++hh)
            EXPECT_EQ(docs.at(i).lines.at(hh).at(spbm).toString(), written.at(i).at(hh).toUpper());
    }
}

} // namespace
