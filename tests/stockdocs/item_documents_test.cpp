/*
 * Tests the item documents, types 21, 22 and 24 to 27. Their lines carry an item code in an extra
 * field and an amount rather than goods. The fixture seeds codes 01 and 02 in both fybm and sybm.
 * It builds each document with account YH001 and partner CT001. One test saves three-line
 * documents with a blank middle row, checks the balance moved, the stored lines and the reversal.
 * The other feeds bad headers and lines to check.
 */
#include "document_fixture.h"
#include "support/account_fixture.h"
#include "stockdocs/item_policies.h"
#include "stockdocs/stock_policies.h"

namespace {

using documents::Document;
using documents::DocumentLine;
using documents::Field;
using documents::SaveResult;

class ItemDocuments : public testsupport::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // If the base SetUp skipped the test, nothing is seeded.
        if (IsSkipped())
            return;
        stockdocs::registerStockPolicies();
        // Both codes go into both tables, so whichever table a type looks its code up in, the code
        // is present.
        for (const char *code : {"01", "02"}) {
            conn().execute(QStringLiteral("INSERT INTO fybm (fybm, fymc) VALUES (?, '费用')"),
                           {QString::fromLatin1(code)});
            conn().execute(QStringLiteral("INSERT INTO sybm (sybm, symc) VALUES (?, '收入')"),
                           {QString::fromLatin1(code)});
        }
    }
    static DocumentLine itemLine(const QString &bm, double je)
    {
        DocumentLine l;
        l.extra.insert(stockdocs::ItemCode, bm);
        l.je = je;
        return l;
    }
    Document itemDocument(int djlx, const QVector<DocumentLine> &lines)
    {
        Document d = service().newDocument(djlx);
        d.header.xjyhbm = QStringLiteral("YH001");
        d.header.dwbm = QStringLiteral("CT001");
        d.lines = lines;
        return d;
    }
    // The case queries read a whole column with no filter.
    double value(const char *sql) { return scalarOf(QString::fromLatin1(sql)); }
};

// Each type moves its one balance by the total of its lines; blank rows are not stored and
// the lines are numbered 1..n; the reversal brings the balance back.
TEST_F(ItemDocuments, PostAndReverse)
{
    struct Case
    {
        int djlx;
        const char *balance;
        double delta;
    };
    // Types 21 and 22 move the cash balance down and up. Types 24 and 25 move qmyf up and down,
    // and types 26 and 27 do the same for qmys, each by the 50.5 line total.
    const Case cases[] = {
        {21, "SELECT qmye FROM xjyhbm", -50.5},
        {22, "SELECT qmye FROM xjyhbm", 50.5},
        {24, "SELECT qmyf FROM wldwbm", 50.5},
        {25, "SELECT qmyf FROM wldwbm", -50.5},
        {26, "SELECT qmys FROM wldwbm", 50.5},
        {27, "SELECT qmys FROM wldwbm", -50.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        // The snapshot is taken per case, so each reversal is compared with the state just before
        // its own save.
        const QStringList before = balances(UndoneByReversal);
        const double was = value(c.balance);
        // 30 + 20.5 gives the header total of 50.5. The blank row is dropped, so two lines are
        // stored, and the one holding code 02 is renumbered hh 2.
        Document d = itemDocument(c.djlx, {itemLine(QStringLiteral("01"), 30), DocumentLine{},
                                           itemLine(QStringLiteral("02"), 20.5)});
        const qint64 id = checkAndSave(d);
        EXPECT_DOUBLE_EQ(d.header.je, 50.5);
        EXPECT_DOUBLE_EQ(value(c.balance) - was, c.delta);
        const std::optional<Document> saved = service().load(id);
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->lines.size(), 2);
        EXPECT_EQ(saved->lines.at(1).hh, 2);
        EXPECT_EQ(saved->lines.at(1).extra.value(stockdocs::ItemCode).toString(),
                  QStringLiteral("02"));

        const SaveResult r = service().reverse(id, testsupport::administratorRights());
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        EXPECT_EQ(balances(UndoneByReversal), before);
        const std::optional<Document> reversal = service().load(r.id);
        ASSERT_TRUE(reversal);
        EXPECT_DOUBLE_EQ(reversal->header.je, -50.5);
        ASSERT_EQ(reversal->lines.size(), 2);
        // The reversal negates each line as well as the header: 30 becomes -30.
        EXPECT_DOUBLE_EQ(reversal->lines.at(0).je, -30);
    }
}

TEST_F(ItemDocuments, RefusedDocuments)
{
    struct Case
    {
        int djlx;
        bool noAccount, noPartner;
        QVector<DocumentLine> lines;
        QString message;
        Field field;
    };
    // A single valid line, so the header cases fail on the header alone.
    const QVector<DocumentLine> one{itemLine(QStringLiteral("01"), 5)};
    // Type 22 with both account and partner missing reports the account. A zero line and a
    // negative second line share one message. A document of only a blank row gets its own message
    // on Field::Lines.
    const Case cases[] = {
        {21, true, false, one, stockdocs::NoAccountMessage, Field::Account},
        {22, true, true, one, stockdocs::NoAccountMessage, Field::Account},
        {24, false, true, one, QStringLiteral("往来单位不能为空。  "), Field::Partner},
        {27, false, true, one, QStringLiteral("往来单位不能为空。  "), Field::Partner},
        {21, false, false, {itemLine(QStringLiteral("01"), 0)},
         QStringLiteral("金额不能小于等于0。  "), Field::Lines},
        {22, false, false, {itemLine(QStringLiteral("01"), 5), itemLine(QStringLiteral("02"), -3)},
         QStringLiteral("金额不能小于等于0。  "), Field::Lines},
        {26, false, false, {DocumentLine{}}, QStringLiteral("没有录入入库商品。  "), Field::Lines},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        Document d = itemDocument(c.djlx, c.lines);
        // The helper always fills both fields, so each case clears what it wants missing.
        if (c.noAccount)
            d.header.xjyhbm.clear();
        if (c.noPartner)
            d.header.dwbm.clear();
        const auto f = service().check(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->message, c.message);
        EXPECT_EQ(f->field, c.field);
    }
}

} // namespace
