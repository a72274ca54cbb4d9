#include "pos/document_origins.h"
#include "pos/pos_data_file.h"
#include "pos/sync_library.h"
#include "pos/sync_settings.h"
#include "pos/transfer_documents.h"

#include "core/bill_numbering.h"
#include "db/schema.h"
#include "documents/document_store.h"
#include "pos_test_documents.h"
#include "support/account_fixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using pos::TPosDataInExport;

const QDateTime ExportTime(QDate(2026, 12, 1), QTime(20, 0));

// Sets that pass on what they received: tills that exchange by file or upload, a shop set
// that imports its tills' files and passes them on, an office or central set that takes
// from all of them. The fixture's set is the office; every set holds the tills' masters.
class PosRelay : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (!IsSkipped())
            postest::insertMasters(conn());
    }

    // A set of its own with the tills' masters.
    std::unique_ptr<testsupport::AccountSet> newSet()
    {
        auto set = std::make_unique<testsupport::AccountSet>();
        postest::insertMasters(set->conn());
        return set;
    }

    // Exports what `from` has not uploaded as site `site`, into a file of its own.
    QString exportFrom(db::Connection &from, const QString &site)
    {
        const QString path =
            QDir(m_dir.path()).filePath(QStringLiteral("%1-%2.xml").arg(site).arg(++m_files));
        TPosDataInExport exporter(path);
        const auto r = exporter.ExportInvoices(from, site, ExportTime);
        EXPECT_EQ(r.error.toStdString(), "");
        EXPECT_GE(r.documents, 1);
        return path;
    }

    // Imports `path` into `to`, whose own site is `ownSite`.
    TPosDataInExport::ImportResult importInto(db::Connection &to, const QString &ownSite,
                                              const QString &path)
    {
        TPosDataInExport importer(path);
        importer.setOwnSite(ownSite);
        const auto v = importer.VerifyDataFile();
        EXPECT_TRUE(v.passed) << v.message.toStdString();
        const auto r = importer.ImportInvoices(to);
        EXPECT_EQ(r.refused.toStdString(), "");
        return r;
    }

    // Uploads the unsent sales of `from`, site `site`, to `to` through the sync library.
    void upload(db::Connection &from, const QString &site, db::Connection &to)
    {
        pos::SyncLibrary library(QStringLiteral(JXC_SYNC_LIBRARY_DIR),
                                 pos::syncLibrarySettings(from, to, site));
        ASSERT_TRUE(library.isLoaded()) << library.error().toStdString();
        ASSERT_TRUE(library.uploadSales({})) << library.lastError().toStdString();
    }

    // "summary ×copies" per summary: a set that holds each sale once shows ×1 throughout.
    static QStringList held(db::Connection &conn)
    {
        QStringList rows;
        db::Rows q = conn.exec(
            QStringLiteral("SELECT zy, count(*) FROM prindx GROUP BY zy ORDER BY zy"));
        while (q.next())
            rows << QStringLiteral("%1 ×%2").arg(q.value(0).toString()).arg(q.value(1).toInt());
        return rows;
    }

    // A sale of the set's own, numbered as a save numbers it.
    static void localSale(db::Connection &conn, const QString &zy)
    {
        db::runInWriteTransaction(conn, [&] {
            const qint64 id = core::NextBillId(conn);
            const QString number = core::NewBillNo(conn, 4, QDate(2026, 12, 1));
            postest::insertSale(conn, id, 4, 1, zy);
            conn.execute(QStringLiteral("UPDATE prindx SET djbh = ? WHERE id = ?"), {number, id});
            return true;
        });
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

// Till B's sale goes to shop A, which passes it on with its own: B holds its sale once,
// A its own once when B's file brings it back (A→B→A), and the office, which takes both
// files, holds each once and shows where each was first made.
TEST_F(PosRelay, SalesRelayedByFileAreStoredOnceInEverySet)
{
    auto a = newSet();
    auto b = newSet();
    postest::insertSale(b->conn(), 1, 4, 2, QStringLiteral("B的销售"));
    postest::insertSale(a->conn(), 1, 4, 1, QStringLiteral("A的销售"));
    const QStringList once{QStringLiteral("A的销售 ×1"), QStringLiteral("B的销售 ×1")};

    EXPECT_EQ(importInto(a->conn(), QStringLiteral("MD0A"), exportFrom(b->conn(), QStringLiteral("MD0B")))
                  .inserted,
              1);
    const QString fromA = exportFrom(a->conn(), QStringLiteral("MD0A"));
    const auto atB = importInto(b->conn(), QStringLiteral("MD0B"), fromA);
    EXPECT_EQ(atB.inserted, 1);
    EXPECT_EQ(atB.skipped, 1);
    EXPECT_EQ(held(b->conn()), once);

    const QString fromB = exportFrom(b->conn(), QStringLiteral("MD0B"));
    const auto backAtA = importInto(a->conn(), QStringLiteral("MD0A"), fromB);
    EXPECT_EQ(backAtA.inserted, 0);
    EXPECT_EQ(backAtA.skipped, 2);
    EXPECT_EQ(held(a->conn()), once);

    EXPECT_EQ(importInto(conn(), QStringLiteral("BG01"), fromA).inserted, 2);
    EXPECT_EQ(importInto(conn(), QStringLiteral("BG01"), fromB).inserted, 0);
    EXPECT_EQ(held(conn()), once);
    const auto originAtOffice = [this](const char *zy) {
        const qint64 id = conn().scalar(QStringLiteral("SELECT id FROM prindx WHERE zy = ?"),
                                        {QString::fromUtf8(zy)})
                              .toLongLong();
        return documents::documentOrigin(conn(), id);
    };
    EXPECT_EQ(originAtOffice("B的销售"), QStringLiteral("MD0B XS-2026-12-01-1"));
    EXPECT_EQ(originAtOffice("A的销售"), QStringLiteral("MD0A XS-2026-12-01-1"));
    EXPECT_EQ(postest::numberFaults(conn()), QStringList());
}

// A relayed document carries its first origin after the header's columns, which keep their
// order: a reader that knows only the columns reads the file as before.
TEST_F(PosRelay, RelayedDocumentCarriesItsOriginAfterTheColumns)
{
    auto b = newSet();
    postest::insertSale(b->conn(), 7, 4, 1, QStringLiteral("B的销售"));
    postest::insertSale(conn(), 1, 4, 1, QStringLiteral("本店"));
    importInto(conn(), QStringLiteral("BG01"), exportFrom(b->conn(), QStringLiteral("MD0B")));

    QFile f(exportFrom(conn(), QStringLiteral("BG01")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    pos::XmlElement root;
    ASSERT_EQ(pos::readXmlDocument(f.readAll(), &root), pos::XmlReadStatus::Ok);
    const auto &invoices = root.child(QStringLiteral("Contents"))->children;
    ASSERT_EQ(invoices.size(), 2u);
    QStringList columns;
    for (const db::ColumnDef &c : pos::headerTableDef().columns)
        columns << c.name;
    const auto attributes = [](const pos::XmlElement &e) {
        QStringList out;
        for (const auto &a : e.attributes)
            out << a.name + QLatin1Char('=') + a.value;
        return out;
    };
    const QStringList own = attributes(invoices.at(0));
    const QStringList relayed = attributes(invoices.at(1));
    ASSERT_EQ(own.size(), columns.size()) << "the set's own sale carries no origin";
    ASSERT_EQ(relayed.size(), columns.size() + 3);
    for (int i = 0; i < columns.size(); ++i)
        EXPECT_TRUE(relayed.at(i).startsWith(columns.at(i) + QLatin1Char('='))) << i;
    EXPECT_EQ(relayed.mid(columns.size()),
              QStringList({QStringLiteral("OriginSiteID=MD0B"), QStringLiteral("OriginID=7"),
                           QStringLiteral("OriginBillNo=XS-2026-12-01-7")}));
}

// Till B uploads to the central set; shop A, which imported B's file, uploads its own sale
// and B's: the central set holds B's sale once, whichever uploads first, and again nothing
// twice when both upload again.
TEST_F(PosRelay, SaleRelayedByAShopReachesTheCentralSetOnce)
{
    for (const bool tillFirst : {true, false}) {
        SCOPED_TRACE(tillFirst ? "till first" : "shop first");
        auto central = newSet();
        auto a = newSet();
        auto b = newSet();
        postest::insertSale(b->conn(), 1, 4, 2, QStringLiteral("B的销售"));
        postest::insertSale(a->conn(), 1, 4, 1, QStringLiteral("A的销售"));
        importInto(a->conn(), QStringLiteral("MD0A"), exportFrom(b->conn(), QStringLiteral("MD0B")));

        for (int round = 0; round < 2; ++round) {
            if (tillFirst)
                upload(b->conn(), QStringLiteral("MD0B"), central->conn());
            upload(a->conn(), QStringLiteral("MD0A"), central->conn());
            if (!tillFirst)
                upload(b->conn(), QStringLiteral("MD0B"), central->conn());
            EXPECT_EQ(held(central->conn()),
                      QStringList({QStringLiteral("A的销售 ×1"), QStringLiteral("B的销售 ×1")}))
                << round;
            EXPECT_EQ(postest::rowCount(central->conn(), QStringLiteral("xsd")), 3);
        }
        EXPECT_EQ(central->conn().scalar(QStringLiteral("SELECT count(*) FROM djly "
                                                        "WHERE zdbh = 'MD0B' AND yid = 1"))
                      .toInt(),
                  1);
    }
}

// A till's sale reaches the office, the till reverses it later, and the reversal reaches
// the office too: it marks its original reversed, as a reversal saved here does, in
// whatever way the two arrive. The office holds its own sale and another till's under the
// same till number: neither is touched.
TEST_F(PosRelay, LateReversalMarksItsOriginal)
{
    using Deliver =
        std::function<void(db::Connection &till, db::Connection &shop, db::Connection &office)>;
    // The till's documents by file or upload straight to the office.
    const Deliver byFile = [this](db::Connection &till, db::Connection &, db::Connection &office) {
        importInto(office, QStringLiteral("BG01"), exportFrom(till, QStringLiteral("MD0B")));
    };
    const Deliver byUpload = [this](db::Connection &till, db::Connection &,
                                    db::Connection &office) {
        upload(till, QStringLiteral("MD0B"), office);
    };
    // Through shop A, which imports the till's files and passes them on.
    const Deliver byShop = [this](db::Connection &till, db::Connection &shop,
                                  db::Connection &office) {
        importInto(shop, QStringLiteral("MD0A"), exportFrom(till, QStringLiteral("MD0B")));
        importInto(office, QStringLiteral("BG01"), exportFrom(shop, QStringLiteral("MD0A")));
    };
    const struct
    {
        const char *what;
        Deliver original;  // how the sale arrives (none: together with its reversal)
        Deliver reversal;  // how the reversal arrives
        bool tillMarks;    // the till's later file carries the sale marked reversed
    } cases[] = {
        {"in a later file", byFile, byFile, true},
        {"in a later upload", byUpload, byUpload, true},
        // As a set that stored the reversal without marking passed both on.
        {"in one file with its original unmarked", nullptr, byFile, false},
        {"the sale from the till, the reversal through the shop", byFile, byShop, true},
        {"the sale through the shop, the reversal from the till", byShop, byFile, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto office = newSet();
        auto till = newSet();
        auto shop = newSet();
        auto other = newSet();
        // There first: the office's own sale and another till's under the number the till
        // gives its sale (XS-2026-12-01-1).
        localSale(office->conn(), QStringLiteral("本店"));
        postest::insertSale(other->conn(), 1, 4, 1, QStringLiteral("另一台的销售"));
        importInto(office->conn(), QStringLiteral("BG01"),
                   exportFrom(other->conn(), QStringLiteral("MD0D")));

        postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("收银台的销售"));
        if (c.original)
            c.original(till->conn(), shop->conn(), office->conn());
        // The till's red reversal: the sale's number, both marks, every amount negated.
        postest::insertSale(till->conn(), 2, 4, 2, QStringLiteral("收银台的红冲"));
        till->conn().execute(QStringLiteral("UPDATE prindx SET djbh = 'XS-2026-12-01-1', hcbz = 1,"
                                            " hcd = 1, je = -je, sfje = -sfje WHERE id = 2"));
        till->conn().execute(QStringLiteral("UPDATE xsd SET sl = -sl, je = -je, zkje = -zkje,"
                                            " hsje = -hsje WHERE id = 2"));
        if (c.tillMarks)
            till->conn().execute(QStringLiteral("UPDATE prindx SET hcbz = 1 WHERE id = 1"));
        c.reversal(till->conn(), shop->conn(), office->conn());

        QStringList rows;
        db::Rows q = office->conn().exec(
            QStringLiteral("SELECT zy, djbh, hcbz, hcd FROM prindx ORDER BY id"));
        while (q.next())
            rows << QStringLiteral("%1 %2 %3%4")
                        .arg(q.value(0).toString(), q.value(1).toString())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toInt());
        EXPECT_EQ(rows, QStringList({QStringLiteral("本店 XS-2026-12-01-1 00"),
                                     QStringLiteral("另一台的销售 XS-2026-12-01-2 00"),
                                     QStringLiteral("收银台的销售 XS-2026-12-01-3 10"),
                                     QStringLiteral("收银台的红冲 XS-2026-12-01-3 11")}));
        // 过滤红冲 leaves neither half of the pair in the list or its total.
        EXPECT_EQ(office->conn().scalar(QStringLiteral("SELECT sum(je) FROM prindx WHERE hcbz = 0"))
                      .toDouble(),
                  10.5 + 10.5);
        EXPECT_EQ(postest::numberFaults(office->conn()), QStringList());
    }
}

} // namespace
