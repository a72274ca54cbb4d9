#include "pos/checkout_amounts.h"
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/sync_library.h"
#include "pos/exchange/sync_settings.h"
#include "pos/exchange/transfer_documents.h"

#include "pos_fixture.h"
#include "pos_test_documents.h"

#include <QDir>

namespace {

// Sales and returns as the till posts them travel through a data file and through the sync
// library and arrive as they left.
class PosExchange : public testsupport::PosTest
{
protected:
    pos::PosPostResult sell(bool asReturn, const QString &billDiscount = {}, int eraseType = -1)
    {
        engine().NewInvoice();
        if (asReturn)
            engine().commandSaleState();
        engine().AddByBarcode(QStringLiteral("690001"));
        engine().AddByBarcode(QStringLiteral("690001"));
        chooseBatch(QStringLiteral("P2"), QDate(2026, 1, 5), 9);
        engine().AddByBarcode(QStringLiteral("690003"));
        engine().AddByBarcode(QStringLiteral("690002"));
        if (!billDiscount.isEmpty())
            engine().commandBillDiscount(billDiscount);
        engine().FillCheckoutHeader(pos::eraseSmallChange(engine().amountDue(), eraseType));
        return engine().PostUnlessPractice();
    }

    QTemporaryDir m_dir;
};

TEST_F(PosExchange, TillDocumentsArriveUnchangedByFileAndByLibrary)
{
    ASSERT_TRUE(sell(false).posted);
    ASSERT_TRUE(sell(true).posted);
    // A bill discount and the small change dropped after it, shared out over the lines,
    // pass the import's arithmetic check.
    ASSERT_TRUE(sell(false, QStringLiteral("0.87"), 1).posted);
    const QString all = QStringLiteral("1 = 1");
    ASSERT_EQ(pos::readTransferDocuments(conn(), all).size(), 3);

    // By file: the documents as they were when exported (a file cannot tell an empty text
    // from none).
    const QVector<pos::TransferDocument> atExport = pos::readTransferDocuments(conn(), all);
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("till.xml"));
    pos::TPosDataInExport exporter(file);
    ASSERT_EQ(exporter.ExportInvoices(dm().connection(), m_settings.defaults.SiteID).documents, 3);
    // The office holds the till's masters: the import looks every code up.
    testsupport::AccountSet office;
    for (const char *sql : {"INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '门店')",
                            "INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00001', '零售客户')",
                            "INSERT INTO xjyhbm (bm, mc) VALUES ('ZH0001', '现金')",
                            "INSERT INTO ygbm (YGBM, YGMC) VALUES ('YG0001', '收银员')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('A', '商品A')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('B', '商品B')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('P', '商品P')"})
        office.conn().execute(QString::fromUtf8(sql));
    pos::TPosDataInExport importer(file);
    ASSERT_TRUE(importer.VerifyDataFile().passed);
    const auto imported = importer.ImportInvoices(office.conn());
    EXPECT_EQ(imported.refused.toStdString(), "");
    EXPECT_EQ(imported.inserted, 3);
    EXPECT_EQ(postest::emptyTextsAsNull(pos::readTransferDocuments(office.conn(), all)),
              postest::emptyTextsAsNull(atExport));
    EXPECT_EQ(postest::rowCount(office.conn(), QStringLiteral("xsd")), 6);
    EXPECT_EQ(postest::rowCount(office.conn(), QStringLiteral("xsthd")), 3);

    // By the library, into a central set that holds the till's masters too: once, however
    // often it is asked.
    testsupport::AccountSet central;
    for (const char *sql : {"INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '门店')",
                            "INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00001', '零售客户')",
                            "INSERT INTO xjyhbm (bm, mc) VALUES ('ZH0001', '现金')",
                            "INSERT INTO ygbm (YGBM, YGMC) VALUES ('YG0001', '收银员')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('A', '商品A')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('B', '商品B')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('P', '商品P')"})
        central.conn().execute(QString::fromUtf8(sql));
    pos::SyncLibrary library(QStringLiteral(JXC_SYNC_LIBRARY_DIR),
                             pos::syncLibrarySettings(dm().connection(), central.conn()));
    ASSERT_TRUE(library.isLoaded()) << library.error().toStdString();
    ASSERT_TRUE(library.uploadSales({})) << library.lastError().toStdString();
    ASSERT_TRUE(library.uploadSales({})) << library.lastError().toStdString();
    EXPECT_EQ(pos::readTransferDocuments(central.conn(), all), pos::readTransferDocuments(conn(), all));
    EXPECT_EQ(postest::rowCount(central.conn(), QStringLiteral("prindx")), 3);
}

} // namespace
