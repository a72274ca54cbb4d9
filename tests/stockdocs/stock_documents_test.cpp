/*
 * Tests the internal stock documents, types 9 to 16, through the document service. Each document
 * is built by stockDocument from lines made by stockLine or assemblyLine, then checked and saved.
 * The goods totals in spbm, the warehouse rows in sptz and the batch rows in sppctz are read back
 * through the small query helpers. reverseAndCompare reverses a saved document and compares the
 * fixture's balances with those taken before the save, and the reversal's header with the saved
 * one. In the cases, 9 and 12 take stock out, 10, 11 and 13 bring it in, 14 transfers between two
 * warehouses, 15 revalues stock and 16 assembles with each line marked in or out.
 */
#include "core/document_types.h"
#include "support/account_fixture.h"
#include "core/numeric.h"
#include "document_fixture.h"
#include "documents/line_arithmetic.h"
#include "stockdocs/stock_policies.h"

#include <QSqlRecord>

namespace {

using documents::CheckFailure;
using documents::Document;
using documents::DocumentLine;
using documents::Field;
using documents::SaveResult;
using stockdocs::AssemblyDirection;
using stockdocs::SecondWarehouse;

const QString CK1 = QStringLiteral("CK001");
const QString CK2 = QStringLiteral("CK002");
const QString AVG = QStringLiteral("SP01");   // 100 at 5 in CK001
const QString BAT = QStringLiteral("SP02");   // batch P1 of BatchDate, 100 at 4 in CK001
// Batch number of SP02's seeded batch.
const QString P1 = QStringLiteral("P1");

class StockDocuments : public testsupport::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Registers the stock policies, which the service needs before it can check and post these
        // document types.
        stockdocs::registerStockPolicies();
    }

    static DocumentLine stockLine(const QString &spbm, double sl, double dj, const QString &ph = {},
                                  const QDate &scrq = {}, double cbjj = 0)
    {
        DocumentLine l;
        l.spbm = spbm;
        l.sl = sl;
        l.dj = dj;
        l.cbjj = cbjj;
        l.ph = ph;
        l.scrq = scrq;
        // Derives the line's amount from quantity and price; the tests expect it to equal
        // roundAmount(sl * dj).
        documents::recalcStockLine(l);
        return l;
    }
    static DocumentLine assemblyLine(bool in, const QString &spbm, double sl, double dj,
                                     const QString &ph = {}, const QDate &scrq = {})
    {
        DocumentLine l = stockLine(spbm, sl, dj, ph, scrq);
        // The direction rides in the line's extra map: "1" for in, "0" for out.
        l.extra.insert(AssemblyDirection, in ? QStringLiteral("1") : QStringLiteral("0"));
        return l;
    }
    Document stockDocument(int djlx, const QVector<DocumentLine> &lines,
                           const QString &from = CK1, const QString &to = {})
    {
        Document doc = service().newDocument(djlx);
        doc.header.ckbm = from;
        // The second warehouse is only set when one is given, so an empty `to` leaves it absent,
        // which the checks below report as no warehouse.
        if (!to.isEmpty())
            doc.header.extra.insert(SecondWarehouse, to);
        doc.lines = lines;
        return doc;
    }

    QVariantMap rowOf(const QString &sql, const QVariantList &params = {})
    {
        db::Rows q = conn().exec(sql, params);
        QVariantMap m;
        if (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                m.insert(q.record().fieldName(i).toLower(), q.value(i));
        }
        // With no row the map is empty, and its values read as 0 or empty.
        return m;
    }
    double goods(const QString &spbm, const char *column)
    {
        // The column name is formatted into the SQL text, while the goods code is bound as a
        // parameter.
        return scalarOf(QStringLiteral("SELECT %1 FROM spbm WHERE spbm = ?")
                            .arg(QLatin1String(column)),
                        {spbm});
    }
    double warehouse(const QString &ckbm, const QString &spbm)
    {
        return scalarOf(QStringLiteral("SELECT sl FROM sptz WHERE ckbm = ? AND spbm = ?"),
                        {ckbm, spbm});
    }
    double batch(const QString &ckbm, double jj, const QString &ph = P1)
    {
        // Rows of SP02 only, matched by warehouse, unit cost and batch number; a batch at another
        // cost is a separate row.
        return scalarOf(QStringLiteral("SELECT sl FROM sppctz WHERE ckbm = ? AND spbm = ? "
                                       "AND jj = ? AND ph = ?"),
                        {ckbm, BAT, jj, ph});
    }
    std::optional<CheckFailure> check(Document &doc) { return service().check(doc); }

    // Reverses `id` and expects every running balance back at `before`.
    void reverseAndCompare(qint64 id, const QStringList &before, const Document &saved)
    {
        // Reversal is run with administrator rights.
        const SaveResult r = service().reverse(id, testsupport::administratorRights());
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        // Every balance a reversal undoes must match the list taken before the save.
        EXPECT_EQ(balances(UndoneByReversal), before);
        const std::optional<Document> reversal = service().load(r.id);
        ASSERT_TRUE(reversal);
        // The reversal keeps the original document number and second warehouse, carries the
        // reversal summary and the negated amount, and is flagged by hcbz and hcd.
        EXPECT_EQ(reversal->header.djbh, saved.header.djbh);
        EXPECT_EQ(reversal->header.zy, documents::ReversalSummary);
        EXPECT_DOUBLE_EQ(reversal->header.je, -saved.header.je);
        EXPECT_EQ(reversal->header.textExtra(SecondWarehouse),
                  saved.header.textExtra(SecondWarehouse));
        EXPECT_TRUE(reversal->header.hcbz && reversal->header.hcd);
        ASSERT_EQ(reversal->lines.size(), saved.lines.size());
        EXPECT_TRUE(service().load(id)->header.isReversed());
    }
};

// Each internal stock document, for goods costed by moving average and by batch: what the
// save posts, and that its reversal brings every balance back.
TEST_F(StockDocuments, InternalDocumentsPostAndReverse)
{
    // Incoming batch goods arrive as batch N1 with this production date.
    const QDate newBatchDate(2024, 2, 1);
    struct Case
    {
        int djlx;
        bool batchGoods;
        QString ckbm;     // the document's warehouse
        double sl, dj;
        double kcsl, kcje;  // goods totals after the save
        double stockHere;   // sptz of the warehouse after the save
    };
    // From SP01 at 100 for 500 and SP02 at 100 for 400: type 9 out 10 at 5 leaves 90 and 450; 12
    // of the whole batch leaves 0; 10 in 10 at 6 gives 110 and 560; 11 in 4 at 0 adds quantity but
    // no value; 11 of batch goods 5 at 7 gives 400 + 35 = 435.
    const Case cases[] = {
        // Out at the line's cost.
        {9, false, CK1, 10, 5, 90, 450, 90},
        {12, false, CK1, 10, 5, 90, 450, 90},
        {9, true, CK1, 10, 4, 90, 360, 90},
        {12, true, CK1, 100, 4, 0, 0, 0},
        // In at the line's cost, into a warehouse that had none.
        {10, false, CK2, 10, 6, 110, 560, 10},
        {11, false, CK2, 4, 0, 104, 500, 4},
        {13, false, CK2, 10, 6, 110, 560, 10},
        {11, true, CK2, 5, 7, 105, 435, 5},
        {13, true, CK2, 5, 7, 105, 435, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 %2").arg(c.djlx).arg(c.batchGoods ? "batch" : "avg")
                         .toStdString());
        const bool out = stockdocs::isOutgoingStockDocument(c.djlx);
        const QString spbm = c.batchGoods ? BAT : AVG;
        // Out lines take from the seeded batch P1; in lines create batch N1, whose cost is the
        // line's price.
        const QString ph = !c.batchGoods ? QString() : out ? P1 : QStringLiteral("N1");
        const QDate scrq = !c.batchGoods ? QDate() : out ? BatchDate : newBatchDate;
        const QStringList before = balances(UndoneByReversal);

        // A blank line between lines is dropped; the kept line is numbered 1.
        Document doc = stockDocument(c.djlx, {{}, stockLine(spbm, c.sl, c.dj, ph, scrq)}, c.ckbm);
        const qint64 id = checkAndSave(doc);
        EXPECT_DOUBLE_EQ(doc.header.je, core::roundAmount(c.sl * c.dj));
        EXPECT_DOUBLE_EQ(goods(spbm, "kcsl"), c.kcsl);
        EXPECT_DOUBLE_EQ(goods(spbm, "kcje"), c.kcje);
        EXPECT_DOUBLE_EQ(warehouse(c.ckbm, spbm), c.stockHere);
        if (c.batchGoods) {
            // The batch row is found by cost dj: going out leaves 100 - sl in P1 at 4, coming in
            // creates N1 at the price holding sl.
            EXPECT_DOUBLE_EQ(batch(c.ckbm, c.dj, ph), out ? 100 - c.sl : c.sl);
        }
        // Each type stores its lines in its own table, named by the type info.
        const QString table = core::documentTypeInfo(c.djlx)->lineTable;
        const QVariantMap saved =
            rowOf(QStringLiteral("SELECT hh, sl, dj, je, ph FROM %1 WHERE id = ?").arg(table), {id});
        EXPECT_EQ(saved.value("hh").toInt(), 1);
        EXPECT_DOUBLE_EQ(saved.value("je").toDouble(), core::roundAmount(c.sl * c.dj));
        EXPECT_EQ(saved.value("ph").toString(), ph);

        reverseAndCompare(id, before, doc);
    }
}

TEST_F(StockDocuments, InternalDocumentChecks)
{
    struct Case
    {
        const char *what;
        QString ckbm;
        QVector<DocumentLine> lines;
        QString message;
        Field field;
        int line;
    };
    // line indexes the document's lines counting blank ones, or is -1 for a header failure: the
    // zero quantity follows a blank line, so it is index 1. Blank lines only report no incoming
    // goods even for the outgoing type 9.
    const Case cases[] = {
        {"no warehouse", {}, {stockLine(AVG, 1, 5)}, QStringLiteral("仓库不能为空。  "),
         Field::Warehouse, -1},
        {"blank lines only, also going out", CK1, {{}, {}},
         QStringLiteral("没有录入入库商品。  "), Field::Lines, -1},
        {"quantity 0", CK1, {{}, stockLine(AVG, 0, 5)}, QStringLiteral("数量不能小于等于0。  "),
         Field::Lines, 1},
        {"negative price", CK1, {stockLine(AVG, 1, -1)}, QStringLiteral("单价不能小于0。  "),
         Field::Lines, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case is checked as a type 9 document.
        Document doc = stockDocument(9, c.lines, c.ckbm);
        const auto f = check(doc);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->message, c.message);
        EXPECT_EQ(f->field, c.field);
        EXPECT_EQ(f->line, c.line);
    }
}

// A transfer moves the warehouse and batch rows and leaves the goods totals alone.
TEST_F(StockDocuments, TransferMovesStockBetweenWarehouses)
{
    const QStringList before = balances(UndoneByReversal);
    Document doc = stockDocument(14,
                                 {stockLine(AVG, 30, 5, {}, {}, 5),
                                  stockLine(BAT, 100, 4, P1, BatchDate, 4)},
                                 CK1, CK2);
    const qint64 id = checkAndSave(doc);
    // 30 x 5 + 100 x 4 = 550.
    EXPECT_DOUBLE_EQ(doc.header.je, 550);
    EXPECT_EQ(rowOf(QStringLiteral("SELECT ckbm2 FROM prindx WHERE id = ?"), {id})
                  .value("ckbm2").toString(), CK2);
    // Goods totals stay at 100 for 500 and at 400; only warehouse and batch rows move.
    EXPECT_DOUBLE_EQ(goods(AVG, "kcsl"), 100);
    EXPECT_DOUBLE_EQ(goods(AVG, "kcje"), 500);
    EXPECT_DOUBLE_EQ(goods(BAT, "kcje"), 400);
    EXPECT_DOUBLE_EQ(warehouse(CK1, AVG), 70);
    EXPECT_DOUBLE_EQ(warehouse(CK2, AVG), 30);
    // The whole batch left CK001: its rows stay, at 0.
    EXPECT_DOUBLE_EQ(warehouse(CK1, BAT), 0);
    // Exactly one sptz row stays for CK001 and SP02.
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM sptz WHERE ckbm = ? AND spbm = ?"),
                       {CK1, BAT}), 1);
    EXPECT_DOUBLE_EQ(batch(CK1, 4), 0);
    const QVariantMap moved = rowOf(QStringLiteral("SELECT sl, jj, scrq FROM sppctz "
                                                   "WHERE ckbm = ? AND spbm = ?"), {CK2, BAT});
    // The batch arrives in CK002 keeping its cost 4 and production date.
    EXPECT_DOUBLE_EQ(moved.value("sl").toDouble(), 100);
    EXPECT_DOUBLE_EQ(moved.value("jj").toDouble(), 4);
    EXPECT_EQ(moved.value("scrq").toDate(), BatchDate);

    reverseAndCompare(id, before, doc);
}

TEST_F(StockDocuments, TransferAndAssemblyWarehouseChecks)
{
    struct Case
    {
        int djlx;
        QString from, to;
        QString message;  // empty: accepted
        Field field;
    };
    // A transfer needs a second warehouse other than the first; a cost adjustment needs none; an
    // assembly needs one but it may equal the first. An empty first warehouse is reported on
    // Field::Warehouse, an empty second on Field::SecondWarehouse.
    const Case cases[] = {
        {14, CK1, {}, QStringLiteral("仓库不能为空。  "), Field::SecondWarehouse},
        {14, CK1, CK1, stockdocs::SameWarehouseMessage, Field::Warehouse},
        {14, {}, CK2, QStringLiteral("仓库不能为空。  "), Field::Warehouse},
        {14, CK1, CK2, {}, Field::None},
        {15, CK1, {}, {}, Field::None},
        {16, CK1, {}, QStringLiteral("仓库不能为空。  "), Field::SecondWarehouse},
        {16, CK1, CK1, {}, Field::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2>%3").arg(c.djlx).arg(c.from, c.to).toStdString());
        QVector<DocumentLine> lines{stockLine(AVG, 1, 5, {}, {}, 5)};
        // Assembly checks need both an out and an in line, so type 16 gets one of each.
        if (c.djlx == 16)
            lines = {assemblyLine(false, AVG, 1, 5), assemblyLine(true, AVG, 1, 5)};
        Document doc = stockDocument(c.djlx, lines, c.from, c.to);
        const auto f = check(doc);
        if (c.message.isEmpty()) {
            // The failure message is streamed only when a failure was returned.
            EXPECT_FALSE(f) << f->message.toStdString();
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(f->message, c.message);
        EXPECT_EQ(f->field, c.field);
    }
}

// 10 units revalued from 5 to 6 raise the stock value by 10.00; a batch moves to a batch
// of the new cost. Quantities stay; the reversal restores the old value exactly.
TEST_F(StockDocuments, CostAdjustmentRevaluesStock)
{
    const QStringList before = balances(UndoneByReversal);
    // SP01: 10 units from recorded cost 5 to 6; SP02: 10 of batch P1 from cost 4 to 6.
    Document doc = stockDocument(15,
                                 {stockLine(AVG, 10, 6, {}, {}, 5),
                                  stockLine(BAT, 10, 6, P1, BatchDate, 4)});
    const qint64 id = checkAndSave(doc);
    // Without a second warehouse the header row stores CK001 as ckbm2.
    EXPECT_EQ(rowOf(QStringLiteral("SELECT ckbm2 FROM prindx WHERE id = ?"), {id})
                  .value("ckbm2").toString(), CK1);
    EXPECT_DOUBLE_EQ(goods(AVG, "kcsl"), 100);
    // 500 + 10 x (6 - 5) = 510, and 510 / 100 = 5.1 a unit.
    EXPECT_DOUBLE_EQ(goods(AVG, "kcje"), 510);
    EXPECT_DOUBLE_EQ(goods(AVG, "cbjj"), 5.1);
    EXPECT_DOUBLE_EQ(warehouse(CK1, AVG), 100);
    // 400 + 10 x (6 - 4) = 420: 90 stay at cost 4 and 10 make a new row at cost 6.
    EXPECT_DOUBLE_EQ(goods(BAT, "kcje"), 420);
    EXPECT_DOUBLE_EQ(batch(CK1, 4), 90);
    EXPECT_DOUBLE_EQ(batch(CK1, 6), 10);
    // The header amount is at the new cost: 10 x 6 + 10 x 6.
    EXPECT_DOUBLE_EQ(doc.header.je, 120);
    const QVariantMap line = rowOf(QStringLiteral("SELECT cbjj, dj FROM chtj WHERE id = ? "
                                                  "AND hh = 1"), {id});
    // The line keeps the old cost in cbjj and the new one in dj.
    EXPECT_DOUBLE_EQ(line.value("cbjj").toDouble(), 5);
    EXPECT_DOUBLE_EQ(line.value("dj").toDouble(), 6);

    reverseAndCompare(id, before, doc);

    // A new cost of 0 is accepted, a negative one refused.
    Document zero = stockDocument(15, {stockLine(AVG, 10, 0, {}, {}, 5)});
    EXPECT_FALSE(check(zero));
    Document negative = stockDocument(15, {stockLine(AVG, 10, -1, {}, {}, 5)});
    ASSERT_TRUE(check(negative));
    EXPECT_EQ(check(negative)->message, QStringLiteral("单价不能小于0。  "));
}

// A reversal whose taking-out side refuses rolls back both warehouses.
TEST_F(StockDocuments, RefusedPostingRollsBackBothWarehouses)
{
    // 30 of batch P1 go from CK001 to CK002, leaving 70 in CK001.
    Document doc = stockDocument(14, {stockLine(BAT, 30, 4, P1, BatchDate, 4)}, CK1, CK2);
    const qint64 id = checkAndSave(doc);
    // The batch that arrived in CK002 disappears (a data repair elsewhere, say).
    const QVariantMap arrived =
        rowOf(QStringLiteral("SELECT ckbm, spbm, jj, ph, scrq, sl FROM sppctz WHERE ckbm = ?"),
              {CK2});
    // The copy of the row read above lets the test put it back at the end.
    conn().execute(QStringLiteral("DELETE FROM sppctz WHERE ckbm = ?"), {CK2});
    const QStringList before = balances();

    // The reversal must take the 30 back out of CK002 and finds no batch there.
    const SaveResult r = service().reverse(id, testsupport::administratorRights());
    EXPECT_EQ(r.status, SaveResult::Status::Refused);
    EXPECT_EQ(r.message, BAT + QStringLiteral("商品库存数量不够。"));
    // Nothing moved: CK001 still holds 70, the transfer is not flagged reversed, and no reversal
    // header was written.
    EXPECT_EQ(balances(), before);
    EXPECT_DOUBLE_EQ(batch(CK1, 4), 70);
    EXPECT_FALSE(service().load(id)->header.hcbz);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 1);

    // The deleted row is put back as it was read.
    conn().execute(QStringLiteral("INSERT INTO sppctz (ckbm, spbm, jj, ph, scrq, sl) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {arrived.value("ckbm"), arrived.value("spbm"), arrived.value("jj"),
                    arrived.value("ph"), arrived.value("scrq"), arrived.value("sl")});
}

TEST_F(StockDocuments, AssemblyPostsBothDirectionsAndNumbersEachApart)
{
    addGoods(QStringLiteral("SP09"), Average);
    // The unit cost stays when the stock returns to 0; start from the cost it will have.
    conn().execute(QStringLiteral("UPDATE spbm SET cbjj = 25 WHERE spbm = 'SP09'"));
    // Balances are taken after SP09 is added and its cost set, so the reversal is compared against
    // that state.
    const QStringList before = balances(UndoneByReversal);
    // Components worth 23.00 go out; the product comes in at 25 (the difference changes
    // the stock value).
    Document doc = stockDocument(16,
                                 {assemblyLine(false, AVG, 3, 5), {},
                                  assemblyLine(false, BAT, 2, 4, P1, BatchDate),
                                  assemblyLine(true, QStringLiteral("SP09"), 1, 25)},
                                 CK1, CK2);
    const qint64 id = checkAndSave(doc);
    // The header amount is the in lines' total 25, not the out lines' 3 x 5 + 2 x 4 = 23.
    EXPECT_DOUBLE_EQ(doc.header.je, 25);
    db::Rows q = conn().exec(QStringLiteral("SELECT rkckbz, hh, spbm FROM zzcx WHERE id = ? "
                                             "ORDER BY rkckbz, hh"), {id});
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
    EXPECT_EQ(rows, (QStringList{"01SP01", "02SP02", "11SP09"}));
    // Components leave CK001: SP01 100 - 3, batch P1 100 - 2; the product enters CK002.
    EXPECT_DOUBLE_EQ(warehouse(CK1, AVG), 97);
    EXPECT_DOUBLE_EQ(batch(CK1, 4), 98);
    EXPECT_DOUBLE_EQ(warehouse(CK2, QStringLiteral("SP09")), 1);
    EXPECT_DOUBLE_EQ(goods(QStringLiteral("SP09"), "cbjj"), 25);

    reverseAndCompare(id, before, doc);
}

// The print of a saved assembly: out lines first, then in lines, numbered on through both
// directions, each carrying its direction; what is stored keeps its numbers per direction.
TEST_F(StockDocuments, AssemblyPrintLinesNumberOnAcrossDirections)
{
    addGoods(QStringLiteral("SP09"), Average);
    Document doc = stockDocument(16,
                                 {assemblyLine(false, AVG, 3, 5), {},
                                  assemblyLine(false, BAT, 2, 4, P1, BatchDate),
                                  assemblyLine(true, QStringLiteral("SP09"), 1, 25),
                                  assemblyLine(true, AVG, 1, 5)},
                                 CK1, CK2);
    // Two in lines this time, so each direction has two stored numbers.
    const qint64 id = checkAndSave(doc);
    const std::optional<Document> saved = service().load(id);
    ASSERT_TRUE(saved.has_value());
    QStringList rows;
    // assemblyPrintLines puts out lines before in lines and numbers them 1 to 4 across both.
    for (const DocumentLine &l : stockdocs::assemblyPrintLines(saved->lines))
        rows << l.extra.value(stockdocs::AssemblyDirection).toString() + QString::number(l.hh)
                    + l.spbm;
    EXPECT_EQ(rows, (QStringList{"01SP01", "02SP02", "13SP09", "14SP01"}));
    db::Rows q = conn().exec(QStringLiteral("SELECT rkckbz, hh FROM zzcx WHERE id = ? "
                                             "ORDER BY rkckbz, hh"), {id});
    QStringList stored;
    while (q.next())
        stored << q.value(0).toString() + q.value(1).toString();
    // Stored numbers restart at 1 for the in lines.
    EXPECT_EQ(stored, (QStringList{"01", "02", "11", "12"}));
}

TEST_F(StockDocuments, AssemblyNeedsLinesInBothDirections)
{
    struct Case
    {
        const char *what;
        QVector<DocumentLine> lines;
        QString message;
    };
    // Out lines are checked first, so an empty document reports missing out lines, and a bad out
    // line is reported before the in side is looked at.
    const Case cases[] = {
        {"nothing", {{}, {}}, stockdocs::NoOutLinesMessage},
        {"in lines only", {assemblyLine(true, AVG, 1, 5)}, stockdocs::NoOutLinesMessage},
        {"out lines only", {assemblyLine(false, AVG, 1, 5)}, stockdocs::NoInLinesMessage},
        {"bad out line first", {assemblyLine(false, AVG, 0, 5), assemblyLine(true, AVG, 1, 5)},
         QStringLiteral("数量不能小于等于0。  ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Document doc = stockDocument(16, c.lines, CK1, CK2);
        const auto f = check(doc);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->message, c.message);
        // Every one of these failures is on Field::Lines.
        EXPECT_EQ(f->field, Field::Lines);
    }
}

// Reversing an assembly whose product batch is gone refuses with the direction named.
TEST_F(StockDocuments, AssemblyRefusalNamesTheDirection)
{
    // The product SP02 enters CK002 as a new batch Z1 at 10.
    Document doc = stockDocument(16,
                                 {assemblyLine(false, AVG, 2, 5),
                                  assemblyLine(true, BAT, 1, 10, QStringLiteral("Z1"))},
                                 CK1, CK2);
    const qint64 id = checkAndSave(doc);
    // Renaming the batch leaves the reversal nothing to take back out of CK002.
    conn().execute(QStringLiteral("UPDATE sppctz SET ph = 'Z2' WHERE ph = 'Z1'"));
    const SaveResult r = service().reverse(id, testsupport::administratorRights());
    EXPECT_EQ(r.status, SaveResult::Status::Refused);
    // The message is prefixed with the in direction.
    EXPECT_EQ(r.message, QStringLiteral("入库商品SP02商品库存数量不够。"));
    // SP01 stays at 100 - 2 = 98: the refused reversal puts nothing back on the out side either.
    EXPECT_DOUBLE_EQ(warehouse(CK1, AVG), 98);
}

} // namespace
