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

using filetest::documents;
using filetest::keptAs;
using filetest::NumbersInAnEmptySet;
using filetest::PosDataFileTest;
using filetest::readAll;
using filetest::writeAll;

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
