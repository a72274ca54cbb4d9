#include "pos/exchange/document_origins.h"
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/sync_library.h"
#include "pos/exchange/sync_settings.h"
#include "pos/exchange/transfer_documents.h"

#include "core/bill_numbering.h"
#include "db/account_set_store.h"
#include "documents/received_documents.h"
#include "statistics/trade_statistics.h"
#include "system/account_reset.h"
#include "db/schema.h"
#include "documents/document_store.h"
#include "pos_exchange_fixture.h"
#include "pos_test_documents.h"
#include "support/account_fixture.h"
#include "support/till_file.h"

#include <QDir>
#include <QThread>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using pos::TPosDataInExport;

class PosRelay : public postest::ExchangeTest
{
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
    // The set's own sale carries the set it was made in only.
    ASSERT_EQ(own.size(), columns.size() + 1);
    ASSERT_EQ(relayed.size(), columns.size() + 4);
    for (int i = 0; i < columns.size(); ++i) {
        EXPECT_TRUE(own.at(i).startsWith(columns.at(i) + QLatin1Char('='))) << i;
        EXPECT_TRUE(relayed.at(i).startsWith(columns.at(i) + QLatin1Char('='))) << i;
    }
    EXPECT_EQ(own.mid(columns.size()),
              QStringList({QStringLiteral("OriginSetID=") + db::accountSetIdentity(conn())}));
    EXPECT_EQ(relayed.mid(columns.size()),
              QStringList({QStringLiteral("OriginSiteID=MD0B"), QStringLiteral("OriginID=7"),
                           QStringLiteral("OriginBillNo=XS-2026-12-01-7"),
                           QStringLiteral("OriginSetID=") + db::accountSetIdentity(b->conn())}));
    EXPECT_EQ(db::accountSetIdentity(conn()).size(), 32);
    EXPECT_NE(db::accountSetIdentity(conn()), db::accountSetIdentity(b->conn()));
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
        postest::localSale(office->conn(), QStringLiteral("本店"));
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

        EXPECT_EQ(reversalMarks(office->conn()), QStringList({QStringLiteral("本店 XS-2026-12-01-1 00"),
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

// A till whose set is reset starts its ids again at 1: the central set stores every sale it
// makes afterwards, by file or by upload, even one with the number, date, partner and total
// of a sale it had sent before.
TEST_F(PosRelay, TillResetBetweenDeliveriesHasEveryNewSaleStored)
{
    for (const bool byUpload : {false, true}) {
        SCOPED_TRACE(byUpload ? "by upload" : "by file");
        auto central = newSet();
        auto till = newSet();
        const auto deliver = [&] {
            if (byUpload)
                upload(till->conn(), QStringLiteral("MD0B"), central->conn());
            else
                importInto(central->conn(), QStringLiteral("BG01"),
                           exportFrom(till->conn(), QStringLiteral("MD0B")));
        };
        postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("1 重置前"));
        deliver();
        core::resetAccountSet(till->conn(), testsupport::administratorRights());
        postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("2 重置后"));
        postest::insertSale(till->conn(), 2, 4, 1, QStringLiteral("3 重置后"));
        deliver();
        deliver();
        EXPECT_EQ(held(central->conn()),
                  QStringList({QStringLiteral("1 重置前 ×1"), QStringLiteral("2 重置后 ×1"),
                               QStringLiteral("3 重置后 ×1")}));
    }
}

// A reset set forgets what it received: its own new documents (ids from 1 again) are its
// own, and a till's file it had imported before imports again.
TEST_F(PosRelay, ResetSetTakesItsOwnNewSaleForItsOwn)
{
    auto till = newSet();
    postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("1 收银台的销售"));
    const QString file = exportFrom(till->conn(), QStringLiteral("MD0B"));
    const QString again = copyOf(file);
    importInto(conn(), QStringLiteral("BG01"), file);
    const QString identity = db::accountSetIdentity(conn());

    core::resetAccountSet(conn(), testsupport::administratorRights());
    EXPECT_NE(db::accountSetIdentity(conn()), identity);
    postest::localSale(conn(), QStringLiteral("0 本店"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM prindx p WHERE ")
                            + documents::importedDocument(QStringLiteral("p.id")))
                  .toInt(),
              0);
    EXPECT_EQ(importInto(conn(), QStringLiteral("BG01"), again).inserted, 1);
    EXPECT_EQ(held(conn()),
              QStringList({QStringLiteral("0 本店 ×1"), QStringLiteral("1 收银台的销售 ×1")}));
}

// A file that claims the first origin of another till's sale, with other content, is a
// different document: whichever comes first, the forged copy or the real sale by upload,
// both are stored, and the second is named in what the import or upload says and in the
// operation log.
TEST_F(PosRelay, ConflictingOriginIsStoredAndReported)
{
    for (const bool forgedFirst : {true, false}) {
        SCOPED_TRACE(forgedFirst ? "forged first" : "real first");
        auto central = newSet();
        auto till = newSet();
        postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("B的销售"));
        auto forger = forgerOf({QStringLiteral("MD0B"), 1, QStringLiteral("XS-2026-12-01-1"),
                                db::accountSetIdentity(till->conn())},
                               QStringLiteral("F伪造"));
        const QString forged = exportFrom(forger->conn(), QStringLiteral("MD0F"));
        if (forgedFirst) {
            EXPECT_EQ(importInto(central->conn(), QStringLiteral("BG01"), forged).inserted, 1);
            const QString said = upload(till->conn(), QStringLiteral("MD0B"), central->conn());
            EXPECT_TRUE(said.startsWith(QStringLiteral("上传完成 1 张单据\n"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("站点 MD0B 的单据 XS-2026-12-01-1 与本账套已有的 "
                                                     "XS-2026-12-01-1 不是同一张单据, 已另存为 "
                                                     "XS-2026-12-01-2")))
                << said.toStdString();
        } else {
            upload(till->conn(), QStringLiteral("MD0B"), central->conn());
            const auto r = importInto(central->conn(), QStringLiteral("BG01"), forged);
            EXPECT_EQ(r.inserted, 1);
            EXPECT_EQ(r.conflicts,
                      QStringList(QStringLiteral("站点 MD0B 的单据 XS-2026-12-01-1 与本账套已有的 "
                                                 "XS-2026-12-01-1 不是同一张单据, 已另存为 "
                                                 "XS-2026-12-01-2")));
        }
        EXPECT_EQ(held(central->conn()),
                  QStringList({QStringLiteral("B的销售 ×1"), QStringLiteral("F伪造 ×1")}));
        EXPECT_EQ(logged(central->conn(), QStringLiteral("不是同一张单据")), 1);
        // Each arriving again is recognised as the copy it is.
        upload(till->conn(), QStringLiteral("MD0B"), central->conn());
        EXPECT_EQ(importInto(central->conn(), QStringLiteral("BG01"),
                             exportFrom(forger->conn(), QStringLiteral("MD0F")))
                      .inserted,
                  0);
        EXPECT_EQ(held(central->conn()),
                  QStringList({QStringLiteral("B的销售 ×1"), QStringLiteral("F伪造 ×1")}));
        EXPECT_EQ(postest::numberFaults(central->conn()), QStringList());
    }
}

// A file that names the receiving set as where a document was made, which the set does not
// hold, has that document passed over, never stored, and named with its number and date in
// the summary and the operation log, each time it comes; every other document of the file
// is stored.
TEST_F(PosRelay, DocumentClaimingTheReceivingSetIsPassedOverAndNamed)
{
    auto till = newSet();
    postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("B的销售"));
    auto forger = forgerOf({QStringLiteral("BG01"), 99, QStringLiteral("XS-2026-12-01-99"),
                            db::accountSetIdentity(conn())},
                           QStringLiteral("F伪造"));
    importInto(forger->conn(), QStringLiteral("MD0F"), exportFrom(till->conn(), QStringLiteral("MD0B")));
    const QString passedOver = QStringLiteral("销售单 XS-2026-12-01-99 (2026-12-01) 注明产生于本账套, "
                                              "但本账套没有这张单据, 未导入");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const auto r = importInto(conn(), QStringLiteral("BG01"),
                                  exportFrom(forger->conn(), QStringLiteral("MD0F")));
        EXPECT_EQ(r.inserted, round == 1 ? 1 : 0);
        EXPECT_EQ(r.skipped, round == 1 ? 0 : 1);
        EXPECT_EQ(r.passedOver, QStringList(passedOver));
        EXPECT_EQ(pos::attentionMessage({r.inserted, r.skipped, {}, {}, r.conflicts,
                                         r.unmatchedReversals, r.passedOver, r.otherSets}),
                  QStringLiteral("1 张单据需要核对：\n") + passedOver);
        EXPECT_EQ(held(conn()), QStringList(QStringLiteral("B的销售 ×1")));
        EXPECT_EQ(logged(conn(), passedOver), round);
    }
    EXPECT_EQ(postest::rowCount(conn(), QStringLiteral("djly")), 1);
}

// A file in the export's layout passes over what the set holds by a byte scan of each
// Invoice; the same file in another layout is read whole. Both decide alike: documents held
// (by their set, by their site where the origin was recorded before identities, the set's
// own coming back) are passed over, one under a held origin with other content is stored
// and reported, new ones are stored, and a document naming the receiving set that it does
// not hold is passed over and named.
TEST_F(PosRelay, ByteScanAndWholeReadingDecideAlike)
{
    const QString central = QStringLiteral("0123456789abcdef0123456789abcdef");
    // The receiving set as it stands before the file: its own sale, and till B's three.
    auto till = newSet();
    postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("B1"));
    postest::insertSale(till->conn(), 2, 4, 2, QStringLiteral("B2"));
    postest::insertSale(till->conn(), 3, 4, 2, QStringLiteral("B3"));
    const QString tillFile = exportFrom(till->conn(), QStringLiteral("MD0B"));
    const auto receiving = [&](bool withTillSales = true) {
        auto set = newSet();
        postest::setIdentity(set->conn(), central);
        postest::localSale(set->conn(), QStringLiteral("C本店"));
        if (!withTillSales)
            return set;
        const QString copy = QDir(m_dir.path()).filePath(QStringLiteral("till-%1.xml").arg(++m_files));
        EXPECT_TRUE(QFile::copy(tillFile, copy));
        importInto(set->conn(), QStringLiteral("BG01"), copy);
        return set;
    };

    // Shop A passes on B1, B2 (its origin recorded before identities) and B4, the receiving
    // set's own sale, a copy of B3's origin with other content, B1's origin with other lines,
    // B1's origin from another set, and a sale of its own.
    postest::insertSale(till->conn(), 4, 4, 1, QStringLiteral("B4"));
    till->conn().execute(QStringLiteral("UPDATE prindx SET UpLoadFlag = 1 WHERE id = 3"));
    auto shop = newSet();
    importInto(shop->conn(), QStringLiteral("MD0A"), exportFrom(till->conn(), QStringLiteral("MD0B")));
    shop->conn().execute(QStringLiteral("UPDATE djly SET ztid = '' WHERE yid = 2"));
    importInto(shop->conn(), QStringLiteral("MD0A"),
               exportFrom(receiving(false)->conn(), QStringLiteral("BG01")));
    postest::insertSale(shop->conn(), 100, 4, 1, QStringLiteral("F另一张"));
    shop->conn().execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid)"
                                        " VALUES ('MD0B', 3, 100, 'XS-2026-12-01-3', ?)"),
                         {db::accountSetIdentity(till->conn())});
    // B1's origin, date, partner and total with other goods: its lines tell it apart.
    postest::insertSale(shop->conn(), 102, 4, 2, QStringLiteral("F换货"));
    shop->conn().execute(QStringLiteral("UPDATE xsd SET spbm = 'G3' WHERE id = 102 AND hh = 1"));
    shop->conn().execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid)"
                                        " VALUES ('MD0B', 1, 102, 'XS-2026-12-01-1', ?)"),
                         {db::accountSetIdentity(till->conn())});
    // B1's origin, number and content as a till reset since would send its first sale: its
    // set tells it apart.
    postest::insertSale(shop->conn(), 101, 4, 2, QStringLiteral("B1 重置后"));
    shop->conn().execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid)"
                                        " VALUES ('MD0B', 1, 101, 'XS-2026-12-01-1', ?)"),
                         {QStringLiteral("fedcba9876543210fedcba9876543210")});
    postest::localSale(shop->conn(), QStringLiteral("A的销售"));
    const QString mixed = exportFrom(shop->conn(), QStringLiteral("MD0A"));
    // A document naming the receiving set that it does not hold.
    const QString claiming = exportFrom(
        forgerOf({QStringLiteral("BG01"), 99, QStringLiteral("XS-2026-12-01-99"), central},
                 QStringLiteral("F冒充"))
            ->conn(),
        QStringLiteral("MD0F"));

    struct Outcome
    {
        int inserted = 0, skipped = 0;
        QStringList conflicts, held;
        QString refused;
        int origins = 0;
        QStringList passedOver;
        std::string text() const
        {
            return QStringLiteral("inserted %1, skipped %2, origins %3, refused \"%4\"\n%5\n%6\n%7")
                .arg(inserted)
                .arg(skipped)
                .arg(origins)
                .arg(refused, conflicts.join(QLatin1Char('\n')), held.join(QLatin1String(", ")),
                     passedOver.join(QLatin1Char('\n')))
                .toStdString();
        }
    };
    const auto importBoth = [&](const QString &path, bool wholeReading, bool onTheSet) {
        const QString copy = layoutCopy(path, wholeReading);
        auto set = receiving();
        TPosDataInExport importer(copy);
        if (onTheSet)
            importer.setReceivingSet(&set->conn());
        EXPECT_TRUE(importer.VerifyDataFile().passed);
        const auto r = importer.ImportInvoices(set->conn());
        return Outcome{r.inserted, r.skipped, r.conflicts, held(set->conn()), r.refused,
                       postest::rowCount(set->conn(), QStringLiteral("djly")), r.passedOver};
    };
    for (const bool onTheSet : {false, true}) {
        SCOPED_TRACE(onTheSet ? "verified on the set" : "verified alone");
        const Outcome scanned = importBoth(mixed, false, onTheSet);
        EXPECT_EQ(scanned.refused.toStdString(), "");
        EXPECT_EQ(scanned.inserted, 5);
        EXPECT_EQ(scanned.skipped, 3);
        // B1's site, id and number under another set name another document, and so does
        // its origin with other lines.
        EXPECT_EQ(scanned.conflicts.join(QLatin1Char('\n')).toStdString(),
                  "站点 MD0B 的单据 XS-2026-12-01-3 与本账套已有的 XS-2026-12-01-4 不是同一张单据, "
                  "已另存为 XS-2026-12-01-6\n"
                  "站点 MD0B 的单据 XS-2026-12-01-1 与本账套已有的 XS-2026-12-01-2 不是同一张单据, "
                  "已另存为 XS-2026-12-01-7\n"
                  "站点 MD0B 的单据 XS-2026-12-01-1 与本账套已有的 XS-2026-12-01-2 不是同一张单据, "
                  "已另存为 XS-2026-12-01-8");
        EXPECT_EQ(scanned.held,
                  QStringList({QStringLiteral("A的销售 ×1"), QStringLiteral("B1 ×1"),
                               QStringLiteral("B1 重置后 ×1"), QStringLiteral("B2 ×1"),
                               QStringLiteral("B3 ×1"), QStringLiteral("B4 ×1"),
                               QStringLiteral("C本店 ×1"), QStringLiteral("F另一张 ×1"),
                               QStringLiteral("F换货 ×1")}));
        EXPECT_EQ(importBoth(mixed, true, onTheSet).text(), scanned.text());

        const Outcome passedOver = importBoth(claiming, false, onTheSet);
        EXPECT_EQ(passedOver.refused.toStdString(), "");
        EXPECT_EQ(passedOver.passedOver,
                  QStringList(QStringLiteral("销售单 XS-2026-12-01-99 (2026-12-01) 注明产生于本账套, "
                                             "但本账套没有这张单据, 未导入")));
        EXPECT_EQ(passedOver.held,
                  QStringList({QStringLiteral("B1 ×1"), QStringLiteral("B2 ×1"),
                               QStringLiteral("B3 ×1"), QStringLiteral("C本店 ×1")}));
        EXPECT_EQ(importBoth(claiming, true, onTheSet).text(), passedOver.text());
    }
}

// The documents of a file in the export's layout that the set does not hold are read from
// the file's bytes; in any other layout the whole file goes through the XML reading. Both
// store the same rows in every table: a sale of the shop's own carrying a value of every
// kind of column (texts with entities, characters GBK lacks and a goods code spelt in
// another case, dates, flags, whole and decimal numbers, nulls), a relayed sale and its red
// reversal, and a copy of a held origin with other content (a conflict), beside a relayed
// sale the set holds already.
TEST_F(PosRelay, BytesReadAndWholeReadingStoreTheSameRows)
{
    const QString central = QStringLiteral("0123456789abcdef0123456789abcdef");
    auto till = newSet();
    postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("B1"));
    postest::insertSale(till->conn(), 2, 4, 2, QStringLiteral("B2"));
    tillReversal(till->conn(), 3, QStringLiteral("XS-2026-12-01-2"), QStringLiteral("B2 冲红"));
    // The receiving set holds B1, from the till's earlier file.
    till->conn().execute(QStringLiteral("UPDATE prindx SET UpLoadFlag = 1 WHERE id > 1"));
    const QString earlier = exportFrom(till->conn(), QStringLiteral("MD0B"));
    till->conn().execute(QStringLiteral("UPDATE prindx SET UpLoadFlag = 0"));

    // Shop A passes on the till's three, with a copy of B1's origin with other lines and a
    // sale of its own that fills every column.
    auto shop = newSet();
    importInto(shop->conn(), QStringLiteral("MD0A"), exportFrom(till->conn(), QStringLiteral("MD0B")));
    postest::insertSale(shop->conn(), 102, 4, 2, QStringLiteral("F换货"));
    shop->conn().execute(QStringLiteral("UPDATE xsd SET spbm = 'G3' WHERE id = 102 AND hh = 1"));
    shop->conn().execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid)"
                                        " VALUES ('MD0B', 1, 102, 'XS-2026-12-01-1', ?)"),
                         {db::accountSetIdentity(till->conn())});
    postest::insertSale(shop->conn(), 103, 4, 3, QStringLiteral("含 & < > ' \" 😀 的摘要"));
    shop->conn().execute(
        QStringLiteral("UPDATE xsd SET zk = 0.95, sll = 0.1234, sl = 3.333333, dj = 3, je = 10,"
                       " zkje = 10, sj = 1.36, hsje = 11.36, kpje = 9.98, yyid = 9000000000,"
                       " yyhh = 2, zkdj = 3.25, bz = '行 &amp; 注' WHERE id = 103 AND hh = 2"));
    shop->conn().execute(QStringLiteral("UPDATE xsd SET spbm = 'g3' WHERE id = 103 AND hh = 3"));
    shop->conn().execute(
        QStringLiteral("UPDATE prindx SET ckbm2 = '', je = 32.36, sfje = 20, ye = 12.36,"
                       " kpje = 0.01, dzbz = 1, skrq = ?, hh = 3, dj = -1.125 WHERE id = 103"),
        {QDate(2026, 12, 31)});
    const QString mixed = exportFrom(shop->conn(), QStringLiteral("MD0A"));

    const auto importAs = [&](bool wholeReading, bool onTheSet) {
        const QString copy = layoutCopy(mixed, wholeReading);
        auto set = newSet();
        postest::setIdentity(set->conn(), central);
        const QString first = QDir(m_dir.path()).filePath(QStringLiteral("first-%1.xml").arg(++m_files));
        EXPECT_TRUE(QFile::copy(earlier, first));
        EXPECT_EQ(importInto(set->conn(), QStringLiteral("BG01"), first).inserted, 1);
        TPosDataInExport importer(copy);
        importer.setOwnSite(QStringLiteral("BG01"));
        if (onTheSet)
            importer.setReceivingSet(&set->conn());
        const auto v = importer.VerifyDataFile();
        EXPECT_TRUE(v.passed) << v.message.toStdString();
        const auto r = importer.ImportInvoices(set->conn());
        EXPECT_EQ(r.refused.toStdString(), "");
        EXPECT_EQ(r.inserted, 4);
        EXPECT_EQ(r.skipped, 1);
        EXPECT_EQ(r.conflicts.size(), 1) << r.conflicts.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(r.unmatchedReversals, QStringList());
        EXPECT_EQ(reversalMarks(set->conn()).join(QLatin1Char('\n')).toStdString(),
                  "B1 XS-2026-12-01-1 00\n"
                  "B2 XS-2026-12-01-2 10\n"
                  "B2 冲红 XS-2026-12-01-2 11\n"
                  "F换货 XS-2026-12-01-3 00\n"
                  "含 & < > ' \" 😀 的摘要 XS-2026-12-01-4 00");
        return everyRow(set->conn());
    };
    for (const bool onTheSet : {false, true}) {
        SCOPED_TRACE(onTheSet ? "verified on the set" : "verified alone");
        const QStringList bytesRead = importAs(false, onTheSet);
        // The sale of every kind arrived with its values.
        EXPECT_EQ(bytesRead.filter(QRegularExpression(QStringLiteral("^(prindx|xsd): 5 "))),
                  QStringList({QStringLiteral("prindx: 5 | 4 | XS-2026-12-01-4 | 2026-12-01 | C01 | 01 |"
                                              " NULL | NULL | E1 | 含 & < > ' \" 😀 的摘要 | 32.36 | 20 |"
                                              " 12.36 | 0.01 | A1 | 收银员 | False | False | True | 自定义 |"
                                              " 2026-12-31 | NULL | 0 | 3 | -1.125"),
                               QStringLiteral("xsd: 5 | 1 | G1 | NULL |  | 3 | 3.5 | 10.5 | 1 | 3.5 |"
                                              " 10.5 | 0 | 0 | 3.5 | 10.5 | 行1 | 0 | 2.25 | 0 | 0"),
                               QStringLiteral("xsd: 5 | 2 | G2 | 2026-01-31 | B-7 | 3.333333 | 3 | 10 |"
                                              " 0.95 | 3.25 | 10 | 0.1234 | 1.36 | 3.5 | 11.36 |"
                                              " 行 &amp; 注 | 9.98 | 2.25 | 9000000000 | 2"),
                               QStringLiteral("xsd: 5 | 3 | G3 | NULL |  | 3 | 3.5 | 10.5 | 1 | 3.5 |"
                                              " 10.5 | 0 | 0 | 3.5 | 10.5 | 行3 | 0 | 2.25 | 0 | 0")}));
        EXPECT_EQ(importAs(true, onTheSet).join(QLatin1Char('\n')).toStdString(),
                  bytesRead.join(QLatin1Char('\n')).toStdString());
    }
}

// A till's file of more new sales than a verification keeps, verified on the receiving set:
// the verification checks them as it reads, and the import reads the file once more, only
// to store them (it tells no reading of its own, only the sales stored), the same rows as
// the import of a file verified alone stores. Both read on a thread of their own: what they
// tell comes on the thread that called them. Changed after its verification, or naming
// goods the set no longer has, it is refused with nothing stored; a database failure while
// it stores is thrown, the chunks before it kept.
TEST_F(PosRelay, FileOfManyNewSalesIsReadOnceMoreOnlyToStore)
{
    constexpr qint64 Total = TPosDataInExport::MaxHeldDocuments + 5;
    const QString written = QDir(m_dir.path()).filePath(QStringLiteral("many.xml"));
    ASSERT_TRUE(testsupport::writeTillFile(written, QStringLiteral("MD01"), 1, Total));
    QFile pristine(written);
    ASSERT_TRUE(pristine.open(QIODevice::ReadOnly));
    const QByteArray bytes = pristine.readAll();
    const QByteArray lastNumber = "XS-2026-12-01-" + QByteArray::number(Total);
    ASSERT_TRUE(bytes.contains(lastNumber));

    struct Stored
    {
        TPosDataInExport::ImportResult result;
        QStringList stages;  // the progress told by the import, a stage at each change
        QStringList rows;
        int toldElsewhere = 0;  // progress told on another thread than the caller's
        QString thrown;         // what the import threw
    };
    // Imports a fresh copy into a set of its own, `between` its verification (on that set
    // or alone) and its import.
    const auto import = [&](bool onTheSet, const std::function<void(const QString &, db::Connection &)> &between,
                            bool failAfterFirstChunk = false) {
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("many-%1.xml").arg(++m_files));
        EXPECT_TRUE(QFile::copy(written, path));
        auto set = newSet();
        postest::setIdentity(set->conn(), QStringLiteral("0123456789abcdef0123456789abcdef"));
        TPosDataInExport importer(path);
        if (onTheSet)
            importer.setReceivingSet(&set->conn());
        Stored stored;
        QThread *const caller = QThread::currentThread();
        int verificationTold = 0;
        importer.setProgress([&](const TPosDataInExport::Progress &) {
            ++verificationTold;
            stored.toldElsewhere += QThread::currentThread() != caller ? 1 : 0;
        });
        const auto v = importer.VerifyDataFile();
        EXPECT_TRUE(v.passed) << v.message.toStdString();
        EXPECT_GT(verificationTold, 0);
        if (between)
            between(path, set->conn());
        importer.setProgress([&](const TPosDataInExport::Progress &p) {
            stored.toldElsewhere += QThread::currentThread() != caller ? 1 : 0;
            const QString stage = p.stage == TPosDataInExport::Progress::Stage::Reading
                                      ? QStringLiteral("reading")
                                      : QStringLiteral("storing");
            if (stored.stages.isEmpty() || stored.stages.last() != stage)
                stored.stages << stage;
        });
        if (failAfterFirstChunk) {
            importer.setAfterChunk([](int chunks) {
                if (chunks == 1)
                    throw db::DbError(QStringLiteral("磁盘已满"));
            });
            try {
                importer.ImportInvoices(set->conn());
            } catch (const db::DbError &e) {
                stored.thrown = QString::fromUtf8(e.what());
            }
            stored.rows = everyRow(set->conn());
            return stored;
        }
        const bool sqlite = set->conn().backend() == db::Backend::Sqlite;
        const QVariant synchronous =
            sqlite ? set->conn().scalar(QStringLiteral("PRAGMA synchronous")) : QVariant();
        stored.result = importer.ImportInvoices(set->conn());
        stored.rows = everyRow(set->conn());
        // The chunks before the last commit without waiting for the disk: the connection
        // waits again afterwards, as every save of the set does.
        if (sqlite) {
            EXPECT_EQ(set->conn().scalar(QStringLiteral("PRAGMA synchronous")).toInt(),
                      synchronous.toInt());
        }
        return stored;
    };

    const Stored alone = import(false, {});
    EXPECT_EQ(alone.result.refused.toStdString(), "");
    EXPECT_EQ(alone.result.inserted, Total);
    EXPECT_EQ(alone.toldElsewhere, 0);
    const Stored once = import(true, {});
    EXPECT_EQ(once.result.refused.toStdString(), "");
    EXPECT_EQ(once.result.stampError.toStdString(), "");
    EXPECT_EQ(once.result.inserted, Total);
    EXPECT_EQ(once.toldElsewhere, 0);
    const Stored failed = import(true, {}, true);
    EXPECT_NE(failed.thrown.indexOf(QStringLiteral("磁盘已满")), -1) << failed.thrown.toStdString();
    EXPECT_EQ(failed.rows.filter(QRegularExpression(QStringLiteral("^prindx:"))).size(),
              TPosDataInExport::DefaultChunkDocuments);
    EXPECT_EQ(failed.toldElsewhere, 0);
    EXPECT_EQ(once.stages.join(QLatin1String(", ")).toStdString(), "storing");
    QStringList differ;
    for (int i = 0; i < std::max(once.rows.size(), alone.rows.size()) && differ.size() < 10; ++i) {
        if (once.rows.value(i) != alone.rows.value(i))
            differ << once.rows.value(i) + QStringLiteral(" ≠ ") + alone.rows.value(i);
    }
    EXPECT_EQ(differ, QStringList()) << "the rows differ from those of the file verified alone";

    const struct
    {
        const char *what;
        std::function<void(const QString &, db::Connection &)> between;
        QString refused;
    } refusals[] = {
        {"its last sale's number changed",
         [&](const QString &path, db::Connection &) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(bytes).replace(lastNumber, "XS-2026-12-01-" + QByteArray::number(Total + 1)));
         },
         TPosDataInExport::Tampered},
        {"its goods deleted",
         [](const QString &, db::Connection &conn) {
             conn.execute(QStringLiteral("DELETE FROM spbm WHERE spbm = 'G1'"));
         },
         QStringLiteral("无法导入, 销售单 XS-2026-12-01-1 的数据不符合要求: G1商品编码不存在。")},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.what);
        const Stored refused = import(true, c.between);
        EXPECT_EQ(refused.result.refused.toStdString(), c.refused.toStdString());
        EXPECT_EQ(refused.result.inserted, 0);
        EXPECT_EQ(refused.rows.filter(QRegularExpression(QStringLiteral("^(prindx|xsd|djly):"))),
                  QStringList());
    }
}

// A till gives a number a second time: each late reversal marks the sale it reverses, the
// latest of that number not reversed yet; a reversal whose original never came is stored
// and named.
TEST_F(PosRelay, TillNumberUsedTwiceHasEachReversalMarkItsOwnSale)
{
    auto till = newSet();
    const QString number = QStringLiteral("XS-2026-12-01-1");
    const auto deliver = [&] {
        return importInto(conn(), QStringLiteral("BG01"),
                          exportFrom(till->conn(), QStringLiteral("MD0B")));
    };
    postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("1 第一张"));
    deliver();
    tillReversal(till->conn(), 2, number, QStringLiteral("2 第一张的红冲"));
    deliver();
    postest::insertSale(till->conn(), 3, 4, 2, QStringLiteral("3 第二张"));
    till->conn().execute(QStringLiteral("UPDATE prindx SET djbh = ? WHERE id = 3"), {number});
    deliver();
    tillReversal(till->conn(), 4, number, QStringLiteral("4 第二张的红冲"));
    tillReversal(till->conn(), 5, QStringLiteral("XS-2026-11-30-9"), QStringLiteral("5 无原单的红冲"));
    const auto last = deliver();
    EXPECT_EQ(last.unmatchedReversals,
              QStringList(QStringLiteral("站点 MD0B 的红冲单 XS-2026-11-30-9 未找到原单, 已保存为 "
                                         "XS-2026-11-30-9")));

    EXPECT_EQ(reversalMarks(conn()), QStringList({QStringLiteral("1 第一张 XS-2026-12-01-1 10"),
                                 QStringLiteral("2 第一张的红冲 XS-2026-12-01-1 11"),
                                 QStringLiteral("3 第二张 XS-2026-12-01-2 10"),
                                 QStringLiteral("4 第二张的红冲 XS-2026-12-01-2 11"),
                                 QStringLiteral("5 无原单的红冲 XS-2026-11-30-9 11")}));
}

// Origins recorded before sets had identities name no set: the till's sales they record
// are recognised by its site as before when the till sends them again naming its set, and
// its late reversal marks its original.
TEST_F(PosRelay, OriginsRecordedBeforeIdentitiesAreRecognisedBySite)
{
    auto till = newSet();
    postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("1 升级前收到"));
    importInto(conn(), QStringLiteral("BG01"), exportFrom(till->conn(), QStringLiteral("MD0B")));
    conn().execute(QStringLiteral("UPDATE djly SET ztid = ''"));

    tillReversal(till->conn(), 2, QStringLiteral("XS-2026-12-01-1"), QStringLiteral("2 红冲"));
    const auto r = importInto(conn(), QStringLiteral("BG01"),
                              exportFrom(till->conn(), QStringLiteral("MD0B")));
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(reversalMarks(conn()), QStringList({QStringLiteral("1 升级前收到 XS-2026-12-01-1 10"),
                                                  QStringLiteral("2 红冲 XS-2026-12-01-1 11")}));
}

// The central set's own sale, relayed back by a shop that imported its file, is not stored
// there again: the set knows its own documents without being told its site.
TEST_F(PosRelay, OwnSaleRelayedBackByUploadIsNotStoredAgain)
{
    auto central = newSet();
    auto shop = newSet();
    postest::localSale(central->conn(), QStringLiteral("C的销售"));
    importInto(shop->conn(), QStringLiteral("MD0A"), exportFrom(central->conn(), QStringLiteral("BG01")));
    postest::insertSale(shop->conn(), 5, 4, 1, QStringLiteral("A的销售"));
    const QString said = upload(shop->conn(), QStringLiteral("MD0A"), central->conn());
    EXPECT_EQ(said.section(QLatin1Char('\n'), 0, 0), QStringLiteral("上传完成 1 张单据, 已有而跳过 1 张"));
    EXPECT_EQ(held(central->conn()),
              QStringList({QStringLiteral("A的销售 ×1"), QStringLiteral("C的销售 ×1")}));
}

// The retail desk's bills and returns of a shop set that exchanges by file reach the
// central set's sales by goods.
TEST_F(PosRelay, RetailDeskBillsTravelByFile)
{
    auto shop = newSet();
    postest::insertSale(shop->conn(), 1, 7, 2, QStringLiteral("零售单"));
    postest::insertSale(shop->conn(), 2, 8, 1, QStringLiteral("零售退货单"));
    EXPECT_EQ(TPosDataInExport::countUnexported(shop->conn()), 2);
    const auto r = importInto(conn(), QStringLiteral("BG01"),
                              exportFrom(shop->conn(), QStringLiteral("MD0A")));
    EXPECT_EQ(r.inserted, 2);
    EXPECT_EQ(postest::rowCount(conn(), QStringLiteral("lsd")), 2);
    EXPECT_EQ(postest::rowCount(conn(), QStringLiteral("lsthd")), 1);
    const auto s = statistics::TradeStatistics::read(
        conn(), statistics::Dimension::Goods, statistics::TradeKind::Sales,
        ledgers::Period({2026, 12, 1}, {2026, 12, 31}), {});
    const int g1 = s.table.find(QStringLiteral("G1"));
    const int g2 = s.table.find(QStringLiteral("G2"));
    ASSERT_GE(g1, 0);
    ASSERT_GE(g2, 0);
    EXPECT_EQ(s.table.value(g1, s.quantity), 3 - 3);
    EXPECT_EQ(s.table.value(g2, s.quantity), 3);
    EXPECT_EQ(s.table.value(g2, s.amount), 10.5);
}

} // namespace
