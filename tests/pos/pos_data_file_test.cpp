#include "pos/pos_data_file.h"
#include "pos/transfer_documents.h"

#include "pos_test_documents.h"
#include "db/schema.h"
#include "support/account_fixture.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <functional>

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

// The documents as kept under `ids` (in order): the receiving set gives them ids of its own.
QVector<pos::TransferDocument> keptAs(QVector<pos::TransferDocument> docs,
                                      const QList<qint64> &ids)
{
    for (int i = 0; i < docs.size() && i < ids.size(); ++i) {
        docs[i].header[0] = ids.at(i);
        for (QVariantList &line : docs[i].lines)
            line[0] = ids.at(i);
    }
    return docs;
}

const QDateTime ExportTime(QDate(2026, 12, 1), QTime(15, 4, 5, 123));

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

    TPosDataInExport exporter(file(QStringLiteral("fixed.xml")));
    const auto r = exporter.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime);
    EXPECT_EQ(r.documents, 1);
    const QByteArray expected = readAll(QStringLiteral(JXC_POS_TEST_DATA "/fixed_export.xml"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(readAll(file(QStringLiteral("fixed.xml"))), expected);

    // Exported once: marked, and the next export has nothing and writes no file.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT UpLoadFlag FROM prindx WHERE id = 1001")).toInt(),
              1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT UpLoadFlag FROM prindx WHERE id = 1002")).toInt(),
              0);
    EXPECT_EQ(TPosDataInExport::countUnexported(conn()), 0);
    TPosDataInExport again(file(QStringLiteral("again.xml")));
    EXPECT_EQ(again.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime).documents, 0);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("again.xml"))));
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
    EXPECT_EQ(r.renumbered, QStringList());
    EXPECT_TRUE(r.stampError.isEmpty());

    EXPECT_EQ(documents(target.conn(), QStringLiteral("id > 13")),
              keptAs(documents(conn(), QStringLiteral("1 = 1")), {14, 15, 16}));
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
    TPosDataInExport third(file(QStringLiteral("copy.xml")));
    ASSERT_TRUE(third.VerifyDataFile().passed);
    EXPECT_EQ(third.ImportInvoices(empty.conn()).inserted, 3);
    EXPECT_EQ(documents(empty.conn(), QStringLiteral("1 = 1")),
              keptAs(documents(conn(), QStringLiteral("1 = 1")), {1, 2, 3}));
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
    const QString badValue = QStringLiteral("无法导入, 单据 11 的数据不符合要求: ");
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
         resigned(good, setAttribute(-1, QStringLiteral("djbh"), QString(21, QLatin1Char('X')))),
         badValue + QStringLiteral("djbh \"%1\"").arg(QString(21, QLatin1Char('X')))},
        {"amount that is not a number", resigned(good, setAttribute(-1, QStringLiteral("je"), "1,5")),
         badValue + QStringLiteral("je \"1,5\"")},
        {"quantity that is not finite", resigned(good, setAttribute(0, QStringLiteral("sl"), "1e999")),
         badValue + QStringLiteral("sl \"1e999\"")},
        {"amount beyond its column",
         resigned(good, setAttribute(0, QStringLiteral("je"), "1e16")),
         badValue + QStringLiteral("je \"1e16\"")},
        {"line number beyond its column",
         resigned(good, setAttribute(0, QStringLiteral("hh"), "40000")),
         badValue + QStringLiteral("hh \"40000\"")},
        {"date that is no date", resigned(good, setAttribute(-1, QStringLiteral("rq"), "2026-13-01")),
         badValue + QStringLiteral("rq \"2026-13-01\"")},
        {"flag that is no flag", resigned(good, setAttribute(-1, QStringLiteral("hcbz"), "vielleicht")),
         badValue + QStringLiteral("hcbz \"vielleicht\"")},
        {"type other than a sale", resigned(good, setAttribute(-1, QStringLiteral("djlx"), "1")),
         badValue + QStringLiteral("djlx \"1\"")},
        {"line of another document", resigned(good, setAttribute(1, QStringLiteral("id"), "12")),
         badValue + QStringLiteral("id \"12\"")},
        {"line number twice", resigned(good, setAttribute(1, QStringLiteral("hh"), "1")),
         badValue + QStringLiteral("hh \"1\"")},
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
         badValue + QStringLiteral("id \"11\"")},
        {"amount other than its lines'", resigned(good, setAttribute(-1, QStringLiteral("je"), "99")),
         badValue + QStringLiteral("je \"99\"")},
        {"line amount other than quantity times price",
         resigned(good, setAttribute(0, QStringLiteral("je"), "11")),
         badValue + QStringLiteral("je \"11\"")},
        {"line total other than its amount and tax",
         resigned(good, setAttribute(1, QStringLiteral("hsje"), "12")),
         badValue + QStringLiteral("hsje \"12\"")},
        {"open amount other than amount less paid",
         resigned(good, setAttribute(-1, QStringLiteral("ye"), "3")),
         badValue + QStringLiteral("ye \"3\"")},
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

    // A file beyond the size limit is refused before it is read.
    {
        const QString path = file(QStringLiteral("huge.xml"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(good);
        ASSERT_TRUE(f.resize(TPosDataInExport::MaxFileBytes + 1));
        f.close();
        TPosDataInExport importer(path);
        EXPECT_EQ(importer.VerifyDataFile().message, TPosDataInExport::TooLarge);
        EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
    }

    // A file written under another integrity key does not check out under the default.
    TPosDataInExport missing(file(QStringLiteral("missing.xml")));
    EXPECT_EQ(missing.VerifyDataFile().message, TPosDataInExport::BadStructure);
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
