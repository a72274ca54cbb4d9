/*
 * Tests how goods quantities held with partners are read. SetUp fills the three ledger tables with
 * rows for two partners. quantities() then asks partnerStock for one kind and partner code, and
 * prints SP01 to SP03 as one string to compare. A second test checks how a caller's code maps to a
 * kind, its ledger table and its caption.
 */
#include "documents/partner_stock.h"
#include "masterdata/goods_picker_rows.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

namespace {

using documents::PartnerStockKind;

class PartnerStock : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // When the base setup has marked the test skipped, stop here before inserting any rows.
        if (IsSkipped())
            return;
        // Two partners holding goods in each of the three ledgers, so that a wrong table or
        // a missing partner condition shows in the quantities.
        const struct
        {
            const char *table, *dwbm, *spbm;
            double sl;
        } rows[] = {
            {"jjsptz", "DW01", "SP01", 5},   {"jjsptz", "DW02", "SP01", 3},
            {"jjsptz", "DW01", "SP02", 2},   {"jcsptz", "DW01", "SP01", 7},
            {"jcsptz", "DW02", "SP02", 1.5}, {"wtdxtz", "DW02", "SP02", 4},
            {"wtdxtz", "DW01", "SP03", -1},
        };
        // The table name is put into the SQL text because the placeholders bind only values; the
        // names come from the constant array above.
        for (const auto &r : rows)
            conn().execute(QStringLiteral("INSERT INTO %1 (dwbm, spbm, sl) VALUES (?, ?, ?)")
                               .arg(QLatin1String(r.table)),
                           {QString::fromLatin1(r.dwbm), QString::fromLatin1(r.spbm), r.sl});
    }

    // "SP01=5 SP02=2 SP03=0"
    QString quantities(PartnerStockKind kind, const QString &dwbm)
    {
        const QHash<QString, double> stock = documents::partnerStock(conn(), kind, dwbm);
        QStringList out;
        // Fixed codes in a fixed order, so a good with no row still prints, as 0: DW02 has no
        // borrowed SP02 and gives SP02=0.
        for (const char *spbm : {"SP01", "SP02", "SP03"})
            out << QStringLiteral("%1=%2").arg(QLatin1String(spbm))
                       .arg(masterdata::stockOf(stock, QString::fromLatin1(spbm)));
        return out.join(QLatin1Char(' '));
    }
};

// One partner's own rows of the chosen ledger, or every partner's summed; a partner code
// with quotes or wildcards is only a value that names nobody.
TEST_F(PartnerStock, QuantitiesComeFromTheKindsLedgerForOnePartnerOrAll)
{
    const struct
    {
        PartnerStockKind kind;
        QString dwbm;
        QString expected;
    } cases[] = {
        {PartnerStockKind::Borrowed, "DW01", "SP01=5 SP02=2 SP03=0"},
        {PartnerStockKind::Borrowed, "DW02", "SP01=3 SP02=0 SP03=0"},
        {PartnerStockKind::Borrowed, "", "SP01=8 SP02=2 SP03=0"},
        {PartnerStockKind::Lent, "DW01", "SP01=7 SP02=0 SP03=0"},
        {PartnerStockKind::Lent, "", "SP01=7 SP02=1.5 SP03=0"},
        {PartnerStockKind::Consigned, "DW02", "SP01=0 SP02=4 SP03=0"},
        {PartnerStockKind::Consigned, "", "SP01=0 SP02=4 SP03=-1"},
        {PartnerStockKind::Borrowed, "DW01' OR '1'='1", "SP01=0 SP02=0 SP03=0"},
        {PartnerStockKind::Borrowed, "DW%", "SP01=0 SP02=0 SP03=0"},
    };
    // An empty partner code sums every partner. For Borrowed this gives SP01 = 5 + 3 = 8, and SP02
    // = 2 from DW01 alone. The codes with a quote or % match no rows, so every good reads 0.
    for (const auto &c : cases) {
        // On failure, the message names the ledger table and the partner code used.
        EXPECT_EQ(quantities(c.kind, c.dwbm).toStdString(), c.expected.toStdString())
            << documents::partnerStockTable(c.kind).toStdString() << " "
            << c.dwbm.toStdString();
    }
}

TEST(PartnerStockKind, CallersCodesNameTheLedgers)
{
    const struct
    {
        QString code;
        QString table;  // '' = no ledger
        QString caption;
    } cases[] = {
        {"jj", "jjsptz", "借进数量"}, {"JC", "jcsptz", "借出数量"}, {" dx ", "wtdxtz", "代销数量"},
        {"", "", ""},                {"xx", "", ""},
    };
    // Codes match regardless of case and surrounding spaces ("JC", " dx "). An empty or unknown
    // code gives no kind.
    for (const auto &c : cases) {
        const std::optional<PartnerStockKind> kind = documents::partnerStockKindOf(c.code);
        // A missing kind is shown as an empty string, so the "" and "xx" cases expect an empty
        // table and an empty caption.
        EXPECT_EQ(kind ? documents::partnerStockTable(*kind).toStdString() : "",
                  c.table.toStdString())
            << c.code.toStdString();
        EXPECT_EQ(kind ? documents::partnerStockCaption(*kind).toStdString() : "",
                  c.caption.toStdString());
    }
}

} // namespace
