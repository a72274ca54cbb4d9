#include "ledger_fixture.h"
#include "statistics/type_statistics.h"

namespace {

using namespace ledgertest;
using ledgers::DocumentFilter;
using statistics::TypeFamily;
using statistics::TypeStatistics;
using statistics::TypeStatisticsKind;

const ledgers::Period March({2024, 3, 1}, {2024, 3, 31});

class TypeStatisticsTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        on({2024, 3, 5});
    }

    // The measures of `goods` as "a b c …".
    static QString values(const TypeStatistics &s, const QString &goods)
    {
        const int r = s.table.find(goods);
        if (r < 0)
            return QStringLiteral("no row");
        QStringList out;
        for (const int m : s.measures)
            out << QString::number(s.table.value(r, m));
        return out.join(QLatin1Char(' '));
    }

    TypeStatistics read(TypeFamily family, int mode, const DocumentFilter &filter = {})
    {
        const std::optional<TypeStatisticsKind> kind = statistics::typeStatisticsKind(family, mode);
        EXPECT_TRUE(kind.has_value());
        return TypeStatistics::read(conn(), *kind, March, filter);
    }
};

// The modes of each family name their line table and document type; modes outside the
// range name none; the cost adjustments read no mode.
TEST(TypeStatisticsKinds, ModesMapToDocumentTypes)
{
    struct Case
    {
        TypeFamily family;
        int mode;
        int djlx;  // 0: none
        const char *table;
        const char *quantityTitle;
    };
    const Case cases[] = {
        {TypeFamily::Trade, 1, 1, "jhd", "进货数量"},
        {TypeFamily::Trade, 2, 2, "jhthd", "退货数量"},
        {TypeFamily::Trade, 3, 4, "xsd", "销售数量"},
        {TypeFamily::Trade, 4, 5, "xsthd", "退货数量"},
        {TypeFamily::Trade, 5, 7, "lsd", "销售数量"},
        {TypeFamily::Trade, 6, 8, "lsthd", "退货数量"},
        {TypeFamily::Trade, 7, 0, "", ""},
        {TypeFamily::Trade, 0, 0, "", ""},
        {TypeFamily::Loans, 1, 17, "jjd", "借进数量"},
        {TypeFamily::Loans, 4, 20, "jchrd", "还入数量"},
        {TypeFamily::Loans, 5, 0, "", ""},
        {TypeFamily::Stock, 1, 9, "lld", "出库数量"},
        {TypeFamily::Stock, 2, 10, "tld", "入库数量"},
        {TypeFamily::Stock, 3, 11, "ccprk", "入库数量"},
        {TypeFamily::Stock, 4, 13, "byd", "入库数量"},
        {TypeFamily::Stock, 5, 12, "bsd", "出库数量"},
        {TypeFamily::Stock, 6, 0, "", ""},
        {TypeFamily::Transfers, 1, 14, "chyk", ""},
        {TypeFamily::Transfers, 2, 16, "zzcx", ""},
        {TypeFamily::Transfers, 3, 0, "", ""},
        {TypeFamily::CostAdjustments, 0, 15, "chtj", ""},
        {TypeFamily::CostAdjustments, 9, 15, "chtj", ""},
    };
    for (const Case &c : cases) {
        const auto kind = statistics::typeStatisticsKind(c.family, c.mode);
        SCOPED_TRACE(std::to_string(int(c.family)) + "/" + std::to_string(c.mode));
        if (c.djlx == 0) {
            EXPECT_FALSE(kind.has_value());
            continue;
        }
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(kind->djlx, c.djlx);
        EXPECT_EQ(kind->table, QLatin1String(c.table));
        EXPECT_EQ(kind->quantityTitle, QString::fromUtf8(c.quantityTitle));
    }
}

// Purchases, sales and retail: each type counts its own lines positive (a sales return in
// its own statistics too); averages to cents over the rounded quantity, 0 when it is 0.
TEST_F(TypeStatisticsTest, TradeTypesCountTheirOwnLines)
{
    save(4, {goods(AVG, 1, 4), goods(AVG, 2, 3)});  // 3 for 10
    save(5, {goods(AVG, 3, 10)});
    const qint64 gone = save(4, {goods(BAT, 1, 9)});
    reverse(gone);

    struct Case
    {
        int mode;
        QString goods;
        const char *values;  // jhsl jhjj jhje se hsdj hsje
    };
    const Case cases[] = {
        {3, AVG, "3 3.33 10 0 3.33 10"},
        {4, AVG, "3 10 30 0 10 30"},
        {3, BAT, "0 0 0 0 0 0"},
        {1, AVG, "0 0 0 0 0 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(values(read(TypeFamily::Trade, c.mode), c.goods), QLatin1String(c.values))
            << c.mode << " " << c.goods.toStdString();
}

// A transfer of 5 from CK001 to CK002 is out of the one and into the other: by warehouse
// 5/0 and 0/5, with none 5/5. An assembly takes its lines marked 0 out and those marked 1
// in.
TEST_F(TypeStatisticsTest, TransfersAndAssemblyOutAndIn)
{
    save(14, {stock(AVG, 5, 5, 5)}, 0, CT1, YH1, CK1, CK2);
    save(16, {assembly(false, AVG, 2, 5), assembly(true, AVG, 1, 10)}, 0, CT1, YH1, CK1, CK1);

    const auto in = [](const QString &warehouse) {
        DocumentFilter f;
        f.warehouse = warehouse;
        return f;
    };
    struct Case
    {
        int mode;
        QString warehouse;
        const char *values;  // cksl ckje rksl rkje
    };
    const Case cases[] = {
        {1, CK1, "5 25 0 0"},
        {1, CK2, "0 0 5 25"},
        {1, {}, "5 25 5 25"},
        {2, {}, "2 10 1 10"},
        {2, CK2, "0 0 0 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(values(read(TypeFamily::Transfers, c.mode, in(c.warehouse)), AVG),
                  QLatin1String(c.values))
            << c.mode << " " << c.warehouse.toStdString();
}

// A cost adjustment of 4 units from 2.505 to 3: 10.02 before, 12 after, 1.98 between,
// each line rounded to cents before it is summed.
TEST_F(TypeStatisticsTest, CostAdjustmentRoundsEachLine)
{
    save(15, {stock(AVG, 4, 3, 2.505)});
    save(15, {stock(BAT, 1, 1, 0.125, QStringLiteral("P1")),
              stock(BAT, 1, 1, 0.125, QStringLiteral("P1"))});
    EXPECT_EQ(values(read(TypeFamily::CostAdjustments, 0), AVG), QStringLiteral("4 10.02 12 1.98"));
    // Per line 0.125 rounds to 0.13 and 0.875 to 0.88: 0.26 before and 1.76 between, not
    // 0.25 and 1.75 as rounding the sums would give.
    EXPECT_EQ(values(read(TypeFamily::CostAdjustments, 0), BAT), QStringLiteral("2 0.26 2 1.76"));
}

// Loans and stock documents: quantity and amount of the type's own lines; the filters are
// bound codes, a department with its sub-departments.
TEST_F(TypeStatisticsTest, LoansAndStockDocuments)
{
    conn().execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc) VALUES ('0101', '一组')"));
    Document overage = make(13, {stock(AVG, 2, 5, 5)});
    overage.header.bmbm = QStringLiteral("0101");
    checkAndSave(overage);
    save(12, {stock(AVG, 1, 5, 5)});
    save(17, {stock(AVG, 3, 6, 6)});

    DocumentFilter dept;
    dept.department = QStringLiteral("01");
    DocumentFilter hostile;
    hostile.department = QStringLiteral("0%");
    struct Case
    {
        TypeFamily family;
        int mode;
        DocumentFilter filter;
        const char *values;
    };
    const Case cases[] = {
        {TypeFamily::Stock, 4, {}, "2 10"},   {TypeFamily::Stock, 5, {}, "1 5"},
        {TypeFamily::Stock, 4, dept, "2 10"}, {TypeFamily::Stock, 4, hostile, "0 0"},
        {TypeFamily::Stock, 1, {}, "0 0"},    {TypeFamily::Loans, 1, {}, "3 18"},
        {TypeFamily::Loans, 3, {}, "0 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(values(read(c.family, c.mode, c.filter), AVG), QLatin1String(c.values))
            << int(c.family) << "/" << c.mode;
}

} // namespace
