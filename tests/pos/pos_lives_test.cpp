#include "pos_exchange_fixture.h"

#include "db/set_identity.h"
#include "support/stored_sets.h"

#include <gtest/gtest.h>

namespace {

using pos::TPosDataInExport;

// Sets restored from backups, reinstalled or given one site code, exchanging with a central
// set by file and by upload: what each made keeps the identity of the life it was made in.
class PosLives : public postest::ExchangeTest
{
protected:
    // A set of an installation of its own, with the tills' masters.
    std::unique_ptr<db::Connection> storedSet(testsupport::StoredSets &sets, const QString &code)
    {
        auto conn = sets.create(code);
        postest::insertMasters(*conn);
        return conn;
    }

    // A sale with the number, date, partner and total insertSale gives sale `id` of two
    // lines, but other goods on its first line.
    static void otherGoodsSale(db::Connection &conn, qint64 id, const QString &zy)
    {
        postest::insertSale(conn, id, 4, 2, zy);
        conn.execute(QStringLiteral("UPDATE xsd SET spbm = 'G3' WHERE id = ? AND hh = 1"), {id});
    }

    static QString conflict(const QString &site, const QString &number, const QString &held,
                            const QString &storedAs)
    {
        return QStringLiteral("站点 %1 的单据 %2 与本账套已有的 %3 不是同一张单据, 已另存为 %4")
            .arg(site, number, held, storedAs);
    }
    static QString otherSet(const QString &site)
    {
        return QStringLiteral("站点 %1 的单据来自另一个账套: 该站点的账套已恢复、重置或重新安装, "
                              "或两个站点用了同一个站点编号")
            .arg(site);
    }
};

// A till restored from its morning backup makes sale 3 again, under the number, date,
// partner and total of the sale 3 it made after the backup, with other goods: the central
// set stores it and names it, while the till's older sales, which it sends again, are
// recognised and store nothing. Sent once more, nothing is stored or named.
TEST_F(PosLives, TillRestoredFromAnEarlierBackupHasItsNewSaleStoredAndItsOlderOnesRecognised)
{
    for (const bool byUpload : {false, true}) {
        SCOPED_TRACE(byUpload ? "by upload" : "by file");
        auto central = newSet();
        testsupport::StoredSets shop;
        auto till = storedSet(shop, QStringLiteral("MD01"));
        postest::insertSale(*till, 1, 4, 2, QStringLiteral("备份前"));
        postest::insertSale(*till, 2, 4, 2, QStringLiteral("备份前"));
        const QString morning = shop.backup(*till, QStringLiteral("MD01"));
        postest::insertSale(*till, 3, 4, 2, QStringLiteral("备份后"));
        const auto first = deliver(byUpload, *till, QStringLiteral("MD01"), central->conn());
        EXPECT_EQ(first.inserted, 3);

        till = shop.restore(std::move(till), QStringLiteral("MD01"), morning);
        otherGoodsSale(*till, 3, QStringLiteral("恢复后"));
        const auto second = deliver(byUpload, *till, QStringLiteral("MD01"), central->conn());
        EXPECT_EQ(second.inserted, 1);
        EXPECT_EQ(second.skipped, 2);
        EXPECT_EQ(second.attention,
                  QStringList({QStringLiteral("1 张单据需要核对："),
                               conflict(QStringLiteral("MD01"), QStringLiteral("XS-2026-12-01-3"),
                                        QStringLiteral("XS-2026-12-01-3"),
                                        QStringLiteral("XS-2026-12-01-4")),
                               otherSet(QStringLiteral("MD01"))}));
        EXPECT_EQ(held(central->conn()),
                  QStringList({QStringLiteral("备份前 ×2"), QStringLiteral("备份后 ×1"),
                               QStringLiteral("恢复后 ×1")}));
        EXPECT_EQ(logged(central->conn(), QStringLiteral("不是同一张单据")), 1);
        EXPECT_EQ(logged(central->conn(), QStringLiteral("来自另一个账套")), 1);

        const auto third = deliver(byUpload, *till, QStringLiteral("MD01"), central->conn());
        EXPECT_EQ(third.inserted, 0);
        EXPECT_EQ(third.attention, QStringList());
        EXPECT_EQ(postest::rowCount(central->conn(), QStringLiteral("prindx")), 4);
        EXPECT_EQ(postest::numberFaults(central->conn()), QStringList());
    }
}

// A branch set up from head office's backup, and head office restoring the same backup: the
// two make their next sale under the same id, number, date, partner and total, and the
// central set stores both; the sale of the backup they both send is stored once.
TEST_F(PosLives, TwoSetsRestoredFromOneBackupHaveBothTheirNewSalesStored)
{
    for (const bool byUpload : {false, true}) {
        SCOPED_TRACE(byUpload ? "by upload" : "by file");
        auto central = newSet();
        testsupport::StoredSets office, branchOffice;
        auto head = storedSet(office, QStringLiteral("ZT01"));
        postest::insertSale(*head, 1, 4, 2, QStringLiteral("备份里的"));
        const QString backup = office.backup(*head, QStringLiteral("ZT01"));
        head = office.restore(std::move(head), QStringLiteral("ZT01"), backup);
        auto branch = storedSet(branchOffice, QStringLiteral("ZT01"));
        branch = branchOffice.restore(std::move(branch), QStringLiteral("ZT01"), backup);
        EXPECT_NE(db::accountSetIdentity(*head), db::accountSetIdentity(*branch));

        postest::insertSale(*head, 2, 4, 2, QStringLiteral("总部的"));
        postest::insertSale(*branch, 2, 4, 2, QStringLiteral("分店的"));
        EXPECT_EQ(deliver(byUpload, *head, QStringLiteral("MD01"), central->conn()).inserted, 2);
        const auto fromBranch = deliver(byUpload, *branch, QStringLiteral("MD02"), central->conn());
        EXPECT_EQ(fromBranch.inserted, 1);
        EXPECT_EQ(fromBranch.skipped, 1);
        EXPECT_EQ(held(central->conn()),
                  QStringList({QStringLiteral("分店的 ×1"), QStringLiteral("备份里的 ×1"),
                               QStringLiteral("总部的 ×1")}));
    }
}

// A set that lost a sale it had sent (restored from a backup taken before it) gets it back
// in a shop's file or upload, which relays it: the lost sale is passed over and named with
// its number and date, never stored as received; the shop's own sale is stored, the set's
// older sale is recognised as its own, and the sale it made since under the lost one's id
// and number is left alone.
TEST_F(PosLives, SetThatLostASaleItSentHasItPassedOverAndTheRestStored)
{
    for (const bool byUpload : {false, true}) {
        SCOPED_TRACE(byUpload ? "by upload" : "by file");
        testsupport::StoredSets sets;
        auto central = storedSet(sets, QStringLiteral("ZT01"));
        postest::localSale(*central, QStringLiteral("C1"));
        const QString backup = sets.backup(*central, QStringLiteral("ZT01"));
        postest::localSale(*central, QStringLiteral("C2 丢失"));
        auto shop = newSet();
        importInto(shop->conn(), QStringLiteral("MD0A"), exportFrom(*central, QStringLiteral("BG01")));

        central = sets.restore(std::move(central), QStringLiteral("ZT01"), backup);
        postest::localSale(*central, QStringLiteral("C2 恢复后"));
        postest::insertSale(shop->conn(), 100, 4, 1, QStringLiteral("A的销售"));
        const QString passedOver = QStringLiteral("销售单 XS-2026-12-01-2 (2026-12-01) "
                                                  "注明产生于本账套, 但本账套没有这张单据, 未导入");
        const auto r = deliver(byUpload, shop->conn(), QStringLiteral("MD0A"), *central);
        EXPECT_EQ(r.inserted, 1);
        EXPECT_EQ(r.skipped, 1);
        EXPECT_EQ(r.attention, QStringList({QStringLiteral("1 张单据需要核对："), passedOver}));
        EXPECT_EQ(held(*central), QStringList({QStringLiteral("A的销售 ×1"), QStringLiteral("C1 ×1"),
                                               QStringLiteral("C2 恢复后 ×1")}));
        EXPECT_EQ(logged(*central, passedOver), 1);
        EXPECT_EQ(postest::numberFaults(*central), QStringList());
    }
}

// A set backed up before its first sale, restored from that backup after it had sent the
// sale: the sale comes back in its own file, in a shop's file relaying it, or in the shop's
// upload, and is passed over and named each time as the set's own lost sale, never stored as
// another site's; the sale the set makes since under the lost one's id and number is left
// alone.
TEST_F(PosLives, SetRestoredFromABackupBeforeItsFirstSaleHasTheSaleItLostPassedOver)
{
    enum class Way { OwnFile, ShopsFile, ShopsUpload };
    for (const Way way : {Way::OwnFile, Way::ShopsFile, Way::ShopsUpload}) {
        SCOPED_TRACE(int(way));
        testsupport::StoredSets sets;
        auto central = storedSet(sets, QStringLiteral("ZT01"));
        const QString backup = sets.backup(*central, QStringLiteral("ZT01"));
        postest::localSale(*central, QStringLiteral("C1 丢失"));
        const QString own = exportFrom(*central, QStringLiteral("BG01"));
        auto shop = newSet();
        importInto(shop->conn(), QStringLiteral("MD0A"), own);

        central = sets.restore(std::move(central), QStringLiteral("ZT01"), backup);
        postest::localSale(*central, QStringLiteral("C1 恢复后"));
        const QString passedOver = QStringLiteral("销售单 XS-2026-12-01-1 (2026-12-01) "
                                                  "注明产生于本账套, 但本账套没有这张单据, 未导入");
        Delivered r;
        if (way == Way::OwnFile) {
            const auto imported = importInto(*central, QStringLiteral("BG01"), own);
            r = {imported.inserted, imported.skipped, imported.passedOver};
        } else {
            r = deliver(way == Way::ShopsUpload, shop->conn(), QStringLiteral("MD0A"), *central);
            EXPECT_EQ(r.attention, QStringList({QStringLiteral("1 张单据需要核对："), passedOver}));
        }
        EXPECT_EQ(r.inserted, 0);
        EXPECT_EQ(r.skipped, 0);
        if (way == Way::OwnFile) {
            EXPECT_EQ(r.attention, QStringList(passedOver));
        }
        EXPECT_EQ(held(*central), QStringList(QStringLiteral("C1 恢复后 ×1")));
        EXPECT_EQ(postest::rowCount(*central, QStringLiteral("djly")), 0);
        EXPECT_EQ(logged(*central, passedOver), 1);
        EXPECT_EQ(postest::numberFaults(*central), QStringList());
    }
}

// A reinstalled till given the site code of another (or two tills given one code) sells:
// the central set stores its sales beside the other's, names those that repeat a site, id
// and number held under the other set, and names the site once in the summary and the
// operation log. Its later sales are stored without a word.
TEST_F(PosLives, SecondSetUnderAKnownSiteCodeIsNamedAndItsSalesStored)
{
    for (const bool byUpload : {false, true}) {
        SCOPED_TRACE(byUpload ? "by upload" : "by file");
        auto central = newSet();
        auto first = newSet();
        postest::insertSale(first->conn(), 1, 4, 2, QStringLiteral("一号机"));
        postest::insertSale(first->conn(), 2, 4, 2, QStringLiteral("一号机"));
        deliver(byUpload, first->conn(), QStringLiteral("MD01"), central->conn());

        auto reinstalled = newSet();
        postest::insertSale(reinstalled->conn(), 1, 4, 2, QStringLiteral("新装的"));
        postest::insertSale(reinstalled->conn(), 7, 4, 2, QStringLiteral("新装的"));
        const auto r = deliver(byUpload, reinstalled->conn(), QStringLiteral("MD01"), central->conn());
        EXPECT_EQ(r.inserted, 2);
        EXPECT_EQ(r.attention,
                  QStringList({QStringLiteral("1 张单据需要核对："),
                               conflict(QStringLiteral("MD01"), QStringLiteral("XS-2026-12-01-1"),
                                        QStringLiteral("XS-2026-12-01-1"),
                                        QStringLiteral("XS-2026-12-01-3")),
                               otherSet(QStringLiteral("MD01"))}));
        EXPECT_EQ(logged(central->conn(), QStringLiteral("来自另一个账套")), 1);

        postest::insertSale(reinstalled->conn(), 8, 4, 2, QStringLiteral("新装的"));
        const auto later = deliver(byUpload, reinstalled->conn(), QStringLiteral("MD01"),
                                   central->conn());
        EXPECT_EQ(later.inserted, 1);
        EXPECT_EQ(later.attention, QStringList());
        EXPECT_EQ(held(central->conn()),
                  QStringList({QStringLiteral("一号机 ×2"), QStringLiteral("新装的 ×3")}));
        EXPECT_EQ(logged(central->conn(), QStringLiteral("来自另一个账套")), 1);
    }
}

// A file that keeps a set of its own but names a till's site, id and number in a document's
// origin attributes: the central set, which holds that till's document under the till's
// set, stores the copy and names it as a document of its own.
TEST_F(PosLives, OriginOfAnotherSetsSiteIdAndNumberIsNamedAsAConflict)
{
    auto till = newSet();
    postest::insertSale(till->conn(), 3, 4, 2, QStringLiteral("一号机"));
    importInto(conn(), QStringLiteral("BG01"), exportFrom(till->conn(), QStringLiteral("MD01")));
    auto forger = forgerOf({QStringLiteral("MD01"), 3, QStringLiteral("XS-2026-12-01-3"),
                            QStringLiteral("fedcba9876543210fedcba9876543210")},
                           QStringLiteral("冒名"));
    const auto r = importInto(conn(), QStringLiteral("BG01"),
                              exportFrom(forger->conn(), QStringLiteral("MD0F")));
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.conflicts.join(QLatin1Char('\n')).toStdString(),
              conflict(QStringLiteral("MD01"), QStringLiteral("XS-2026-12-01-3"),
                       QStringLiteral("XS-2026-12-01-1"), QStringLiteral("XS-2026-12-01-2"))
                  .toStdString());
    EXPECT_EQ(held(conn()), QStringList({QStringLiteral("一号机 ×1"), QStringLiteral("冒名 ×1")}));
    EXPECT_EQ(logged(conn(), QStringLiteral("不是同一张单据")), 1);
}

// A copy of a received sale with other goods is another document, however its file is laid
// out; origins recorded before lines were compared keep no digest of them, and such a copy
// passes for theirs as it did.
TEST_F(PosLives, OriginsWithoutTheirLinesDigestAreToldByTheirHeader)
{
    auto till = newSet();
    postest::insertSale(till->conn(), 1, 4, 2, QStringLiteral("原单"));
    const QString tillFile = exportFrom(till->conn(), QStringLiteral("MD01"));
    // The same origin, number, date, partner and total, other goods on one line.
    auto forger = newSet();
    otherGoodsSale(forger->conn(), 1, QStringLiteral("换了货"));
    forger->conn().execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid)"
                                          " VALUES ('MD01', 1, 1, 'XS-2026-12-01-1', ?)"),
                           {db::accountSetIdentity(till->conn())});
    const auto bytesOf = [](const QString &path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    // Each import of a file of its own: an import marks its file.
    const auto fileOf = [this](const QByteArray &bytes) {
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("copy-%1.xml").arg(++m_files));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    };
    const QByteArray tillBytes = bytesOf(tillFile);
    const QByteArray exported = bytesOf(exportFrom(forger->conn(), QStringLiteral("MD0F")));
    const struct
    {
        const char *what;
        bool digestKept;
        bool wholeReading;
    } cases[] = {
        {"digest kept, export layout", true, false},
        {"digest kept, another layout", true, true},
        {"no digest, export layout", false, false},
        {"no digest, another layout", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto central = newSet();
        importInto(central->conn(), QStringLiteral("BG01"), fileOf(tillBytes));
        // An origin recorded before lines were compared kept no digest of the whole either.
        if (!c.digestKept)
            central->conn().execute(QStringLiteral("UPDATE djly SET mxzy = '', nrzy = ''"));
        // Two blanks before the first attribute: read whole, not by the export layout's reader.
        const QByteArray bytes = c.wholeReading
                                     ? postest::resignedBytes(QByteArray(exported).replace(
                                           "<Invoice id=", "<Invoice  id="))
                                     : exported;
        for (const bool onTheSet : {false, true}) {
            SCOPED_TRACE(onTheSet ? "verified on the set" : "verified alone");
            TPosDataInExport importer(fileOf(bytes));
            if (onTheSet)
                importer.setReceivingSet(&central->conn());
            ASSERT_TRUE(importer.VerifyDataFile().passed);
            const auto r = importer.ImportInvoices(central->conn());
            EXPECT_EQ(r.refused.toStdString(), "");
            EXPECT_EQ(r.conflicts.size(), c.digestKept && !onTheSet ? 1 : 0);
            EXPECT_EQ(r.skipped, c.digestKept ? (onTheSet ? 1 : 0) : 1);
        }
        EXPECT_EQ(held(central->conn()),
                  c.digestKept ? QStringList({QStringLiteral("原单 ×1"), QStringLiteral("换了货 ×1")})
                               : QStringList(QStringLiteral("原单 ×1")));
    }
}

// A till restored from a backup reverses a sale it made before the backup: the reversal,
// made in the till's new life, marks that sale at the central set as a reversal made before
// the restore would, and needs no look.
TEST_F(PosLives, ReversalAfterARestoreMarksTheSaleOfTheEarlierLife)
{
    for (const bool byUpload : {false, true}) {
        SCOPED_TRACE(byUpload ? "by upload" : "by file");
        auto central = newSet();
        testsupport::StoredSets shop;
        auto till = storedSet(shop, QStringLiteral("MD01"));
        postest::insertSale(*till, 1, 4, 2, QStringLiteral("销售"));
        const QString backup = shop.backup(*till, QStringLiteral("MD01"));
        EXPECT_EQ(deliver(byUpload, *till, QStringLiteral("MD01"), central->conn()).inserted, 1);

        till = shop.restore(std::move(till), QStringLiteral("MD01"), backup);
        tillReversal(*till, 2, QStringLiteral("XS-2026-12-01-1"), QStringLiteral("红冲"));
        const auto r = deliver(byUpload, *till, QStringLiteral("MD01"), central->conn());
        EXPECT_EQ(r.inserted, 1);
        EXPECT_EQ(r.attention, QStringList(otherSet(QStringLiteral("MD01"))));
        EXPECT_EQ(reversalMarks(central->conn()),
                  QStringList({QStringLiteral("销售 XS-2026-12-01-1 10"),
                               QStringLiteral("红冲 XS-2026-12-01-1 11")}));
        EXPECT_EQ(postest::numberFaults(central->conn()), QStringList());
    }
}

// A till restored from a backup reverses a sale: the central set marks the sale that the
// reversal's original is, made in the life that made it, never another life's sale of the
// same number. Its new sale XS-…-2 repeats the number of a sale made after the backup in
// the life before, which the central set holds; a reversal of the new one that comes
// before it marks nothing and is named, one of a sale of the backup marks that sale. A
// head office the central set passes it all on to marks the same.
TEST_F(PosLives, ReversalAfterARestoreMarksOnlyTheSaleOfTheLifeThatMadeItsOriginal)
{
    const QString site = QStringLiteral("MD01");
    const QString one = QStringLiteral("XS-2026-12-01-1"), two = QStringLiteral("XS-2026-12-01-2"),
                  three = QStringLiteral("XS-2026-12-01-3");
    const QString check = QStringLiteral("1 张单据需要核对：");
    const struct
    {
        const char *label;
        QString reverses;      // the number reversed
        bool newSaleSent;      // the new sale XS-…-2 goes with the reversal
        QStringList marks;     // at the central set afterwards
        QStringList attention;
    } cases[] = {
        {"the new sale, not there yet", two, false,
         {"备份前 " + one + " 00", "备份后 " + two + " 00", "红冲 " + two + " 11"},
         {check, QStringLiteral("站点 MD01 的红冲单 %1 未找到原单, 已保存为 %1").arg(two),
          otherSet(site)}},
        {"the new sale, sent with it", two, true,
         {"备份前 " + one + " 00", "备份后 " + two + " 00", "新的 " + three + " 10",
          "红冲 " + three + " 11"},
         {check, conflict(site, two, two, three), otherSet(site)}},
        {"a sale of the backup", one, false,
         {"备份前 " + one + " 10", "备份后 " + two + " 00", "红冲 " + one + " 11"},
         {otherSet(site)}},
    };
    for (const auto &c : cases) {
        for (const bool byUpload : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (byUpload ? ", by upload" : ", by file"));
            auto central = newSet();
            testsupport::StoredSets shop;
            auto till = storedSet(shop, site);
            postest::insertSale(*till, 1, 4, 2, QStringLiteral("备份前"));
            const QString backup = shop.backup(*till, site);
            postest::insertSale(*till, 2, 4, 2, QStringLiteral("备份后"));
            EXPECT_EQ(deliver(byUpload, *till, site, central->conn()).inserted, 2);

            till = shop.restore(std::move(till), site, backup);
            postest::insertSale(*till, 2, 4, 2, QStringLiteral("新的"));
            tillReversal(*till, 3, c.reverses, QStringLiteral("红冲"));
            if (!c.newSaleSent) {
                // Sent some other way, later: not with the reversal.
                pos::queueSalesForUpload(*till);
                till->execute(QStringLiteral("UPDATE prindx SET UpLoadFlag = 1 WHERE id = 2"));
                till->execute(QStringLiteral("UPDATE xiaoshouzb SET UpLoadFlag = 1 WHERE id = 2"));
            }
            const auto r = deliver(byUpload, *till, site, central->conn());
            EXPECT_EQ(r.attention.join(QLatin1Char('|')).toStdString(),
                      c.attention.join(QLatin1Char('|')).toStdString());
            EXPECT_EQ(reversalMarks(central->conn()).join(QLatin1Char('|')).toStdString(),
                      c.marks.join(QLatin1Char('|')).toStdString());

            // Passed on, the head office marks what the central set marked, and no more.
            auto office = newSet();
            deliver(false, central->conn(), QStringLiteral("ZB01"), office->conn());
            EXPECT_EQ(reversalMarks(office->conn()).join(QLatin1Char('|')).toStdString(),
                      c.marks.join(QLatin1Char('|')).toStdString());
        }
    }
}

// Two tills given one site code sell under one number, and the first reverses its sale
// after the second's came in: the reversal marks the sale of its own set, not the later one
// of the other.
TEST_F(PosLives, ReversalMarksTheSaleOfItsOwnSetBeforeAnotherOfItsSite)
{
    auto central = newSet();
    auto first = newSet();
    auto second = newSet();
    postest::insertSale(first->conn(), 1, 4, 2, QStringLiteral("一号机"));
    deliver(false, first->conn(), QStringLiteral("MD01"), central->conn());
    postest::insertSale(second->conn(), 1, 4, 2, QStringLiteral("二号机"));
    deliver(false, second->conn(), QStringLiteral("MD01"), central->conn());
    tillReversal(first->conn(), 2, QStringLiteral("XS-2026-12-01-1"), QStringLiteral("一号机红冲"));
    EXPECT_EQ(deliver(false, first->conn(), QStringLiteral("MD01"), central->conn()).attention,
              QStringList());
    EXPECT_EQ(reversalMarks(central->conn()),
              QStringList({QStringLiteral("一号机 XS-2026-12-01-1 10"),
                           QStringLiteral("二号机 XS-2026-12-01-2 00"),
                           QStringLiteral("一号机红冲 XS-2026-12-01-1 11")}));
}

// A branch set up from head office's backup gets head office's sales by file, those of the
// backup and one made after it: the one of the backup is held already, the later one is
// head office's and stored, never passed over as the branch's own.
TEST_F(PosLives, BranchRestoredFromHeadOfficesBackupStoresHeadOfficesLaterSales)
{
    testsupport::StoredSets office, branchOffice;
    auto head = storedSet(office, QStringLiteral("ZT01"));
    postest::insertSale(*head, 1, 4, 2, QStringLiteral("备份里的"));
    const QString backup = office.backup(*head, QStringLiteral("ZT01"));
    postest::insertSale(*head, 2, 4, 2, QStringLiteral("总部备份后的"));
    auto branch = storedSet(branchOffice, QStringLiteral("ZT01"));
    branch = branchOffice.restore(std::move(branch), QStringLiteral("ZT01"), backup);

    const auto r = importInto(*branch, QStringLiteral("MD02"), exportFrom(*head, QStringLiteral("MD01")));
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.passedOver, QStringList());
    EXPECT_EQ(held(*branch),
              QStringList({QStringLiteral("备份里的 ×1"), QStringLiteral("总部备份后的 ×1")}));
}

} // namespace
