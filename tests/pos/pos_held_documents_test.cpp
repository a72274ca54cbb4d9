#include "pos/exchange/document_origins.h"

#include "db/set_identity.h"
#include "pos_exchange_fixture.h"
#include "pos_test_documents.h"

#include <gtest/gtest.h>

namespace {

class PosHeldDocuments : public postest::ExchangeTest
{
protected:
    // A copy of till `till`'s sale 1 that claims its first origin and agrees with it in type,
    // date, partner, total and the goods, quantities, prices and amounts of its lines, but
    // has another summary, another remark on a line and another cost.
    std::unique_ptr<testsupport::AccountSet> forgedCopyOf(db::Connection &till)
    {
        auto forger = newSet();
        postest::insertSale(forger->conn(), 1, 4, 2, QStringLiteral("伪造"));
        forger->conn().execute(
            QStringLiteral("UPDATE xsd SET bz = '改过', cbjj = 9.99 WHERE id = 1 AND hh = 1"));
        forger->conn().execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid)"
                                              " VALUES ('MD0B', 1, 1, 'XS-2026-12-01-1', ?)"),
                               {db::accountSetIdentity(till)});
        return forger;
    }
};

// A held document is the same document only where everything the import stores agrees: a
// forged copy that differs from the till's sale in its summary, a line's remark and a cost
// only is another document. Whichever comes first, both are stored and the second is
// named, by file and by upload; the genuine file once more is held, and so is an origin
// recorded before whole documents were compared, judged by what it recorded.
TEST_F(PosHeldDocuments, ACopyDifferingInAnyStoredValueIsAnotherDocument)
{
    const QString named = QStringLiteral("站点 MD0B 的单据 XS-2026-12-01-1 与本账套已有的 "
                                         "XS-2026-12-01-1 不是同一张单据, 已另存为 XS-2026-12-01-2");
    for (const bool byUpload : {false, true}) {
        for (const bool forgedFirst : {true, false}) {
            SCOPED_TRACE(std::string(byUpload ? "upload" : "file")
                         + (forgedFirst ? ", forged first" : ", genuine first"));
            auto central = newSet();
            auto till = newSet();
            postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("零售"));
            auto forger = forgedCopyOf(till->conn());
            const QString forged = exportFrom(forger->conn(), QStringLiteral("MD0F"));
            Delivered second;
            if (forgedFirst) {
                EXPECT_EQ(importInto(central->conn(), QStringLiteral("BG01"), forged).inserted, 1);
                second = deliver(byUpload, till->conn(), QStringLiteral("MD0B"), central->conn());
            } else {
                EXPECT_EQ(deliver(byUpload, till->conn(), QStringLiteral("MD0B"), central->conn())
                              .inserted,
                          1);
                const auto r = importInto(central->conn(), QStringLiteral("BG01"), forged);
                second = {r.inserted, r.skipped, r.conflicts};
            }
            EXPECT_EQ(second.inserted, 1);
            EXPECT_EQ(second.skipped, 0);
            EXPECT_TRUE(second.attention.contains(named))
                << second.attention.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(held(central->conn()),
                      QStringList({QStringLiteral("伪造 ×1"), QStringLiteral("零售 ×1")}));
            // What each keeps is its own: the forged remarks and costs went to the forged
            // copy only.
            EXPECT_EQ(central->conn()
                          .scalar(QStringLiteral("SELECT count(*) FROM xsd l JOIN prindx p "
                                                 "ON p.id = l.id WHERE p.zy = '零售' AND "
                                                 "(l.cbjj <> 2.25 OR l.bz = '改过')"))
                          .toInt(),
                      0);
        }
    }

    // The same genuine file twice: held the second time, with nothing to look at.
    auto central = newSet();
    auto till = newSet();
    postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("零售"));
    const QString genuine = exportFrom(till->conn(), QStringLiteral("MD0B"));
    const QString again = copyOf(genuine);
    const QString third = copyOf(again);
    EXPECT_EQ(importInto(central->conn(), QStringLiteral("BG01"), genuine).inserted, 1);
    const auto twice = importInto(central->conn(), QStringLiteral("BG01"), again);
    EXPECT_EQ(twice.inserted, 0);
    EXPECT_EQ(twice.skipped, 1);
    EXPECT_EQ(twice.conflicts, QStringList());

    // A forged copy recorded before whole documents were compared keeps no digest of them:
    // it is judged by its header and lines as it was then, and the genuine file finds it.
    auto older = newSet();
    auto forger = forgedCopyOf(till->conn());
    EXPECT_EQ(importInto(older->conn(), QStringLiteral("BG01"),
                         exportFrom(forger->conn(), QStringLiteral("MD0F")))
                  .inserted,
              1);
    older->conn().execute(QStringLiteral("UPDATE djly SET nrzy = ''"));
    const auto judged = importInto(older->conn(), QStringLiteral("BG01"), third);
    EXPECT_EQ(judged.inserted, 0);
    EXPECT_EQ(judged.skipped, 1);
}

// A till's documents repeat their lines: a line like one of another document held is not
// enough to hold its own document. A file whose second sale is a forged copy that differs
// from the till's only in a remark of a line otherwise like the first sale's has it stored
// beside the genuine one, the first sale held; the genuine file once more is held whole.
TEST_F(PosHeldDocuments, ALineLikeOneMetBeforeButForARemarkTellsAnotherDocument)
{
    auto central = newSet();
    auto till = newSet();
    postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("零售"));
    postest::insertSale(till->conn(), 2, 4, 2, QStringLiteral("零售"));
    const QString genuine = exportFrom(till->conn(), QStringLiteral("MD0B"));
    const QString again = copyOf(genuine);
    EXPECT_EQ(importInto(central->conn(), QStringLiteral("BG01"), genuine).inserted, 2);

    auto forger = newSet();
    postest::insertSale(forger->conn(), 1, 4, 2, QStringLiteral("零售"));
    postest::insertSale(forger->conn(), 2, 4, 2, QStringLiteral("零售"));
    forger->conn().execute(QStringLiteral("UPDATE xsd SET bz = '改过' WHERE id = 2 AND hh = 1"));
    for (const int id : {1, 2})
        forger->conn().execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid)"
                                              " VALUES ('MD0B', ?, ?, ?, ?)"),
                               {id, id, QStringLiteral("XS-2026-12-01-%1").arg(id),
                                db::accountSetIdentity(till->conn())});
    const auto forged = importInto(central->conn(), QStringLiteral("BG01"),
                                   exportFrom(forger->conn(), QStringLiteral("MD0F")));
    EXPECT_EQ(forged.inserted, 1);
    EXPECT_EQ(forged.skipped, 1);
    EXPECT_EQ(central->conn()
                  .scalar(QStringLiteral("SELECT count(*) FROM xsd WHERE bz = '改过'"))
                  .toInt(),
              1);

    const auto twice = importInto(central->conn(), QStringLiteral("BG01"), again);
    EXPECT_EQ(twice.inserted, 0);
    EXPECT_EQ(twice.skipped, 2);
}

// The digest of all a document stores is one wherever it is worked out: from the values a
// till stored (an upload), from a file's bytes (the reading of the export's layout, which
// tells a held document without the store) and from the document read whole (the store's
// judgement). A till's documents of every type it sends, whose values it stored in forms a
// file writes otherwise (blanks around texts, codes in small letters that the set spells in
// capitals, numbers beyond the decimals their columns keep), delivered twice, by file or by
// upload in either order, are held the second time, with nothing to look at.
TEST_F(PosHeldDocuments, OneDocumentHasOneDigestWhereverItIsWorkedOut)
{
    for (const bool uploadFirst : {false, true}) {
        for (const bool uploadSecond : {false, true}) {
            SCOPED_TRACE(std::string(uploadFirst ? "upload" : "file") + " then "
                         + (uploadSecond ? "upload" : "file"));
            auto central = newSet();
            auto till = newSet();
            for (const int djlx : {4, 5, 7, 8}) {
                postest::insertSale(till->conn(), djlx, djlx, 2, QStringLiteral(" 零售  "));
                till->conn().execute(
                    QStringLiteral("UPDATE %1 SET spbm = lower(spbm), bz = 'Note ', "
                                   "cbjj = 2.2500004, sll = 0.12345, zk = 0.999 WHERE id = ?")
                        .arg(pos::lineTableOf(djlx)),
                    {djlx});
            }
            till->conn().execute(
                QStringLiteral("UPDATE prindx SET dwbm = 'c01', jsr = 'e1'"));
            // Exported before anything is sent, and kept for the second time.
            const QString file = exportFrom(till->conn(), QStringLiteral("MD0B"));
            const QString again = copyOf(file);
            const auto deliverBy = [&](bool byUpload, const QString &path) {
                if (byUpload) {
                    till->conn().execute(QStringLiteral("UPDATE xiaoshouzb SET UpLoadFlag = 0"));
                    return deliver(true, till->conn(), QStringLiteral("MD0B"), central->conn());
                }
                const auto r = importInto(central->conn(), QStringLiteral("BG01"), path);
                Delivered d{r.inserted, r.skipped, r.conflicts + r.unmatchedReversals};
                return d;
            };
            const Delivered first = deliverBy(uploadFirst, file);
            EXPECT_EQ(first.inserted, 4);
            EXPECT_EQ(first.attention, QStringList());
            const Delivered second = deliverBy(uploadSecond, again);
            EXPECT_EQ(second.inserted, 0);
            EXPECT_EQ(second.skipped, 4);
            EXPECT_EQ(second.attention, QStringList());
        }
    }
}

} // namespace
