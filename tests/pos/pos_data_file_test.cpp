#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/transfer_documents.h"

#include "pos_test_documents.h"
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

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The documents of `where`, but for the export mark, which the source set sets after the
// export and the file carries as it was before.
QVector<pos::TransferDocument> documents(db::Connection &conn, const QString &where)
{
    QVector<pos::TransferDocument> docs = pos::readTransferDocuments(conn, where);
    const auto &columns = pos::headerTableDef().columns;
    const int flag = int(std::find_if(columns.begin(), columns.end(),
                                      [](const db::ColumnDef &c) {
                                          return c.name == QLatin1String("UpLoadFlag");
                                      })
                         - columns.begin());
    for (pos::TransferDocument &d : docs)
        d.header[flag] = QVariant();
    return docs;
}

// The documents as kept under `ids` and `numbers` (in order): the receiving set gives them
// ids of its own, and numbers that its own numbering would give next.
QVector<pos::TransferDocument> keptAs(QVector<pos::TransferDocument> docs,
                                      const QList<qint64> &ids, const QStringList &numbers)
{
    for (int i = 0; i < docs.size() && i < ids.size(); ++i) {
        docs[i].header[0] = ids.at(i);
        docs[i].header[2] = numbers.at(i);
        for (QVariantList &line : docs[i].lines)
            line[0] = ids.at(i);
    }
    return docs;
}

const QDateTime ExportTime(QDate(2026, 12, 1), QTime(15, 4, 5, 123));

// The numbers the documents of exportThree() are kept under in a set without documents.
const QStringList NumbersInAnEmptySet{QStringLiteral("XS-2026-12-01-1"),
                                      QStringLiteral("XS-2026-12-01-2"),
                                      QStringLiteral("XT-2026-12-01-1")};

class PosDataFileTest : public testsupport::AccountTest
{
protected:
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // Two sales and a return exported from this set into `name`.
    QString exportThree(const QString &name = QStringLiteral("out.xml"))
    {
        postest::insertSale(conn(), 11);
        postest::insertSale(conn(), 12, 4, 1, QStringLiteral("含 & < > ' \" 的摘要"));
        postest::insertSale(conn(), 13, 5, 2);
        TPosDataInExport exporter(file(name));
        const auto r = exporter.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime);
        EXPECT_EQ(r.documents, 3);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        return file(name);
    }

    QTemporaryDir m_dir;
};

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

TEST_F(PosDataFileTest, ImportGivesTheSameDocumentsOnceAndMarksTheFile)
{
    const QString path = exportThree();
    const QByteArray before = readAll(path);
    writeAll(file(QStringLiteral("copy.xml")), before);

    testsupport::AccountSet target;
    postest::insertMasters(target.conn());
    // A different document under an id the file also holds is never overwritten: the
    // file's documents are kept under ids of the target's own.
    postest::insertSale(target.conn(), 13, 4, 1, QStringLiteral("本地单据"));

    TPosDataInExport importer(path);
    const auto v = importer.VerifyDataFile();
    ASSERT_TRUE(v.passed) << v.message.toStdString();
    EXPECT_EQ(v.siteId, QStringLiteral("S01"));
    EXPECT_EQ(v.exportTime, ExportTime);
    EXPECT_FALSE(v.completed);
    const auto r = importer.ImportInvoices(target.conn());
    EXPECT_EQ(r.inserted, 3);
    EXPECT_EQ(r.skipped, 0);
    // Numbered as this set numbers them next: the local sale holds the day's first number.
    EXPECT_EQ(r.renumbered, QStringList({QStringLiteral("XS-2026-12-01-11 → XS-2026-12-01-2"),
                                         QStringLiteral("XS-2026-12-01-12 → XS-2026-12-01-3"),
                                         QStringLiteral("XT-2026-12-01-13 → XT-2026-12-01-1")}));
    EXPECT_TRUE(r.stampError.isEmpty());

    EXPECT_EQ(documents(target.conn(), QStringLiteral("id > 13")),
              keptAs(documents(conn(), QStringLiteral("1 = 1")), {14, 15, 16},
                     {QStringLiteral("XS-2026-12-01-2"), QStringLiteral("XS-2026-12-01-3"),
                      QStringLiteral("XT-2026-12-01-1")}));
    EXPECT_EQ(target.conn().scalar(QStringLiteral("SELECT zy FROM prindx WHERE id = 13")).toString(),
              QStringLiteral("本地单据"));
    EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("xsd")), 4);
    EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("xsthd")), 2);
    EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("djly")), 3);

    // The file now says it was imported, under a new code that still checks out.
    TPosDataInExport reread(path);
    const auto after = reread.VerifyDataFile();
    ASSERT_TRUE(after.passed) << after.message.toStdString();
    EXPECT_TRUE(after.completed);

    // A copy taken before the import inserts nothing: every origin is there.
    TPosDataInExport copy(file(QStringLiteral("copy.xml")));
    ASSERT_TRUE(copy.VerifyDataFile().passed);
    const auto second = copy.ImportInvoices(target.conn());
    EXPECT_EQ(second.inserted, 0);
    EXPECT_EQ(second.skipped, 3);
    EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 4);

    // The return arrives with its lines in the return line table.
    testsupport::AccountSet empty;
    postest::insertMasters(empty.conn());
    TPosDataInExport third(file(QStringLiteral("copy.xml")));
    ASSERT_TRUE(third.VerifyDataFile().passed);
    EXPECT_EQ(third.ImportInvoices(empty.conn()).inserted, 3);
    EXPECT_EQ(documents(empty.conn(), QStringLiteral("1 = 1")),
              keptAs(documents(conn(), QStringLiteral("1 = 1")), {1, 2, 3}, NumbersInAnEmptySet));
    EXPECT_EQ(postest::rowCount(empty.conn(), QStringLiteral("xsthd")), 2);
}

// Rewrites the file's document through `change` and signs it again with the right code,
// as a faulty writer that knows the key would.
QByteArray resigned(const QByteArray &bytes, const std::function<void(pos::XmlElement &)> &change)
{
    pos::XmlElement root;
    EXPECT_EQ(pos::readXmlDocument(bytes, &root), pos::XmlReadStatus::Ok);
    change(root);
    pos::XmlElement *info = root.child(QStringLiteral("Info"));
    info->remove(QStringLiteral("Hase"));
    const QByteArray code = pos::integrityCode(pos::writeXmlDocument(root), pos::DefaultIntegrityKey);
    info->add(QStringLiteral("Hase"), QString::fromLatin1(code));
    return pos::writeXmlDocument(root);
}

std::function<void(pos::XmlElement &)> setAttribute(int line, const QString &name,
                                                    const QString &value)
{
    return [=](pos::XmlElement &root) {
        pos::XmlElement &invoice = root.child(QStringLiteral("Contents"))->children.front();
        pos::XmlElement &target = line < 0 ? invoice : invoice.children.at(line);
        target.setAttribute(name, value);
    };
}

TEST_F(PosDataFileTest, BadFilesAreRefusedWithNothingWritten)
{
    const QByteArray good = readAll(exportThree());
    const QString utf8 = QStringDecoder("GBK").decode(good);

    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString message;  // empty: any refusal
    };
    QByteArray changedChar = good;
    changedChar.replace("C01", "C02");
    QByteArray noHase = good;
    noHase.replace(good.indexOf("        <Hase>"),
                   good.indexOf("</Hase>\r\n") + 9 - good.indexOf("        <Hase>"), "");
    const QString badValue = QStringLiteral("无法导入, 销售单 XS-2026-12-01-11 的数据不符合要求: ");
    const auto badColumn = [&](const QString &column, const QString &text, int line = 0) {
        return badValue + (line > 0 ? QStringLiteral("第 %1 行的 ").arg(line) : QString())
               + QStringLiteral("%1 的值 \"%2\" 无效或超出范围").arg(column, text);
    };
    const QString longNumber(21, QLatin1Char('X'));
    // Where a relayed document was first made, beside its columns.
    const auto origin = [](const QString &site, const QString &id, const QString &number) {
        return [=](pos::XmlElement &root) {
            setAttribute(-1, QStringLiteral("OriginSiteID"), site)(root);
            if (!id.isNull())
                setAttribute(-1, QStringLiteral("OriginID"), id)(root);
            setAttribute(-1, QStringLiteral("OriginBillNo"), number)(root);
        };
    };
    const Case cases[] = {
        {"one character changed", changedChar, TPosDataInExport::Tampered},
        {"truncated", good.left(good.size() / 2), TPosDataInExport::BadStructure},
        {"cut before the last tag", good.left(good.size() - 4), TPosDataInExport::BadStructure},
        {"no integrity code", noHase, TPosDataInExport::BadStructure},
        {"empty", QByteArray(), TPosDataInExport::BadStructure},
        {"UTF-16", QStringEncoder(QStringEncoder::Utf16LE).encode(utf8), TPosDataInExport::NotGbk},
        {"UTF-8", utf8.toUtf8(), TPosDataInExport::NotGbk},
        {"bytes that are not GBK", QByteArray(good).replace("C01", "C\x81 "),
         TPosDataInExport::NotGbk},
        {"text longer than its column",
         resigned(good, setAttribute(-1, QStringLiteral("djbh"), longNumber)),
         QStringLiteral("无法导入, 销售单 %1 的数据不符合要求: djbh 的值 \"%1\" 无效或超出范围")
             .arg(longNumber)},
        {"amount that is not a number", resigned(good, setAttribute(-1, QStringLiteral("je"), "1,5")),
         badColumn(QStringLiteral("je"), QStringLiteral("1,5"))},
        {"quantity that is not finite", resigned(good, setAttribute(0, QStringLiteral("sl"), "1e999")),
         badColumn(QStringLiteral("sl"), QStringLiteral("1e999"), 1)},
        // Quantities hold 12 whole digits: beyond them the value is refused, never thrown.
        {"quantity of 1e12", resigned(good, setAttribute(1, QStringLiteral("sl"), "1e12")),
         badColumn(QStringLiteral("sl"), QStringLiteral("1e12"), 2)},
        {"quantity that rounds to 1e12",
         resigned(good, setAttribute(0, QStringLiteral("sl"), "999999999999.9999999")),
         badColumn(QStringLiteral("sl"), QStringLiteral("999999999999.9999999"), 1)},
        {"price of -1e15", resigned(good, setAttribute(0, QStringLiteral("dj"), "-1e15")),
         badColumn(QStringLiteral("dj"), QStringLiteral("-1e15"), 1)},
        {"amount beyond its column",
         resigned(good, setAttribute(0, QStringLiteral("je"), "1e16")),
         badColumn(QStringLiteral("je"), QStringLiteral("1e16"), 1)},
        {"line number beyond its column",
         resigned(good, setAttribute(0, QStringLiteral("hh"), "40000")),
         badColumn(QStringLiteral("hh"), QStringLiteral("40000"), 1)},
        {"date that is no date", resigned(good, setAttribute(-1, QStringLiteral("rq"), "2026-13-01")),
         badColumn(QStringLiteral("rq"), QStringLiteral("2026-13-01"))},
        // A document without a date would show in no period; one at the far end stands for
        // "no end" in every period.
        {"no date", resigned(good, setAttribute(-1, QStringLiteral("rq"), QString())),
         badValue + QStringLiteral("单据日期为空")},
        {"date at the far end", resigned(good, setAttribute(-1, QStringLiteral("rq"), "9999-12-31")),
         badValue + QStringLiteral("单据日期 9999-12-31 超出范围")},
        {"flag that is no flag", resigned(good, setAttribute(-1, QStringLiteral("hcbz"), "vielleicht")),
         badColumn(QStringLiteral("hcbz"), QStringLiteral("vielleicht"))},
        // Sales, retail bills and their returns travel; a purchase or a receipt (which lies
        // between their numbers) does not.
        {"purchase", resigned(good, setAttribute(-1, QStringLiteral("djlx"), "1")),
         QStringLiteral("无法导入, 单据 XS-2026-12-01-11 的数据不符合要求: "
                        "单据类型 1 不是销售单、销售退货单、零售单或零售退货单")},
        {"receipt", resigned(good, setAttribute(-1, QStringLiteral("djlx"), "6")),
         QStringLiteral("无法导入, 单据 XS-2026-12-01-11 的数据不符合要求: "
                        "单据类型 6 不是销售单、销售退货单、零售单或零售退货单")},
        {"line of another document", resigned(good, setAttribute(1, QStringLiteral("id"), "12")),
         badValue + QStringLiteral("第 2 行属于另一张单据 (id 12)")},
        {"line number twice", resigned(good, setAttribute(1, QStringLiteral("hh"), "1")),
         badValue + QStringLiteral("行号 1 出现了两次")},
        {"origin without its id",
         resigned(good, origin(QStringLiteral("MD01"), QString(), QStringLiteral("XS-1"))),
         badColumn(QStringLiteral("OriginID"), QString())},
        {"origin id that no set gives",
         resigned(good, origin(QStringLiteral("MD01"), QStringLiteral("0"), QStringLiteral("XS-1"))),
         badColumn(QStringLiteral("OriginID"), QStringLiteral("0"))},
        {"origin id that is no number",
         resigned(good, origin(QStringLiteral("MD01"), QStringLiteral("7x"), QStringLiteral("XS-1"))),
         badColumn(QStringLiteral("OriginID"), QStringLiteral("7x"))},
        {"origin site longer than its column",
         resigned(good, origin(QString(31, QLatin1Char('S')), QStringLiteral("7"), QStringLiteral("XS-1"))),
         badColumn(QStringLiteral("OriginSiteID"), QString(31, QLatin1Char('S')))},
        {"origin number longer than its column",
         resigned(good, origin(QStringLiteral("MD01"), QStringLiteral("7"), longNumber)),
         badColumn(QStringLiteral("OriginBillNo"), longNumber)},
        {"completed flag unreadable",
         resigned(good,
                  [](pos::XmlElement &root) {
                      root.child(QStringLiteral("Info"))->child(QStringLiteral("Completed"))->text =
                          QStringLiteral("Maybe");
                  }),
         TPosDataInExport::BadStructure},
        {"other root", QByteArray(good).replace("POSDATA>", "POSDATX>"),
         TPosDataInExport::BadStructure},
        // Whole whatever its code says: a code anyone can recompute proves nothing.
        {"one id twice",
         resigned(good,
                  [](pos::XmlElement &root) {
                      pos::XmlElement &contents = *root.child(QStringLiteral("Contents"));
                      contents.children.push_back(contents.children.front());
                  }),
         badValue + QStringLiteral("id 11 在文件中出现了两次")},
        {"amount other than its lines'", resigned(good, setAttribute(-1, QStringLiteral("je"), "99")),
         badValue + QStringLiteral("金额 99.00 不等于各行含税金额之和 21.00")},
        {"line amount other than quantity times price",
         resigned(good, setAttribute(0, QStringLiteral("je"), "11")),
         badValue + QStringLiteral("第 1 行的金额 11.00 不等于数量乘单价")},
        {"line total other than its amount and tax",
         resigned(good, setAttribute(1, QStringLiteral("hsje"), "12")),
         badValue + QStringLiteral("第 2 行的含税金额 12.00 不等于折后金额加税额")},
        {"open amount beyond amount less paid",
         resigned(good, setAttribute(-1, QStringLiteral("ye"), "3")),
         badValue + QStringLiteral("未结金额 3.00 不在 0 与金额减已付金额 0.00 之间")},
        {"open amount below nothing",
         resigned(good,
                  [](pos::XmlElement &root) {
                      setAttribute(-1, QStringLiteral("sfje"), QStringLiteral("1"))(root);
                      setAttribute(-1, QStringLiteral("ye"), QStringLiteral("-1"))(root);
                  }),
         badValue + QStringLiteral("未结金额 -1.00 不在 0 与金额减已付金额 20.00 之间")},
        {"nested 20,000 levels deep",
         QByteArray(good).replace("<Contents>", "<Contents>" + QByteArray("<a>").repeated(20000)),
         TPosDataInExport::BadStructure},
        {"200,000 nested elements",
         "<?xml version=\"1.0\"?>\r\n<POSDATA>" + QByteArray("<b x=\"1\">").repeated(200000),
         TPosDataInExport::BadStructure},
    };

    testsupport::AccountSet target;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(QStringLiteral("bad.xml"));
        writeAll(path, c.bytes);
        TPosDataInExport importer(path);
        const auto v = importer.VerifyDataFile();
        EXPECT_FALSE(v.passed);
        if (!c.message.isEmpty())
            EXPECT_EQ(v.message, c.message);
        else
            EXPECT_FALSE(v.message.isEmpty());
        EXPECT_THROW(importer.ImportInvoices(target.conn()), std::logic_error);
        EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
        EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("xsd")), 0);
        EXPECT_EQ(readAll(path), c.bytes) << "a refused file is left as it was";
    }

    // No size is refused as such: a file of 65 MB is refused by what it holds, here the
    // zero bytes after the document's end.
    {
        const QString path = file(QStringLiteral("huge.xml"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(good);
        ASSERT_TRUE(f.resize(65LL * 1024 * 1024));
        f.close();
        TPosDataInExport importer(path);
        EXPECT_EQ(importer.VerifyDataFile().message, TPosDataInExport::NotGbk);
        EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
    }

    // A file written under another integrity key does not check out under the default.
    TPosDataInExport missing(file(QStringLiteral("missing.xml")));
    EXPECT_EQ(missing.VerifyDataFile().message, TPosDataInExport::BadStructure);
}

// The document read a piece at a time and written again, as the whole file read into a tree
// and written again gives it; the status of either reading.
struct Rewritten
{
    pos::XmlReadStatus status;
    QByteArray bytes;
};

Rewritten streamed(const QByteArray &file, qint64 pieceBytes)
{
    QBuffer in;
    in.setData(file);
    in.open(QIODevice::ReadOnly);
    QByteArray out;
    pos::XmlDocumentWriter writer([&](const QByteArray &b) { out += b; });
    const pos::XmlReadStatus status = pos::readXmlStream(in, writer, nullptr, nullptr, pieceBytes);
    writer.finish();
    return {status, status == pos::XmlReadStatus::Ok ? out : QByteArray()};
}

Rewritten whole(const QByteArray &file)
{
    pos::XmlElement root;
    const pos::XmlReadStatus status = pos::readXmlDocument(file, &root);
    return {status, status == pos::XmlReadStatus::Ok ? pos::writeXmlDocument(root) : QByteArray()};
}

// Files written by other hands: other line ends, blanks, quotes and escapes, comments,
// character data sections, and what may and may not follow the root.
QVector<std::pair<const char *, QByteArray>> otherSpellings(const QByteArray &good)
{
    QByteArray noIndent = good;
    while (noIndent.contains("\n "))
        noIndent.replace("\n ", "\n");
    QByteArray spaced = good;
    spaced.replace("\" ", "\"\t\r\n   ");
    spaced.replace("\">", "\"  \n >");
    QByteArray references = good;
    references.replace("C01", "&#67;0&#x31;");
    references.replace("S01", "S&#48;1");
    QByteArray commented = good;
    commented.replace("<Info>", "<Info><!-- 备注 --><?note x?>");
    commented.replace("<SiteID>S01</SiteID>", "<SiteID><![CDATA[S0]]>1</SiteID>");
    QByteArray haseFirst = good;
    {
        const int from = good.indexOf("        <Hase>");
        const int to = good.indexOf("</Hase>\r\n") + 9;
        const QByteArray hase = good.mid(from, to - from);
        haseFirst.remove(from, to - from);
        haseFirst.replace("<Info>\r\n", "<Info>\r\n" + hase);
    }
    return {
        {"as exported", good},
        {"LF line ends", QByteArray(good).replace("\r\n", "\n")},
        {"no indent", noIndent},
        {"blanks and line breaks inside tags", spaced},
        {"character references", references},
        {"comment, processing instruction, character data", commented},
        {"code first in Info", haseFirst},
        {"blanks and a comment after the root", good + "\r\n <!-- end -->\r\n\r\n"},
    };
}

TEST_F(PosDataFileTest, ReadingAPieceAtATimeGivesTheWholeFilesDocument)
{
    const QByteArray good = readAll(exportThree());
    const QByteArray fixed = readAll(QStringLiteral(JXC_POS_TEST_DATA "/fixed_export.xml"));
    ASSERT_FALSE(fixed.isEmpty());
    QVector<std::pair<const char *, QByteArray>> files = otherSpellings(good);
    files += {
        {"fixed export", fixed},
        {"single quotes and empty elements",
         "<?xml version='1.0'?>\n<POSDATA><Info a='1' b = \"&apos;&amp;\"/><Contents/>"
         "<x>&#10;&#9;&lt;&gt;</x><y>  </y></POSDATA>"},
        {"text around children", "<a>x<b>1</b> y <c/>z</a>"},
        {"entity declared in the document",
         "<!DOCTYPE a [<!ENTITY e \"vv\">]><a><b>&e;&e;</b></a>"},
        {"eight levels", "<a><a><a><a><a><a><a><a>x</a></a></a></a></a></a></a></a>"},
        {"nine levels", "<a><a><a><a><a><a><a><a><a/></a></a></a></a></a></a></a></a>"},
        {"garbage after the root", "<a><b/></a>\r\n  x"},
        {"element after the root", "<a><b/></a>\r\n<c/>"},
        {"unclosed comment after the root", "<a><b/></a>\r\n<!-- x"},
        {"truncated", good.left(good.size() - 3)},
        {"nothing", QByteArray()},
        {"blanks only", "  \r\n "},
        {"not GBK", QByteArray(good).replace("C01", "C\x81 ")},
        {"NUL byte", QByteArray(good).replace("C01", QByteArray("C\0 1", 4))},
        {"not GBK after the root", "<a/>\r\n\xff\xff "},
    };
    for (const auto &[what, bytes] : files) {
        SCOPED_TRACE(what);
        const Rewritten expected = whole(bytes);
        for (const qint64 piece : {1, 2, 3, 7, 64, 256 * 1024}) {
            SCOPED_TRACE(piece);
            const Rewritten got = streamed(bytes, piece);
            EXPECT_EQ(got.status, expected.status);
            EXPECT_EQ(got.bytes, expected.bytes);
        }
    }
}

// Each spelling signed with the code of the document it reads as: accepted, and imported as
// the file the export wrote; the stamp afterwards leaves a file that still checks out.
TEST_F(PosDataFileTest, FilesOfOtherSpellingsStillImport)
{
    const QByteArray good = readAll(exportThree());
    const QString goodHase = QStringLiteral("<Hase>");
    for (const auto &[what, spelled] : otherSpellings(good)) {
        SCOPED_TRACE(what);
        pos::XmlElement root;
        ASSERT_EQ(pos::readXmlDocument(spelled, &root), pos::XmlReadStatus::Ok);
        const QByteArray oldCode = root.child(QStringLiteral("Info"))
                                       ->child(QStringLiteral("Hase"))
                                       ->text.toLatin1();
        root.child(QStringLiteral("Info"))->remove(QStringLiteral("Hase"));
        const QByteArray code =
            pos::integrityCode(pos::writeXmlDocument(root), pos::DefaultIntegrityKey);
        const QByteArray bytes = QByteArray(spelled).replace(oldCode, code);
        const QString path = file(QStringLiteral("spelled.xml"));
        writeAll(path, bytes);

        testsupport::AccountSet target;
        postest::insertMasters(target.conn());
        TPosDataInExport importer(path);
        const auto v = importer.VerifyDataFile();
        ASSERT_TRUE(v.passed) << v.message.toStdString();
        EXPECT_EQ(v.siteId, QStringLiteral("S01"));
        const auto r = importer.ImportInvoices(target.conn());
        EXPECT_EQ(r.refused.toStdString(), "");
        EXPECT_EQ(r.inserted, 3);
        EXPECT_EQ(documents(target.conn(), QStringLiteral("1 = 1")),
                  keptAs(documents(conn(), QStringLiteral("1 = 1")), {1, 2, 3},
                         NumbersInAnEmptySet));
        const auto after = TPosDataInExport(path).VerifyDataFile();
        EXPECT_TRUE(after.passed) << after.message.toStdString();
        EXPECT_TRUE(after.completed);
    }
}

// What the import looks up in the receiving set: a file whose code checks out is still
// refused, naming the document and the code, with nothing written.
TEST_F(PosDataFileTest, CodesTheReceivingSetLacksRefuseTheFile)
{
    const QByteArray good = readAll(exportThree());
    const QString prefix = QStringLiteral("无法导入, 销售单 XS-2026-12-01-11 的数据不符合要求: ");
    struct Case
    {
        const char *what;
        std::function<void(pos::XmlElement &)> change;
        QString message;  // empty: imported
    };
    const Case cases[] = {
        {"unknown partner", setAttribute(-1, QStringLiteral("dwbm"), QStringLiteral("NOPE")),
         prefix + QStringLiteral("单位编码“NOPE”不存在。")},
        {"unknown warehouse", setAttribute(-1, QStringLiteral("ckbm"), QStringLiteral("NOPE03")),
         prefix + QStringLiteral("仓库编码“NOPE03”不存在。")},
        {"unknown handler", setAttribute(-1, QStringLiteral("jsr"), QStringLiteral("E9")),
         prefix + QStringLiteral("经手人编码“E9”不存在。")},
        {"unknown account", setAttribute(-1, QStringLiteral("xjyhbm"), QStringLiteral("A9")),
         prefix + QStringLiteral("账户编码“A9”不存在。")},
        {"unknown department", setAttribute(-1, QStringLiteral("bmbm"), QStringLiteral("D9")),
         prefix + QStringLiteral("部门编码“D9”不存在。")},
        {"unknown member card", setAttribute(-1, QStringLiteral("kh"), QStringLiteral("K9")),
         prefix + QStringLiteral("会员卡号“K9”不存在。")},
        {"unknown goods", setAttribute(1, QStringLiteral("spbm"), QStringLiteral("G9")),
         prefix + QStringLiteral("G9商品编码不存在。")},
        {"codes spelled in another case", setAttribute(-1, QStringLiteral("dwbm"), QStringLiteral("c01")),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = resigned(good, c.change);
        const QString path = file(QStringLiteral("codes.xml"));
        writeAll(path, bytes);
        testsupport::AccountSet target;
        postest::insertMasters(target.conn());
        TPosDataInExport importer(path);
        const auto v = importer.VerifyDataFile();
        ASSERT_TRUE(v.passed) << v.message.toStdString();
        const auto r = importer.ImportInvoices(target.conn());
        EXPECT_EQ(r.refused, c.message);
        if (c.message.isEmpty()) {
            EXPECT_EQ(r.inserted, 3);
            EXPECT_EQ(target.conn().scalar(QStringLiteral("SELECT dwbm FROM prindx WHERE id = 1"))
                          .toString(),
                      QStringLiteral("C01"));
        } else {
            EXPECT_EQ(r.inserted, 0);
            EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
            EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("xsd")), 0);
            EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("djly")), 0);
            EXPECT_EQ(readAll(path), bytes) << "a refused file is left as it was";
            EXPECT_EQ(
                documents::checkInvariants(target.conn()).join(QLatin1Char('\n')).toStdString(),
                "");
        }
    }
}

// A file in the export's layout is checked a few pieces ahead of the reading: a reading that
// ends at the head still ends at once, with the file's real fault, however much of the
// file was checked ahead.
TEST_F(PosDataFileTest, ReadingEndedAtTheHeadOfALargeFileEndsAtOnce)
{
    const QString path = file(QStringLiteral("large.xml"));
    ASSERT_TRUE(testsupport::writeTillFile(path, QStringLiteral("MD01"), 1, 50000, 3));
    QByteArray bytes = readAll(path);
    ASSERT_GT(bytes.size(), 40 << 20);
    const qsizetype site = bytes.indexOf("MD01");
    ASSERT_GT(site, 0);
    ASSERT_LT(site, 4096);
    bytes[site + 2] = 0;  // no GBK text holds a NUL
    writeAll(path, bytes);
    testsupport::AccountSet target;
    postest::insertMasters(target.conn());
    TPosDataInExport importer(path);
    importer.setReceivingSet(&target.conn());
    EXPECT_EQ(importer.VerifyDataFile().message, TPosDataInExport::NotGbk);
}

// The import reads the file again: one changed after it was verified is refused whole.
TEST_F(PosDataFileTest, FileChangedAfterItsVerificationIsRefused)
{
    const QString path = exportThree();
    const QByteArray good = readAll(path);
    testsupport::AccountSet target;
    postest::insertMasters(target.conn());
    const std::pair<const char *, QByteArray> changes[] = {
        {"a character", QByteArray(good).replace("C01", "C02")},
        {"a document whole but not its code",
         resigned(good, setAttribute(-1, QStringLiteral("zy"), QStringLiteral("改过")))},
        {"the site", resigned(good, [](pos::XmlElement &root) {
             root.child(QStringLiteral("Info"))->child(QStringLiteral("SiteID"))->text =
                 QStringLiteral("S02");
         })},
    };
    // Verified on its own, or on the set it is for (which keeps the new documents for the
    // import): either way the import reads what the file is now.
    for (const bool onTheSet : {false, true}) {
        for (const auto &[what, changed] : changes) {
            SCOPED_TRACE(std::string(what) + (onTheSet ? ", verified on the set" : ""));
            writeAll(path, good);
            TPosDataInExport importer(path);
            if (onTheSet)
                importer.setReceivingSet(&target.conn());
            ASSERT_TRUE(importer.VerifyDataFile().passed);
            writeAll(path, changed);
            const auto r = importer.ImportInvoices(target.conn());
            EXPECT_FALSE(r.refused.isEmpty());
            EXPECT_EQ(r.inserted, 0);
            EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
            EXPECT_EQ(readAll(path), changed);
        }
    }
    // Unchanged, the import on the set stores what the verification kept, and marks the file.
    writeAll(path, good);
    TPosDataInExport importer(path);
    importer.setReceivingSet(&target.conn());
    ASSERT_TRUE(importer.VerifyDataFile().passed);
    const auto r = importer.ImportInvoices(target.conn());
    EXPECT_EQ(r.refused.toStdString(), "");
    EXPECT_EQ(r.inserted, 3);
    TPosDataInExport marked(path);
    EXPECT_TRUE(marked.VerifyDataFile().completed);
}

// The file marked imported is the file verified with its mark and new code, byte for byte
// past its head, whether it is imported into the set it was verified for (from what the
// verification kept) or into another (read again).
TEST_F(PosDataFileTest, FileVerifiedForASetIsMarkedWholeWhereverItIsImported)
{
    const QString path = exportThree();
    const QByteArray good = readAll(path);
    const auto body = [](const QByteArray &bytes) { return bytes.mid(bytes.indexOf("    <Contents>")); };
    for (const bool intoAnother : {false, true}) {
        SCOPED_TRACE(intoAnother ? "into another set" : "into the set it was verified for");
        writeAll(path, good);
        testsupport::AccountSet verifiedFor, another;
        postest::insertMasters(verifiedFor.conn());
        postest::insertMasters(another.conn());
        TPosDataInExport importer(path);
        importer.setReceivingSet(&verifiedFor.conn());
        ASSERT_TRUE(importer.VerifyDataFile().passed);
        const auto r = importer.ImportInvoices(intoAnother ? another.conn() : verifiedFor.conn());
        EXPECT_EQ(r.refused.toStdString(), "");
        EXPECT_EQ(r.stampError.toStdString(), "");
        EXPECT_EQ(r.inserted, 3);
        const QByteArray marked = readAll(path);
        EXPECT_EQ(marked.size(), good.size() - 1);  // "False" is "True"
        EXPECT_EQ(body(marked), body(good));
        TPosDataInExport reread(path);
        const auto v = reread.VerifyDataFile();
        EXPECT_TRUE(v.passed) << v.message.toStdString();
        EXPECT_TRUE(v.completed);
    }
}

// A till's file that repeats a sale the set holds, beside two new documents: laid out as the
// export writes it, with an Invoice's attributes in another order, or with an element over
// two lines, it imports the same documents.
TEST_F(PosDataFileTest, FilesInAnotherLayoutImportTheSameDocuments)
{
    // The till's earlier file: the first of the sales alone, from the same till's set.
    testsupport::AccountSet earlier;
    postest::setIdentity(earlier.conn(), db::accountSetIdentity(conn()));
    postest::insertSale(earlier.conn(), 11);
    const QString first = file(QStringLiteral("first.xml"));
    ASSERT_EQ(TPosDataInExport(first).ExportInvoices(earlier.conn(), QStringLiteral("S01"), ExportTime).documents,
              1);
    const QByteArray good = readAll(exportThree());
    ASSERT_TRUE(good.contains(" id=\"11\" djlx=\"4\""));
    ASSERT_TRUE(good.contains("\" djbh=\"XS-2026-12-01-12\""));
    const std::pair<const char *, QByteArray> layouts[] = {
        {"the export's", good},
        {"attributes of the held sale in another order",
         postest::resignedBytes(QByteArray(good).replace(" id=\"11\" djlx=\"4\"", " djlx=\"4\" id=\"11\""))},
        {"a new sale's Invoice over two lines",
         postest::resignedBytes(QByteArray(good).replace("\" djbh=\"XS-2026-12-01-12\"",
                                                "\"\r\n            djbh=\"XS-2026-12-01-12\""))},
        {"a line over two lines",
         postest::resignedBytes(QByteArray(good).replace("\" spbm=\"G2\"", "\"\r\n spbm=\"G2\""))},
    };
    std::optional<QVector<pos::TransferDocument>> expected;
    for (const auto &[what, bytes] : layouts) {
        SCOPED_TRACE(what);
        if (std::string(what) != "the export's") {
            ASSERT_NE(bytes, good);
        }
        testsupport::AccountSet target;
        postest::insertMasters(target.conn());
        TPosDataInExport before(first);
        ASSERT_TRUE(before.VerifyDataFile().passed);
        ASSERT_EQ(before.ImportInvoices(target.conn()).inserted, 1);

        const QString path = file(QStringLiteral("layout.xml"));
        writeAll(path, bytes);
        for (const bool onTheSet : {true, false}) {
            TPosDataInExport importer(path);
            if (onTheSet)
                importer.setReceivingSet(&target.conn());
            const auto v = importer.VerifyDataFile();
            ASSERT_TRUE(v.passed) << v.message.toStdString();
            const auto r = importer.ImportInvoices(target.conn());
            EXPECT_EQ(r.refused.toStdString(), "");
            EXPECT_TRUE(r.stampError.isEmpty()) << r.stampError.toStdString();
            // The second import finds everything held.
            EXPECT_EQ(r.inserted, onTheSet ? 2 : 0);
            EXPECT_EQ(r.skipped, onTheSet ? 1 : 3);
            EXPECT_TRUE(TPosDataInExport(path).VerifyDataFile().completed);
        }
        const QVector<pos::TransferDocument> docs = documents(target.conn(), QStringLiteral("1 = 1"));
        EXPECT_EQ(docs.size(), 3);
        if (!expected)
            expected = docs;
        EXPECT_EQ(docs, *expected);
    }
}

// Verifies `path` in a child process that may map 256 MB more than it maps when it starts:
// expects the verification to refuse the file with `message`.
void expectRefusedInBoundedMemory(const QString &path, const QString &message)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // What the process maps now, and 256 MB more.
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        qint64 mappedKb = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmSize:"))
                mappedKb = line.mid(7).trimmed().split(' ').value(0).toLongLong();
        }
        const rlimit limit{rlim_t(mappedKb + 256 * 1024) * 1024, rlim_t(mappedKb + 256 * 1024) * 1024};
        setrlimit(RLIMIT_AS, &limit);
        try {
            const auto v = TPosDataInExport(path).VerifyDataFile();
            _exit(!v.passed && v.message == message ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

// A file with one enormous value is refused where the reader meets it: its reading never
// holds the value, so that it runs in a few hundred megabytes of address space.
TEST(PosDataFileSize, EnormousValueIsRefusedInBoundedMemory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    QByteArray head =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<POSDATA>\r\n    <Info>\r\n"
        "        <CreateDate>2026-12-01</CreateDate>\r\n";
    const QByteArray enormous(64 * 1024 * 1024, 'A');
    const std::pair<const char *, std::pair<QByteArray, QByteArray>> cases[] = {
        {"attribute", {head + "        <SiteID>S01</SiteID>\r\n        <Completed>False</Completed>\r\n"
                              "        <Hase>x</Hase>\r\n    </Info>\r\n    <Contents>\r\n"
                              "        <Invoice id=\"1\" zy=\"",
                       "\"></Invoice>\r\n    </Contents>\r\n</POSDATA>\r\n"}},
        {"element text", {head + "        <SiteID>", "</SiteID>\r\n    </Info>\r\n</POSDATA>\r\n"}},
    };
    for (const auto &[what, around] : cases) {
        SCOPED_TRACE(what);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(around.first);
            f.write(enormous);
            f.write(around.second);
        }
        expectRefusedInBoundedMemory(path, TPosDataInExport::BadStructure);
    }
}

// A document of more lines than a line number tells apart is refused where the reader meets
// the first line beyond them: a file of one such document, well beyond 100 MB, is read in a
// few hundred megabytes of address space.
TEST(PosDataFileSize, DocumentOfMoreLinesThanALineNumberHoldsIsRefusedInBoundedMemory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.xml"));
    ASSERT_TRUE(testsupport::writeManyLinesFile(path, QStringLiteral("S01"), 550000));
    ASSERT_GT(QFile(path).size(), 100LL * 1024 * 1024);
    expectRefusedInBoundedMemory(path, QStringLiteral("无法导入, 销售单 XS-2026-12-01-1 的数据"
                                                      "不符合要求: 行数超过 32767 行"));
}

// A file that declares a document type is refused as no data file's structure whichever
// way it is read, laid out as the export writes it or with attributes in another order,
// whatever its declaration would add to its elements (here every Invoice a till's origin):
// the two readings never make two things of one file.
TEST_F(PosDataFileTest, DocumentTypeDeclarationRefusesTheFileOnEitherReading)
{
    const QByteArray good = readAll(exportThree());
    const QByteArray head = "?>\r\n<POSDATA>\r\n";
    ASSERT_TRUE(good.contains(head));
    const QByteArray declared = QByteArray(good).replace(
        head, "?>\r\n<!DOCTYPE POSDATA [<!ATTLIST Invoice OriginSiteID CDATA \"S01\" "
              "OriginID CDATA \"11\" OriginBillNo CDATA \"XS-2026-12-01-11\">]>\r\n<POSDATA>\r\n");
    const std::pair<const char *, QByteArray> layouts[] = {
        {"the export's", postest::resignedBytes(declared)},
        {"attributes in another order",
         postest::resignedBytes(QByteArray(declared).replace(" id=\"11\" djlx=\"4\"",
                                                             " djlx=\"4\" id=\"11\""))},
    };
    for (const auto &[what, bytes] : layouts) {
        SCOPED_TRACE(what);
        testsupport::AccountSet target;
        postest::insertMasters(target.conn());
        const QString path = file(QStringLiteral("declared.xml"));
        writeAll(path, bytes);
        for (const bool onTheSet : {false, true}) {
            TPosDataInExport importer(path);
            if (onTheSet)
                importer.setReceivingSet(&target.conn());
            const auto v = importer.VerifyDataFile();
            EXPECT_FALSE(v.passed);
            EXPECT_EQ(v.message, TPosDataInExport::BadStructure);
        }
        EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
    }
}

TEST_F(PosDataFileTest, IntegrityKeyIsASetting)
{
    postest::insertSale(conn(), 21);
    TPosDataInExport exporter(file(QStringLiteral("k.xml")), 4711);
    ASSERT_EQ(exporter.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime).documents, 1);
    EXPECT_EQ(TPosDataInExport(file(QStringLiteral("k.xml"))).VerifyDataFile().message,
              TPosDataInExport::Tampered);
    EXPECT_TRUE(TPosDataInExport(file(QStringLiteral("k.xml")), 4711).VerifyDataFile().passed);
}

TEST(PosDataFileName, XmlIsAppendedOnce)
{
    const std::pair<QString, QString> cases[] = {
        {"/tmp/a", "/tmp/a.xml"},
        {"/tmp/a.xml", "/tmp/a.xml"},
        {"/tmp/a.XML", "/tmp/a.XML"},
        {"/tmp/a.xml.bak", "/tmp/a.xml.bak.xml"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TPosDataInExport::exportFileName(c.first), c.second);
}

} // namespace

// A file's numbers: the plain form every export writes is read on a quick path of its own,
// which must give exactly what the full reading gives, and leave every other form to it.
TEST(PosDataFileValues, NumbersReadAlikeOnEveryPath)
{
    db::ColumnDef amount;
    amount.name = QStringLiteral("je");
    amount.kind = db::ColumnKind::Amount;
    amount.notNull = true;
    db::ColumnDef quantity = amount;
    quantity.name = QStringLiteral("sl");
    quantity.kind = db::ColumnKind::Float;
    struct Case
    {
        const char *text;
        const db::ColumnDef &column;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"12.50", amount, 12.5},
        {"-0.01", amount, -0.01},
        {"0012.5", amount, 12.5},
        {"31.5", amount, 31.5},
        {"0.1", quantity, 0.1},
        {"2.675", amount, 2.68},
        {"-2.675", amount, -2.68},
        {"1234567890123.45", amount, 1234567890123.45},
        // Past 15 digits, and the forms no export writes, the full reading decides.
        {"1234567890123.456", amount, 1234567890123.46},
        {"0.1234567890123456", quantity, 0.123457},
        {"1e3", amount, 1000},
        {"+5", amount, 5},
        {"", amount, 0},
        {"-", amount, std::nullopt},
        {".", amount, std::nullopt},
        {"1.2.3", amount, std::nullopt},
        {"1-2", amount, std::nullopt},
        {"abc", amount, std::nullopt},
        {"１２", amount, std::nullopt},
        {"1e400", amount, std::nullopt},
        {"9999999999999999.99", amount, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QVariant> v = pos::columnValue(c.column, QString::fromUtf8(c.text));
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_DOUBLE_EQ(v->toDouble(), *c.expected);
        }
    }
}
