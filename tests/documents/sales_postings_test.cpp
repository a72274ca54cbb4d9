/*
 * Checks how saving, opening and reversing the four sales types move the stock, warehouse, batch,
 * receivable, cash and member-card balances, and what a saved document holds when read back.
 * SalesPostings builds on DocumentTest: twoLines gives one average-costed line and one
 * batch-costed line, and the small readers each query one stored balance so a test can read it
 * before a save and compare after. Each test saves through checkAndSave and reads back through
 * loadDocument or service().load. Where a test writes rows behind the service, it puts them back
 * before it ends.
 */
#include "document_fixture.h"
#include "support/account_fixture.h"

#include "documents/document_store.h"

#include <gtest/gtest.h>

namespace {

using documents::Document;
using documents::DocumentLine;
using documents::SaveResult;

class SalesPostings : public testsupport::DocumentTest
{
protected:
    // One line of each costing method: 2 x SP01 at 10 (cost 5) and 3 x SP02 of batch P1 at 8
    // (cost 4); 44 in all.
    QVector<DocumentLine> twoLines()
    {
        return {line(QStringLiteral("SP01"), 2, 10, 5),
                line(QStringLiteral("SP02"), 3, 8, 4, QStringLiteral("P1"), BatchDate)};
    }

    // The readers query one stored value each. kcsl moves by a line's quantity and kcje by
    // quantity times cost, while warehouse reads the CK001 row of sptz and batchP1 reads batch P1
    // of SP02 in sppctz.
    double kcsl(const char *spbm)
    {
        return scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = ?"),
                        {QString::fromLatin1(spbm)});
    }
    double kcje(const char *spbm)
    {
        return scalarOf(QStringLiteral("SELECT kcje FROM spbm WHERE spbm = ?"),
                        {QString::fromLatin1(spbm)});
    }
    double warehouse(const char *spbm)
    {
        return scalarOf(QStringLiteral("SELECT sl FROM sptz WHERE ckbm = 'CK001' AND spbm = ?"),
                        {QString::fromLatin1(spbm)});
    }
    double batchP1()
    {
        return scalarOf(QStringLiteral("SELECT SL FROM sppctz WHERE SPBM = 'SP02' AND PH = 'P1'"));
    }
    // These three query with no WHERE, so each reads whatever row its query returns first. The
    // tests only compare them before and after a save.
    double receivable() { return scalarOf(QStringLiteral("SELECT qmys FROM wldwbm")); }
    double cash() { return scalarOf(QStringLiteral("SELECT qmye FROM xjyhbm")); }
    double cardTotal() { return scalarOf(QStringLiteral("SELECT ljje FROM hyk")); }
};

// Tells how one document type moves each balance. The signs are applied to the line quantities, to
// the unpaid part (44 less the 20 received) and to the paid part.
struct PostingCase
{
    int djlx;
    const char *lineTable;
    double stockSign;       // goods leave (-1) or come back (+1)
    double receivableSign;  // 0: the retail bills post none
    // Signs both the cash account, which moves by the 20 received, and the member card total,
    // which moves by the whole 44.
    double cashSign;
};

// Sales (4) and retail bills (7) take goods out and post money in, and their returns (5 and 8)
// reverse every sign. Only 4 and 5 touch the receivable.
const PostingCase PostingCases[] = {
    {4, "xsd", -1, 1, 1},
    {5, "xsthd", 1, -1, -1},
    {7, "lsd", -1, 0, 1},
    {8, "lsthd", 1, 0, -1},
};

TEST_F(SalesPostings, EachTypeMovesStockReceivableCashAndCard)
{
    // All cases run in one database, one after the other, so every balance is read anew before
    // each save and checked as a change rather than an absolute value.
    for (const PostingCase &c : PostingCases) {
        SCOPED_TRACE(c.djlx);
        const double sl1 = kcsl("SP01"), je1 = kcje("SP01"), sl2 = kcsl("SP02");
        const double wh1 = warehouse("SP01"), batch = batchP1();
        const double ys = receivable(), money = cash(), card = cardTotal();

        // Worked for type 4: goods come to 44 and 20 is received. The receivable rises by 24 and
        // cash by 20, SP01's kcsl falls by 2 and its kcje by 2 x 5 = 10.
        Document doc = document(c.djlx, twoLines(), 20);
        doc.header.extra.insert(QStringLiteral("kh"), QStringLiteral("VIP1"));
        const qint64 id = checkAndSave(doc);
        ASSERT_GT(id, 0);

        EXPECT_DOUBLE_EQ(kcsl("SP01"), sl1 + c.stockSign * 2);
        EXPECT_DOUBLE_EQ(kcje("SP01"), je1 + c.stockSign * 10);  // at cost 5
        EXPECT_DOUBLE_EQ(warehouse("SP01"), wh1 + c.stockSign * 2);
        EXPECT_DOUBLE_EQ(kcsl("SP02"), sl2 + c.stockSign * 3);
        EXPECT_DOUBLE_EQ(batchP1(), batch + c.stockSign * 3);
        EXPECT_DOUBLE_EQ(receivable(), ys + c.receivableSign * (44 - 20));
        EXPECT_DOUBLE_EQ(cash(), money + c.cashSign * 20);
        EXPECT_DOUBLE_EQ(cardTotal(), card + c.cashSign * 44);
        // scje is compared whole, not as a change. It holds this document's signed amount, 44 or
        // -44, whatever the earlier cases wrote.
        EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT scje FROM hyk")), c.cashSign * 44);

        // Loaded from the case's own line table. The kh extra and the second line's batch number
        // and date must come back as they were saved.
        const std::optional<Document> saved =
            documents::loadDocument(conn(), id, QString::fromLatin1(c.lineTable));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->lines.size(), 2);
        EXPECT_DOUBLE_EQ(saved->header.je, 44);
        EXPECT_EQ(saved->header.textExtra(QStringLiteral("kh")), QStringLiteral("VIP1"));
        EXPECT_EQ(saved->lines.at(1).ph, QStringLiteral("P1"));
        EXPECT_EQ(saved->lines.at(1).scrq, BatchDate);
    }
}

TEST_F(SalesPostings, SaveStoresTheHeaderTheNumberAndOnlyTheLinesWithGoods)
{
    QVector<DocumentLine> lines = twoLines();
    // The blank lines carry no goods, so the save must leave them out both of the stored rows and
    // of doc itself.
    lines.insert(1, DocumentLine{});  // a blank line between them
    lines << DocumentLine{};
    Document doc = document(4, lines, 0);
    doc.header.rq = QDate(2024, 3, 4);  // another day than the business date
    doc.header.zy = QStringLiteral("说明");
    const qint64 id = checkAndSave(doc);

    // Save writes back into doc its new id, its number and its lines without the blank ones. The
    // number takes the document's own date, not the business date, with serial 1 for that day.
    EXPECT_EQ(doc.header.id, id);
    EXPECT_EQ(doc.header.djbh, QStringLiteral("XS-2024-03-04-1"));
    ASSERT_EQ(doc.lines.size(), 2);
    const std::optional<Document> saved = service().load(id);
    ASSERT_TRUE(saved);
    const documents::DocumentHeader &h = saved->header;
    EXPECT_EQ(h.djlx, 4);
    EXPECT_EQ(h.djbh, QStringLiteral("XS-2024-03-04-1"));
    EXPECT_EQ(h.rq, QDate(2024, 3, 4));
    EXPECT_EQ(h.zdr, QStringLiteral("张三"));
    EXPECT_EQ(h.djgs, QStringLiteral("自定义"));
    EXPECT_EQ(h.zy, QStringLiteral("说明"));
    EXPECT_DOUBLE_EQ(h.je, 44);
    // Nothing was received (0), so the remaining balance ye equals the whole 44.
    EXPECT_DOUBLE_EQ(h.ye, 44);
    EXPECT_EQ(h.dateExtra(QStringLiteral("skrq")), Today);
    EXPECT_FALSE(h.hcbz);
    EXPECT_FALSE(h.hcd);
    // Empty codes are stored as null.
    EXPECT_TRUE(
        conn().scalar(QStringLiteral("SELECT jsr FROM prindx WHERE id = ?"), {id}).isNull());
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT kh FROM prindx WHERE id = ?"), {id}).isNull());
    ASSERT_EQ(saved->lines.size(), 2);
    EXPECT_EQ(saved->lines.at(0).hh, 1);
    EXPECT_EQ(saved->lines.at(1).hh, 2);
    EXPECT_EQ(saved->lines.at(1).spbm, QStringLiteral("SP02"));
    EXPECT_DOUBLE_EQ(saved->lines.at(1).cbjj, 4);
    // Looked up by a lower-case code, so the goods lookup ignores the case of the code.
    ASSERT_NE(saved->goods.find(QStringLiteral("sp02")), nullptr);
    EXPECT_EQ(saved->goods.find(QStringLiteral("SP02"))->spmc, QStringLiteral("商品SP02"));
}

// An opened document carries the goods its lines name, each with its describing columns,
// found whatever the case its line writes the code in and read once however many lines
// name it; a line whose goods went away since opens without one.
TEST_F(SalesPostings, OpenedDocumentCarriesTheGoodsItsLinesName)
{
    conn().execute(QStringLiteral("UPDATE spbm SET spgg = '500g', spxh = 'X1', spcd = '上海',"
                                  " jbdw = '袋', zdsj = 6.5 WHERE spbm = 'SP01'"));
    QVector<DocumentLine> lines = twoLines();
    // Three of the four lines name SP01, and after the edits below the goods must still be read
    // once each.
    lines << line(QStringLiteral("SP01"), 1, 10, 5) << line(QStringLiteral("SP01"), 1, 10, 5);
    Document doc = document(4, lines, 0);
    const qint64 id = checkAndSave(doc);
    // Written by another program in another case, and a code no goods has any more.
    conn().execute(QStringLiteral("UPDATE xsd SET spbm = 'sp01' WHERE id = ? AND hh = 3"), {id});
    conn().execute(QStringLiteral("UPDATE xsd SET spbm = 'GONE' WHERE id = ? AND hh = 4"), {id});

    const std::optional<Document> saved = service().load(id);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->lines.size(), 4);
    EXPECT_EQ(saved->lines.at(2).spbm, QStringLiteral("sp01"));
    EXPECT_EQ(saved->lines.at(3).spbm, QStringLiteral("GONE"));
    EXPECT_EQ(saved->goods.size(), 2);
    const documents::GoodsInfo *sp01 = saved->goods.find(QStringLiteral("sp01"));
    ASSERT_NE(sp01, nullptr);
    // Found under the line's spelling, the entry keeps the code as spbm stores it.
    EXPECT_EQ(sp01->spbm, QStringLiteral("SP01"));
    EXPECT_EQ(sp01->spgg, QStringLiteral("500g"));
    EXPECT_EQ(sp01->spxh, QStringLiteral("X1"));
    EXPECT_EQ(sp01->spcd, QStringLiteral("上海"));
    EXPECT_EQ(sp01->jbdw, QStringLiteral("袋"));
    EXPECT_DOUBLE_EQ(sp01->zdsj, 6.5);
    ASSERT_NE(saved->goods.find(QStringLiteral("SP02")), nullptr);
    EXPECT_EQ(saved->goods.find(QStringLiteral("GONE")), nullptr);
    // As saved again, for the checks of the balances after every test.
    conn().execute(QStringLiteral("UPDATE xsd SET spbm = 'SP01' WHERE id = ? AND hh > 2"), {id});
}

// However many goods a document names, each twice (the second time in another case), it
// opens with each of them once, with its own name; a few goods and more than a handful.
TEST_F(SalesPostings, OpenedDocumentCarriesEachOfManyGoodsOnce)
{
    for (const int count : {3, 40}) {
        SCOPED_TRACE(count);
        QVector<DocumentLine> lines;
        for (int i = 0; i < 2 * count; ++i)
            lines << line(QStringLiteral("SP01"), 1, 10, 5);
        Document doc = document(4, lines, 0);
        const qint64 id = checkAndSave(doc);
        // The lines renamed to goods of their own, as another program may have written them.
        for (int i = 1; i <= count; ++i) {
            const QString code = QStringLiteral("MG%1").arg(i);
            conn().execute(QStringLiteral("INSERT INTO spbm (spbm, spmc) VALUES (?, ?)"),
                           {code, QStringLiteral("商品") + code});
            conn().execute(QStringLiteral("UPDATE xsd SET spbm = ? WHERE id = ? AND hh IN (?, ?)"),
                           {code, id, i, count + i});
            conn().execute(QStringLiteral("UPDATE xsd SET spbm = ? WHERE id = ? AND hh = ?"),
                           {code.toLower(), id, count + i});
        }

        const std::optional<Document> saved = service().load(id);
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->lines.size(), 2 * count);
        EXPECT_EQ(saved->goods.size(), count);
        for (int i = 1; i <= count; ++i) {
            const QString code = QStringLiteral("MG%1").arg(i);
            const documents::GoodsInfo *g = saved->goods.find(code.toLower());
            ASSERT_NE(g, nullptr) << code.toStdString();
            EXPECT_EQ(g->spbm, code);
            EXPECT_EQ(g->spmc, QStringLiteral("商品") + code);
        }
        // As saved again, for the checks of the balances after every test.
        conn().execute(QStringLiteral("UPDATE xsd SET spbm = 'SP01' WHERE id = ?"), {id});
        // The MG goods are removed so the next pass adds them again from nothing.
        conn().execute(QStringLiteral("DELETE FROM spbm WHERE spbm LIKE 'MG%'"));
    }
}

// For each type and each costing method: a reversal undoes every running balance of the save
// except the member card, and leaves both documents flagged.
TEST_F(SalesPostings, ReversalBringsEveryBalanceBack)
{
    for (const int djlx : {4, 5, 7, 8}) {
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(QStringLiteral("type %1 %2").arg(djlx).arg(batch ? "batch" : "average")
                             .toStdString());
            // balances(UndoneByReversal) leaves out the member card, which a reversal does not
            // restore. It is read before each save because every pass shares one database.
            const QStringList before = balances(UndoneByReversal);
            const QVector<DocumentLine> lines = twoLines();
            Document doc = document(djlx, {lines.at(batch ? 1 : 0)}, 7.5);
            doc.header.extra.insert(QStringLiteral("kh"), QStringLiteral("VIP1"));
            const qint64 id = checkAndSave(doc);
            // This guards the check after the reversal: had the save moved nothing, equal balances
            // would prove nothing.
            ASSERT_NE(balances(UndoneByReversal), before);
            const double card = cardTotal();

            const SaveResult r = service().reverse(id, testsupport::administratorRights());
            ASSERT_TRUE(r.saved()) << r.message.toStdString();
            EXPECT_EQ(balances(UndoneByReversal), before);
            EXPECT_DOUBLE_EQ(cardTotal(), card);

            const std::optional<Document> reversal = service().load(r.id);
            ASSERT_TRUE(reversal);
            const documents::DocumentHeader &h = reversal->header;
            // The reversal keeps the original number and is dated today. It negates amounts and
            // quantities but not the price, carries no card, and has both hcbz and hcd set.
            EXPECT_EQ(h.djbh, doc.header.djbh);
            EXPECT_EQ(r.djbh, doc.header.djbh);
            EXPECT_EQ(h.rq, Today);
            EXPECT_EQ(h.zy, documents::ReversalSummary);
            EXPECT_DOUBLE_EQ(h.je, -doc.header.je);
            EXPECT_DOUBLE_EQ(h.sfje, -7.5);
            EXPECT_TRUE(h.hcbz);
            EXPECT_TRUE(h.hcd);
            EXPECT_TRUE(h.textExtra(QStringLiteral("kh")).isEmpty());
            ASSERT_EQ(reversal->lines.size(), 1);
            EXPECT_DOUBLE_EQ(reversal->lines.at(0).sl, -doc.lines.at(0).sl);
            EXPECT_DOUBLE_EQ(reversal->lines.at(0).hsje, -doc.lines.at(0).hsje);
            EXPECT_DOUBLE_EQ(reversal->lines.at(0).dj, doc.lines.at(0).dj);
            const std::optional<Document> reversed = service().load(id);
            EXPECT_TRUE(reversed->header.isReversed());

            // Neither can be reversed again, and refusing writes nothing.
            const QStringList after = balances();
            const SaveResult again = service().reverse(id, testsupport::administratorRights());
            EXPECT_EQ(again.status, SaveResult::Status::Refused);
            EXPECT_EQ(again.message, documents::AlreadyReversedMessage);
            const SaveResult ofReversal = service().reverse(r.id, testsupport::administratorRights());
            EXPECT_EQ(ofReversal.status, SaveResult::Status::Refused);
            EXPECT_EQ(ofReversal.message, documents::ReversalNotReversibleMessage);
            EXPECT_EQ(balances(), after);
        }
    }
    // Four types times two costing methods, each pass a save and its reversal, gives 16 documents.
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 16);
}

} // namespace
