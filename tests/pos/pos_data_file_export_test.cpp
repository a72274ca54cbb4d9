#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/transfer_documents.h"

#include "pos_test_documents.h"
#include "pos_data_file_fixture.h"
#include "db/account_set_store.h"
#include "db/schema.h"
#include "documents/invariant_checker.h"
#include "support/account_fixture.h"
#include "support/till_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using pos::TPosDataInExport;
namespace {

using filetest::ExportTime;
using filetest::PosDataFileTest;
using filetest::readAll;
using filetest::writeAll;

TEST_F(PosDataFileTest, FixedDocumentIsWrittenByteForByte)
{
    const QString zy = QStringLiteral("门店 <零售> & 'x' \"y\"\n二行");
    conn().execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, jsr, zy, je,"
                                  " sfje, xjyhbm, zdr, djgs) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                   {1001, 4, QStringLiteral("XS-2026-12-01-1"), QDate(2026, 12, 1),
                    QStringLiteral("C01"), QStringLiteral("01"), QStringLiteral("E1"), zy, 12.5,
                    12.5, QStringLiteral("A1"), QStringLiteral("张三"), QStringLiteral("自定义")});
    const QString lineSql = QStringLiteral("INSERT INTO xsd (id, hh, spbm, scrq, ph, sl, dj, je,"
                                           " zkdj, zkje, hsdj, hsje, bz, cbjj)"
                                           " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    conn().execute(lineSql, {1001, 1, QStringLiteral("G1"), QVariant(), QStringLiteral(""), 2.5, 5, 12.5,
                             5, 12.5, 5, 12.5, QString::fromUtf8("笑\xF0\x9F\x98\x80"), 3.25});
    conn().execute(lineSql, {1001, 2, QStringLiteral("G2"), QDate(2026, 1, 31),
                             QStringLiteral("B-7"), 1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, QVariant(),
                             0});
    // Other document types are not POS data: their lines live in other tables.
    conn().execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, je) VALUES (?,?,?,?,?)"),
                   {1002, 1, QStringLiteral("JH-2026-12-01-1"), QDate(2026, 12, 1), 9});

    // The set's identity goes with its documents: one of its own for the fixed bytes.
    postest::setIdentity(conn(), QStringLiteral("00112233445566778899aabbccddeeff"));
    TPosDataInExport exporter(file(QStringLiteral("fixed.xml")));
    const auto r = exporter.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime);
    EXPECT_EQ(r.documents, 1);
    const QByteArray expected = readAll(QStringLiteral(JXC_POS_TEST_DATA "/fixed_export.xml"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(readAll(file(QStringLiteral("fixed.xml"))), expected);

    // The export marks nothing: a file lost or refused on its way leaves every sale to
    // the next export, which writes the same file again.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT UpLoadFlag FROM prindx WHERE id = 1001")).toInt(),
              0);
    EXPECT_EQ(TPosDataInExport::countUnexported(conn()), 1);
    TPosDataInExport again(file(QStringLiteral("again.xml")));
    EXPECT_EQ(again.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime).documents, 1);
    EXPECT_EQ(readAll(file(QStringLiteral("again.xml"))), expected);

    // A sale the sync library uploaded is no longer exported.
    conn().execute(QStringLiteral("UPDATE prindx SET UpLoadFlag = 1 WHERE id = 1001"));
    EXPECT_EQ(TPosDataInExport::countUnexported(conn()), 0);
    TPosDataInExport none(file(QStringLiteral("none.xml")));
    EXPECT_EQ(none.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime).documents, 0);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("none.xml"))));
}

// The file as the export wrote it while it built the whole document first: every document
// read with its lines and origin, the tree written, its code over its bytes. The streamed
// export must write exactly these bytes.
QByteArray exportedAsATree(db::Connection &conn, const QString &site, const QString &createDate)
{
    pos::XmlElement root(QStringLiteral("POSDATA"));
    pos::XmlElement &info = root.add(QStringLiteral("Info"));
    info.add(QStringLiteral("CreateDate"), createDate);
    info.add(QStringLiteral("SiteID"), site);
    info.add(QStringLiteral("Completed"), QStringLiteral("False"));
    pos::XmlElement &contents = root.add(QStringLiteral("Contents"));
    const auto add = [](pos::XmlElement &parent, const QString &name, const db::TableDef &t,
                        const QVariantList &row) -> pos::XmlElement & {
        pos::XmlElement &e = parent.add(name);
        for (int i = 0; i < t.columns.size(); ++i)
            e.attributes.append({t.columns.at(i).name, pos::columnText(t.columns.at(i), row.at(i))});
        return e;
    };
    for (const pos::TransferDocument &d :
         pos::readTransferDocuments(conn, QStringLiteral("UpLoadFlag = 0"))) {
        pos::XmlElement &invoice = add(contents, QStringLiteral("Invoice"), pos::headerTableDef(),
                                       d.header);
        invoice.attributes << pos::originAttributes(d);
        for (const QVariantList &line : d.lines)
            add(invoice, QStringLiteral("Item"), pos::lineTableDef(), line);
    }
    const QByteArray code = pos::integrityCode(pos::writeXmlDocument(root), pos::DefaultIntegrityKey);
    root.child(QStringLiteral("Info"))->add(QStringLiteral("Hase"), QString::fromLatin1(code));
    return pos::writeXmlDocument(root);
}

// Sales and returns of every column kind and value the file writes differently, the retail
// desk's bills, received ones among them, beside rows the export leaves out.
void insertEveryKindOfDocument(db::Connection &conn)
{
    const QString header = QStringLiteral(
        "INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, ckbm2, jsr, zy, je, sfje, ye, kpje,"
        " xjyhbm, zdr, hcbz, hcd, dzbz, djgs, skrq, kh, UpLoadFlag, hh, dj)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QString line = QStringLiteral(
        "INSERT INTO %1 (id, hh, spbm, scrq, ph, sl, dj, je, zk, zkdj, zkje, sll, sj, hsdj, hsje,"
        " bz, kpje, cbjj, yyid, yyhh) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QString odd = QString::fromUtf8("制表\t换行\n回车\r控制\x01 & < > ' \" 笑\xF0\x9F\x98\x80 ü");
    // id, type, summary, amount, reversal flags, upload mark
    struct Header { qint64 id; int djlx; QVariant zy; double je; int hcbz; int uploaded; };
    const Header headers[] = {
        {7, 4, odd, 12.25, 0, 0},
        {3, 5, QStringLiteral("退货"), -0.1, 1, 0},
        {5, 4, QVariant(), 123456789012.25, 0, 0},   // no lines at all
        {9, 4, QStringLiteral(""), 1e-2, 0, 1},      // uploaded: left out
        {11, 4, QStringLiteral("收到的"), 0, 0, 0},
        {13, 7, QStringLiteral("零售单"), 8.5, 0, 0},
        {15, 8, QStringLiteral("零售退货"), -8.5, 0, 0},
        {17, 4, QStringLiteral("转来的"), 1.5, 0, 0},
    };
    for (const Header &h : headers) {
        conn.execute(header, {h.id, h.djlx, QStringLiteral("XS-%1").arg(h.id), QDate(2026, 12, 1),
                              QStringLiteral("C01"), QStringLiteral("01"),
                              h.id == 7 ? QVariant(QStringLiteral("02")) : QVariant(),
                              QStringLiteral("E1"), h.zy, h.je, h.je / 3, -h.je, 0.005,
                              QStringLiteral("A1"), QStringLiteral("张三"), h.hcbz, h.hcbz, 1,
                              QStringLiteral("自定义"),
                              h.id == 3 ? QVariant(QDate(2027, 1, 2)) : QVariant(),
                              QStringLiteral("K&1"), h.uploaded, 0, 2.5});
    }
    // Of another type: its lines are in another table.
    conn.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, je) VALUES (6, 1, 'JH-6', ?, 9)"),
                 {QDate(2026, 12, 1)});
    const auto addLine = [&](const char *table, qint64 id, int hh, const QVariant &bz, double sl) {
        conn.execute(line.arg(QLatin1String(table)),
                     {id, hh, QStringLiteral("G%1").arg(hh),
                      hh == 2 ? QVariant(QDate(2026, 1, 31)) : QVariant(),
                      hh == 2 ? QStringLiteral("批-7") : QStringLiteral(""), sl, 0.1, sl * 0.1, 0.95,
                      1.0 / 3, -2.5, 0.1234, 17, 99999.125, 1e15, bz, 0, 2.25, id * 1000,
                      hh});
    };
    addLine("xsd", 7, 2, odd, 3);
    addLine("xsd", 7, 1, QVariant(), -1);
    addLine("xsthd", 3, 1, QStringLiteral("退"), 1.5);
    addLine("xsd", 9, 1, QStringLiteral("已上传"), 1);
    addLine("xsd", 11, 1, QStringLiteral("收"), 2);
    addLine("lsd", 13, 1, QStringLiteral("零"), 1);
    addLine("lsthd", 15, 1, QStringLiteral("退"), -1);
    addLine("xsd", 17, 1, QVariant(), 4);
    // A sale's lines filed under a return's id are not the return's.
    addLine("xsd", 3, 5, QStringLiteral("错表"), 1);
    // Received before sets had identities, and from a set that names itself.
    conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("MD&<9>"), 4711, 11, QStringLiteral("XS-远-4711")});
    conn.execute(QStringLiteral("INSERT INTO djly (ztid, zdbh, yid, id, ydjbh) VALUES (?, ?, ?, ?, ?)"),
                 {QStringLiteral("fedcba9876543210fedcba9876543210"), QStringLiteral("MD02"), 4712, 17,
                  QStringLiteral("XS-4712")});
    // A set's own document as older imports recorded it: no origin of its own.
    conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) VALUES ('OLD', 0, 7, '')"));
}

TEST_F(PosDataFileTest, StreamedExportWritesTheBytesOfTheWholeDocument)
{
    insertEveryKindOfDocument(conn());
    TPosDataInExport exporter(file(QStringLiteral("streamed.xml")));
    const auto r = exporter.ExportInvoices(conn(), QStringLiteral("S&01"), ExportTime);
    EXPECT_EQ(r.documents, 7);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    const QByteArray expected =
        exportedAsATree(conn(), QStringLiteral("S&01"), QStringLiteral("2026-12-01T15:04:05.123Z"));
    const QByteArray written = readAll(file(QStringLiteral("streamed.xml")));
    EXPECT_EQ(written.toStdString(), expected.toStdString());
    // The set that first made each document, right after the columns: this set for its own,
    // after the rest of the origin for one it received, nothing where it was not recorded.
    const QByteArray own = " dj=\"2.5\" OriginSetID=\"" + db::accountSetIdentity(conn()).toLatin1() + "\">";
    EXPECT_EQ(written.count(own), 5);
    EXPECT_EQ(written.count(" OriginSetID="), 6);
    EXPECT_TRUE(written.contains(" OriginBillNo=\"XS-4712\" OriginSetID=\"fedcba9876543210fedcba9876543210\">"));
    const qsizetype older = written.indexOf(" OriginID=\"4711\" OriginBillNo=\"");
    ASSERT_GE(older, 0);
    EXPECT_FALSE(written.mid(older, written.indexOf('>', older) - older).contains("OriginSetID"));
}

// An export that fails midway (a database error, a full disk) leaves the file that was there
// and marks nothing.
TEST_F(PosDataFileTest, ExportCutShortLeavesThePreviousFile)
{
    insertEveryKindOfDocument(conn());
    const QString path = file(QStringLiteral("cut.xml"));
    writeAll(path, "the previous export");
    TPosDataInExport exporter(path);
    exporter.setAfterDocument([](int written) {
        if (written == 2)
            throw db::DbError(QStringLiteral("the read failed"), QStringLiteral("SELECT"));
    });
    EXPECT_THROW(exporter.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime), db::DbError);
    EXPECT_EQ(readAll(path), QByteArray("the previous export"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cut.xml")});
    EXPECT_EQ(TPosDataInExport::countUnexported(conn()), 7);
}

TEST_F(PosDataFileTest, CreateDateOmitsTheTimeAtMidnight)
{
    postest::insertSale(conn(), 5);
    TPosDataInExport exporter(file(QStringLiteral("m.xml")));
    exporter.ExportInvoices(conn(), QStringLiteral("S01"), QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
    EXPECT_TRUE(readAll(file(QStringLiteral("m.xml"))).contains("<CreateDate>2026-03-04</CreateDate>"));
    TPosDataInExport reader(file(QStringLiteral("m.xml")));
    const auto v = reader.VerifyDataFile();
    ASSERT_TRUE(v.passed) << v.message.toStdString();
    EXPECT_EQ(v.exportTime, QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
}

TEST_F(PosDataFileTest, FailedWriteMarksNothing)
{
    postest::insertSale(conn(), 7);
    TPosDataInExport exporter(file(QStringLiteral("no/such/folder/x.xml")));
    const auto r = exporter.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime);
    EXPECT_EQ(r.documents, 0);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(TPosDataInExport::countUnexported(conn()), 1);
}

} // namespace
