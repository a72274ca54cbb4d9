#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/sync_library.h"
#include "pos/exchange/sync_settings.h"
#include "pos/exchange/transfer_documents.h"

#include "core/bill_numbering.h"
#include "db/account_template.h"
#include "pos_test_documents.h"
#include "support/account_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>

namespace {

// The central set is the test backend's (a throw-away PostgreSQL database when the tests
// run on the server); the POS site is always an embedded set.
class PosSyncTest : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        testsupport::AccountTest::SetUp();
        if (IsSkipped())
            return;
        m_sitePath = QDir(m_dir.path()).filePath(QStringLiteral("SITE.db"));
        ASSERT_TRUE(QFile::copy(templateFile(), m_sitePath));
        QFile::setPermissions(m_sitePath, QFile::ReadOwner | QFile::WriteOwner);
        m_site = db::Connection::openSqlite(m_sitePath);
    }

    static QString templateFile()
    {
        static QTemporaryDir templateDir;
        static const QString templatePath = db::ensureTemplate(templateDir.path());
        return templatePath;
    }

    db::Connection &central() { return conn(); }
    db::Connection &site() { return *m_site; }

    QString settings(const QString &sitePath = {}, const QString &siteId = {}) const
    {
        QStringList lines{QStringLiteral("site.driver=sqlite"),
                          QStringLiteral("site.database=") + (sitePath.isEmpty() ? m_sitePath : sitePath)};
        if (!siteId.isEmpty())
            lines << QStringLiteral("site.id=") + siteId;
        if (m_uploadChunk > 0)
            lines << QStringLiteral("upload.chunk=%1").arg(m_uploadChunk);
        if (testsupport::testBackend() == db::Backend::Postgres) {
            const db::ServerParams server = testsupport::testServer();
            lines << QStringLiteral("central.driver=postgres")
                  << QStringLiteral("central.host=") + server.host
                  << QStringLiteral("central.port=%1").arg(server.port)
                  << QStringLiteral("central.user=") + server.user
                  << QStringLiteral("central.password=") + server.password;
        } else {
            lines << QStringLiteral("central.driver=sqlite");
        }
        lines << QStringLiteral("central.database=")
                     + (m_centralPath.isEmpty()
                            ? const_cast<PosSyncTest *>(this)->accountSet().path()
                            : m_centralPath);
        return lines.join(QLatin1Char('\n'));
    }

    std::unique_ptr<pos::SyncLibrary> library(const QString &sitePath = {},
                                              const QString &siteId = {})
    {
        auto lib = std::make_unique<pos::SyncLibrary>(QStringLiteral(JXC_SYNC_LIBRARY_DIR),
                                                      settings(sitePath, siteId));
        EXPECT_TRUE(lib->isLoaded()) << lib->error().toStdString();
        return lib;
    }

    // Runs an upload in another process that dies when the library reports `killAt`; with
    // `powerCut` the SQLite files it wrote keep only what was synced when it died.
    void uploadKilledAt(const QString &killAt, const QString &siteId = {}, bool powerCut = false)
    {
        const QString settingsFile = QDir(m_dir.path()).filePath(QStringLiteral("sync.txt"));
        QFile f(settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(settings({}, siteId).toUtf8());
        f.close();
        QProcess probe;
        QStringList args{QStringLiteral(JXC_SYNC_LIBRARY_DIR), settingsFile, killAt};
        if (powerCut)
            args << QStringLiteral("power-cut");
        probe.start(QStringLiteral(JXC_SYNC_PROBE), args);
        ASSERT_TRUE(probe.waitForFinished(60000));
        EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit) << probe.readAllStandardError().constData();
    }

    int unsent() { return site().scalar(QStringLiteral("SELECT COUNT(*) FROM xiaoshouzb WHERE UpLoadFlag = 0")).toInt(); }

    QTemporaryDir m_dir;
    int m_uploadChunk = 0;  // documents per central transaction; 0 the library's own
    QString m_sitePath;
    QString m_centralPath;  // an embedded central set of the test's own; empty: the fixture's
    std::unique_ptr<db::Connection> m_site;
};

void insertGoods(db::Connection &conn, const QString &spbm, const QString &spmc, double lsj,
                 double kcsl)
{
    conn.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, lsj, kcsl, kcje, cbjj)"
                                " VALUES (?, ?, ?, ?, ?, ?)"),
                 {spbm, spmc, lsj, kcsl, kcsl * 2, 2});
}

TEST_F(PosSyncTest, DownloadsReplaceMasterRowsButKeepTheSitesBalances)
{
    insertGoods(central(), QStringLiteral("G1"), QStringLiteral("新名称"), 9.9, 100);
    insertGoods(central(), QStringLiteral("G2"), QStringLiteral("新商品"), 5, 40);
    insertGoods(site(), QStringLiteral("g1"), QStringLiteral("旧名称"), 8, 7);
    central().execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC) VALUES ('E9', '王五')"));
    central().execute(QStringLiteral("INSERT INTO hyk (kh, xm, ljje) VALUES ('K1', '会员', 500)"));
    central().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('09', '门店仓')"));
    central().execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qmye) VALUES ('A9', '收银', 77)"));
    site().execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qmye) VALUES ('A9', '旧账户', 12)"));

    auto lib = library();
    QStringList reports;
    const auto progress = [&](const QString &text, int position) {
        reports << text;
        EXPECT_GE(position, 0);
        EXPECT_LE(position, 100);
    };
    ASSERT_TRUE(lib->downloadGoods(progress)) << lib->lastError().toStdString();
    ASSERT_TRUE(lib->downloadEmployees(progress)) << lib->lastError().toStdString();
    ASSERT_TRUE(lib->downloadMembers(progress)) << lib->lastError().toStdString();
    EXPECT_FALSE(reports.isEmpty());

    db::Rows q = site().exec(QStringLiteral("SELECT spbm, spmc, lsj, kcsl FROM spbm ORDER BY spbm"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("新名称"));
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 9.9);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 7) << "the site's own stock stays";
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("G2"));
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 0);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(site().scalar(QStringLiteral("SELECT YGMC FROM ygbm WHERE YGBM = 'E9'")).toString(),
              QStringLiteral("王五"));
    EXPECT_EQ(site().scalar(QStringLiteral("SELECT ljje FROM hyk WHERE kh = 'K1'")).toDouble(), 0);
    EXPECT_EQ(site().scalar(QStringLiteral("SELECT ckmc FROM ckbm WHERE ckbm = '09'")).toString(),
              QStringLiteral("门店仓"));
    EXPECT_EQ(site().scalar(QStringLiteral("SELECT mc FROM xjyhbm WHERE bm = 'A9'")).toString(),
              QStringLiteral("收银"));
    EXPECT_EQ(site().scalar(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm = 'A9'")).toDouble(), 12);
    // The users and their rights come down too: the site logs in with the central users.
    EXPECT_EQ(site().scalar(QStringLiteral("SELECT COUNT(*) FROM czyxx")).toInt(),
              central().scalar(QStringLiteral("SELECT COUNT(*) FROM czyxx")).toInt());

    // Downloading again changes nothing.
    ASSERT_TRUE(lib->downloadGoods(progress));
    EXPECT_EQ(postest::rowCount(site(), QStringLiteral("spbm")), 2);
}

TEST_F(PosSyncTest, UploadSendsEachSaleOnce)
{
    // The central set knows what the sales name: the upload checks every code.
    postest::insertMasters(central());
    postest::insertSale(site(), 1);
    postest::insertSale(site(), 2, 5, 1);
    // The till's first return of the day, as its numbering gives it: kept as it is.
    site().execute(QStringLiteral("UPDATE prindx SET djbh = 'XT-2026-12-01-1' WHERE id = 2"));
    auto lib = library();
    lib->connect();
    EXPECT_TRUE(lib->connected());
    EXPECT_EQ(pos::queueSalesForUpload(site()), 2);

    ASSERT_TRUE(lib->uploadSales({})) << lib->lastError().toStdString();
    EXPECT_EQ(pos::readTransferDocuments(central(), QStringLiteral("1 = 1")),
              pos::readTransferDocuments(site(), QStringLiteral("1 = 1")));
    EXPECT_EQ(unsent(), 0);

    // Nothing twice; a later sale goes up alone.
    ASSERT_TRUE(lib->uploadSales({}));
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), 2);
    postest::insertSale(site(), 3);
    EXPECT_EQ(pos::queueSalesForUpload(site()), 1);
    ASSERT_TRUE(lib->uploadSales({}));
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), 3);
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("xsd")), 4);
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("xsthd")), 1);
    EXPECT_EQ(unsent(), 0);
}

// Two tills number alike: their first sales share id, type, number and date. Both arrive
// at the central set, the second under a new id and number, and are marked sent; uploading
// again adds nothing.
TEST_F(PosSyncTest, TwoTillsFirstSalesBothArriveAndOnlyOnce)
{
    // The central set knows what the sales name: the upload checks every code.
    postest::insertMasters(central());
    const QString secondPath = QDir(m_dir.path()).filePath(QStringLiteral("SITE2.db"));
    ASSERT_TRUE(QFile::copy(m_sitePath, secondPath));
    QFile::setPermissions(secondPath, QFile::ReadOwner | QFile::WriteOwner);
    auto second = db::Connection::openSqlite(secondPath);
    postest::insertSale(site(), 1, 4, 2, QStringLiteral("一号收银台"));
    postest::insertSale(*second, 1, 4, 1, QStringLiteral("二号收银台"));

    auto one = library(m_sitePath, QStringLiteral("MD01"));
    auto two = library(secondPath, QStringLiteral("MD02"));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(one->uploadSales({})) << one->lastError().toStdString();
        ASSERT_TRUE(two->uploadSales({})) << two->lastError().toStdString();
        QStringList arrived;
        db::Rows q = central().exec(QStringLiteral("SELECT id, djbh, zy FROM prindx ORDER BY id"));
        while (q.next())
            arrived << QStringLiteral("%1 %2 %3").arg(q.value(0).toLongLong()).arg(
                q.value(1).toString(), q.value(2).toString());
        EXPECT_EQ(arrived, QStringList({QStringLiteral("1 XS-2026-12-01-1 一号收银台"),
                                        QStringLiteral("2 XS-2026-12-01-2 二号收银台")}))
            << round;
        EXPECT_EQ(postest::rowCount(central(), QStringLiteral("xsd")), 3);
        EXPECT_EQ(central().scalar(QStringLiteral("SELECT count(*) FROM xsd WHERE id = 2")).toInt(), 1);
    }
    EXPECT_EQ(unsent(), 0);
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT COUNT(*) FROM xiaoshouzb WHERE UpLoadFlag = 0"))
                  .toInt(),
              0);
}

TEST_F(PosSyncTest, UploadKilledMidwayLeavesNothingHalfDone)
{
    // The central set knows what the sales name: the upload checks every code.
    postest::insertMasters(central());
    for (int id = 1; id <= 3; ++id)
        postest::insertSale(site(), id);

    // Dies inside the central transaction after the first document: nothing arrived.
    uploadKilledAt(QStringLiteral("上传销售单据 2/3"));
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), 0);
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("xsd")), 0);
    EXPECT_EQ(unsent(), 3);

    // Dies after the central commit, before the site marked anything: sent, not marked.
    uploadKilledAt(QStringLiteral("服务器已保存"));
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), 3);
    EXPECT_EQ(unsent(), 3);

    // The next upload completes it without sending anything twice.
    auto lib = library();
    ASSERT_TRUE(lib->uploadSales({})) << lib->lastError().toStdString();
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), 3);
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("xsd")), 6);
    EXPECT_EQ(unsent(), 0);
}

// An upload is stored a chunk at a time, and a chunk's documents are marked sent only
// after the central set committed it. An upload cut short anywhere (a chunk committed there
// but not marked here, a chunk under way) is completed by uploading again: every document
// once, the sales renumbered past the central set's own sale, each day's counter equal to
// its documents.
TEST_F(PosSyncTest, UploadCutShortAfterAChunkIsCompletedByUploadingAgain)
{
    // The central set knows what the sales name: the upload checks every code.
    postest::insertMasters(central());
    db::runInWriteTransaction(central(), [&] {
        const qint64 id = core::NextBillId(central());
        const QString number = core::NewBillNo(central(), 4, QDate(2026, 12, 1));
        postest::insertSale(central(), id, 4, 2, QStringLiteral("本店"));
        central().execute(QStringLiteral("UPDATE prindx SET djbh = ? WHERE id = ?"),
                          {number, id});
        return true;
    });
    for (qint64 id = 1; id <= 7; ++id)
        postest::insertSale(site(), id, 4, 2, QStringLiteral("收银台的销售"));
    for (qint64 id = 8; id <= 10; ++id)
        postest::insertSale(site(), id, 5, 2, QStringLiteral("收银台的退货"));
    m_uploadChunk = 4;
    const QString perOrigin = QStringLiteral("SELECT count(*) FROM djly o JOIN prindx p "
                                             "ON p.id = o.id WHERE o.zdbh = 'MD01'");

    // Each upload sends only what is unsent: the positions count from the first unsent.
    const struct
    {
        const char *killAt;
        int arrived;  // till documents the central set holds afterwards
        int unsent;
    } stages[] = {
        {"服务器已保存 4/10", 4, 10},   // committed there, killed before the till marked it
        {"上传销售单据 7/10", 4, 6},    // the first chunk found there and marked, the next cut
        {"服务器已保存 4/6", 8, 6},
    };
    for (const auto &stage : stages) {
        SCOPED_TRACE(stage.killAt);
        uploadKilledAt(QString::fromUtf8(stage.killAt), QStringLiteral("MD01"));
        EXPECT_EQ(central().scalar(perOrigin).toInt(), stage.arrived);
        EXPECT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), 1 + stage.arrived);
        EXPECT_EQ(unsent(), stage.unsent);
        EXPECT_EQ(postest::numberFaults(central()).join(QLatin1Char('|')).toStdString(), "");
    }

    auto lib = library(m_sitePath, QStringLiteral("MD01"));
    ASSERT_TRUE(lib->uploadSales({})) << lib->lastError().toStdString();
    EXPECT_EQ(unsent(), 0);
    EXPECT_EQ(central().scalar(perOrigin).toInt(), 10);
    EXPECT_EQ(central().scalar(QStringLiteral("SELECT count(DISTINCT yid) FROM djly "
                                              "WHERE zdbh = 'MD01'"))
                  .toInt(),
              10);
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), 1 + 10);
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("xsd")), 2 + 7 * 2);
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("xsthd")), 3 * 2);
    EXPECT_EQ(central().scalar(QStringLiteral("SELECT count(*) FROM prindx WHERE djlx = 4 "
                                              "AND djbh = 'XS-2026-12-01-1'"))
                  .toInt(),
              1);
    EXPECT_EQ(postest::numberFaults(central()).join(QLatin1Char('|')).toStdString(), "");

    // Uploading again sends nothing.
    ASSERT_TRUE(lib->uploadSales({})) << lib->lastError().toStdString();
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), 1 + 10);
}

// The till loses its power in the middle of an upload into a central set: every sale it
// marked sent is at the central set when it comes back, the others are still unsent, and
// the next upload sends each of them once. An embedded central set lives on the till's own
// disk and keeps only what was synced; a server keeps what it committed.
TEST_F(PosSyncTest, PowerCutDuringAnUploadLosesNoSaleMarkedSent)
{
    const bool embedded = testsupport::testBackend() == db::Backend::Sqlite;
    std::unique_ptr<db::Connection> own;
    // The embedded central set is the test's own, so that nothing else holds it open while
    // the till that dies writes to it.
    const auto centralSet = [&]() -> db::Connection & {
        if (!embedded)
            return central();
        if (!own)
            own = db::Connection::openSqlite(m_centralPath);
        return *own;
    };
    if (embedded) {
        m_centralPath = QDir(m_dir.path()).filePath(QStringLiteral("CENTRAL.db"));
        ASSERT_TRUE(QFile::copy(templateFile(), m_centralPath));
        QFile::setPermissions(m_centralPath, QFile::ReadOwner | QFile::WriteOwner);
    }
    postest::insertMasters(centralSet());
    for (qint64 id = 1; id <= 10; ++id)
        postest::insertSale(site(), id, 4, 2, QStringLiteral("收银台的销售"));
    m_uploadChunk = 4;

    // Each sale marked sent is there, none twice.
    const auto expectSafe = [&](int arrived, int unsent) {
        QSet<qint64> there;
        db::Rows origins = centralSet().exec(
            QStringLiteral("SELECT yid FROM djly WHERE zdbh = 'MD01' ORDER BY yid"));
        while (origins.next())
            there.insert(origins.value(0).toLongLong());
        QStringList markedButMissing;
        db::Rows marked = site().exec(
            QStringLiteral("SELECT id FROM xiaoshouzb WHERE UpLoadFlag <> 0 ORDER BY id"));
        while (marked.next()) {
            if (!there.contains(marked.value(0).toLongLong()))
                markedButMissing << marked.value(0).toString();
        }
        EXPECT_EQ(markedButMissing.join(QLatin1Char(',')).toStdString(), "");
        EXPECT_EQ(there.size(), arrived);
        EXPECT_EQ(postest::rowCount(centralSet(), QStringLiteral("prindx")), arrived);
        EXPECT_EQ(postest::rowCount(centralSet(), QStringLiteral("xsd")), 2 * arrived);
        EXPECT_EQ(this->unsent(), unsent);
        EXPECT_EQ(postest::numberFaults(centralSet()).join(QLatin1Char('|')).toStdString(), "");
    };

    const struct
    {
        const char *killAt;
        int arrived;  // sales the central set holds afterwards
        int unsent;
    } stages[] = {
        {"上传销售单据 5/10", 4, 6},  // the first chunk marked, the second under way
        {"服务器已保存 4/6", 8, 6},   // committed there, not marked here
    };
    for (const auto &stage : stages) {
        SCOPED_TRACE(stage.killAt);
        own.reset();
        m_site.reset();
        uploadKilledAt(QString::fromUtf8(stage.killAt), QStringLiteral("MD01"), true);
        m_site = db::Connection::openSqlite(m_sitePath);
        expectSafe(stage.arrived, stage.unsent);
    }

    own.reset();
    auto lib = library(m_sitePath, QStringLiteral("MD01"));
    ASSERT_TRUE(lib->uploadSales({})) << lib->lastError().toStdString();
    lib.reset();
    expectSafe(10, 0);
}

// What the till's database holds is checked as a data file is, with the file's refusals: a
// document the file would refuse is refused by the upload too, and nothing of its chunk is
// stored; the chunks before it stay sent.
TEST_F(PosSyncTest, UploadRefusesWhatADataFileWouldWithTheSameText)
{
    postest::insertMasters(central());
    const auto doc3 = [](const char *sql) { return QString::fromUtf8(sql); };
    const struct
    {
        const char *what;
        QString hostile;  // makes sale 3 hostile
        int stored;       // sales the central set holds afterwards
    } cases[] = {
        {"amount other than its lines'", doc3("UPDATE prindx SET je = 99 WHERE id = 3"), 0},
        {"open amount beyond amount less paid", doc3("UPDATE prindx SET ye = 3 WHERE id = 3"), 0},
        {"date at the far end", doc3("UPDATE prindx SET rq = '9999-12-31' WHERE id = 3"), 0},
        {"quantity that is not finite", doc3("UPDATE xsd SET sl = 1e999 WHERE id = 3 AND hh = 2"), 0},
        {"amount beyond its column", doc3("UPDATE xsd SET je = 1e17 WHERE id = 3 AND hh = 1"), 0},
        // Codes are looked up inside each chunk: the first chunk (sales 1 and 2) is stored.
        {"partner the central set lacks", doc3("UPDATE prindx SET dwbm = 'C99' WHERE id = 3"), 2},
    };
    m_uploadChunk = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *table : {"prindx", "xsd", "xiaoshouzb"})
            site().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        for (qint64 id = 1; id <= 3; ++id)
            postest::insertSale(site(), id);
        site().execute(c.hostile);

        // What a data file of the same sales is refused with.
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("MD01.xml"));
        pos::TPosDataInExport exporter(path);
        ASSERT_EQ(exporter.ExportInvoices(site(), QStringLiteral("MD01")).documents, 3);
        pos::TPosDataInExport importer(path);
        const auto verified = importer.VerifyDataFile();
        const QString refusal = verified.passed ? importer.ImportInvoices(central()).refused
                                                : verified.message;
        ASSERT_TRUE(refusal.startsWith(QStringLiteral("无法导入, 销售单 "))) << refusal.toStdString();
        ASSERT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), 0);

        auto lib = library(m_sitePath, QStringLiteral("MD01"));
        EXPECT_FALSE(lib->uploadSales({}));
        EXPECT_EQ(lib->lastError(), QStringLiteral("上传销售数据失败: ") + refusal);
        EXPECT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), c.stored);
        EXPECT_EQ(central().scalar(QStringLiteral("SELECT count(*) FROM djly WHERE yid > 0")).toInt(),
                  c.stored);
        EXPECT_EQ(unsent(), 3 - c.stored);
    }
}

TEST_F(PosSyncTest, FailuresAreReportedNotHidden)
{
    // A central set that is not there: the operation answers false and says why.
    pos::SyncLibrary lib(QStringLiteral(JXC_SYNC_LIBRARY_DIR),
                         QStringLiteral("site.driver=sqlite\nsite.database=%1\n"
                                        "central.driver=sqlite\ncentral.database=%2")
                             .arg(m_sitePath, QDir(m_dir.path()).filePath(QStringLiteral("none.db"))));
    ASSERT_TRUE(lib.isLoaded());
    lib.connect();
    EXPECT_FALSE(lib.connected());
    EXPECT_FALSE(lib.downloadGoods({}));
    EXPECT_TRUE(lib.lastError().startsWith(QStringLiteral("同步商品数据失败: ")))
        << lib.lastError().toStdString();
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("none.db"))));
}

// The library connects to a server with the TLS mode of the program's own connection: a
// mode the test server (without TLS) cannot meet is refused, the default one connects.
TEST_F(PosSyncTest, TheLibraryConnectsWithTheProgramsTlsMode)
{
    if (central().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "server only";
    EXPECT_TRUE(pos::syncLibrarySettings(site(), central(), {})
                    .split(QLatin1Char('\n'))
                    .contains(QStringLiteral("central.sslmode=prefer")));
    for (const char *mode : {"require", "verify-full", "prefer"}) {
        SCOPED_TRACE(mode);
        pos::SyncLibrary lib(QStringLiteral(JXC_SYNC_LIBRARY_DIR),
                             settings() + QStringLiteral("\ncentral.sslmode=") + QLatin1String(mode));
        ASSERT_TRUE(lib.isLoaded());
        lib.connect();
        EXPECT_EQ(lib.connected(), qstrcmp(mode, "prefer") == 0) << lib.lastError().toStdString();
    }
}

// Each operation right after the server ended the library's session to the central set
// goes on on a session made again: none fails for the session lost between two of them.
TEST_F(PosSyncTest, EachOperationGoesOnAfterTheServerEndedTheLibrarysSession)
{
    if (central().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "server only";
    postest::insertMasters(central());
    postest::insertSale(site(), 1);
    EXPECT_EQ(pos::queueSalesForUpload(site()), 1);
    auto lib = library();
    lib->connect();
    ASSERT_TRUE(lib->connected()) << lib->lastError().toStdString();
    const struct
    {
        const char *name;
        bool (pos::SyncLibrary::*run)(const pos::SyncLibrary::Progress &);
    } operations[] = {
        {"goods", &pos::SyncLibrary::downloadGoods},
        {"employees", &pos::SyncLibrary::downloadEmployees},
        {"members", &pos::SyncLibrary::downloadMembers},
        {"sales", &pos::SyncLibrary::uploadSales},
    };
    for (const auto &o : operations) {
        SCOPED_TRACE(o.name);
        ASSERT_TRUE(testsupport::endOtherServerSessions(central()));
        EXPECT_TRUE(((*lib).*o.run)({})) << lib->lastError().toStdString();
    }
    EXPECT_EQ(postest::rowCount(site(), QStringLiteral("spbm")),
              postest::rowCount(central(), QStringLiteral("spbm")));
    EXPECT_EQ(postest::rowCount(central(), QStringLiteral("prindx")), 1);
    EXPECT_EQ(unsent(), 0);
}

TEST(PosSyncLibrary, MissingLibraryOrFactoryIsAClearRefusal)
{
    QTemporaryDir empty;
    const struct
    {
        QString folder;
        QString settings;
        QString begins;
    } cases[] = {
        {empty.path(), QStringLiteral("site.database=a\ncentral.database=b"),
         QStringLiteral("找不到同步组件")},
        {QStringLiteral(JXC_SYNC_NO_FACTORY_DIR), QStringLiteral("site.database=a\ncentral.database=b"),
         QStringLiteral("同步组件")},
        {QStringLiteral(JXC_SYNC_LIBRARY_DIR), QString(), QStringLiteral("同步组件")},
    };
    for (const auto &c : cases) {
        pos::SyncLibrary lib(c.folder, c.settings);
        EXPECT_FALSE(lib.isLoaded());
        EXPECT_TRUE(lib.error().startsWith(c.begins)) << lib.error().toStdString();
        EXPECT_FALSE(lib.uploadSales({}));
    }
    pos::SyncLibrary noFactory(QStringLiteral(JXC_SYNC_NO_FACTORY_DIR), QString());
    EXPECT_TRUE(noFactory.error().contains(QLatin1String(JXC_POS_SYNC_FACTORY)));
}

} // namespace
