#include "pos/exchange/chunked_origin_store.h"
#include "pos/exchange/document_origins.h"
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/transfer_documents.h"

#include "core/bill_numbering.h"
#include "documents/document_query.h"
#include "db/account_template.h"
#include "pos_test_documents.h"
#include "support/account_fixture.h"
#include "support/till_file.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

using pos::TPosDataInExport;

const QDateTime ExportTime(QDate(2026, 12, 1), QTime(20, 0));

// The central set is the fixture's; tills are sets of their own that export data files.
class PosOrigins : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (!IsSkipped())
            postest::insertMasters(conn());
    }

    // Exports the unexported documents of `till` as site `site`; a copy of the file is kept
    // beside it before anything imports it.
    QString exportFrom(db::Connection &till, const QString &site)
    {
        const QString path = QDir(m_dir.path()).filePath(site + QStringLiteral(".xml"));
        TPosDataInExport exporter(path);
        EXPECT_GE(exporter.ExportInvoices(till, site, ExportTime).documents, 1);
        QFile::remove(path + QStringLiteral(".copy"));
        EXPECT_TRUE(QFile::copy(path, path + QStringLiteral(".copy")));
        return path;
    }

    TPosDataInExport::ImportResult import(const QString &path)
    {
        TPosDataInExport importer(path);
        const auto v = importer.VerifyDataFile();
        EXPECT_TRUE(v.passed) << v.message.toStdString();
        return importer.ImportInvoices(conn());
    }

    // "id djbh zy" of every document of the central set, and whether each line belongs to
    // its header.
    QStringList central()
    {
        QStringList rows;
        db::Rows q = conn().exec(QStringLiteral(
            "SELECT p.id, p.djbh, p.zy, (SELECT count(*) FROM xsd l WHERE l.id = p.id) "
            "FROM prindx p ORDER BY p.id"));
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(q.value(0).toLongLong())
                        .arg(q.value(1).toString(), q.value(2).toString())
                        .arg(q.value(3).toInt());
        return rows;
    }


    QTemporaryDir m_dir;
};

// Turns sale `id` of `conn` into the red reversal of the sale numbered `original`: its
// number, the mark, and every amount and quantity negated.
void makeReversal(db::Connection &conn, qint64 id, const QString &original)
{
    conn.execute(QStringLiteral("UPDATE prindx SET djbh = ?, hcd = 1, je = -je, sfje = -sfje "
                                "WHERE id = ?"),
                 {original, id});
    conn.execute(QStringLiteral("UPDATE xsd SET sl = -sl, je = -je, zkje = -zkje, hsje = -hsje "
                                "WHERE id = ?"),
                 {id});
}

// A till's credit sale, later settled in part there, and its cash sales travel by file: the
// open amount after the settlement is what the till legitimately holds. The export marks
// nothing, so a file the central set refused leaves every sale to the next export.
TEST_F(PosOrigins, SettledCreditSaleTravelsAndARefusedFileLeavesEverySaleExportable)
{
    testsupport::AccountSet till;
    for (qint64 id = 1; id <= 3; ++id)
        postest::insertSale(till.conn(), id, 4, 2, QStringLiteral("现金销售"));
    // 21.00 on credit, 1.00 paid at the sale, a later receipt settled 12.00 more.
    postest::insertSale(till.conn(), 4, 4, 2, QStringLiteral("赊销"));
    till.conn().execute(QStringLiteral("UPDATE prindx SET sfje = 1, ye = 8 WHERE id = 4"));

    // A set that lacks the till's goods refuses the file, naming the document.
    testsupport::AccountSet bare;
    {
        TPosDataInExport importer(exportFrom(till.conn(), QStringLiteral("MD01")));
        ASSERT_TRUE(importer.VerifyDataFile().passed);
        const auto refused = importer.ImportInvoices(bare.conn());
        EXPECT_EQ(refused.refused, QStringLiteral("无法导入, 销售单 XS-2026-12-01-1 的数据不符合要求: "
                                                  "单位编码“C01”不存在。"));
        EXPECT_EQ(postest::rowCount(bare.conn(), QStringLiteral("prindx")), 0);
    }
    EXPECT_EQ(TPosDataInExport::countUnexported(till.conn()), 4);

    const auto r = import(exportFrom(till.conn(), QStringLiteral("MD01")));
    EXPECT_EQ(r.refused.toStdString(), "");
    EXPECT_EQ(r.inserted, 4);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ye FROM prindx WHERE zy = '赊销'")).toDouble(), 8);
}

// Numbers given at import are the set's own next ones: however the tills numbered, every
// number stays unique per type and day, the counter equals the count, and a local sale
// after the import gets a free number.
TEST_F(PosOrigins, RenumberingStormsLeaveEveryNumberFree)
{
    struct Case
    {
        const char *what;
        int localBefore;      // the central set's own sales of the day first
        int tillSales;        // the till's sales 1..n, numbered by id
        QString sameNumber;   // when set, every till sale carries this number
        int localAfter;       // local sales after the import
    };
    const Case cases[] = {
        {"a hundred sales under one number", 0, 100, QStringLiteral("XS-2026-12-01-50"), 0},
        {"one sale numbered 7 on an empty day", 0, 1, QStringLiteral("XS-2026-12-01-7"), 8},
        {"three local sales, then the till's 1 to 100", 3, 100, {}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::AccountSet central;
        postest::insertMasters(central.conn());
        for (int i = 0; i < c.localBefore; ++i)
            postest::localSale(central.conn(), QStringLiteral("本店"));
        testsupport::AccountSet till;
        for (int id = 1; id <= c.tillSales; ++id)
            postest::insertSale(till.conn(), id, 4, 1);
        if (!c.sameNumber.isEmpty())
            till.conn().execute(QStringLiteral("UPDATE prindx SET djbh = ?"), {c.sameNumber});

        TPosDataInExport importer(exportFrom(till.conn(), QStringLiteral("MD01")));
        ASSERT_TRUE(importer.VerifyDataFile().passed);
        const auto r = importer.ImportInvoices(central.conn());
        EXPECT_EQ(r.refused.toStdString(), "");
        EXPECT_EQ(r.inserted, c.tillSales);
        for (int i = 0; i < c.localAfter; ++i)
            postest::localSale(central.conn(), QStringLiteral("本店"));
        EXPECT_EQ(postest::numberFaults(central.conn()), QStringList());
        EXPECT_EQ(postest::rowCount(central.conn(), QStringLiteral("prindx")),
                  c.localBefore + c.tillSales + c.localAfter);
    }
}

// A red reversal that comes in a later file than its original takes the number its
// original was given here, found through the original's origin: never another document's
// that merely carries the till's number.
TEST_F(PosOrigins, LaterReversalPairsWithItsRenumberedOriginal)
{
    postest::localSale(conn(), QStringLiteral("本店 4.00"));  // holds XS-2026-12-01-1 here
    testsupport::AccountSet till;
    postest::insertSale(till.conn(), 1, 4, 2, QStringLiteral("收银台的销售"));
    const auto first = import(exportFrom(till.conn(), QStringLiteral("MD01")));
    EXPECT_EQ(first.renumbered, QStringList({QStringLiteral("XS-2026-12-01-1 → XS-2026-12-01-2")}));

    postest::insertSale(till.conn(), 2, 4, 2, QStringLiteral("收银台的红冲"));
    makeReversal(till.conn(), 2, QStringLiteral("XS-2026-12-01-1"));
    till.conn().execute(QStringLiteral("UPDATE prindx SET hcbz = 1 WHERE id = 1"));
    const auto second = import(exportFrom(till.conn(), QStringLiteral("MD01")));
    EXPECT_EQ(second.refused.toStdString(), "");
    EXPECT_EQ(second.inserted, 1);
    EXPECT_EQ(second.skipped, 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT djbh FROM prindx WHERE zy = '收银台的红冲'"))
                  .toString(),
              QStringLiteral("XS-2026-12-01-2"));

    // Another till's reversal under the same number finds no original of its own site: it
    // pairs with neither sale.
    testsupport::AccountSet other;
    postest::insertSale(other.conn(), 7, 4, 2, QStringLiteral("另一台的红冲"));
    makeReversal(other.conn(), 7, QStringLiteral("XS-2026-12-01-9"));
    EXPECT_EQ(import(exportFrom(other.conn(), QStringLiteral("MD02"))).inserted, 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT djbh FROM prindx WHERE zy = '另一台的红冲'"))
                  .toString(),
              QStringLiteral("XS-2026-12-01-9"));
    EXPECT_EQ(postest::numberFaults(conn()), QStringList());
}

// A file is stored a chunk at a time. An import cut short after its first chunk keeps that
// chunk and leaves the file unmarked; the same file imported again adds exactly the rest:
// every document once, each day's counter equal to its documents, and the file marked.
TEST_F(PosOrigins, ImportCutShortIsCompletedByImportingTheSameFileAgain)
{
    postest::localSale(conn(), QStringLiteral("本店"));
    testsupport::AccountSet till;
    for (qint64 id = 1; id <= 7; ++id)
        postest::insertSale(till.conn(), id, 4, 2, QStringLiteral("收银台的销售"));
    for (qint64 id = 8; id <= 10; ++id)
        postest::insertSale(till.conn(), id, 5, 1, QStringLiteral("收银台的退货"));
    const QString path = exportFrom(till.conn(), QStringLiteral("MD01"));

    struct Killed : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };
    {
        TPosDataInExport importer(path);
        ASSERT_TRUE(importer.VerifyDataFile().passed);
        importer.setChunkDocuments(4);
        importer.setAfterChunk([](int chunks) {
            if (chunks == 1)
                throw Killed("killed after the first chunk");
        });
        EXPECT_THROW(importer.ImportInvoices(conn()), Killed);
    }
    EXPECT_EQ(postest::rowCount(conn(), QStringLiteral("prindx")), 1 + 4);
    EXPECT_EQ(postest::numberFaults(conn()), QStringList());

    {
        TPosDataInExport again(path);
        const auto v = again.VerifyDataFile();
        ASSERT_TRUE(v.passed) << v.message.toStdString();
        EXPECT_FALSE(v.completed) << "marked as imported with documents missing";
        again.setChunkDocuments(4);
        int chunks = 0;
        again.setAfterChunk([&](int n) { chunks = n; });
        const auto r = again.ImportInvoices(conn());
        EXPECT_EQ(r.refused.toStdString(), "");
        EXPECT_EQ(r.stampError.toStdString(), "");
        EXPECT_EQ(r.skipped, 4);
        EXPECT_EQ(r.inserted, 6);
        // The documents already in take no place in a chunk: 4 and 2.
        EXPECT_EQ(chunks, 2);
    }
    {
        TPosDataInExport marked(path);
        const auto v = marked.VerifyDataFile();
        ASSERT_TRUE(v.passed) << v.message.toStdString();
        EXPECT_TRUE(v.completed);
    }

    const QString perOrigin = QStringLiteral(
        "SELECT count(*) FROM djly o JOIN prindx p ON p.id = o.id WHERE o.zdbh = 'MD01'");
    EXPECT_EQ(conn().scalar(perOrigin).toInt(), 10);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(DISTINCT yid) FROM djly "
                                           "WHERE zdbh = 'MD01'"))
                  .toInt(),
              10);
    EXPECT_EQ(postest::rowCount(conn(), QStringLiteral("prindx")), 1 + 10);
    EXPECT_EQ(postest::rowCount(conn(), QStringLiteral("xsd")), 1 + 7 * 2);
    EXPECT_EQ(postest::rowCount(conn(), QStringLiteral("xsthd")), 3);
    EXPECT_EQ(postest::numberFaults(conn()), QStringList());
}

// Every document is checked before the first chunk is stored: a document the set cannot
// take, far down the file, refuses the file with nothing of it stored.
TEST_F(PosOrigins, RefusalLateInTheFileStoresNothingOfIt)
{
    testsupport::AccountSet till;
    for (qint64 id = 1; id <= 6; ++id)
        postest::insertSale(till.conn(), id, 4, 1, QStringLiteral("收银台的销售"));
    till.conn().execute(QStringLiteral("UPDATE prindx SET dwbm = 'C99' WHERE id = 6"));
    TPosDataInExport importer(exportFrom(till.conn(), QStringLiteral("MD01")));
    ASSERT_TRUE(importer.VerifyDataFile().passed);
    importer.setChunkDocuments(2);
    const auto r = importer.ImportInvoices(conn());
    EXPECT_EQ(r.refused, QStringLiteral("无法导入, 销售单 XS-2026-12-01-6 的数据不符合要求: "
                                        "单位编码“C99”不存在。"));
    EXPECT_EQ(r.inserted, 0);
    EXPECT_EQ(postest::rowCount(conn(), QStringLiteral("prindx")), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM djly WHERE zdbh = 'MD01'")).toInt(),
              0);
}

// Two tills number alike: their first sales share id, type, number and date. Both arrive,
// the second under a new id and number; a repeat of either file adds nothing.
TEST_F(PosOrigins, TwoTillsFirstSalesBothArriveByFileAndOnlyOnce)
{
    testsupport::AccountSet a;
    testsupport::AccountSet b;
    postest::insertSale(a.conn(), 1, 4, 2, QStringLiteral("一号收银台"));
    postest::insertSale(b.conn(), 1, 4, 1, QStringLiteral("二号收银台"));
    const QString fileA = exportFrom(a.conn(), QStringLiteral("MD01"));
    const QString fileB = exportFrom(b.conn(), QStringLiteral("MD02"));

    const auto first = import(fileA);
    EXPECT_EQ(first.inserted, 1);
    EXPECT_EQ(first.renumbered, QStringList());
    const auto second = import(fileB);
    EXPECT_EQ(second.inserted, 1);
    EXPECT_EQ(second.skipped, 0);
    EXPECT_EQ(second.renumbered, QStringList({QStringLiteral("XS-2026-12-01-1 → XS-2026-12-01-2")}));
    EXPECT_EQ(pos::renumberedMessage(second.renumbered),
              QStringLiteral("1 张单据按本账套的单据编号重新编号：\n"
                             "XS-2026-12-01-1 → XS-2026-12-01-2"));
    const QStringList both{QStringLiteral("1 XS-2026-12-01-1 一号收银台 2"),
                           QStringLiteral("2 XS-2026-12-01-2 二号收银台 1")};
    EXPECT_EQ(central(), both);

    // The files as they were before the import, once more: every origin is there.
    for (const QString &path : {fileA, fileB}) {
        const auto again = import(path + QStringLiteral(".copy"));
        EXPECT_EQ(again.inserted, 0) << path.toStdString();
        EXPECT_EQ(again.skipped, 1) << path.toStdString();
    }
    EXPECT_EQ(central(), both);

    // A later sale of the first till comes in alone, under the central set's next id.
    postest::insertSale(a.conn(), 2, 4, 1, QStringLiteral("一号收银台"));
    const auto later = import(exportFrom(a.conn(), QStringLiteral("MD01")));
    EXPECT_EQ(later.inserted, 1);
    // Its number XS-2026-12-01-2 is the second till's sale's here now: renumbered.
    EXPECT_EQ(later.renumbered, QStringList({QStringLiteral("XS-2026-12-01-2 → XS-2026-12-01-3")}));
    EXPECT_EQ(central().last(), QStringLiteral("3 XS-2026-12-01-3 一号收银台 1"));
}

// Documents a set received before it kept origins count as there when id, type, number and
// date match; documents it saved after the upgrade never stand in for an arriving one.
TEST_F(PosOrigins, DocumentsFromBeforeTheUpgradeCountAsTheirOrigin)
{
    testsupport::AccountSet old(testsupport::AccountSet::Made::Version4);
    postest::insertSale(old.conn(), 1, 4, 2, QStringLiteral("升级前导入"));
    db::upgradeAccountSchema(old.conn());
    postest::insertMasters(old.conn());
    // The set's own sale after the upgrade, under the number a till will also send.
    postest::insertSale(old.conn(), 2, 4, 1, QStringLiteral("总部自己的销售"));

    testsupport::AccountSet till;
    postest::insertSale(till.conn(), 1, 4, 2, QStringLiteral("升级前导入"));
    postest::insertSale(till.conn(), 2, 4, 1, QStringLiteral("收银台的销售"));
    TPosDataInExport importer(exportFrom(till.conn(), QStringLiteral("MD01")));
    ASSERT_TRUE(importer.VerifyDataFile().passed);
    const auto r = importer.ImportInvoices(old.conn());
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.renumbered, QStringList({QStringLiteral("XS-2026-12-01-2 → XS-2026-12-01-3")}));
    EXPECT_EQ(old.conn().scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 3);
    EXPECT_EQ(old.conn().scalar(QStringLiteral("SELECT zy FROM prindx WHERE id = 3")).toString(),
              QStringLiteral("收银台的销售"));
}


// A till that exchanges only by file sends every sale it has not uploaded, every day: after
// years its file holds hundreds of thousands of sales the set has, and a few new ones. A
// file of 200,000 sales (well beyond 64 MB) of which the set holds all but the last 500
// imports exactly those 500, in their order, and marks the file: whether the set recorded
// the digests of the sales' lines (and tells the sales by them too) or holds origins
// recorded before lines were compared.
TEST_F(PosOrigins, TillFileOfYearsImportsItsFewNewSales)
{
    constexpr qint64 Total = 200000;
    constexpr qint64 Fresh = 500;
    const QString written = QDir(m_dir.path()).filePath(QStringLiteral("years.xml"));
    ASSERT_TRUE(testsupport::writeTillFile(written, QStringLiteral("MD01"), 1, Total));
    ASSERT_GT(QFile(written).size(), 64LL * 1024 * 1024);
    for (const bool linesKept : {true, false}) {
        SCOPED_TRACE(linesKept ? "lines' digests kept" : "origins from before");
        testsupport::AccountSet set;
        db::Connection &conn = set.conn();
        postest::insertMasters(conn);
        // What the earlier imports left: the till's sales 1 to 199,500 with their origins.
        testsupport::insertImportedSales(conn, QStringLiteral("MD01"), Total - Fresh, 1,
                                         QDate(2026, 12, 1), linesKept);
        // The file as the till wrote it, not marked by the import before.
        const QString path = written + (linesKept ? QStringLiteral(".kept") : QStringLiteral(".old"));
        ASSERT_TRUE(QFile::copy(written, path));
        TPosDataInExport importer(path);
        importer.setReceivingSet(&conn);
        const auto v = importer.VerifyDataFile();
        ASSERT_TRUE(v.passed) << v.message.toStdString();
        const auto r = importer.ImportInvoices(conn);
        EXPECT_EQ(r.refused.toStdString(), "");
        EXPECT_EQ(r.stampError.toStdString(), "");
        EXPECT_EQ(r.inserted, Fresh);
        EXPECT_EQ(r.skipped, Total - Fresh);
        EXPECT_EQ(r.renumbered, QStringList());

        EXPECT_EQ(postest::rowCount(conn, QStringLiteral("prindx")), Total);
        EXPECT_EQ(postest::rowCount(conn, QStringLiteral("xsd")), Fresh);
        // Each new sale once, under its own number, with its line.
        EXPECT_EQ(conn.scalar(QStringLiteral(
                                  "SELECT count(*) FROM djly o JOIN prindx p ON p.id = o.id "
                                  "JOIN xsd l ON l.id = p.id WHERE o.zdbh = 'MD01' AND o.yid > ? "
                                  "AND p.djbh = o.ydjbh AND l.spbm = 'G1'"),
                              {Total - Fresh})
                      .toInt(),
                  Fresh);
        EXPECT_EQ(postest::numberFaults(conn), QStringList());
        // Marked as imported (that a stamped file verifies is shown where files are smaller).
        QFile marked(path);
        ASSERT_TRUE(marked.open(QIODevice::ReadOnly));
        EXPECT_TRUE(marked.read(4096).contains("<Completed>True</Completed>"));
    }
}


// A clerk holding a till's receipt looks the sale up in 业务单据查询 by the receipt's number:
// the sale is found by it though this set numbered it anew, and its 来源 shows both.
TEST_F(PosOrigins, NumberCriterionFindsAnImportedSaleByItsTillNumber)
{
    testsupport::AccountSet till;
    postest::insertSale(till.conn(), 7, 4, 1, QStringLiteral("收银台的销售"));
    postest::localSale(conn(), QStringLiteral("总部自己的销售"));
    const auto r = import(exportFrom(till.conn(), QStringLiteral("MD01")));
    ASSERT_EQ(r.renumbered, QStringList({QStringLiteral("XS-2026-12-01-7 → XS-2026-12-01-2")}));

    const auto found = [&](const QString &number) {
        documents::DocumentCriteria c;
        c.start = QDate(2026, 12, 1);
        c.end = QDate(2026, 12, 1);
        c.number = number;
        QStringList rows;
        for (const QVector<QVariant> &row : documents::documentRows(conn(), c))
            rows << row.at(1).toString() + QLatin1Char('|') + row.at(9).toString();
        return rows;
    };
    const QString imported = QStringLiteral("XS-2026-12-01-2|MD01 XS-2026-12-01-7");
    const struct
    {
        const char *number;
        QStringList rows;
    } cases[] = {
        {"XS-2026-12-01-7", {imported}},
        {" 01-7 ", {imported}},
        {"XS-2026-12-01-2", {imported}},
        {"XS-2026-12-01-1", {QStringLiteral("XS-2026-12-01-1|")}},
        {"", {QStringLiteral("XS-2026-12-01-1|"), imported}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.number)), c.rows) << c.number;
}

// Every row of `table`, every column, in the order of `order`: what two sets hold compared
// whole.
QStringList tableRows(db::Connection &conn, const QString &table, const QString &order)
{
    QStringList columns;
    for (const db::ColumnDef &c : db::findAccountTable(table)->columns)
        columns << c.name;
    QStringList rows;
    db::Rows q = conn.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                               .arg(columns.join(QStringLiteral(", ")), table, order));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Notes each statement that adds rows to prindx, xsd or djly on a server: its table, whether
// it was a COPY and the rows it added (statements_seen).
void noteStatements(db::Connection &c)
{
    QStringList script{
        QStringLiteral("CREATE TABLE statements_seen (tbl text, by_copy boolean, n integer)"),
        QStringLiteral("CREATE FUNCTION note_statement() RETURNS trigger AS $$ BEGIN "
                       "INSERT INTO statements_seen SELECT TG_TABLE_NAME, "
                       "current_query() LIKE 'COPY%', count(*) FROM added; RETURN NULL; "
                       "END $$ LANGUAGE plpgsql")};
    for (const char *table : {"prindx", "xsd", "djly"}) {
        script << QStringLiteral("CREATE TRIGGER seen_%1 AFTER INSERT ON %1 REFERENCING NEW TABLE "
                                 "AS added FOR EACH STATEMENT EXECUTE FUNCTION note_statement()")
                      .arg(QLatin1String(table));
    }
    c.executeScript(script);
}

// A chunk's documents stored together (their origins, the next id and each day's count read
// once for the chunk) are stored as the same documents stored one statement after another:
// row for row, with the same ids, numbers, day counts, origins and report. The chunk holds
// what each look-up read ahead must still answer as the database would: numbers held ahead
// of the day's count, two days, a return, a document held already, a conflict, a reversal
// whose original comes earlier in the same chunk and one without its original, documents
// relayed from another set (one of a site in Chinese, one held already under an id no double
// holds exactly), and a document twice.
TEST_F(PosOrigins, ChunkStoredTogetherEqualsOneStoredStatementByStatement)
{
    testsupport::AccountSet till;
    for (qint64 id = 1; id <= 12; ++id)
        postest::insertSale(till.conn(), id, id == 9 ? 5 : 4, id % 3 + 1, QStringLiteral("收银 %1").arg(id));
    till.conn().execute(QStringLiteral("UPDATE prindx SET rq = ?, djbh = 'XS-2026-12-02-1' WHERE id = 10"),
                        {QDate(2026, 12, 2)});
    makeReversal(till.conn(), 11, QStringLiteral("XS-2026-12-01-2"));
    makeReversal(till.conn(), 12, QStringLiteral("XS-2026-12-01-99"));
    // Texts a server's statement of many rows (an array or a COPY) must carry exactly as one
    // row's: quotes, backslashes, commas, braces, tabs, line ends, blanks around, a text that
    // reads NULL or \N, an empty one; numbers at their columns' limits, a tiny one; nulls.
    till.conn().execute(QStringLiteral("UPDATE prindx SET zy = ? WHERE id = 6"),
                        {QStringLiteral(" 引号\"反斜杠\\逗号,{花括号}\t制表\n换行\r\n回车 ")});
    till.conn().execute(QStringLiteral("UPDATE prindx SET zy = 'NULL' WHERE id = 7"));
    till.conn().execute(QStringLiteral("UPDATE prindx SET zy = ?, je = ? WHERE id = 8"),
                        {QStringLiteral("\\\\N\t\\t"), -9999999999999998.0});
    till.conn().execute(QStringLiteral("UPDATE xsd SET bz = ?, ph = ? WHERE id = 7 AND hh = 1"),
                        {QStringLiteral("\\N"), QStringLiteral("")});
    till.conn().execute(QStringLiteral("UPDATE xsd SET bz = NULL WHERE id = 8 AND hh = 1"));
    till.conn().execute(QStringLiteral("UPDATE xsd SET bz = ?, sl = ?, dj = ?, je = ? WHERE id = 10"),
                        {QStringLiteral("\t"), 999999999999.999, 0.000001, 9999999999999998.0});
    till.conn().execute(QStringLiteral("UPDATE xsd SET bz = ?, sl = ?, dj = ? WHERE id = 4"),
                        {QStringLiteral("{\"NULL\",\\}"), -999999999999.5, 0.1});
    QVector<pos::TransferDocument> docs = pos::readTransferDocuments(till.conn(), QStringLiteral("1 = 1"));
    ASSERT_EQ(docs.size(), 12);
    pos::TransferDocument relayed = docs.at(0);
    relayed.origin = documents::DocumentOrigin{QStringLiteral("MD09"), 77,
                                               QStringLiteral("XS-2026-11-30-3"),
                                               QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90")};
    docs << relayed;
    relayed.origin = documents::DocumentOrigin{QStringLiteral("门店九"), 78,
                                               QStringLiteral("XS-2026-11-30-4"), QString()};
    docs << relayed;
    // Relayed before under an id past a double's whole numbers: found held again.
    pos::TransferDocument large = docs.at(12);
    large.origin->id = (qint64(1) << 53) + 1;
    docs << large;
    docs << docs.at(2);
    // Under the origin of the till's sale 3, another document: the till's sale 3 conflicts.
    pos::TransferDocument other = docs.at(2);
    const auto &headerColumns = pos::headerTableDef().columns;
    other.header[std::find_if(headerColumns.begin(), headerColumns.end(),
                              [](const db::ColumnDef &c) { return c.name == QLatin1String("je"); })
                 - headerColumns.begin()] = 99.5;

    // The receiving set: two sales of its own, numbers 4, 7 and 11 (in other letters) of the
    // day held by documents that came under them, a number that only looks like 12, the
    // till's sale 5 received before, and the conflicting one.
    const auto prepare = [&](db::Connection &conn) {
        postest::insertMasters(conn);
        postest::localSale(conn, QStringLiteral("本店"));
        postest::localSale(conn, QStringLiteral("本店"));
        for (const auto &[id, number] : {std::pair{1000, "XS-2026-12-01-4"}, {1001, "XS-2026-12-01-7"},
                                         {1002, "xs-2026-12-01-11"}, {1003, "XS-2026-12-01-012"}}) {
            postest::insertSale(conn, id, 4, 1, QStringLiteral("占号"));
            conn.execute(QStringLiteral("UPDATE prindx SET djbh = ? WHERE id = ?"),
                         {QString::fromLatin1(number), id});
        }
        documents::runReceiving(conn, [&] {
            pos::insertByOrigin(conn, QStringLiteral("MD01"), {docs.at(4), other, large});
            return true;
        });
    };
    const auto report = [](const pos::OriginImport &r) {
        return QStringList{QString::number(r.inserted), QString::number(r.present)} + r.renumbered
               + r.conflicts + r.unmatchedReversals;
    };
    const auto contents = [](db::Connection &conn) {
        QStringList rows;
        for (const auto &[table, order] :
             {std::pair{"prindx", "id"}, {"xsd", "id, hh"}, {"xsthd", "id, hh"},
              {"djly", "id, zdbh, yid"}, {"djbhjs", "djlx, rq"}}) {
            rows << QString::fromLatin1(table)
                 << tableRows(conn, QString::fromLatin1(table), QString::fromLatin1(order));
        }
        db::Rows q = conn.exec(QStringLiteral("SELECT title FROM sjlog ORDER BY title"));
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    };

    testsupport::AccountSet alone;
    prepare(alone.conn());
    pos::OriginImport expected;
    documents::runReceiving(alone.conn(), [&] {
        expected = pos::insertByOrigin(alone.conn(), QStringLiteral("MD01"), docs);
        return true;
    });
    // What the chunk must get right is there to get right.
    ASSERT_EQ(expected.inserted, 13);
    ASSERT_EQ(expected.present, 3);
    ASSERT_EQ(expected.conflicts.size(), 1);
    ASSERT_EQ(expected.unmatchedReversals.size(), 1);
    ASSERT_GE(expected.renumbered.size(), 8);

    for (const int chunk : {250, 4, 1}) {
        SCOPED_TRACE(chunk);
        testsupport::AccountSet together;
        prepare(together.conn());
        const bool server = together.conn().backend() == db::Backend::Postgres;
        if (server)
            noteStatements(together.conn());
        pos::ChunkedOriginStore store(together.conn(), QStringLiteral("MD01"), chunk);
        for (const pos::TransferDocument &d : docs)
            ASSERT_EQ(store.add(d).toStdString(), "");
        ASSERT_EQ(store.finish().toStdString(), "");
        EXPECT_EQ(report(store.result()), report(expected));
        EXPECT_EQ(store.result().localIds, expected.localIds);
        EXPECT_EQ(contents(together.conn()), contents(alone.conn()));
        // On a server the whole chunk's lines went by COPY, the small chunks' rows by INSERT.
        if (server) {
            EXPECT_EQ(together.conn()
                          .scalar(QStringLiteral("SELECT count(*) FROM statements_seen "
                                                 "WHERE tbl = 'xsd' AND by_copy"))
                          .toInt() > 0,
                      chunk == 250);
        }
    }
}

// On a server a chunk's rows go as a few statements per table, by COPY, not one per
// document: the work the tables' triggers do once per statement (the day's document counts)
// is done a few times per chunk, however many documents it holds.
TEST_F(PosOrigins, ChunkGoesToTheServerInAStatementPerTable)
{
    db::Connection &c = conn();
    if (c.backend() != db::Backend::Postgres)
        GTEST_SKIP() << "SQLite takes a statement per row, which costs no round trip there";
    testsupport::AccountSet till;
    constexpr int Sales = 30;
    for (qint64 id = 1; id <= Sales; ++id)
        postest::insertSale(till.conn(), id, 4, 3, QStringLiteral("收银 %1").arg(id));
    const QVector<pos::TransferDocument> docs =
        pos::readTransferDocuments(till.conn(), QStringLiteral("1 = 1"));
    ASSERT_EQ(docs.size(), Sales);
    noteStatements(c);
    pos::ChunkedOriginStore store(c, QStringLiteral("MD01"), Sales);
    for (const pos::TransferDocument &d : docs)
        ASSERT_EQ(store.add(d).toStdString(), "");
    ASSERT_EQ(store.finish().toStdString(), "");
    ASSERT_EQ(store.result().inserted, Sales);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM xsd")).toInt(), 3 * Sales);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT js FROM djbhjs WHERE djlx = 4 AND rq = ?"),
                       {QDate(2026, 12, 1)})
                  .toInt(),
              Sales);
    // The first document's rows may go before the first look-up of its site; the rest
    // together, by COPY, as the server takes many rows fastest.
    db::Rows q = c.exec(QStringLiteral("SELECT tbl, count(*), sum(n) FILTER (WHERE by_copy) "
                                       "FROM statements_seen GROUP BY tbl ORDER BY tbl"));
    QStringList tables;
    while (q.next()) {
        const QString table = q.value(0).toString();
        tables << table;
        EXPECT_LE(q.value(1).toInt(), 3) << table.toStdString();
        const int perDocument = table == QLatin1String("xsd") ? 3 : 1;
        EXPECT_GE(q.value(2).toInt(), perDocument * (Sales - 1)) << table.toStdString();
    }
    EXPECT_EQ(tables, QStringList({QStringLiteral("djly"), QStringLiteral("prindx"),
                                   QStringLiteral("xsd")}));
}

// The till's sales `first` … `last` (3 lines each), as a file hands them over.
QVector<pos::TransferDocument> tillSales(qint64 first, qint64 last)
{
    testsupport::AccountSet till;
    for (qint64 id = first; id <= last; ++id)
        postest::insertSale(till.conn(), id, 4, 3, QStringLiteral("收银 %1").arg(id));
    return pos::readTransferDocuments(till.conn(), QStringLiteral("1 = 1"));
}

// A row the server refuses in rows that went by COPY while the chunk was being prepared,
// long before its commit: the whole chunk is stored not at all, the one before it stays,
// the failure is thrown, and the connection serves on. Each chunk is prepared slowly enough
// (a check that takes its time on one document) for the server to have begun its COPY by
// then, which takes the rows held from there on.
TEST_F(PosOrigins, ARowTheServerRefusesAmongRowsSentEarlyUndoesItsWholeChunk)
{
    db::Connection &c = conn();
    if (c.backend() != db::Backend::Postgres)
        GTEST_SKIP() << "rows go to SQLite one statement at a time, each answered at once";
    const QVector<pos::TransferDocument> docs = tillSales(1, 200);
    ASSERT_EQ(docs.size(), 200);
    noteStatements(c);
    // The 50th sale of the second chunk: its lines are well past the first rows sent early.
    c.executeScript({QStringLiteral("CREATE FUNCTION refuse_line() RETURNS trigger AS $$ BEGIN "
                                    "IF NEW.id = 150 AND NEW.hh = 2 THEN "
                                    "RAISE EXCEPTION 'refused line'; END IF; RETURN NEW; "
                                    "END $$ LANGUAGE plpgsql"),
                     QStringLiteral("CREATE TRIGGER refuse_line BEFORE INSERT ON xsd "
                                    "FOR EACH ROW EXECUTE FUNCTION refuse_line()")});
    pos::ChunkedOriginStore store(c, QStringLiteral("MD01"), 100);
    store.setCheck([] {
        return [checked = 0](pos::TransferDocument &) mutable {
            if (++checked == 20)
                QThread::msleep(50);
            return QString();
        };
    });
    for (const pos::TransferDocument &d : docs)
        ASSERT_EQ(store.add(d).toStdString(), "");
    try {
        store.finish();
        ADD_FAILURE() << "the refused line was let go";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.code().toStdString(), "P0001");
        EXPECT_TRUE(e.sql().startsWith(QStringLiteral("COPY xsd"))) << e.sql().toStdString();
    }
    EXPECT_EQ(store.result().inserted, 100);
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 100);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM xsd")).toInt(), 300);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM djly")).toInt(), 100);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toInt(), 100);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT js FROM djbhjs WHERE djlx = 4 AND rq = ?"),
                       {QDate(2026, 12, 1)})
                  .toInt(),
              100);
    // Those of the first chunk went by COPY, some while it was being prepared.
    EXPECT_GE(c.scalar(QStringLiteral("SELECT count(*) FROM statements_seen "
                                      "WHERE tbl = 'xsd' AND by_copy"))
                  .toInt(),
              2);
}

// A chunk whose rows went by COPY and whose COMMIT's answer was lost with the connection is
// settled by its save mark: told stored, exactly once, and the storing goes on with the next
// chunk on the connection opened again.
TEST_F(PosOrigins, AChunkSentByCopyWhoseCommitAnswerIsLostIsSettledByItsMark)
{
    db::Connection &c = conn();
    if (c.backend() != db::Backend::Postgres)
        GTEST_SKIP() << "SQLite's commit has no answer to lose";
    const QVector<pos::TransferDocument> docs = tillSales(1, 200);
    ASSERT_EQ(docs.size(), 200);
    const auto other = accountSet().openAnother();
    bool cut = false;
    testsupport::loseCommitAnswer(c, *other, &cut);
    int committed = 0;
    pos::ChunkedOriginStore store(c, QStringLiteral("MD01"), 100);
    store.setAfterChunk([&](const QVector<pos::TransferDocument> &chunk, int) {
        committed += int(chunk.size());
        c.setCommitHook({});
    });
    for (const pos::TransferDocument &d : docs)
        ASSERT_EQ(store.add(d).toStdString(), "");
    ASSERT_EQ(store.finish().toStdString(), "");
    ASSERT_TRUE(cut);
    EXPECT_EQ(committed, 200);
    EXPECT_EQ(store.result().inserted, 200);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 200);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(DISTINCT id) FROM xsd")).toInt(), 200);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM xsd")).toInt(), 600);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM djly")).toInt(), 200);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT js FROM djbhjs WHERE djlx = 4 AND rq = ?"),
                       {QDate(2026, 12, 1)})
                  .toInt(),
              200);
}

} // namespace
