#include "ledger_fixture.h"
#include "statistics/type_documents.h"

#include <optional>

namespace {

using namespace ledgertest;
using statistics::TypeDocumentRow;

const ledgers::Period March({2024, 3, 1}, {2024, 3, 31});

class TypeDocuments : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        db::Connection &c = conn();
        c.execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC) VALUES ('YG1', '李四')"));
        c.execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC) VALUES ('YG2', '王二')"));
        c.execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc) VALUES ('01', '门市部')"));
        c.execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc) VALUES ('0101', '一组')"));
    }

    // A stock document of `djlx` (one line of SP01) with its handler and department.
    qint64 stockDocument(int djlx, const QDate &day, const QString &jsr, const QString &bmbm,
                         const QString &dwbm = CT1)
    {
        on(day);
        Document d = make(djlx, {stock(AVG, 2, 5, 5)}, 0, dwbm);
        d.header.jsr = jsr;
        d.header.bmbm = bmbm;
        return checkAndSave(d);
    }

    std::vector<TypeDocumentRow> read(int djlx, const ledgers::DocumentFilter &filter = {})
    {
        return statistics::readTypeDocuments(conn(), {March, djlx, filter});
    }

    static std::vector<qint64> ids(const std::vector<TypeDocumentRow> &rows)
    {
        std::vector<qint64> out;
        for (const TypeDocumentRow &r : rows)
            out.push_back(r.id);
        return out;
    }
};

// One type in the period, in saving order (a back-dated document after the others), a
// reversed document and its reversal both flagged, names found by code, a document
// without partner, handler or department with empty names.
TEST_F(TypeDocuments, OneTypeInSavingOrderWithNames)
{
    const qint64 a = stockDocument(13, {2024, 3, 2}, QStringLiteral("YG1"), QStringLiteral("01"));
    const qint64 loss = stockDocument(12, {2024, 3, 3}, QStringLiteral("YG1"), QStringLiteral("01"));
    const qint64 b = stockDocument(13, {2024, 3, 4}, {}, {}, {});
    const qint64 c = stockDocument(13, {2024, 3, 1}, QStringLiteral("YG2"), QStringLiteral("0101"));
    on({2024, 3, 5});
    const qint64 r = reverse(a);
    stockDocument(13, {2024, 4, 1}, QStringLiteral("YG1"), QStringLiteral("01"));
    stockDocument(13, {2024, 2, 29}, QStringLiteral("YG1"), QStringLiteral("01"));

    const std::vector<TypeDocumentRow> rows = read(13);
    EXPECT_EQ(ids(rows), (std::vector<qint64>{a, b, c, r}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].hcbz);
    EXPECT_FALSE(rows[0].hcd);
    EXPECT_FALSE(rows[1].hcbz);
    EXPECT_TRUE(rows[3].hcbz);
    EXPECT_TRUE(rows[3].hcd);
    EXPECT_EQ(rows[0].dwmc, QStringLiteral("甲公司"));
    EXPECT_EQ(rows[0].jsrxm, QStringLiteral("李四"));
    EXPECT_EQ(rows[0].bmmc, QStringLiteral("门市部"));
    EXPECT_EQ(rows[0].rq, QDate(2024, 3, 2));
    EXPECT_EQ(rows[0].djlx, 13);
    EXPECT_EQ(rows[0].je, 10.0);
    EXPECT_EQ(rows[1].dwmc, QString());
    EXPECT_EQ(rows[1].jsrxm, QString());
    EXPECT_EQ(rows[1].bmmc, QString());
    EXPECT_EQ(rows[2].jsrxm, QStringLiteral("王二"));
    EXPECT_EQ(rows[2].bmmc, QStringLiteral("一组"));

    EXPECT_EQ(ids(read(12)), (std::vector<qint64>{loss}));
}

// A read failing on a later row (a damaged page, a dropped connection) fails the
// statistic, in the documents or in the names: the rows before it are never shown as all
// of the type, nor a document without its name.
TEST_F(TypeDocuments, AReadFailingMidwayFailsTheStatistic)
{
    stockDocument(13, {2024, 3, 2}, QStringLiteral("YG1"), QStringLiteral("01"));
    stockDocument(13, {2024, 3, 3}, QStringLiteral("YG1"), QStringLiteral("0101"));
    const qint64 last = stockDocument(13, {2024, 3, 4}, QStringLiteral("YG2"), QStringLiteral("01"));
    struct Case
    {
        QString table, column, failingRow;
    };
    const Case cases[] = {
        {QStringLiteral("prindx"), QStringLiteral("zy"), QStringLiteral("id = %1").arg(last)},
        {QStringLiteral("bmbm"), QStringLiteral("bmmc"), QStringLiteral("bmbm = '0101'")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        const testsupport::FailingRows broken(conn(), c.table, c.column, c.failingRow);
        EXPECT_THROW(read(13), db::DbError);
    }
}

// The filters: the department exactly (01 does not take 0101), partner, handler and
// warehouse by code; codes with quotes or wildcards match only themselves.
TEST_F(TypeDocuments, FiltersMatchExactCodes)
{
    const qint64 a = stockDocument(13, {2024, 3, 2}, QStringLiteral("YG1"), QStringLiteral("01"));
    const qint64 c = stockDocument(13, {2024, 3, 3}, QStringLiteral("YG2"), QStringLiteral("0101"));

    struct Case
    {
        const char *what;
        ledgers::DocumentFilter filter;
        std::vector<qint64> expected;
    };
    const auto dept = [](const char *code) {
        ledgers::DocumentFilter f;
        f.department = QString::fromUtf8(code);
        return f;
    };
    ledgers::DocumentFilter handler;
    handler.handler = QStringLiteral("YG2");
    ledgers::DocumentFilter partner;
    partner.partner = QStringLiteral("CT002");
    ledgers::DocumentFilter warehouse;
    warehouse.warehouse = QStringLiteral("CK001");
    ledgers::DocumentFilter hostile;
    hostile.partner = QStringLiteral("CT001' OR '1'='1");
    // Even when handed with sub-departments asked for, the list takes the exact code.
    ledgers::DocumentFilter withSubs = dept("01");
    withSubs.departmentWithSubs = true;
    const Case cases[] = {
        {"department 01", dept("01"), {a}},
        {"department 0101", dept("0101"), {c}},
        {"department 0%", dept("0%"), {}},
        {"department 01 with subs asked", withSubs, {a}},
        {"handler", handler, {c}},
        {"other partner", partner, {}},
        {"warehouse", warehouse, {a, c}},
        {"hostile partner", hostile, {}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(ids(read(13, k.filter)), k.expected) << k.what;
}

TEST(TypeDocumentText, OnlyDocumentTypesRead)
{
    struct Case
    {
        const char *text;
        std::optional<int> type;
    };
    const Case cases[] = {{"13", 13},  {" 9 ", 9},   {"1", 1},         {"31", 31},
                          {"0", {}},   {"32", {}},   {"-1", {}},       {"", {}},
                          {"1.5", {}}, {"13abc", {}}, {"13 OR 1=1", {}}};
    for (const Case &k : cases)
        EXPECT_EQ(statistics::documentTypeFromText(QString::fromUtf8(k.text)), k.type) << k.text;
}

} // namespace
