#include "pos/exchange/document_origins.h"
#include "pos/exchange/transfer_documents.h"

#include "db/connection.h"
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

} // namespace
